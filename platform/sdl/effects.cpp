#include "platform/sdl/effects.h"

#include <cstdio>
#include <vector>

#include "platform/aside.h"
#include "platform/platform.h"
#include "platform/sdl/asset_file.h"
#include "platform/sdl/effect_voice.h"
#include "platform/sdl/kit_parts.h"

namespace {

int DecodeEffects(void* session) {
  WorkFor(*static_cast<Session*>(session));
  // Beside the title, not before it: the frame being composed comes first.
  SDL_SetThreadPriority(SDL_THREAD_PRIORITY_LOW);
  int32_t tooLong = 0;
  const char* first = nullptr;
  for (int32_t i = 0; i < Backend().effects.fileCount; ++i) {
    bool refused = false;
    DecodeCheckedSound(Backend().effects.files[i], kMaxEffectMilliseconds, Backend().effects.rate,
                       Backend().effects.channels, Backend().effects.sounds[i], refused);
    Backend().effects.files[i] = {};
    if (refused && tooLong++ == 0) first = Backend().effects.names[i];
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
void FinishDecode() { JoinThread(Backend().effects.decoder); }

void FreeEffects() {
  FinishDecode();
  if (Backend().effects.device != 0) SDL_LockAudioDevice(Backend().effects.device);
  for (EffectVoice& voice : Backend().effects.voices) voice = {};
  if (Backend().effects.device != 0) SDL_UnlockAudioDevice(Backend().effects.device);
  Backend().effects.effect = nullptr;
  for (Sound& sound : Backend().effects.sounds) sound = {};
}

}  // namespace

void OpenEffects(SDL_AudioDeviceID device, int32_t rate, int32_t channels) {
  FreeEffects();
  Backend().effects.device = device;
  Backend().effects.rate = rate;
  Backend().effects.channels = channels;
}

void CloseEffects() {
  NameEffects(nullptr, 0);
  // Without a device there is nothing to free.
  if (Backend().effects.device == 0) return;
  Backend().effects.device = 0;
  FreeEffects();
  Backend().effects.effectChannel = 0;
}

void MixEffects(uint8_t* stream, int32_t length) {
  for (int32_t channel = 0; channel < kEffectChannels; ++channel) {
    MixEffect(Backend().effects.voices[channel], stream, length, Backend().effects.channels,
              Backend().effects.volume);
  }
}

void MixPreviewEffect(uint8_t* stream, int32_t length) {
  MixEffect(Backend().effects.voices[kPreviewChannel], stream, length, Backend().effects.channels,
            Backend().effects.volume);
}

void SetEffectsVolume(int volume) {
  SDL_LockAudioDevice(Backend().effects.device);
  Backend().effects.volume = volume;
  SDL_UnlockAudioDevice(Backend().effects.device);
}

void PreviewEffect(int32_t effect) {
  if (Backend().effects.device == 0 || effect < 0 || !EffectFile(effect)) return;
  FinishDecode();
  SDL_LockAudioDevice(Backend().effects.device);
  StartEffect(Backend().effects.voices[kPreviewChannel], &Backend().effects.sounds[effect]);
  SDL_UnlockAudioDevice(Backend().effects.device);
}

bool EffectLoaded() { return Backend().effects.effect != nullptr; }

void SetEffectFiles(const char* const* files, int32_t count) {
  if (Backend().effects.device != 0) FreeEffects();  // without a device there are none
  NameEffects(files, count);
  if (Backend().effects.device == 0) return;
  // Read now, decoded beside the title: a file changed afterwards still plays as it was named.
  Backend().effects.fileCount = Kit().effectFileCount;
  for (int32_t i = 0; i < Backend().effects.fileCount; ++i) {
    if (!ReadAssetFile(files[i], Backend().effects.files[i])) Backend().effects.files[i].clear();
    Backend().effects.names[i] = EffectFile(i);
  }
  Backend().effects.decoder = SDL_CreateThread(DecodeEffects, "mipo effects", &Kit());
  if (!Backend().effects.decoder) DecodeEffects(&Kit());
}

void PlayEffect(int32_t effect) {
  if (KitAside()) return;
  const char* file = EffectFile(effect);
  const bool known = file != nullptr;
  RecordEffect(known ? file : "");
  if (Backend().effects.device == 0) return;
  FinishDecode();
  // Only one effect sounds at a time: the previous one goes even if this file did not load,
  // over a ramp on its channel while this one starts on another, one that is already silent.
  SDL_LockAudioDevice(Backend().effects.device);
  const int32_t previous = Backend().effects.effectChannel;
  StopEffect(Backend().effects.voices[previous]);
  int32_t next = (previous + 1) % kEffectChannels;
  for (int32_t step = 1; step < kEffectChannels; ++step) {
    const int32_t channel = (previous + step) % kEffectChannels;
    if (!EffectBusy(Backend().effects.voices[channel])) {
      next = channel;
      break;
    }
  }
  const Sound* sound = known ? &Backend().effects.sounds[effect] : nullptr;
  Backend().effects.effect = sound && !sound->samples.empty() ? sound : nullptr;
  Backend().effects.effectChannel = next;
  StartEffect(Backend().effects.voices[next], Backend().effects.effect);
  SDL_UnlockAudioDevice(Backend().effects.device);
}
