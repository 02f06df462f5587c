// The BMPs the game's pictures are, read without SDL (the browser kit reads them itself rather
// than through the browser's decoder): uncompressed, 24 or 32 bits a pixel, rows bottom-up (or
// top-down, a negative height), each padded to 4 bytes. The desktop's SDL reads the same files
// to the same pixels.
#pragma once

#include <cstddef>
#include <cstdint>

struct BmpLayout {
  int32_t width;
  int32_t height;
  int32_t bytesPerPixel;
  size_t start;   // where the first row in the file begins
  size_t stride;  // a row's bytes, padding included
  bool bottomUp;
};

// The layout of a BMP of that kind whose rows all lie within `size` bytes and whose sides are
// 1 to maxSide; false for anything else.
bool ReadBmpLayout(const uint8_t* bytes, size_t size, int32_t maxSide, BmpLayout& layout);
// Its pixels, 0xAARRGGBB and opaque, top row first: width * height of them.
void DecodeBmp(const uint8_t* bytes, const BmpLayout& layout, uint32_t* pixels);
