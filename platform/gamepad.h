// Game controllers as the game's keys: any pad SDL has a mapping for (its own list, plus
// SDL_GAMECONTROLLERCONFIG), plugged in or out at any time. Their buttons are merged into the
// same key bits as the keyboard, so nothing past the sample knows a pad was used.
#pragma once

#include <SDL.h>

#include <cstdint>

constexpr int32_t kMaxPads = 4;
// How far a stick must lean (out of 32767) to count as an arrow: past a worn stick's drift.
constexpr int32_t kStickDeadZone = 12000;

struct Pads {
  SDL_GameController* open[kMaxPads];
};

// Opens pads as they arrive and closes them as they go; other events are ignored.
void HandlePadEvent(Pads& pads, const SDL_Event& event);
// The Key bits a button stands for.
uint32_t ButtonKeys(SDL_GameControllerButton button);
// The Key bits one pad holds now.
uint32_t PadKeys(SDL_GameController* pad);
// The Key bits held on any open pad.
uint32_t HeldOnPads(const Pads& pads);
void CloseAllPads(Pads& pads);
