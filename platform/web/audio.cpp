// Sound requests: recorded for the frame as the desktop kit records them, and played by the side
// (the page's WebAudio), which decoded every file before the game started.
#include <cstdio>

#include "platform/core/volume.h"
#include "platform/platform.h"
#include "platform/web/web_parts.h"

namespace {

constexpr int32_t kMaxMusic = 4;

struct Audio {
  bool open = false;
  SoundChoices choices;
  bool held = false;
  int32_t effect = -1;
  char musicFiles[kMaxMusic][kMaxPath] = {};
  int32_t musicLoopMs[kMaxMusic] = {};
  int32_t musicCount = 0;
  int32_t musicPlaying = -1;
};

Audio audio;

void ApplyVolumes() {
  SideVolumes(MusicMixVolume(audio.choices.musicLevel, false),
              EffectsMixVolume(audio.choices.effectsLevel, false));
}

}  // namespace

void OpenAudio() {
  audio.open = true;
  ApplyVolumes();
}

void CloseAudio() {
  if (audio.open && audio.musicPlaying >= 0) SideMusic("", 0, false);
  if (audio.held) SideHold(false);
  // The player's choices outlive the session.
  const SoundChoices choices = audio.choices;
  audio = Audio();
  audio.choices = choices;
}

// The page's mute silences both through its master gain, as the desktop's mute does its mixer.
void SetMuted(bool muted) {
  audio.choices.muted = muted;
  if (audio.open) SideMute(muted);
}

void SetVolumes(int32_t music, int32_t effects) {
  audio.choices.musicLevel = Level(music);
  audio.choices.effectsLevel = Level(effects);
  if (audio.open) ApplyVolumes();
}

void HoldSound(bool held) {
  audio.held = held;
  if (audio.open) SideHold(held);
}

// Previews are heard only: never recorded, never handed to onPresent.
void PreviewEffect(int32_t effect) {
  const char* file = EffectFile(effect);
  if (audio.open && file) SidePreviewEffect(file);
}

void PreviewMusic(int32_t handle) {
  if (!audio.open || audio.choices.muted || handle < 0 || handle >= audio.musicCount) return;
  const bool playing = handle == audio.musicPlaying;
  // Playing and not held, it is heard already; held, a copy plays on from where it stands.
  if (playing && !audio.held) return;
  SidePreviewMusic(audio.musicFiles[handle], audio.musicLoopMs[handle], playing);
}

bool Muted() { return audio.choices.muted; }
bool EffectLoaded() { return audio.effect >= 0; }
int32_t PlayingMusic() { return audio.musicPlaying; }

void SetEffectFiles(const char* const* files, int32_t count) { NameEffects(files, count); }

void PlayEffect(int32_t effect) {
  const char* file = EffectFile(effect);
  RecordEffect(file ? file : "");
  if (!audio.open) return;
  audio.effect = file ? effect : -1;
  SideEffect(file ? file : "");
}

int32_t LoadMusic(const char* file, int32_t loopMs) {
  if (!audio.open || audio.musicCount >= kMaxMusic) return -1;
  std::snprintf(audio.musicFiles[audio.musicCount], kMaxPath, "%s", file);
  audio.musicLoopMs[audio.musicCount] = loopMs;
  return audio.musicCount++;
}

void StartMusic(int32_t handle) {
  RecordMusic("start");
  if (!audio.open || handle < 0 || handle >= audio.musicCount) return;
  SideMusic(audio.musicFiles[handle], audio.musicLoopMs[handle], true);
  audio.musicPlaying = handle;
}

void StopMusic(int32_t handle) {
  RecordMusic("stop");
  if (!audio.open || handle < 0 || handle != audio.musicPlaying) return;
  SideMusic(audio.musicFiles[handle], 0, false);
  audio.musicPlaying = -1;
}
