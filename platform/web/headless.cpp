// The pictures of the simulator built for wasm, known by their size only (it writes traces, not
// pictures), and no glyphs; the rest of its side is no_page.cpp's.
#include <cstdio>

#include "platform/core/picture_header.h"
#include "platform/web/web_parts.h"

bool SidePicture(const char* file, int32_t& w, int32_t& h, uint32_t* pixels) {
  if (pixels) return false;
  // The first bytes of the file, enough for its header.
  static uint8_t head[1 << 16];
  FILE* in = std::fopen(file, "rb");
  if (!in) return false;
  const size_t got = std::fread(head, 1, sizeof head, in);
  std::fclose(in);
  const PictureHeader header = ReadPictureHeader(head, got);
  if (header.type == PictureType::Unknown || header.width > INT32_MAX ||
      header.height > INT32_MAX) {
    return false;
  }
  w = static_cast<int32_t>(header.width);
  h = static_cast<int32_t>(header.height);
  return true;
}

bool SidePictureAnyTime(const char*) { return false; }

const uint8_t* SideGlyphs(int32_t& size) {
  size = 0;
  return nullptr;
}
