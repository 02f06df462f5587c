// An effect as it plays on one of the kit's mixing channels: from its decoded samples to their
// end, or ramped down when the next effect replaces it. The audio thread mixes it; the frame
// changes it with the device locked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sdl/asset_file.h"

struct EffectVoice {
  const Sound* sound;  // null: silent
  size_t at;           // next sample
  bool stopping;
  int32_t stopDone;  // frames of its stop ramp played
};

void StartEffect(EffectVoice& voice, const Sound* sound);
// Ramps a sounding voice down to silence over kStopRampFrames.
void StopEffect(EffectVoice& voice);
// Sounding and not on its way out: a new effect may not take its channel yet.
bool EffectBusy(const EffectVoice& voice);
// Adds the voice's next `length` bytes of 16-bit frames of `channels` to `stream` at `volume`
// (0 to SDL_MIX_MAXVOLUME), and moves it on.
void MixEffect(EffectVoice& voice, uint8_t* stream, int32_t length, int32_t channels, int volume);
