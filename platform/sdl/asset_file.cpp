#include "platform/sdl/asset_file.h"

#include <SDL_image.h>
#include <fcntl.h>
#include <mpg123.h>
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

// The game's sounds are MP3; plain PCM WAV is taken too. Other formats, and WAV codecs and
// rates the game never needs, would reach decoders and conversions it has no use for: at 1 Hz
// SDL's conversion to the device's rate grows a buffer by a factor that overflows.
SoundHeader WavHeader(const uint8_t* bytes, size_t size) {
  const SoundHeader unknown = {SoundType::Unknown, 0};
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
    return unknown;
  }
  uint32_t rate = 0, blockBytes = 0;
  int64_t dataBytes = -1;
  size_t at = 12;
  while (at + 8 <= size) {
    // A chunk claiming more than the file holds makes SDL allocate all it claims.
    const uint64_t length = Le32(bytes + at + 4);
    if (length > size - at - 8) return unknown;
    const uint8_t* body = bytes + at + 8;
    if (std::memcmp(bytes + at, "fmt ", 4) == 0) {
      if (length < 16 || blockBytes != 0) return unknown;
      const uint32_t format = Le16(body), channels = Le16(body + 2), bits = Le16(body + 14);
      rate = Le32(body + 4);
      blockBytes = Le16(body + 12);
      if (format != 1 || channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate < 8000 ||
          rate > 48000 || blockBytes != channels * bits / 8) {
        return unknown;
      }
    } else if (std::memcmp(bytes + at, "data", 4) == 0) {
      if (blockBytes == 0 || dataBytes >= 0) return unknown;
      dataBytes = static_cast<int64_t>(length);
    }
    at += 8 + static_cast<size_t>(length) + (length & 1);
  }
  if (dataBytes < 0) return unknown;
  return {SoundType::Wav, dataBytes * 1000 / (int64_t{rate} * blockBytes)};
}

// The scan reads every frame header the decoder will
// find, without decoding any, so the length is known before the cost of decoding is paid.
SoundHeader Mp3Header(const uint8_t* bytes, size_t size) {
  SoundHeader header = {SoundType::Unknown, 0};
  const bool id3 = size >= 3 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3';
  const bool frame = size >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
  if (!id3 && !frame) return header;
  mpg123_init();
  mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
  if (!decoder) return header;
  mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  MemoryFile file = {bytes, size, 0};
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_replace_reader_handle(decoder, ReadMemory, SeekMemory, nullptr) == MPG123_OK &&
      mpg123_open_handle(decoder, &file) == MPG123_OK && mpg123_scan(decoder) == MPG123_OK &&
      mpg123_getformat(decoder, &rate, &channels, &encoding) == MPG123_OK && rate > 0) {
    const off_t samples = mpg123_length(decoder);
    if (samples >= 0) header = {SoundType::Mp3, static_cast<int64_t>(samples) * 1000 / rate};
  }
  mpg123_close(decoder);
  mpg123_delete(decoder);
  return header;
}

}  // namespace

ssize_t ReadMemory(void* handle, void* buffer, size_t count) {
  MemoryFile& file = *static_cast<MemoryFile*>(handle);
  const size_t left = file.size - file.at;
  if (count > left) count = left;
  if (count == 0) return 0;  // an empty file may have no bytes at all
  std::memcpy(buffer, file.bytes + file.at, count);
  file.at += count;
  return static_cast<ssize_t>(count);
}

off_t SeekMemory(void* handle, off_t offset, int whence) {
  MemoryFile& file = *static_cast<MemoryFile*>(handle);
  const off_t from = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? static_cast<off_t>(file.at)
                     : whence == SEEK_END ? static_cast<off_t>(file.size)
                                          : -1;
  if (from < 0 || offset < -from || offset > static_cast<off_t>(file.size) - from) return -1;
  file.at = static_cast<size_t>(from + offset);
  return static_cast<off_t>(file.at);
}

bool ReadAssetFile(const char* path, std::vector<uint8_t>& bytes) {
  int error = 0;
  return ReadRegularFile(path, kMaxAssetBytes, bytes, error);
}

SoundHeader ReadSoundHeader(const uint8_t* bytes, size_t size) {
  if (size >= 4 && std::memcmp(bytes, "RIFF", 4) == 0) return WavHeader(bytes, size);
  return Mp3Header(bytes, size);
}

SDL_RWops* AssetStream(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return nullptr;
  return SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
}

SDL_Surface* DecodeCheckedPicture(const std::vector<uint8_t>& bytes, int64_t maxSide) {
  const PictureHeader header = ReadPictureHeader(bytes.data(), bytes.size());
  if (header.type == PictureType::Unknown || header.width > maxSide || header.height > maxSide ||
      header.scans > kMaxJpegScans) {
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

SDL_Surface* LoadCheckedPicture(const char* path, int64_t maxSide) {
  std::vector<uint8_t> bytes;
  if (!ReadAssetFile(path, bytes)) return nullptr;
  return DecodeCheckedPicture(bytes, maxSide);
}
