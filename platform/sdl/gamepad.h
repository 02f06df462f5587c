// Game controllers as the game's keys: any pad SDL has a mapping for (its own list, plus
// SDL_GAMECONTROLLERCONFIG), plugged in or out at any time. Their buttons go through the
// player's bindings into the same key bits as the keyboard, so nothing past the sample knows a
// pad was used.
#pragma once

#include <SDL.h>

#include <cstdint>

struct Bindings;

constexpr int32_t kMaxPads = 4;
// How far a stick must lean (out of 32767) to count as an arrow: past a worn stick's drift.
constexpr int32_t kStickDeadZone = 12000;

struct Pads {
  SDL_GameController* open[kMaxPads];
};

// Opens pads as they arrive and closes them as they go; other events are ignored.
void HandlePadEvent(Pads& pads, const SDL_Event& event);
// The Key bits one pad holds now: its buttons through the bindings, the left stick as arrows.
uint32_t PadKeys(const Bindings& bindings, SDL_GameController* pad);
// The Key bits held on any open pad.
uint32_t HeldOnPads(const Pads& pads, const Bindings& bindings);
bool AnyPad(const Pads& pads);
void CloseAllPads(Pads& pads);
