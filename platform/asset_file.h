// Reading asset files that may be anything at all: a FIFO, a device, a folder, a picture whose
// header asks for gigabytes. Kit code only; the game never sees these.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Far above every real asset (the largest is under 400 kB), far below a memory problem.
constexpr int64_t kMaxAssetBytes = 4 << 20;
// Nothing the game draws is over 400 x 300.
constexpr int32_t kMaxPictureSide = 2048;

// Reads the whole of `path` into `bytes` if it is a regular file of at most kMaxAssetBytes.
// Never blocks on a FIFO or a device, and never reads more than the cap.
bool ReadAssetFile(const char* path, std::vector<uint8_t>& bytes);

enum class PictureType { Unknown, Bmp, Jpeg, Png };

// What the header of a BMP, JPEG or PNG declares; Unknown for anything else or a header too short
// to say.
struct PictureHeader {
  PictureType type;
  int64_t width;
  int64_t height;
};
PictureHeader ReadPictureHeader(const uint8_t* bytes, size_t size);

// A memory stream over `bytes`, which must outlive it.
SDL_RWops* AssetStream(const std::vector<uint8_t>& bytes);

// Decodes a checked BMP, JPEG or PNG file; nullptr when it cannot be read, is neither, or declares
// a side longer than kMaxPictureSide.
SDL_Surface* LoadCheckedPicture(const char* path);

// Decodes a checked MP3 or WAV file whole; nullptr when it cannot be read, is neither, or is a
// WAV whose chunks claim more than the file holds.
Mix_Chunk* LoadCheckedSound(const char* path);
