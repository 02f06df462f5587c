// Game controllers as the game's keys: any pad SDL has a mapping for (its own list, plus
// SDL_GAMECONTROLLERCONFIG), plugged in or out at any time. Their buttons go through the
// player's bindings into the same key bits as the keyboard, so nothing past the sample knows a
// pad was used.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/host.h"

struct Bindings;

constexpr int32_t kMaxPads = 4;
// How far a stick must lean (out of 32767) to count as an arrow: past a worn stick's drift.
constexpr int32_t kStickDeadZone = 12000;

struct Pads {
  SDL_GameController* open[kMaxPads];
  int32_t lastUsed;  // the instance id of the pad whose button was pressed last, plus one; 0: none
};

// Opens pads as they arrive and closes them as they go; other events are ignored.
void HandlePadEvent(Pads& pads, const SDL_Event& event);
// The Key bits one pad holds now: its buttons through the bindings, the left stick as arrows.
uint32_t PadKeys(const Bindings& bindings, SDL_GameController* pad);
// The Key bits held on any open pad.
uint32_t HeldOnPads(const Pads& pads, const Bindings& bindings);
bool AnyPad(const Pads& pads);
// The family of the pad last used, else of the first open one (Xbox with none).
PadFamily FamilyOfPads(const Pads& pads);
// The family SDL's type of controller belongs to; `byLabels`: SDL names a Nintendo pad's buttons
// by their labels (SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, on unless the player turns it off).
PadFamily FamilyOfType(SDL_GameControllerType type, bool byLabels);
void CloseAllPads(Pads& pads);
