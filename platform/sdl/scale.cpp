#include "platform/sdl/scale.h"

#include <cstddef>
#include <cstring>

void ScalePixels(const uint32_t* source, int32_t sourcePitch, int32_t w, int32_t h, int32_t scale,
                 uint32_t* target, int32_t targetPitch) {
  if (w <= 0 || h <= 0 || scale <= 0) return;
  const auto* in = reinterpret_cast<const uint8_t*>(source);
  auto* out = reinterpret_cast<uint8_t*>(target);
  const size_t rowBytes = static_cast<size_t>(w) * static_cast<size_t>(scale) * sizeof(uint32_t);
  for (int32_t y = 0; y < h; ++y) {
    const auto* from =
        reinterpret_cast<const uint32_t*>(in + static_cast<std::ptrdiff_t>(y) * sourcePitch);
    uint8_t* first = out + static_cast<std::ptrdiff_t>(y) * scale * targetPitch;
    if (scale == 1) {
      std::memcpy(first, from, rowBytes);
      continue;
    }
    auto* to = reinterpret_cast<uint32_t*>(first);
    for (int32_t x = 0; x < w; ++x) {
      for (int32_t k = 0; k < scale; ++k) *to++ = from[x];
    }
    // The other rows of the block repeat the first.
    for (int32_t r = 1; r < scale; ++r) std::memcpy(first + r * targetPitch, first, rowBytes);
  }
}

Placement PlacePicture(int32_t windowW, int32_t windowH, int32_t w, int32_t h) {
  int32_t scale = w > 0 && h > 0 ? (windowW / w < windowH / h ? windowW / w : windowH / h) : 1;
  if (scale < 1) scale = 1;
  return {scale, (windowW - w * scale) / 2, (windowH - h * scale) / 2};
}

int32_t StartScale(int32_t usableW, int32_t usableH, int32_t w, int32_t h) {
  int32_t scale = 1;
  const int64_t roomW = static_cast<int64_t>(usableW) * 9 / 10;
  const int64_t roomH = static_cast<int64_t>(usableH) * 9 / 10;
  while (static_cast<int64_t>(w) * (scale + 1) <= roomW &&
         static_cast<int64_t>(h) * (scale + 1) <= roomH) {
    ++scale;
  }
  return scale;
}

int32_t FittingScale(int32_t usableW, int32_t usableH, int32_t frameW, int32_t frameH, int32_t w,
                     int32_t h, int32_t most) {
  int32_t scale = 1;
  const int64_t roomW = static_cast<int64_t>(usableW) - (frameW > 0 ? frameW : 0);
  const int64_t roomH = static_cast<int64_t>(usableH) - (frameH > 0 ? frameH : 0);
  while (scale < most && static_cast<int64_t>(w) * (scale + 1) <= roomW &&
         static_cast<int64_t>(h) * (scale + 1) <= roomH) {
    ++scale;
  }
  return scale;
}

FilledPlacement PlaceFilled(int32_t windowW, int32_t windowH, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return {0, 0, 0, 0, 1, true};
  const int64_t fitW = windowW > 1 ? windowW : 1;
  const int64_t fitH = windowH > 1 ? windowH : 1;
  // The side that runs out first sets the size; the other follows the picture's shape.
  int64_t width = fitW;
  int64_t height = fitW * h / w;
  if (fitW * h > fitH * w) {
    height = fitH;
    width = fitH * w / h;
  }
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  const int64_t acrossUp = (width + w - 1) / w;
  const int64_t downUp = (height + h - 1) / h;
  const int64_t upscale = acrossUp > downUp ? acrossUp : downUp;
  FilledPlacement at;
  at.width = static_cast<int32_t>(width);
  at.height = static_cast<int32_t>(height);
  at.x = static_cast<int32_t>((windowW - width) / 2);
  at.y = static_cast<int32_t>((windowH - height) / 2);
  at.upscale = static_cast<int32_t>(upscale);
  at.whole = width == w * upscale && height == h * upscale;
  return at;
}

void FillTaps(int32_t in, int32_t scale, int32_t out, FillTap* taps) {
  if (in <= 0 || scale <= 0 || out <= 0) return;
  const int64_t big = static_cast<int64_t>(in) * scale;
  for (int32_t i = 0; i < out; ++i) {
    // The centre of output pixel i in the enlarged picture, in 256ths of its pixels, less a
    // half: where between two enlarged pixels it reads.
    int64_t at =
        ((2 * static_cast<int64_t>(i) + 1) * big * 256) / (2 * static_cast<int64_t>(out)) - 128;
    if (at < 0) at = 0;
    const int64_t pixel = at >> 8;
    int32_t weight = static_cast<int32_t>(at & 255);
    // Inside a block both neighbours are the same source pixel; past the end there is none.
    if ((pixel + 1) % scale != 0 || pixel + 1 >= big) weight = 0;
    taps[i] = FillTap{static_cast<int32_t>(pixel / scale), weight};
  }
}

namespace {

uint32_t Blend(uint32_t a, uint32_t b, int32_t weight) {
  const uint32_t w = static_cast<uint32_t>(weight);
  const uint32_t rb = ((a & 0xFF00FFu) * (256 - w) + (b & 0xFF00FFu) * w) >> 8;
  const uint32_t g = ((a & 0x00FF00u) * (256 - w) + (b & 0x00FF00u) * w) >> 8;
  return 0xFF000000u | (rb & 0xFF00FFu) | (g & 0x00FF00u);
}

void TapRow(const uint32_t* from, const FillTap* across, int32_t count, uint32_t* to) {
  for (int32_t x = 0; x < count; ++x) {
    const FillTap tap = across[x];
    to[x] =
        tap.weight == 0 ? from[tap.index] : Blend(from[tap.index], from[tap.index + 1], tap.weight);
  }
}

}  // namespace

void ScaleSmooth(const uint32_t* source, int32_t sourcePitch, int32_t w, int32_t h,
                 const FillTap* across, int32_t acrossCount, const FillTap* down, int32_t downCount,
                 uint32_t* target, int32_t targetPitch) {
  if (w <= 0 || h <= 0 || acrossCount <= 0) return;
  const auto* in = reinterpret_cast<const uint8_t*>(source);
  auto* out = reinterpret_cast<uint8_t*>(target);
  const auto row = [&](int32_t y) {
    return reinterpret_cast<const uint32_t*>(in + static_cast<std::ptrdiff_t>(y) * sourcePitch);
  };
  const size_t rowBytes = static_cast<size_t>(acrossCount) * sizeof(uint32_t);
  for (int32_t y = 0; y < downCount; ++y) {
    const FillTap tap = down[y];
    auto* to = reinterpret_cast<uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * targetPitch);
    if (tap.weight == 0 && y > 0 && down[y - 1].weight == 0 && down[y - 1].index == tap.index) {
      std::memcpy(to, out + static_cast<std::ptrdiff_t>(y - 1) * targetPitch, rowBytes);
      continue;
    }
    TapRow(row(tap.index), across, acrossCount, to);
    if (tap.weight == 0) continue;
    // Where two rows of blocks meet: blend with the next row, column by column.
    const uint32_t* next = row(tap.index + 1);
    for (int32_t x = 0; x < acrossCount; ++x) {
      const FillTap col = across[x];
      const uint32_t below = col.weight == 0
                                 ? next[col.index]
                                 : Blend(next[col.index], next[col.index + 1], col.weight);
      to[x] = Blend(to[x], below, tap.weight);
    }
  }
}
