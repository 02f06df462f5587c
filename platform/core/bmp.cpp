#include "platform/core/bmp.h"

namespace {

uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

bool ReadBmpLayout(const uint8_t* bytes, size_t size, int32_t maxSide, BmpLayout& layout) {
  if (size < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const uint32_t start = Le32(bytes + 10);
  const uint32_t header = Le32(bytes + 14);
  const int32_t width = static_cast<int32_t>(Le32(bytes + 18));
  const int32_t declared = static_cast<int32_t>(Le32(bytes + 22));
  const uint32_t bits = Le16(bytes + 28);
  // The header the game's files have (or a later, longer one), one plane, no compression.
  if (header < 40 || Le16(bytes + 26) != 1 || (bits != 24 && bits != 32) || Le32(bytes + 30) != 0) {
    return false;
  }
  const int64_t height = declared < 0 ? -static_cast<int64_t>(declared) : declared;
  if (width < 1 || width > maxSide || height < 1 || height > maxSide) return false;
  const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  // Sides of at most maxSide keep these far from overflowing.
  if (start < 14 + static_cast<uint64_t>(header) ||
      start + stride * static_cast<uint64_t>(height) > size) {
    return false;
  }
  layout = BmpLayout{width, static_cast<int32_t>(height), static_cast<int32_t>(bits / 8),
                     start, static_cast<size_t>(stride),  declared > 0};
  return true;
}

void DecodeBmp(const uint8_t* bytes, const BmpLayout& layout, uint32_t* pixels) {
  for (int32_t y = 0; y < layout.height; ++y) {
    const int32_t row = layout.bottomUp ? layout.height - 1 - y : y;
    const uint8_t* from = bytes + layout.start + static_cast<size_t>(row) * layout.stride;
    uint32_t* to = pixels + static_cast<size_t>(y) * static_cast<size_t>(layout.width);
    for (int32_t x = 0; x < layout.width; ++x, from += layout.bytesPerPixel) {
      to[x] = 0xFF000000u | (static_cast<uint32_t>(from[2]) << 16) |
              (static_cast<uint32_t>(from[1]) << 8) | from[0];
    }
  }
}
