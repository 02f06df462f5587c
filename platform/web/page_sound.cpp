// The page's sound: page.js's WebAudio plays what the kit asks for, by name, at the player's
// volumes. A pause holds the effect and the music where they are (their sources stand still);
// previews play beside them and are not the game's, so page.js never records them.
#include <emscripten/emscripten.h>

#include "platform/web/web_parts.h"

namespace {

// The kit's own state on the page's sound, made when first needed.
EM_JS(void, JsSoundState, (), {
  if (!Module.mipo.kit) {
    Module.mipo.kit = {
      music : 100 / 128,
      effects : 1,
      held : false,
      started : 0,
      played : 0,
      preview : null,
      effectPreview : null
    };
  }
});
EM_JS(void, JsEffect, (const char* file), {
  const m = Module.mipo;
  m.effect(UTF8ToString(file));
  if (m.effectNode) {
    m.effectNode.gain.gain.value = m.kit.effects;
    if (m.kit.held) m.effectNode.source.playbackRate.value = 0;
  }
});
EM_JS(void, JsMusic, (const char* file, int loopMs, int on), {
  const m = Module.mipo;
  m.music(UTF8ToString(file), loopMs, on);
  if (on && m.musicNode) {
    m.musicNode.gain.gain.value = m.kit.music;
    if (m.kit.held) m.musicNode.source.playbackRate.value = 0;
    m.kit.started = m.audio.currentTime;
    m.kit.played = 0;
  }
});
EM_JS(void, JsMute, (int muted), { Module.mipo.mute(muted); });
EM_JS(void, JsVolumes, (int music, int effects), {
  const m = Module.mipo;
  m.kit.music = music / 128;
  m.kit.effects = effects / 128;
  if (m.musicNode) m.musicNode.gain.gain.value = m.kit.music;
  if (m.effectNode) m.effectNode.gain.gain.value = m.kit.effects;
});
EM_JS(void, JsHold, (int held), {
  const m = Module.mipo;
  const k = m.kit;
  if (!!held == k.held) return;
  k.held = !!held;
  const now = m.audio.currentTime;
  if (k.held) k.played += now - k.started;
  k.started = now;
  for (const node of[m.effectNode, m.musicNode]) {
    if (node) node.source.playbackRate.value = k.held ? 0 : 1;
  }
});
EM_JS(void, JsPreviewEffect, (const char* file), {
  const m = Module.mipo;
  if (m.kit.effectPreview) m.stopNode(m.kit.effectPreview);
  m.kit.effectPreview = m.play(UTF8ToString(file), m.kit.effects);
});
// 1.5 s, the last 0.5 s fading out, as the desktop's preview.
EM_JS(void, JsPreviewMusic, (const char* file, int loopMs, int fromHeld), {
  const m = Module.mipo;
  const k = m.kit;
  const buffer = m.sounds[UTF8ToString(file)];
  if (!buffer) return;
  if (k.preview) m.stopNode(k.preview);
  let at = fromHeld ? k.played : 0;
  const loop = loopMs / 1000;
  if (at >= buffer.duration) {
    const pass = buffer.duration - loop;
    at = pass > 0 ? loop + (at - loop) % pass : 0;
  }
  const source = m.audio.createBufferSource();
  const gain = m.audio.createGain();
  source.buffer = buffer;
  source.loop = true;
  source.loopStart = loop;
  source.loopEnd = buffer.duration;
  const now = m.audio.currentTime;
  gain.gain.setValueAtTime(k.music, now);
  gain.gain.setValueAtTime(k.music, now + 1.0);
  gain.gain.linearRampToValueAtTime(0, now + 1.5);
  source.connect(gain).connect(m.audio.destination);
  source.start(now, at);
  source.stop(now + 1.5);
  k.preview = {source, gain};
});

}  // namespace

void SideEffect(const char* file) {
  JsSoundState();
  JsEffect(BaseName(file));
}

void SideMusic(const char* file, int32_t loopMs, bool on) {
  JsSoundState();
  JsMusic(BaseName(file), loopMs, on);
}

void SideMute(bool muted) { JsMute(muted ? 1 : 0); }

void SideVolumes(int32_t music, int32_t effects) {
  JsSoundState();
  JsVolumes(music, effects);
}

void SideHold(bool held) {
  JsSoundState();
  JsHold(held ? 1 : 0);
}

void SidePreviewEffect(const char* file) {
  JsSoundState();
  JsPreviewEffect(BaseName(file));
}

// The preview goes straight to the speakers, past page.js's master gain: it is never asked
// for while muted.
void SidePreviewMusic(const char* file, int32_t loopMs, bool fromHeld) {
  JsSoundState();
  JsPreviewMusic(BaseName(file), loopMs, fromHeld ? 1 : 0);
}
