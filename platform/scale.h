// Whole-number scaling of the picture into a window's pixels: each pixel becomes a square
// block, so a bigger window costs one pass over its pixels and no filtering.
#pragma once

#include <cstdint>

// Copies w x h 32-bit pixels from `source` (rows `sourcePitch` bytes apart) into `target` (rows
// `targetPitch` bytes apart), each one as a scale x scale block. `target` must hold
// w * scale x h * scale pixels.
void ScalePixels(const uint32_t* source, int32_t sourcePitch, int32_t w, int32_t h, int32_t scale,
                 uint32_t* target, int32_t targetPitch);
