// Reading asset files that may be anything at all: a FIFO, a device, a folder, a picture whose
// header asks for gigabytes. Kit code only; the game never sees these.
#pragma once

#include <SDL.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/picture_header.h"

// Far above every real asset (the largest is under 400 kB), far below a memory problem.
constexpr int64_t kMaxAssetBytes = 4 << 20;
// Nothing the game draws is over 400 x 300.
constexpr int32_t kMaxPictureSide = 2048;
// X servers refuse a request over 16 MB, and a 2048 x 2048 icon is one; desktops show icons
// far smaller than this anyway.
constexpr int32_t kMaxIconSide = 512;
// Encoders write about ten scans for a progressive JPEG. Each one is a pass over the whole
// picture, so thousands of them freeze start-up for minutes.
constexpr int32_t kMaxJpegScans = 32;
// The longest sound each use may hold: decoding is all done up front, in memory, and a few
// kilobytes of MP3 can claim an hour. Effects last under half a second, the music 78 s.
constexpr int64_t kMaxEffectMilliseconds = 5'000;
constexpr int64_t kMaxMusicMilliseconds = 120'000;

// Reads the whole of `path` into `bytes` if it is a regular file of at most kMaxAssetBytes.
// Never blocks on a FIFO or a device, and never reads more than the cap.
bool ReadAssetFile(const char* path, std::vector<uint8_t>& bytes);

enum class SoundType { Unknown, Mp3, Wav };

// What a sound file holds: only MP3 and plain PCM WAV (8 or 16 bits, one or two channels,
// 8 to 48 kHz, every chunk within the file) are known; how long it plays, in milliseconds.
struct SoundHeader {
  SoundType type;
  int64_t milliseconds;
};
SoundHeader ReadSoundHeader(const uint8_t* bytes, size_t size);

// Bytes read as a file by libmpg123's reader callbacks (ReadMemory, SeekMemory).
struct MemoryFile {
  const uint8_t* bytes;
  size_t size;
  size_t at;
};
ssize_t ReadMemory(void* file, void* buffer, size_t count);
off_t SeekMemory(void* file, off_t offset, int whence);

// A memory stream over `bytes`, which must outlive it.
SDL_RWops* AssetStream(const std::vector<uint8_t>& bytes);

// Decodes checked BMP, JPEG or PNG bytes; nullptr when they are neither, declare a side longer
// than `maxSide` or are a JPEG of more than kMaxJpegScans scans.
SDL_Surface* DecodeCheckedPicture(const std::vector<uint8_t>& bytes, int64_t maxSide);
// The same for a file that can be read with ReadAssetFile.
SDL_Surface* LoadCheckedPicture(const char* path, int64_t maxSide = kMaxPictureSide);

// A sound decoded whole: interleaved 16-bit samples at the rate and channels asked for.
struct Sound {
  std::vector<int16_t> samples;
};

// Decodes checked MP3 or WAV bytes whole into `sound`, as `rate` frames a second of `channels`;
// false (and no samples) when they are neither or would not decode, and also when they play
// longer than `maxMilliseconds`, which sets `tooLong`.
bool DecodeCheckedSound(const std::vector<uint8_t>& bytes, int64_t maxMilliseconds, int32_t rate,
                        int32_t channels, Sound& sound, bool& tooLong);
// The same for a file that can be read with ReadAssetFile.
bool LoadCheckedSound(const char* path, int64_t maxMilliseconds, int32_t rate, int32_t channels,
                      Sound& sound, bool& tooLong);
