// The game's eight keys, one row each in Key-bit order (action i is the bit 1 << i), with every
// name they go by: in key scripts and replays, in settings.ini, and on the shell's screens.
#pragma once

#include <cstdint>

#include "platform/platform.h"

inline constexpr int32_t kActions = 8;

struct Action {
  Key key;
  const char* script;   // "Esc": key scripts and replays
  const char* setting;  // "end_run": settings.ini's key.NAME and pad.NAME
  const char* label;    // "End run": the keys page
};

inline constexpr Action kActionTable[kActions] = {
    {kKeyEscape, "Esc", "end_run", "End run"},
    {kKeyZ, "Z", "jump", "Jump"},
    {kKeyX, "X", "back", "Back"},
    {kKeySpace, "Space", "turbo", "Turbo"},
    {kKeyUp, "Up", "up", "Up"},
    {kKeyDown, "Down", "slide", "Slide"},
    {kKeyLeft, "Left", "left", "Left"},
    {kKeyRight, "Right", "right", "Right"},
};

static_assert(kActionTable[kActions - 1].key == 1u << (kActions - 1));
