// The game's sound effects for the kit's mixer: decoded once when named, played on a few
// channels, one at a time, each replaced over a short ramp; and the settings screen's previews.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/core/session.h"
#include "platform/sdl/asset_file.h"
#include "platform/sdl/effect_voice.h"

// Effects take turns on a few channels, so the ones being replaced ramp down on their own
// channels while the new one starts at once on a silent one, even when several are asked for
// within one device buffer.
constexpr int32_t kEffectChannels = 4;
// One more channel for previews, which sound while the game's effects are held.
constexpr int32_t kPreviewChannel = kEffectChannels;

struct KitEffects {
  SDL_AudioDeviceID device = 0;
  int32_t rate = 44100;
  int32_t channels = 2;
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

// The effects play on `device` (open, its callback not yet running) at `rate` and `channels`.
void OpenEffects(SDL_AudioDeviceID device, int32_t rate, int32_t channels);
// After the device is closed, or when there was none: forgets the sounds and their names.
void CloseEffects();
// From the device's callback: adds the game's sounding effects to `stream`, and the settings
// screen's preview. Held, the game's stay where they are, silent, and new ones wait with them:
// the callback mixes them no further once the pause's ramp has run out.
void MixEffects(uint8_t* stream, int32_t length);
void MixPreviewEffect(uint8_t* stream, int32_t length);
void SetEffectsVolume(int volume);  // 0 to SDL_MIX_MAXVOLUME
