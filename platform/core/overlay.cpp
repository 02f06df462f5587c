#include "platform/core/overlay.h"

void DimPicture(const uint32_t* from, int32_t fromPitch, uint32_t* to, int32_t toPitch, int32_t w,
                int32_t h, int32_t dim) {
  const uint32_t scale = static_cast<uint32_t>(dim < 0 ? 0 : dim > 256 ? 256 : dim);
  for (int32_t y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(from) +
                                                        static_cast<int64_t>(y) * fromPitch);
    auto* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(to) +
                                            static_cast<int64_t>(y) * toPitch);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = row[x];
      out[x] = 0xFF000000u | ((((p >> 16) & 0xFF) * scale >> 8) << 16) |
               ((((p >> 8) & 0xFF) * scale >> 8) << 8) | ((p & 0xFF) * scale >> 8);
    }
  }
}
