// The shell's screens draw on an overlay that starts as the game's last picture, dimmed, so the
// game's own picture never changes for them. Both kits make it the same way.
#pragma once

#include <cstdint>

// Writes the picture `from` into `to` (both w x h, 0xAARRGGBB rows, pitches in bytes) with each
// colour's brightness scaled by dim / 256 (clamped to 0..256), opaque.
void DimPicture(const uint32_t* from, int32_t fromPitch, uint32_t* to, int32_t toPitch, int32_t w,
                int32_t h, int32_t dim);
