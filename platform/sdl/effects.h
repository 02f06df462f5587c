// The game's sound effects for the kit's mixer: decoded once when named, played on a few
// channels, one at a time, each replaced over a short ramp; and the settings screen's previews.
#pragma once

#include <SDL.h>

#include <cstdint>

// The effects play on `device` (open, its callback not yet running) at `rate` and `channels`.
void OpenEffects(SDL_AudioDeviceID device, int32_t rate, int32_t channels);
// After the device is closed, or when there was none: forgets the sounds and their names.
void CloseEffects();
// From the device's callback: adds the sounding effects to `stream`.
void MixEffects(uint8_t* stream, int32_t length);
void SetEffectsVolume(int volume);  // 0 to SDL_MIX_MAXVOLUME
// Held effects stay where they are, silent, and new ones wait with them; previews still sound.
void HoldEffects(bool held);
