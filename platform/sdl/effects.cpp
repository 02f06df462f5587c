#include "platform/sdl/effects.h"

#include <cstdio>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/asset_file.h"
#include "platform/sdl/effect_voice.h"
#include "platform/sdl/kit_parts.h"

namespace {

// Effects take turns on a few channels, so the ones being replaced ramp down on their own
// channels while the new one starts at once on a silent one, even when several are asked for
// within one device buffer.
constexpr int32_t kEffectChannels = 4;
// One more channel for previews, which sound while the game's effects are held.
constexpr int32_t kPreviewChannel = kEffectChannels;

struct Effects {
  SDL_AudioDeviceID device = 0;
  int32_t rate = 44100;
  int32_t channels = 2;
  bool held = false;
  const Sound* effect = nullptr;  // the effect PlayEffect started last (one of sounds)
  int32_t effectChannel = 0;      // the channel it was started on
  Sound sounds[kMaxEffects] = {};
  // Guarded by the device's lock, as the volume.
  EffectVoice voices[kEffectChannels + 1] = {};
  int volume = SDL_MIX_MAXVOLUME;
  // Decoding the sounds into `sounds`, beside the title: nothing plays before a key is pressed.
  SDL_Thread* decoder = nullptr;
  std::vector<uint8_t> files[kMaxEffects];  // read when named, each freed once decoded
  const char* names[kMaxEffects] = {};      // for the warnings: the session's names
  int32_t fileCount = 0;
};

Effects effects;

int DecodeEffects(void*) {
  // Beside the title, not before it: the frame being composed comes first.
  SDL_SetThreadPriority(SDL_THREAD_PRIORITY_LOW);
  int32_t tooLong = 0;
  const char* first = nullptr;
  for (int32_t i = 0; i < effects.fileCount; ++i) {
    bool refused = false;
    DecodeCheckedSound(effects.files[i], kMaxEffectMilliseconds, effects.rate, effects.channels,
                       effects.sounds[i], refused);
    effects.files[i] = {};
    if (refused && tooLong++ == 0) first = effects.names[i];
  }
  if (tooLong == 1) {
    Warn("%s plays longer than %d seconds: that effect stays silent", first,
         static_cast<int>(kMaxEffectMilliseconds / 1000));
  } else if (tooLong > 1) {
    Warn(
        "%d sound effects (%s and others) play longer than %d seconds: they stay "
        "silent",
        tooLong, BaseName(first), static_cast<int>(kMaxEffectMilliseconds / 1000));
  }
  return 0;
}

// Waits for the sounds being decoded, if any; they are ready afterwards.
void FinishDecode() { JoinThread(effects.decoder); }

void FreeEffects() {
  FinishDecode();
  if (effects.device != 0) SDL_LockAudioDevice(effects.device);
  for (EffectVoice& voice : effects.voices) voice = {};
  if (effects.device != 0) SDL_UnlockAudioDevice(effects.device);
  effects.effect = nullptr;
  for (Sound& sound : effects.sounds) sound = {};
}

}  // namespace

void OpenEffects(SDL_AudioDeviceID device, int32_t rate, int32_t channels) {
  FreeEffects();
  effects.device = device;
  effects.rate = rate;
  effects.channels = channels;
}

void CloseEffects() {
  NameEffects(nullptr, 0);
  // Without a device there is nothing to free, and nothing shared is written unless held.
  if (effects.held) effects.held = false;
  if (effects.device == 0) return;
  effects.device = 0;
  FreeEffects();
  effects.effectChannel = 0;
}

void MixEffects(uint8_t* stream, int32_t length) {
  for (EffectVoice& voice : effects.voices) {
    MixEffect(voice, stream, length, effects.channels, effects.volume);
  }
}

void SetEffectsVolume(int volume) {
  SDL_LockAudioDevice(effects.device);
  effects.volume = volume;
  SDL_UnlockAudioDevice(effects.device);
}

void HoldEffects(bool held) {
  effects.held = held;
  if (effects.device == 0) return;
  SDL_LockAudioDevice(effects.device);
  for (int32_t channel = 0; channel < kEffectChannels; ++channel) {
    effects.voices[channel].paused = held;
  }
  SDL_UnlockAudioDevice(effects.device);
}

void PreviewEffect(int32_t effect) {
  if (effects.device == 0 || effect < 0 || !EffectFile(effect)) return;
  FinishDecode();
  SDL_LockAudioDevice(effects.device);
  StartEffect(effects.voices[kPreviewChannel], &effects.sounds[effect]);
  SDL_UnlockAudioDevice(effects.device);
}

bool EffectLoaded() { return effects.effect != nullptr; }

void SetEffectFiles(const char* const* files, int32_t count) {
  if (effects.device != 0) FreeEffects();  // without a device there are none
  NameEffects(files, count);
  if (effects.device == 0) return;
  // Read now, decoded beside the title: a file changed afterwards still plays as it was named.
  effects.fileCount = Kit().effectFileCount;
  for (int32_t i = 0; i < effects.fileCount; ++i) {
    if (!ReadAssetFile(files[i], effects.files[i])) effects.files[i].clear();
    effects.names[i] = EffectFile(i);
  }
  effects.decoder = SDL_CreateThread(DecodeEffects, "mipo effects", nullptr);
  if (!effects.decoder) DecodeEffects(nullptr);
}

void PlayEffect(int32_t effect) {
  const char* file = EffectFile(effect);
  const bool known = file != nullptr;
  RecordEffect(known ? file : "");
  if (effects.device == 0) return;
  FinishDecode();
  // Only one effect sounds at a time: the previous one goes even if this file did not load,
  // over a ramp on its channel while this one starts on another, one that is already silent.
  SDL_LockAudioDevice(effects.device);
  const int32_t previous = effects.effectChannel;
  StopEffect(effects.voices[previous]);
  int32_t next = (previous + 1) % kEffectChannels;
  for (int32_t step = 1; step < kEffectChannels; ++step) {
    const int32_t channel = (previous + step) % kEffectChannels;
    if (!EffectBusy(effects.voices[channel])) {
      next = channel;
      break;
    }
  }
  const Sound* sound = known ? &effects.sounds[effect] : nullptr;
  effects.effect = sound && !sound->samples.empty() ? sound : nullptr;
  effects.effectChannel = next;
  StartEffect(effects.voices[next], effects.effect);
  effects.voices[next].paused = effects.held;  // a new effect waits with the others
  SDL_UnlockAudioDevice(effects.device);
}
