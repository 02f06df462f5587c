// Effects and short tunes decoded whole, for the kit's own mixer: MP3 through libmpg123 without
// the encoder's padding, WAV through SDL, then converted to the device's rate and channels.
#include <SDL.h>
#include <mpg123.h>

#include <cstring>
#include <vector>

#include "platform/sdl/asset_file.h"

namespace {

constexpr size_t kResamplerPad = 1024;  // frames

// Moves `bytes` of `format` samples into `sound` as 16-bit `channels` at `rate`.
bool Convert(const uint8_t* data, size_t bytes, SDL_AudioFormat format, int fromChannels,
             int fromRate, int32_t rate, int32_t channels, Sound& sound) {
  sound.samples.clear();
  if (bytes == 0 || bytes > (size_t{1} << 30)) return false;
  if (format == AUDIO_S16SYS && fromChannels == channels && fromRate == rate) {
    sound.samples.resize(bytes / sizeof(int16_t));
    std::memcpy(sound.samples.data(), data, sound.samples.size() * sizeof(int16_t));
  } else {
    SDL_AudioStream* stream = SDL_NewAudioStream(format, static_cast<Uint8>(fromChannels), fromRate,
                                                 AUDIO_S16SYS, static_cast<Uint8>(channels), rate);
    if (!stream) return false;
    // A block at a time: SDL converts through floats, and a whole tune's worth of them would
    // take several times the tune's own memory.
    const size_t frameBytes = static_cast<size_t>(SDL_AUDIO_BITSIZE(format) / 8 * fromChannels);
    if (frameBytes == 0) {
      SDL_FreeAudioStream(stream);
      return false;
    }
    const size_t frames = bytes / frameBytes;
    sound.samples.reserve(
        static_cast<size_t>(static_cast<double>(frames + kResamplerPad) * rate / fromRate + 64) *
        static_cast<size_t>(channels));
    const auto drain = [&] {
      const int available = SDL_AudioStreamAvailable(stream);
      if (available <= 0) return true;
      const size_t had = sound.samples.size();
      sound.samples.resize(had + static_cast<size_t>(available) / sizeof(int16_t));
      const int wanted = static_cast<int>((sound.samples.size() - had) * sizeof(int16_t));
      return SDL_AudioStreamGet(stream, sound.samples.data() + had, wanted) == wanted;
    };
    const size_t block = 4096 * frameBytes;
    bool ok = true;
    for (size_t at = 0; ok && at < bytes; at += block) {
      const size_t count = bytes - at < block ? bytes - at : block;
      ok = SDL_AudioStreamPut(stream, data + at, static_cast<int>(count)) == 0 && drain();
    }
    // SDL's resampler holds back its last 512 frames even when flushed: the last frame again,
    // for longer than that, pushes them out, and the end is cut back to the sound's length.
    std::vector<uint8_t> pad(kResamplerPad * frameBytes);
    for (size_t at = 0; frames > 0 && at < pad.size(); at += frameBytes) {
      std::memcpy(pad.data() + at, data + (frames - 1) * frameBytes, frameBytes);
    }
    ok = ok && SDL_AudioStreamPut(stream, pad.data(), static_cast<int>(pad.size())) == 0 &&
         SDL_AudioStreamFlush(stream) == 0 && drain();
    const size_t length = static_cast<size_t>(static_cast<double>(frames) * rate / fromRate) *
                          static_cast<size_t>(channels);
    if (sound.samples.size() > length) sound.samples.resize(length);
    if (!ok) sound.samples.clear();
    SDL_FreeAudioStream(stream);
  }
  // Whole frames only: the mixer steps a frame at a time.
  sound.samples.resize(sound.samples.size() / static_cast<size_t>(channels) *
                       static_cast<size_t>(channels));
  return !sound.samples.empty();
}

bool DecodeMp3(const std::vector<uint8_t>& bytes, int64_t milliseconds, int32_t rate,
               int32_t channels, Sound& sound) {
  mpg123_init();
  mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
  if (!decoder) return false;
  MemoryFile file = {bytes.data(), bytes.size(), 0};
  long fileRate = 0;
  int fileChannels = 0;
  int encoding = 0;
  // The file's own rate and channels, held for the whole file, in 16-bit samples.
  bool ok =
      mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0) == MPG123_OK &&
      mpg123_replace_reader_handle(decoder, ReadMemory, SeekMemory, nullptr) == MPG123_OK &&
      mpg123_open_handle(decoder, &file) == MPG123_OK &&
      mpg123_getformat(decoder, &fileRate, &fileChannels, &encoding) == MPG123_OK && fileRate > 0 &&
      (fileChannels == 1 || fileChannels == 2) && mpg123_format_none(decoder) == MPG123_OK &&
      mpg123_format(decoder, fileRate, fileChannels, MPG123_ENC_SIGNED_16) == MPG123_OK;
  // What the scan found, and a little more: a file that decodes to more than it declared stops
  // there instead of growing without end.
  const size_t most = static_cast<size_t>((milliseconds + 1000) * fileRate / 1000) *
                      static_cast<size_t>(fileChannels) * sizeof(int16_t);
  std::vector<uint8_t> pcm;
  while (ok && pcm.size() < most) {
    uint8_t block[16384];
    size_t done = 0;
    const int result = mpg123_read(decoder, block, sizeof block, &done);
    if (done > most - pcm.size()) done = most - pcm.size();
    pcm.insert(pcm.end(), block, block + done);
    if (result == MPG123_DONE) break;
    ok = result == MPG123_OK || result == MPG123_NEW_FORMAT;
  }
  mpg123_close(decoder);
  mpg123_delete(decoder);
  return ok && Convert(pcm.data(), pcm.size(), AUDIO_S16SYS, fileChannels,
                       static_cast<int>(fileRate), rate, channels, sound);
}

bool DecodeWav(const std::vector<uint8_t>& bytes, int32_t rate, int32_t channels, Sound& sound) {
  SDL_RWops* stream = AssetStream(bytes);
  if (!stream) return false;
  SDL_AudioSpec wav;
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV_RW(stream, 1, &wav, &data, &length)) return false;
  const bool ok = Convert(data, length, wav.format, wav.channels, wav.freq, rate, channels, sound);
  SDL_FreeWAV(data);
  return ok;
}

}  // namespace

bool DecodeCheckedSound(const std::vector<uint8_t>& bytes, int64_t maxMilliseconds, int32_t rate,
                        int32_t channels, Sound& sound, bool& tooLong) {
  tooLong = false;
  sound.samples.clear();
  const SoundHeader header = ReadSoundHeader(bytes.data(), bytes.size());
  if (header.type == SoundType::Unknown || rate <= 0 || channels < 1 || channels > 2) {
    return false;
  }
  if (header.milliseconds > maxMilliseconds) {
    tooLong = true;
    return false;
  }
  return header.type == SoundType::Mp3
             ? DecodeMp3(bytes, header.milliseconds, rate, channels, sound)
             : DecodeWav(bytes, rate, channels, sound);
}

bool LoadCheckedSound(const char* path, int64_t maxMilliseconds, int32_t rate, int32_t channels,
                      Sound& sound, bool& tooLong) {
  tooLong = false;
  sound.samples.clear();
  std::vector<uint8_t> bytes;
  if (!ReadAssetFile(path, bytes)) return false;
  return DecodeCheckedSound(bytes, maxMilliseconds, rate, channels, sound, tooLong);
}
