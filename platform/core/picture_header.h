// What a picture file's header declares, read before anything decodes it: both kits know a
// picture's size from it, and the desktop refuses pictures too large to decode.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PictureType { Unknown, Bmp, Jpeg, Png };

// What the header of a BMP, JPEG or PNG declares; Unknown for anything else or a header too short
// to say.
struct PictureHeader {
  PictureType type;
  int64_t width;
  int64_t height;
  int64_t scans;  // JPEG: the scans the whole file holds; 1 for the others
};
PictureHeader ReadPictureHeader(const uint8_t* bytes, size_t size);
