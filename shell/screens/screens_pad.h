// Pad buttons on the shell's screens, named and drawn as the pad in the player's hands labels
// them: Xbox letters, PlayStation shapes, Nintendo letters in their own places.
#pragma once

#include <cstdint>

#include "platform/host.h"

// A button's short name as the pad's face reads it ("A", "cross", "LB", "L1", "left").
const char* PadLabel(int32_t button, PadFamily family);
// One button as a glyph at (x, y), about 16 px square; returns the width it takes.
int32_t PadGlyph(int32_t x, int32_t y, int32_t button, PadFamily family);
