#include "platform/core/picture_header.h"

#include <cstring>

namespace {

uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t Be16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

int64_t Side(int32_t value) { return value < 0 ? -static_cast<int64_t>(value) : value; }

PictureHeader BmpHeader(const uint8_t* bytes, size_t size) {
  const PictureHeader unknown = {PictureType::Unknown, 0, 0, 0};
  if (size < 26) return unknown;
  if (Le32(bytes + 14) == 12) {  // the old OS/2 header: 16-bit sides
    return {PictureType::Bmp, Le16(bytes + 18), Le16(bytes + 20), 1};
  }
  // Negative heights are top-down pictures; negative widths are bad, and big either way.
  return {PictureType::Bmp, Side(static_cast<int32_t>(Le32(bytes + 18))),
          Side(static_cast<int32_t>(Le32(bytes + 22))), 1};
}

bool IsFrameMarker(uint8_t marker) {
  // SOF0..SOF15, less DHT (C4), JPG (C8) and DAC (CC), which share the range.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsRestartMarker(uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; }

// Walks the whole file, as the decoder will, to count the scans as well as find the frame.
PictureHeader JpegHeader(const uint8_t* bytes, size_t size) {
  const PictureHeader unknown = {PictureType::Unknown, 0, 0, 0};
  PictureHeader header = unknown;
  size_t at = 2;
  while (at + 2 <= size) {
    if (bytes[at] != 0xFF) {
      if (header.type == PictureType::Unknown) return unknown;
      // libjpeg skips stray bytes to the next marker and reads on, and so must the count.
      const void* next = std::memchr(bytes + at, 0xFF, size - at);
      if (!next) break;
      at = static_cast<size_t>(static_cast<const uint8_t*>(next) - bytes);
      continue;
    }
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || IsRestartMarker(marker) || marker == 0xD8) {  // no length
      at += 2;
      continue;
    }
    if (marker == 0xD9) break;                                                  // end of image
    if (header.type == PictureType::Unknown && marker == 0xDA) return unknown;  // data first
    if (at + 4 > size) break;
    const size_t length = Be16(bytes + at + 2);
    if (length < 2) return header.type == PictureType::Unknown ? unknown : header;
    if (IsFrameMarker(marker) && header.type == PictureType::Unknown) {
      if (at + 9 > size) return unknown;
      header = {PictureType::Jpeg, Be16(bytes + at + 7), Be16(bytes + at + 5), 0};
    }
    at += 2 + length;
    if (marker != 0xDA) continue;
    ++header.scans;
    // The scan's data runs to the next marker that is neither a stuffed zero nor a restart.
    while (at + 1 < size) {
      const void* next = std::memchr(bytes + at, 0xFF, size - at - 1);
      if (!next) {
        at = size;
        break;
      }
      at = static_cast<size_t>(static_cast<const uint8_t*>(next) - bytes);
      const uint8_t after = bytes[at + 1];
      if (after != 0x00 && after != 0xFF && !IsRestartMarker(after)) break;
      at += after == 0xFF ? 1 : 2;
    }
  }
  return header;
}

PictureHeader PngHeader(const uint8_t* bytes, size_t size) {
  // The first chunk must be the header, which holds the size.
  if (size < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return {PictureType::Unknown, 0, 0, 0};
  auto be32 = [bytes](size_t at) {
    return (static_cast<int64_t>(bytes[at]) << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) |
           bytes[at + 3];
  };
  return {PictureType::Png, be32(16), be32(20), 1};
}

}  // namespace

PictureHeader ReadPictureHeader(const uint8_t* bytes, size_t size) {
  if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return BmpHeader(bytes, size);
  if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    return JpegHeader(bytes, size);
  }
  if (size >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0) return PngHeader(bytes, size);
  return {PictureType::Unknown, 0, 0, 0};
}
