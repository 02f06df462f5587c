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
