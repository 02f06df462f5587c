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

// The largest multiple, from 1 to `most`, whose window and its desktop frame (frameW x frameH
// more) fit in the usable screen area: a larger window would open partly off the screen.
int32_t FittingScale(int32_t usableW, int32_t usableH, int32_t frameW, int32_t frameH, int32_t w,
                     int32_t h, int32_t most);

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

// One column (or row) of a filled picture: the source pixel it starts from, and how much of
// the next one (0 to 255 of 256) it takes. Only where two blocks of the whole multiple meet is
// that more than none.
struct FillTap {
  int32_t index;
  int32_t weight;
};
// The taps of `out` pixels made from `in` source pixels blown up `scale` times and then shrunk
// smoothly to `out` (each output pixel's centre mapped into the enlarged picture and read
// between its two nearest pixels): the same picture as ScalePixels followed by a linear
// shrink, made in one pass without the enlarged copy.
void FillTaps(int32_t in, int32_t scale, int32_t out, FillTap* taps);
// Draws the w x h source into target as across x down pixels, through their taps.
void ScaleSmooth(const uint32_t* source, int32_t sourcePitch, int32_t w, int32_t h,
                 const FillTap* across, int32_t acrossCount, const FillTap* down, int32_t downCount,
                 uint32_t* target, int32_t targetPitch);
