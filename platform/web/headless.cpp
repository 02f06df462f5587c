// The pictures of the simulator built for wasm, known by their size only (it writes traces, not
// pictures), and no glyphs; the rest of its side is no_page.cpp's.
#include <cstdio>
#include <cstring>

#include "platform/web/web_parts.h"

namespace {

// The first bytes of a picture file, enough for its header.
int32_t ReadHead(const char* file, uint8_t* bytes, int32_t size) {
  FILE* in = std::fopen(file, "rb");
  if (!in) return 0;
  const size_t got = std::fread(bytes, 1, static_cast<size_t>(size), in);
  std::fclose(in);
  return static_cast<int32_t>(got);
}

int32_t Little32(const uint8_t* at) {
  return static_cast<int32_t>(at[0] | (at[1] << 8) | (at[2] << 16) |
                              (static_cast<uint32_t>(at[3]) << 24));
}

int32_t Big16(const uint8_t* at) { return (at[0] << 8) | at[1]; }

// The size a BMP, PNG or baseline/progressive JPEG declares; false for anything else.
bool HeaderSize(const uint8_t* b, int32_t n, int32_t& w, int32_t& h) {
  if (n >= 26 && b[0] == 'B' && b[1] == 'M') {
    w = Little32(b + 18);
    h = Little32(b + 22);
    if (h < 0) h = -h;
    return true;
  }
  if (n >= 24 && std::memcmp(b, "\x89PNG", 4) == 0) {
    w = (Big16(b + 16) << 16) | Big16(b + 18);
    h = (Big16(b + 20) << 16) | Big16(b + 22);
    return true;
  }
  if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  for (int32_t at = 2; at + 9 < n;) {
    if (b[at] != 0xFF) return false;
    const uint8_t marker = b[at + 1];
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      h = Big16(b + at + 5);
      w = Big16(b + at + 7);
      return true;
    }
    at += 2 + Big16(b + at + 2);
  }
  return false;
}

}  // namespace

bool SidePicture(const char* file, int32_t& w, int32_t& h, uint32_t* pixels) {
  static uint8_t head[1 << 16];
  if (pixels) return false;
  return HeaderSize(head, ReadHead(file, head, sizeof head), w, h);
}

const uint8_t* SideGlyphs(int32_t& size) {
  size = 0;
  return nullptr;
}
