// The music as it reaches the speakers, through SDL's disk driver run as fast as it can go.
#include <SDL.h>
#include <gtest/gtest.h>
#include <mpg123.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/volume.h"
#include "platform/sdl/music_loop.h"
#include "tests/support.h"

namespace {

// The whole file as libmpg123 decodes it from start to end in one pass, gapless.
std::vector<int16_t> DecodeWhole(const fs::path& file) {
  mpg123_init();
  mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
  std::vector<int16_t> pcm;
  if (!decoder) return pcm;
  mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
  mpg123_format_none(decoder);
  mpg123_format(decoder, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open(decoder, file.c_str()) == MPG123_OK) {
    int16_t block[4096];
    int result = MPG123_OK;
    while (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
      size_t done = 0;
      result = mpg123_read(decoder, reinterpret_cast<unsigned char*>(block), sizeof block, &done);
      pcm.insert(pcm.end(), block, block + done / 2);
    }
  }
  mpg123_delete(decoder);
  return pcm;
}

size_t FirstSound(const std::vector<int16_t>& pcm) {
  size_t at = 0;
  while (at < pcm.size() && pcm[at] == 0) ++at;
  return at & ~size_t{1};
}

std::vector<int16_t> ReadPcm(const fs::path& capture) {
  std::vector<int16_t> pcm;
  FILE* in = std::fopen(capture.c_str(), "rb");
  if (!in) return pcm;
  int16_t block[1 << 15];
  size_t got = 0;
  while ((got = std::fread(block, 2, std::size(block), in)) > 0) {
    pcm.insert(pcm.end(), block, block + got);
  }
  std::fclose(in);
  return pcm;
}

// Where the first sound starts in `capture`, read on from `scanned` bytes (which it moves on):
// a byte offset on a whole frame of both channels, or none yet.
std::optional<uintmax_t> ScanForSound(FILE* capture, uintmax_t& scanned) {
  unsigned char block[1 << 16];
  std::fseek(capture, static_cast<long>(scanned), SEEK_SET);
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, capture)) > 0) {
    for (size_t i = 0; i < got; ++i) {
      if (block[i] != 0) return (scanned + i) & ~uintmax_t{3};
    }
    scanned += got;
  }
  std::clearerr(capture);
  return std::nullopt;
}

// What the kit's mixer writes while `file` plays as the music with `loopMs`, both channels,
// once `bytes` or more have been written (with `afterSound`, counted from its first sound),
// or after `seconds`. The silence before the first sound may be long on a slow machine: the
// driver writes it as fast as it can, so it is scanned as it comes, never read twice.
std::vector<int16_t> CaptureMusic(const fs::path& capture, const fs::path& file, int32_t loopMs,
                                  uintmax_t bytes, int seconds, bool afterSound) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  {
    HeadlessHost kit;
    EXPECT_TRUE(kit.Start(/*audio=*/true));
    StartMusic(LoadMusic(file.c_str(), loopMs));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::error_code error;
    FILE* scan = std::fopen(capture.c_str(), "rb");
    uintmax_t scanned = 0;
    std::optional<uintmax_t> first = afterSound ? std::nullopt : std::optional<uintmax_t>(0);
    while (std::chrono::steady_clock::now() < end) {
      usleep(20000);
      if (!first && scan) first = ScanForSound(scan, scanned);
      if (first && fs::file_size(capture, error) >= *first + bytes) break;
    }
    if (scan) std::fclose(scan);
    EndKit();
  }
  unsetenv("SDL_DISKAUDIODELAY");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return ReadPcm(capture);
}

// The first pass of the game's tune, then two more from the loop point, as played: the whole
// file, wrapping on the very sample and at the music's volume.
TEST(MusicStream, TwoLoopsMatchTheFileDecodedWholeSampleForSample) {
  const fs::path dir = FreshDir("music-stream");
  const fs::path file = fs::path(MIPO_SOURCE_DIR) / "deta" / kMusicFile;
  const std::vector<int16_t> whole = DecodeWhole(file);
  ASSERT_GT(whole.size(), 44100u * 2 * 10);
  const size_t loopStart = LoopStartBytes(kMusicLoopMs, 44100, 4, 1u << 30) / 2;
  std::vector<int16_t> pass(whole);
  for (int loop = 0; loop < 2; ++loop)
    pass.insert(pass.end(), whole.begin() + loopStart, whole.end());
  std::vector<int16_t> expected(pass.size(), 0);
  SDL_MixAudioFormat(reinterpret_cast<Uint8*>(expected.data()),
                     reinterpret_cast<const Uint8*>(pass.data()), AUDIO_S16SYS,
                     static_cast<Uint32>(pass.size() * 2), kMusicVolume);

  const std::vector<int16_t> heard =
      CaptureMusic(dir / "capture.raw", file, kMusicLoopMs, expected.size() * 2, 120, true);
  const size_t from = FirstSound(heard), wanted = FirstSound(expected);
  ASSERT_GE(heard.size() - from, expected.size() - wanted) << "the capture ended early";
  size_t differ = 0, first = 0;
  for (size_t i = wanted; i < expected.size(); ++i) {
    if (heard[from + i - wanted] != expected[i] && differ++ == 0) first = i / 2;
  }
  EXPECT_EQ(differ, 0u) << "first difference at frame " << first << ", the loop point at "
                        << loopStart / 2 << ", the end of the first pass at " << whole.size() / 2;
  fs::remove(dir / "capture.raw");
}

// Files that pass the checks made when read but are short or break off: they play what
// decodes and loop it, or go silent, and never hang the mixer.
TEST(MusicStream, ShortBrokenAndForgedTunesPlayWhatTheyHoldOrSilence) {
  const fs::path dir = FreshDir("music-forged");
  const std::string tune = ReadFile(fs::path(MIPO_SOURCE_DIR) / "deta" / kMusicFile);
  std::string garbled = tune.substr(0, 40000);
  for (size_t i = 20000; i < garbled.size(); i += 7) garbled[i] = static_cast<char>(i * 31);
  struct Case {
    const char* name;
    std::string bytes;
    bool sounds;
  };
  const Case cases[] = {
      {"cut mid-frame", tune.substr(0, 30001), true},
      {"shorter than the intro", tune.substr(0, 1500), true},
      {"garbled after its start", garbled, true},
      {"a header and nothing", tune.substr(0, 400), false},
      {"silence", SilentMp3(20), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "tune.mp3", c.bytes);
    const auto start = std::chrono::steady_clock::now();
    const std::vector<int16_t> heard =
        CaptureMusic(dir / "capture.raw", dir / "tune.mp3", kMusicLoopMs, 44100 * 4 * 3, 20, false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_GE(heard.size(), 44100u * 2 * 3);
    EXPECT_EQ(FirstSound(heard) < heard.size(), c.sounds);
  }
}

}  // namespace
