// Whole-number scaling of the picture into a window's pixels: each pixel becomes a square
// block, so a bigger window costs one pass over its pixels and no filtering, and pixels stay
// sharp at every size.
#pragma once

#include <cstdint>

// Copies w x h 32-bit pixels from `source` (rows `sourcePitch` bytes apart) into `target` (rows
// `targetPitch` bytes apart), each one as a scale x scale block. `target` must hold
// w * scale x h * scale pixels.
void ScalePixels(const uint32_t* source, int32_t sourcePitch, int32_t w, int32_t h, int32_t scale,
                 uint32_t* target, int32_t targetPitch);

// Where a w x h picture goes in a window of windowW x windowH pixels: the largest whole
// multiple that fits (at least 1), centred; the rest of the window is border.
struct Placement {
  int32_t scale;
  int32_t x;  // may be negative when even 1x does not fit: the picture is then cut at the edges
  int32_t y;
};
Placement PlacePicture(int32_t windowW, int32_t windowH, int32_t w, int32_t h);

// The window's starting multiple: the largest whose window fills at most nine tenths of the
// usable screen area each way (room for the desktop's frame), at least 1.
int32_t StartScale(int32_t usableW, int32_t usableH, int32_t w, int32_t h);

// Filling the window instead: the largest w:h picture that fits at any size, centred. It is
// drawn as the smallest whole multiple at least that large (`upscale`), shrunk smoothly to
// width x height in one step; `whole` when that multiple is the size itself, so nothing shrinks.
struct FilledPlacement {
  int32_t width;
  int32_t height;
  int32_t x;
  int32_t y;
  int32_t upscale;
  bool whole;
};
FilledPlacement PlaceFilled(int32_t windowW, int32_t windowH, int32_t w, int32_t h);
