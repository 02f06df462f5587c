#include "platform/asset_file.h"

#include <SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"

namespace {

uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t Be16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

int64_t Side(int32_t value) { return value < 0 ? -static_cast<int64_t>(value) : value; }

PictureHeader BmpHeader(const uint8_t* bytes, size_t size) {
  const PictureHeader unknown = {PictureType::Unknown, 0, 0};
  if (size < 26) return unknown;
  if (Le32(bytes + 14) == 12) {  // the old OS/2 header: 16-bit sides
    return {PictureType::Bmp, Le16(bytes + 18), Le16(bytes + 20)};
  }
  // Negative heights are top-down pictures; negative widths are bad, and big either way.
  return {PictureType::Bmp, Side(static_cast<int32_t>(Le32(bytes + 18))),
          Side(static_cast<int32_t>(Le32(bytes + 22)))};
}

bool IsFrameMarker(uint8_t marker) {
  // SOF0..SOF15, less DHT (C4), JPG (C8) and DAC (CC), which share the range.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

PictureHeader JpegHeader(const uint8_t* bytes, size_t size) {
  const PictureHeader unknown = {PictureType::Unknown, 0, 0};
  size_t at = 2;
  while (at + 4 <= size) {
    if (bytes[at] != 0xFF) return unknown;
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a length
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return unknown;  // image data before any frame header
    const size_t length = Be16(bytes + at + 2);
    if (length < 2) return unknown;
    if (IsFrameMarker(marker)) {
      if (at + 9 > size) return unknown;
      return {PictureType::Jpeg, Be16(bytes + at + 7), Be16(bytes + at + 5)};
    }
    at += 2 + length;
  }
  return unknown;
}

PictureHeader PngHeader(const uint8_t* bytes, size_t size) {
  // The first chunk must be the header, which holds the size.
  if (size < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return {PictureType::Unknown, 0, 0};
  auto be32 = [bytes](size_t at) {
    return (static_cast<int64_t>(bytes[at]) << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) |
           bytes[at + 3];
  };
  return {PictureType::Png, be32(16), be32(20)};
}

// The game's sounds are MP3; WAV is taken too. Other formats would reach decoders the game
// never needs. A WAV chunk claiming more than the file holds makes SDL allocate all it claims.
bool IsPlainSound(const uint8_t* bytes, size_t size) {
  if (size >= 3 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') return true;
  if (size >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0) return true;  // MPEG frame
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
    return false;
  }
  size_t at = 12;
  while (at + 8 <= size) {
    const uint64_t length = Le32(bytes + at + 4);
    if (length > size - at - 8) return false;
    at += 8 + static_cast<size_t>(length) + (length & 1);
  }
  return true;
}

}  // namespace

bool ReadAssetFile(const char* path, std::vector<uint8_t>& bytes) {
  int error = 0;
  return ReadRegularFile(path, kMaxAssetBytes, bytes, error);
}

PictureHeader ReadPictureHeader(const uint8_t* bytes, size_t size) {
  if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return BmpHeader(bytes, size);
  if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    return JpegHeader(bytes, size);
  }
  if (size >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0) return PngHeader(bytes, size);
  return {PictureType::Unknown, 0, 0};
}

SDL_RWops* AssetStream(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return nullptr;
  return SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
}

SDL_Surface* LoadCheckedPicture(const char* path) {
  std::vector<uint8_t> bytes;
  if (!ReadAssetFile(path, bytes)) return nullptr;
  const PictureHeader header = ReadPictureHeader(bytes.data(), bytes.size());
  if (header.type == PictureType::Unknown || header.width > kMaxPictureSide ||
      header.height > kMaxPictureSide) {
    return nullptr;
  }
  SDL_RWops* stream = AssetStream(bytes);
  if (!stream) return nullptr;
  // The decoder is chosen by the header just checked, never by SDL_image's own guess.
  SDL_Surface* picture = header.type == PictureType::Bmp    ? IMG_LoadBMP_RW(stream)
                         : header.type == PictureType::Jpeg ? IMG_LoadJPG_RW(stream)
                                                            : IMG_LoadPNG_RW(stream);
  SDL_RWclose(stream);
  return picture;
}

Mix_Chunk* LoadCheckedSound(const char* path) {
  std::vector<uint8_t> bytes;
  if (!ReadAssetFile(path, bytes) || !IsPlainSound(bytes.data(), bytes.size())) return nullptr;
  SDL_RWops* stream = AssetStream(bytes);
  return stream ? Mix_LoadWAV_RW(stream, 1) : nullptr;
}
