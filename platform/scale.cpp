#include "platform/scale.h"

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
