#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/bindings.h"
#include "platform/core/pacing.h"
#include "platform/core/ramp.h"
#include "platform/core/volume.h"
#include "platform/sdl/asset_file.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/music_loop.h"
#include "platform/sdl/scale.h"
#include "tests/support.h"

namespace {

// A short 16-bit mono WAV of silence.
void WriteWav(const fs::path& file) {
  const uint32_t samples = 441;
  WriteFile(file, WavHeader(samples * 2) + std::string(samples * 2, '\0'));
}

TEST(Random, ScalesKnownMersenneTwisterOutputs) {
  // The first outputs of MT19937 seeded with 5489, as published, are 3499211612, 581869302,
  // 3890346734, 3586334585 and 545404204; Random(n) is output x (n + 1) / 2^32, rounded down,
  // worked out here by hand.
  const int32_t ranges[] = {1, 3, 20, 30, 0};
  const int32_t expected[] = {1, 0, 19, 25, 0};
  HeadlessHost kit;
  ASSERT_TRUE(kit.Start(false, false, 5489));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Random(ranges[i]), expected[i]) << "draw " << i;
}

TEST(Pacing, CatchesUpALittleLateStartsAfreshAfterAStallAndNeverStepsTwiceOnTime) {
  struct Tick {
    double at;      // ms after the first look
    int32_t steps;  // taken then
    double due;     // when the next is due afterwards, ms after the first look
  };
  // At every game speed the same pattern, a step being longer.
  for (const int32_t speed : kGameSpeeds) {
    SCOPED_TRACE(speed);
    const double f = StepMs(speed);
    const Tick ticks[] = {
        {0, 1, f},                      // the first look starts the count
        {f - 3, 0, f},                  // early, past the slack: nothing
        {f - 1, 1, 2 * f},              // within the slack: on time, one step, never two
        {3 * f - 1, 2, 4 * f},          // one slow frame: caught up at once
        {4 * f + 0.5, 1, 5 * f},        // on time again
        {4 * f + 0.5, 0, 5 * f},        // the same moment again: nothing more
        {5 * f + 500, 1, 6 * f + 500},  // a stall: the count starts afresh, no racing
        {6 * f + 500, 1, 7 * f + 500},
    };
    double due = 0;
    const double start = 1000;
    for (const Tick& tick : ticks) {
      EXPECT_EQ(StepsDue(due, start + tick.at, 2.0, true, f), tick.steps) << "at " << tick.at;
      EXPECT_NEAR(due, start + tick.due, 1e-9) << "at " << tick.at;
    }
  }
}

TEST(Pacing, TheGameSpeedSetsTheStepsASecondOnSixtyAnimationFrames) {
  // Ten seconds of a 60 Hz display, each frame a little early or late as browsers give them.
  for (const int32_t speed : kGameSpeeds) {
    double due = 0;
    int32_t steps = 0;
    for (int32_t frame = 0; frame < 600; ++frame) {
      const double jitter = (frame % 3 - 1) * 0.7;
      steps += StepsDue(due, 5000 + frame * kFrameMs + jitter, 2.0, true, StepMs(speed));
    }
    EXPECT_NEAR(steps, 6 * speed, 1) << speed << " %";
  }
  EXPECT_DOUBLE_EQ(StepMs(50), 2 * kFrameMs);
  // Anything but the game's speeds is the game's own.
  for (const int32_t bad : {0, -50, 99, 101, 1000}) {
    SetGameSpeed(bad);
    EXPECT_EQ(GameSpeed(), 100) << bad;
  }
  SetGameSpeed(60);
  EXPECT_EQ(GameSpeed(), 60);
  SetGameSpeed(100);
}

TEST(MusicLoop, WrapsToTheLoopPointAfterEveryPass) {
  std::vector<uint8_t> data(100);
  for (int i = 0; i < 100; ++i) data[i] = static_cast<uint8_t>(i);
  LoopedPcm pcm{data.data(), 100, 40, 0};
  std::vector<uint8_t> out(260);
  FillLooped(pcm, out.data(), 130);  // two calls, so a wrap also lands mid-buffer
  FillLooped(pcm, out.data() + 130, 130);
  std::vector<uint8_t> expected;
  for (int i = 0; i < 100; ++i) expected.push_back(static_cast<uint8_t>(i));
  while (expected.size() < 260) {
    for (int i = 40; i < 100 && expected.size() < 260; ++i)
      expected.push_back(static_cast<uint8_t>(i));
  }
  EXPECT_EQ(out, expected);
  EXPECT_EQ(pcm.position, 80u);  // 100 + 2 x 60 + 40 bytes played
}

TEST(MusicLoop, LoopPointIsTheWholeSampleAt245Milliseconds) {
  // 0.245 s of 44.1 kHz is 10804.5 frames: the loop starts on frame 10804.
  EXPECT_EQ(LoopStartBytes(245, 44100, 4, 1u << 24), 10804u * 4u);
  EXPECT_EQ(LoopStartBytes(245, 48000, 8, 1u << 24), 11760u * 8u);
  EXPECT_EQ(LoopStartBytes(245, 44100, 4, 1000), 0u);  // shorter than the intro: loop it all
}

// A stop ramps a full-scale sound down in even steps over its few milliseconds, carried on
// across buffers of any size, and leaves silence, never a jump.
TEST(StopRamp, FallsEvenlyToSilenceAcrossBuffers) {
  for (int32_t split : {1, 57, kStopRampFrames, kStopRampFrames + 9}) {
    SCOPED_TRACE("first buffer " + std::to_string(split) + " frames");
    std::vector<int16_t> stereo(2 * (kStopRampFrames + 20), -32767);
    int32_t done = 0;
    const bool first = RampDown(stereo.data(), split, 2, done);
    EXPECT_EQ(first, split >= kStopRampFrames);
    EXPECT_TRUE(RampDown(stereo.data() + 2 * split, kStopRampFrames + 20 - split, 2, done));
    int previous = -32767;
    for (std::size_t i = 0; i < stereo.size(); i += 2) {
      EXPECT_EQ(stereo[i], stereo[i + 1]);
      EXPECT_GE(stereo[i], previous);
      EXPECT_LE(stereo[i] - previous, 32767 / kStopRampFrames + 1) << "frame " << i / 2;
      previous = stereo[i];
    }
    EXPECT_EQ(previous, 0);
  }
}

// A pause fades the sound out in even steps and letting go fades it back in, from wherever the
// gain stood (let go halfway down, it comes back from there), across buffers of any size.
TEST(StopRamp, APauseFadesOutAndBackInEvenly) {
  for (int32_t split : {1, 100, kStopRampFrames + 9}) {
    SCOPED_TRACE("first buffer " + std::to_string(split) + " frames");
    const int32_t frames = 3 * kStopRampFrames;
    std::vector<int16_t> stereo(2 * frames, 32767);
    int32_t level = kStopRampFrames;
    RampHold(stereo.data(), split, 2, true, level);
    RampHold(stereo.data() + 2 * split, kStopRampFrames + 20 - split, 2, true, level);
    EXPECT_EQ(level, 0);
    RampHold(stereo.data() + 2 * (kStopRampFrames + 20), frames - kStopRampFrames - 20, 2, false,
             level);
    EXPECT_EQ(level, kStopRampFrames);
    int previous = 32767;
    for (std::size_t i = 0; i < stereo.size(); i += 2) {
      EXPECT_EQ(stereo[i], stereo[i + 1]);
      EXPECT_LE(std::abs(stereo[i] - previous), 32767 / kStopRampFrames + 1) << "frame " << i / 2;
      previous = stereo[i];
    }
    EXPECT_EQ(stereo[2 * (kStopRampFrames + 10)], 0) << "silent once held";
    EXPECT_EQ(stereo.back(), 32767) << "whole again";
  }
  std::vector<int16_t> halfway(2 * kStopRampFrames, 22000);
  int32_t level = kStopRampFrames;
  RampHold(halfway.data(), kStopRampFrames / 2, 2, true, level);
  RampHold(halfway.data() + kStopRampFrames, kStopRampFrames / 2, 2, false, level);
  EXPECT_EQ(level, kStopRampFrames);
  EXPECT_EQ(halfway.back(), 22000);
}

// Through the kit's own mixer, as SDL's disk driver writes it out: a steady sound that the kit
// stops falls to silence in small steps instead of at once. The music is stopped by StopMusic;
// an effect by the next PlayEffect, also when more requests follow within the same mixer
// buffer, where the one before last never sounds and the first must still ramp. A pause holds
// the music and an effect together, and its end brings them back, each over a ramp.
TEST(StopRamp, TheKitRampsWhatItStops) {
  const fs::path dir = FreshDir("stop-ramp");
  constexpr int kLevel = 20000;
  std::string steady = WavHeader(22050 * 2);
  for (int i = 0; i < 22050; ++i) {
    // Faded in over as long as a stop takes, so only a stop could make a larger step.
    PutLe(steady, static_cast<uint16_t>(kLevel * std::min(i, kStopRampFrames) / kStopRampFrames),
          2);
  }
  WriteFile(dir / "steady.wav", steady);
  const std::string file = (dir / "steady.wav").string();
  enum class Stop { Music, Effect, EffectBurst, Pause };
  for (const Stop stop : {Stop::Music, Stop::Effect, Stop::EffectBurst, Stop::Pause}) {
    SCOPED_TRACE(static_cast<int>(stop));
    const fs::path capture = dir / ("capture" + std::to_string(static_cast<int>(stop)) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    {
      HeadlessHost kit;
      ASSERT_TRUE(kit.Start(/*audio=*/true));
      const char* files[] = {file.c_str()};
      SetEffectFiles(files, 1);
      const int32_t tune = LoadMusic(file.c_str(), 0);
      if (stop == Stop::Music) {
        StartMusic(tune);
        usleep(200000);
        StopMusic(tune);
      } else if (stop == Stop::Pause) {
        SetVolumes(5, 5);  // the two together as loud as one alone
        StartMusic(tune);
        PlayEffect(0);
        usleep(100000);
        HoldSound(true);
        usleep(150000);
        HoldSound(false);
        usleep(100000);
        StopMusic(tune);
        PlayEffect(-1);
      } else {
        PlayEffect(0);
        usleep(200000);
        if (stop == Stop::EffectBurst) {
          PlayEffect(0);
          PlayEffect(0);
        }
        PlayEffect(-1);
      }
      usleep(300000);  // room for a busy machine to mix the stop
      EndKit();
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string raw = ReadFile(capture);
    std::vector<int16_t> pcm(raw.size() / 2);
    std::memcpy(pcm.data(), raw.data(), pcm.size() * 2);
    const int level = *std::max_element(pcm.begin(), pcm.end());
    EXPECT_GT(level, kLevel / 2) << "nothing was played";
    int largest = 0;
    for (std::size_t i = 2; i < pcm.size(); ++i) {
      largest = std::max(largest, std::abs(pcm[i] - pcm[i - 2]));
    }
    // In the burst three ramps overlap (the first effect's, and the two never heard); a cut
    // would step by the whole level.
    EXPECT_LE(largest, 3 * level / kStopRampFrames + 2);
    EXPECT_EQ(pcm.back(), 0) << "still sounding";
    if (stop == Stop::Pause) {
      // Held, it is silent for most of the pause; resumed, it sounds again.
      const auto silent = std::count(pcm.begin(), pcm.end(), int16_t{0});
      EXPECT_GT(silent, 2 * 44100 * 100 / 1000) << "the pause held nothing";
      std::printf("pause and resume: level %d, largest step %d\n", level, largest);
    }
  }
  fs::remove_all(dir);
}

// Stopping names the music to stop; another handle leaves it playing. Every request is still
// reported, whatever it did.
TEST(Music, StopsOnlyTheMusicItIsAskedTo) {
  const fs::path dir = FreshDir("music");
  WriteWav(dir / "tune.wav");
  HeadlessHost kit;
  ASSERT_TRUE(kit.Start(/*audio=*/true));
  const int32_t tune = LoadMusic((dir / "tune.wav").c_str(), 0);
  ASSERT_EQ(tune, 0);
  StartMusic(tune);
  EXPECT_EQ(PlayingMusic(), tune);
  StopMusic(tune + 1);
  StopMusic(-1);
  EXPECT_EQ(PlayingMusic(), tune);
  StopMusic(tune);
  EXPECT_EQ(PlayingMusic(), -1);
  PresentFrame();
  EXPECT_EQ(kit.music[0], (std::vector<std::string>{"start", "stop", "stop", "stop"}));
  fs::remove_all(dir);
}

// A music file that does not decode still gets a handle (decoding happens later, on its own
// thread) and plays as silence; ending the kit while music decodes waits for it.
TEST(Music, AFileThatDoesNotDecodePlaysAsSilence) {
  const fs::path dir = FreshDir("music-missing");
  WriteWav(dir / "tune.wav");
  HeadlessHost kit;
  ASSERT_TRUE(kit.Start(/*audio=*/true));
  const int32_t missing = LoadMusic((dir / "missing.mp3").c_str(), 0);
  EXPECT_EQ(missing, 0);
  StartMusic(missing);
  EXPECT_EQ(PlayingMusic(), -1);
  PresentFrame();
  EXPECT_EQ(kit.music[0], (std::vector<std::string>{"start"}));
  EXPECT_EQ(LoadMusic((dir / "tune.wav").c_str(), 0), 1);
  EndKit();  // at once, the decode perhaps still running
  fs::remove_all(dir);
}

TEST(PlayEffect, ReleasesThePreviousEffectEvenWhenTheNextFailsToLoad) {
  const fs::path dir = FreshDir("effects");
  WriteWav(dir / "blip.wav");
  HeadlessHost kit;
  ASSERT_TRUE(kit.Start(/*audio=*/true));
  const std::string blip = (dir / "blip.wav").string(), missing = (dir / "missing.mp3").string();
  const char* const files[] = {blip.c_str(), missing.c_str()};
  SetEffectFiles(files, 2);
  PlayEffect(0);
  EXPECT_TRUE(EffectLoaded());
  PlayEffect(1);
  EXPECT_FALSE(EffectLoaded());
  PlayEffect(0);
  PlayEffect(0);
  EXPECT_TRUE(EffectLoaded());
  StartMusic(-1);
  StopMusic(-1);
  EXPECT_EQ(PlayingMusic(), -1);
  PresentFrame();
  PresentFrame();
  ASSERT_EQ(kit.effects.size(), 2u);
  EXPECT_EQ(kit.effects[0],
            (std::vector<std::string>{"blip.wav", "missing.mp3", "blip.wav", "blip.wav"}));
  EXPECT_EQ(kit.music[0], (std::vector<std::string>{"start", "stop"}));
  EXPECT_TRUE(kit.effects[1].empty());
  fs::remove_all(dir);
}

// Only the sounds the game can use reach a decoder: MP3, and plain PCM WAV at rates SDL's
// conversion handles; each within the length its use allows. Whatever is refused or fails to
// decode leaves no memory behind.
TEST(Sounds, OnlyPlainPcmWavAndMp3OfTheirLengthAreDecoded) {
  HeadlessHost kit;
  ASSERT_TRUE(kit.Start(/*audio=*/true));
  const auto wav = [](uint32_t rate, uint32_t bits, uint32_t seconds) {
    return WavHeader(rate * bits / 8 * seconds, rate, bits) +
           std::string(rate * bits / 8 * seconds, '\0');
  };
  const auto withFormat = [&](uint32_t offset, uint32_t value) {
    std::string bytes = wav(8000, 16, 1);
    for (int i = 0; i < 2; ++i) bytes[20 + offset + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  std::string dataFirst = wav(8000, 8, 1);
  dataFirst.replace(12, 24, dataFirst.substr(36, 8) + dataFirst.substr(12, 24));
  dataFirst.resize(44);
  struct Case {
    const char* name;
    std::string bytes;
    SoundType type;
    int64_t milliseconds;
    bool decodes;  // within a 5 s budget
  };
  const Case cases[] = {
      {"16-bit WAV at 44.1 kHz", wav(44100, 16, 1), SoundType::Wav, 1000, true},
      {"8-bit WAV at 8 kHz", wav(8000, 8, 4), SoundType::Wav, 4000, true},
      {"WAV of 6 s", wav(8000, 8, 6), SoundType::Wav, 6000, false},
      {"WAV at 1 Hz", wav(1, 8, 6000), SoundType::Unknown, 0, false},
      {"WAV at 96 kHz", wav(96000, 16, 1), SoundType::Unknown, 0, false},
      {"24-bit WAV", wav(8000, 24, 1), SoundType::Unknown, 0, false},
      {"float WAV", withFormat(0, 3), SoundType::Unknown, 0, false},
      {"three channels", withFormat(2, 3), SoundType::Unknown, 0, false},
      {"samples wider than they say", withFormat(12, 4), SoundType::Unknown, 0, false},
      {"data before the format", dataFirst, SoundType::Unknown, 0, false},
      {"MP3 of 2.4 s", SilentMp3(100), SoundType::Mp3, 2400, true},
      {"MP3 of 6 s", SilentMp3(250), SoundType::Mp3, 6000, false},
      {"MP3 behind four bytes of no frame", "\xFF\xE0\0\0" + SilentMp3(100), SoundType::Mp3, 2400,
       true},
      {"random bytes after an MPEG sync", "\xFF\xFB" + std::string(4000, '\x5A'),
       SoundType::Unknown, 0, false},
      {"a tag and nothing else", std::string("ID3\x04\0\0\0\0\0\0", 10), SoundType::Unknown, 0,
       false},
      {"a lone frame header", "\xFF\xFB\x90\x00", SoundType::Unknown, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    const SoundHeader header = ReadSoundHeader(bytes.data(), bytes.size());
    EXPECT_EQ(header.type, c.type);
    if (c.type != SoundType::Unknown) {
      EXPECT_EQ(header.milliseconds, c.milliseconds);
    }
    const int allocations = SDL_GetNumAllocations();
    bool tooLong = false;
    {
      Sound sound;
      const bool decoded =
          DecodeCheckedSound(bytes, kMaxEffectMilliseconds, 44100, 2, sound, tooLong);
      EXPECT_EQ(decoded, c.decodes);
      EXPECT_EQ(decoded, !sound.samples.empty());
      // At the device's rate and in stereo, whatever the file's: as long as it declared, to
      // within a few milliseconds of the converter's edges.
      if (decoded) {
        EXPECT_EQ(sound.samples.size() % 2, 0u);
        EXPECT_NEAR(static_cast<double>(sound.samples.size() / 2), c.milliseconds * 44.1, 441);
      }
      EXPECT_EQ(tooLong, c.type != SoundType::Unknown && c.milliseconds > kMaxEffectMilliseconds);
    }
    EXPECT_EQ(SDL_GetNumAllocations(), allocations) << "memory left behind";
  }
}

// Files are decoded when named: PlayEffect reads nothing, so a file removed (or changed)
// afterwards still plays as it was.
TEST(PlayEffect, PlaysWhatWasDecodedWhenTheFilesWereNamed) {
  const fs::path dir = FreshDir("effects-once");
  WriteWav(dir / "blip.wav");
  HeadlessHost kit;
  ASSERT_TRUE(kit.Start(/*audio=*/true));
  const std::string blip = (dir / "blip.wav").string();
  const char* const files[] = {blip.c_str()};
  SetEffectFiles(files, 1);
  fs::remove(dir / "blip.wav");
  PlayEffect(0);
  EXPECT_TRUE(EffectLoaded());
  SetEffectFiles(files, 1);  // named again: decoded again, and now it is gone
  PlayEffect(0);
  EXPECT_FALSE(EffectLoaded());
  fs::remove_all(dir);
}

// The XDG rules: an empty XDG_DATA_HOME counts as unset, and a relative one is ignored.
TEST(UserFolder, FollowsTheXdgRulesForXdgDataHome) {
  const fs::path dir = FreshDir("xdg");
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const std::string savedDataHome = dataHome ? dataHome : "";
  setenv("HOME", dir.c_str(), 1);
  const fs::path work = fs::current_path();
  fs::current_path(dir);
  const std::string absolute = (dir / "xdg").string();
  struct Case {
    const char* dataHome;  // nullptr: unset
    fs::path expected;
  };
  const Case cases[] = {
      {nullptr, dir / ".local/share/mipo"},         {"", dir / ".local/share/mipo"},
      {"relative/data", dir / ".local/share/mipo"}, {"./", dir / ".local/share/mipo"},
      {absolute.c_str(), dir / "xdg/mipo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataHome ? c.dataHome : "unset");
    if (c.dataHome) {
      setenv("XDG_DATA_HOME", c.dataHome, 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    char folder[1024];
    EXPECT_TRUE(UserDataFolder(folder, sizeof folder)) << folder;
    EXPECT_EQ(fs::path(folder), c.expected);
    EXPECT_TRUE(fs::is_directory(c.expected));
  }
  EXPECT_FALSE(fs::exists(dir / "relative")) << "saved under the working folder";
  EXPECT_FALSE(fs::exists(dir / "mipo")) << "saved under the working folder";
  fs::current_path(work);
  unsetenv("XDG_DATA_HOME");
  if (dataHome) setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
  if (home) setenv("HOME", savedHome.c_str(), 1);
  fs::remove_all(dir);
}

TEST(ScalePixels, EveryPixelBecomesAWholeBlockInsidePaddedRows) {
  const int32_t w = 3, h = 2, sourcePitch = 5 * 4;  // two spare pixels at the end of each row
  std::vector<uint32_t> source(5 * h, 0xDEADBEEFu);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) source[y * 5 + x] = static_cast<uint32_t>(10 * y + x + 1);
  }
  for (int32_t scale : {1, 2, 3}) {
    const int32_t stride = w * scale + 1;  // one spare pixel per target row, left untouched
    std::vector<uint32_t> target(stride * h * scale, 0u);
    ScalePixels(source.data(), sourcePitch, w, h, scale, target.data(), stride * 4);
    for (int32_t y = 0; y < h * scale; ++y) {
      for (int32_t x = 0; x < w * scale; ++x) {
        EXPECT_EQ(target[y * stride + x], source[(y / scale) * 5 + x / scale])
            << "scale " << scale << " at " << x << "," << y;
      }
      EXPECT_EQ(target[y * stride + w * scale], 0u) << "scale " << scale << " row " << y;
    }
  }
}

TEST(Window, ThePictureTakesTheLargestWholeMultipleThatFitsCentred) {
  struct Case {
    int32_t windowW, windowH;
    Placement placed;
  };
  const Case cases[] = {
      {400, 300, {1, 0, 0}},     {799, 599, {1, 199, 149}},  {800, 600, {2, 0, 0}},
      {1000, 700, {2, 100, 50}}, {1920, 1080, {3, 360, 90}}, {3840, 2160, {7, 520, 30}},
      {2000, 301, {1, 800, 0}},  {300, 200, {1, -50, -50}},
  };
  for (const Case& c : cases) {
    const Placement placed = PlacePicture(c.windowW, c.windowH, 400, 300);
    EXPECT_EQ(placed.scale, c.placed.scale) << c.windowW << "x" << c.windowH;
    EXPECT_EQ(placed.x, c.placed.x) << c.windowW << "x" << c.windowH;
    EXPECT_EQ(placed.y, c.placed.y) << c.windowW << "x" << c.windowH;
  }
}

TEST(Window, StartsAtTheLargestMultipleThatFitsTheScreenComfortably) {
  struct Case {
    int32_t usableW, usableH, scale;
  };
  const Case cases[] = {{1920, 1080, 3}, {1920, 1040, 3}, {1366, 768, 2}, {1280, 720, 2},
                        {1024, 600, 1},  {800, 600, 1},   {640, 480, 1},  {3840, 2160, 6},
                        {2560, 1440, 4}, {0, 0, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(StartScale(c.usableW, c.usableH, 400, 300), c.scale) << c.usableW << "x" << c.usableH;
  }
}

// The settings' window size stops at what fits the screen with its frame: on 1920 x 1080 with
// a title bar, 3x (1200 x 900) fits and 4x (1200 high) does not.
TEST(Window, SizesStopAtTheLargestThatFitsTheScreenWithItsFrame) {
  struct Case {
    int32_t usableW, usableH, frameW, frameH, most, scale;
  };
  const Case cases[] = {
      {1920, 1080, 0, 0, 16, 3},   {1920, 1050, 2, 30, 16, 3},     {1024, 768, 0, 0, 16, 2},
      {1024, 768, 0, 169, 16, 1},  {800, 600, 0, 0, 16, 2},        {800, 600, 1, 0, 16, 1},
      {3840, 2160, 0, 0, 16, 7},   {3840, 2160, 0, 0, 5, 5},       {0, 0, 0, 0, 16, 1},
      {-5, 100000, -9, -9, 16, 1}, {100000, 100000, 0, 0, 16, 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FittingScale(c.usableW, c.usableH, c.frameW, c.frameH, 400, 300, c.most), c.scale)
        << c.usableW << "x" << c.usableH << " less " << c.frameW << "x" << c.frameH;
  }
}

// A pad SDL has never seen, plugged in through SDL's virtual joysticks, with the standard
// layout: button i is SDL_CONTROLLER_BUTTON i, axis i is SDL_CONTROLLER_AXIS i.
class VirtualPad {
 public:
  // A maker's and a model's USB ids make it that model to SDL; none: a pad SDL does not know.
  explicit VirtualPad(uint16_t vendor = 0, uint16_t product = 0) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = "test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index >= 0) id_ = SDL_JoystickGetDeviceInstanceID(index);
  }
  ~VirtualPad() { Unplug(); }
  bool plugged() const { return id_ >= 0; }
  SDL_JoystickID id() const { return id_; }
  // Device indices shift as pads come and go; the instance id stays.
  void Unplug() {
    for (int i = 0; id_ >= 0 && i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
    }
    id_ = -1;
  }
  // Sets every button and axis at once: the buttons listed are down, the rest up.
  void Hold(std::vector<SDL_GameControllerButton> buttons, int16_t stickX, int16_t stickY) {
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(id_);
    ASSERT_NE(stick, nullptr);
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
      const bool down = std::find(buttons.begin(), buttons.end(), b) != buttons.end();
      SDL_JoystickSetVirtualButton(stick, b, down ? SDL_PRESSED : SDL_RELEASED);
    }
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, stickX);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, stickY);
  }

 private:
  SDL_JoystickID id_ = -1;
};

// What the pads hold once SDL has taken in what happened, as the kit does between frames, and
// what the buttons pressed meanwhile gave.
uint32_t Pump(Pads& pads, const Bindings& bindings = DefaultBindings(),
              uint32_t* presses = nullptr) {
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    HandlePadEvent(pads, event);
    if (event.type == SDL_CONTROLLERBUTTONDOWN && presses) {
      *presses |= ButtonPresses(bindings, event.cbutton.button);
    }
  }
  return HeldOnPads(pads, bindings);
}

TEST(Gamepad, ButtonsAndStickGiveTheBoundKeysAndComeAndGoWithThePad) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  Pads pads = {};
  {
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    Pump(pads);
    ASSERT_NE(pads.open[0], nullptr) << "a pad plugged in is opened";

    using B = std::vector<SDL_GameControllerButton>;
    struct Case {
      const char* keyboard;  // the keys a player would press for the same thing
      B buttons;
      int16_t stickX, stickY;
      uint32_t keys;
      uint32_t presses;  // from the buttons this case presses down
    };
    // Each case presses only buttons the one before did not hold.
    const Case cases[] = {
        {"nothing", {}, 0, 0, 0u, 0u},
        {"Z", {SDL_CONTROLLER_BUTTON_A}, 0, 0, kKeyZ, kKeyZ},
        {"X", {SDL_CONTROLLER_BUTTON_B}, 0, 0, kKeyX, kKeyX},
        {"Space", {SDL_CONTROLLER_BUTTON_X}, 0, 0, kKeySpace, kKeySpace},
        {"nothing (left shoulder unbound)", {SDL_CONTROLLER_BUTTON_LEFTSHOULDER}, 0, 0, 0u, 0u},
        {"Space", {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}, 0, 0, kKeySpace, kKeySpace},
        {"pause, never Escape", {SDL_CONTROLLER_BUTTON_START}, 0, 0, 0u, kPressPause},
        {"nothing (Back unbound)", {SDL_CONTROLLER_BUTTON_BACK}, 0, 0, 0u, 0u},
        {"Up", {SDL_CONTROLLER_BUTTON_DPAD_UP}, 0, 0, kKeyUp, kKeyUp},
        {"Down Z",
         {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_A},
         0,
         0,
         kKeyDown | kKeyZ,
         kKeyDown | kKeyZ},
        {"Left", {SDL_CONTROLLER_BUTTON_DPAD_LEFT}, 0, 0, kKeyLeft, kKeyLeft},
        {"Right", {SDL_CONTROLLER_BUTTON_DPAD_RIGHT}, 0, 0, kKeyRight, kKeyRight},
        {"Right (stick)", {}, 20000, 0, kKeyRight, 0u},
        {"Left Up (stick)", {}, -20000, -20000, kKeyLeft | kKeyUp, 0u},
        {"Down (stick)", {}, 0, 32767, kKeyDown, 0u},
        {"nothing (stick inside the dead zone)", {}, kStickDeadZone, -kStickDeadZone, 0u, 0u},
        {"nothing (Y and the guide button are not the game's)",
         {SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_GUIDE},
         0,
         0,
         0u,
         0u},
    };
    for (const Case& c : cases) {
      pad.Hold(c.buttons, c.stickX, c.stickY);
      uint32_t presses = 0;
      EXPECT_EQ(Pump(pads, DefaultBindings(), &presses), c.keys) << c.keyboard;
      EXPECT_EQ(presses, c.presses) << c.keyboard;
    }

    // Rebound: Y jumps, Back is Escape, A gives turbo (the right shoulder, which held that
    // slot, takes A's place at jump); Start still only pauses.
    Bindings rebound = DefaultBindings();
    ASSERT_TRUE(Bind(rebound, Device::Pad, 1, 1, SDL_CONTROLLER_BUTTON_Y));
    ASSERT_TRUE(Bind(rebound, Device::Pad, 0, 0, SDL_CONTROLLER_BUTTON_BACK));
    ASSERT_TRUE(Bind(rebound, Device::Pad, 3, 1, SDL_CONTROLLER_BUTTON_A));
    const struct {
      SDL_GameControllerButton button;
      uint32_t keys;
      uint32_t presses;
    } reboundCases[] = {
        {SDL_CONTROLLER_BUTTON_Y, kKeyZ, kKeyZ},
        {SDL_CONTROLLER_BUTTON_BACK, kKeyEscape, kKeyEscape},
        {SDL_CONTROLLER_BUTTON_A, kKeySpace, kKeySpace},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kKeyZ, kKeyZ},  // swapped in for A
        {SDL_CONTROLLER_BUTTON_START, 0u, kPressPause},
    };
    for (const auto& c : reboundCases) {
      pad.Hold({}, 0, 0);
      Pump(pads, rebound);
      pad.Hold({c.button}, 0, 0);
      uint32_t presses = 0;
      EXPECT_EQ(Pump(pads, rebound, &presses), c.keys) << "button " << c.button;
      EXPECT_EQ(presses, c.presses) << "button " << c.button;
    }
    // Out of range, as a forged event would carry.
    EXPECT_EQ(ButtonPresses(rebound, -1), 0u);
    EXPECT_EQ(ButtonPresses(rebound, SDL_CONTROLLER_BUTTON_MAX), 0u);
    EXPECT_EQ(ButtonPresses(rebound, 200), 0u);

    // A second pad adds its keys to the first one's.
    VirtualPad second;
    ASSERT_TRUE(second.plugged());
    Pump(pads);
    pad.Hold({SDL_CONTROLLER_BUTTON_A}, 0, 0);
    second.Hold({SDL_CONTROLLER_BUTTON_DPAD_RIGHT}, 0, 0);
    EXPECT_EQ(Pump(pads), kKeyZ | kKeyRight);

    // Pulled out while held: its keys go with it.
    pad.Unplug();
    EXPECT_EQ(Pump(pads), kKeyRight);
  }
  EXPECT_EQ(Pump(pads), 0u);
  for (SDL_GameController* open : pads.open) EXPECT_EQ(open, nullptr);
  CloseAllPads(pads);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

TEST(Drawing, RectanglesImagesFramesAndColourKey) {
  const fs::path dir = FreshDir("draw");
  // Four 3 x 2 frames in a 2 x 2 sheet, each its own colour, with a pure-black top-left pixel.
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
  WriteBmp(dir / "sheet.bmp", 6, 4, [&](int x, int y) -> uint32_t {
    if (x % 3 == 0 && y % 2 == 0) return 0x000000;
    return colours[(y / 2) * 2 + x / 3];
  });
  HeadlessHost kit;
  ASSERT_TRUE(kit.Start(false, /*draw=*/true));
  int32_t frames[4];
  LoadImageFrames((dir / "sheet.bmp").c_str(), 4, 2, 3, 2, frames);
  int32_t bad[2];
  LoadImageFrames((dir / "nothing.bmp").c_str(), 2, 2, 3, 2, bad);
  EXPECT_EQ(bad[0], -1);
  EXPECT_EQ(bad[1], -1);
  EXPECT_EQ(LoadImage((dir / "nothing.bmp").c_str()), -1);

  const uint32_t white = MakeColor(255, 255, 255);
  FillRect(0, 0, 400, 300, white);
  for (int i = 0; i < 4; ++i) DrawImage(10 + 10 * i, 10, frames[i], true);
  DrawImage(10, 20, frames[0], false);
  DrawImage(100, 100, -1, true);  // a failed load draws nothing
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ScreenPixel(10 + 10 * i, 10), 0xFFFFFFu) << "keyed frame " << i;
    EXPECT_EQ(ScreenPixel(11 + 10 * i, 10), colours[i]) << "frame " << i;
  }
  EXPECT_EQ(ScreenPixel(10, 20), 0x000000u);  // opaque: black drawn
  EXPECT_EQ(ScreenPixel(13, 20), 0xFFFFFFu);  // 3 wide

  FillRect(50, 50, 53, 52, MakeColor(0, 0, 0));
  EXPECT_EQ(ScreenPixel(50, 50), 0u);
  EXPECT_EQ(ScreenPixel(52, 51), 0u);
  EXPECT_EQ(ScreenPixel(53, 50), 0xFFFFFFu);
  EXPECT_EQ(ScreenPixel(50, 52), 0xFFFFFFu);
  FillRect(-100000, 290, 100000, 100000, MakeColor(0, 0, 0));  // far outside: clipped
  EXPECT_EQ(ScreenPixel(0, 299), 0u);
  EXPECT_EQ(ScreenPixel(399, 290), 0u);
  EXPECT_EQ(ScreenPixel(399, 289), 0xFFFFFFu);
  fs::remove_all(dir);
}

// Leftmost column holding a black pixel in the rows y..y+h, or -1.
int LeftmostInk(int y, int h) {
  for (int x = 0; x < kScreenWidth; ++x) {
    for (int row = y; row < y + h; ++row) {
      if (ScreenPixel(x, row) == 0) return x;
    }
  }
  return -1;
}

TEST(Drawing, TextIsBlackFixedPitchWithBlankFullWidthSpace) {
  HeadlessHost kit;
  ASSERT_TRUE(kit.Start(false, /*draw=*/true));
  const uint32_t white = MakeColor(255, 255, 255);
  const uint32_t black = MakeColor(0, 0, 0);
  SetFontSize(15);
  FillRect(0, 0, 400, 300, white);
  DrawText(0, 0, black, "%s", "I");
  const int plain = LeftmostInk(0, 20);
  FillRect(0, 0, 400, 300, white);
  DrawText(0, 0, black, "%s", "\u3000I");
  const int spaced = LeftmostInk(0, 20);
  ASSERT_GE(plain, 0) << "no text drawn: is the Japanese font installed?";
  EXPECT_EQ(spaced - plain, 15);  // the full-width space is blank but one 15 px cell wide
  FillRect(0, 0, 400, 300, white);
  DrawText(0, 0, black, "%s", " I");
  EXPECT_EQ(LeftmostInk(0, 20) - plain, 8);  // half-width cells are 8 px
  FillRect(0, 0, 400, 300, white);
  DrawText(100, 220, black, "\u25CF");
  EXPECT_GE(LeftmostInk(220, 15), 100);
  EXPECT_LT(LeftmostInk(220, 15), 115);
  // Not antialiased: only the two colours appear.
  for (int y = 220; y < 240; ++y) {
    for (int x = 100; x < 120; ++x) {
      const uint32_t p = ScreenPixel(x, y);
      EXPECT_TRUE(p == 0 || p == 0xFFFFFF) << x << "," << y;
    }
  }
}

std::vector<uint32_t> Screen() {
  std::vector<uint32_t> pixels;
  pixels.reserve(kScreenWidth * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) pixels.push_back(ScreenPixel(x, y));
  }
  return pixels;
}

// The game's lines, composed from cached glyphs, are pixel for pixel what SDL_ttf draws for
// the whole line: at both sizes, in another colour, and cut off at the screen's edges.
TEST(Drawing, TextFromCachedGlyphsIsExactlyTheWholeLine) {
  HeadlessHost kit;
  ASSERT_TRUE(kit.Start(false, /*draw=*/true));
  const char* const lines[] = {
      "Score 0",      "Score 1234567", "HighScore 987654", "Round 12", "Are you ready?",    "Go!!!",
      "\u3000Starts", "\u3000End",     "\u3000Impossible", "\u25CF",   "-42 {}[]|~ \u3000x"};
  struct Place {
    int32_t x, y;
    uint32_t color;
  };
  const Place places[] = {{3, 5, kBlack},
                          {385, 291, kBlack},
                          {-7, -6, kBlack},
                          {40, 100, MakeColor(200, 30, 60)},
                          {41, 101, kBlack}};
  const uint32_t white = MakeColor(255, 255, 255);
  for (int32_t size : {15, 30}) {
    SetFontSize(size);
    EXPECT_TRUE(TextFromGlyphs()) << "size " << size;
    for (const char* line : lines) {
      for (const Place& place : places) {
        FillRect(0, 0, kScreenWidth, kScreenHeight, white);
        DrawWholeText(place.x, place.y, place.color, line);
        const std::vector<uint32_t> whole = Screen();
        FillRect(0, 0, kScreenWidth, kScreenHeight, white);
        DrawText(place.x, place.y, place.color, "%s", line);
        EXPECT_TRUE(Screen() == whole)
            << "'" << line << "' at size " << size << " at " << place.x << "," << place.y;
      }
      const std::vector<uint32_t> last = Screen();
      EXPECT_NE(std::count(last.begin(), last.end(), 0u), 0) << "no ink for '" << line << "'";
    }
  }
}

// fontconfig always answers with some font. Without IPAGothic the kit takes another fixed-pitch
// face and names it in one line; with only proportional faces it draws no text rather than a
// menu that does not line up.
TEST(Fonts, AStandInIsFixedPitchAndNamedInOneLine) {
  const fs::path ipaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
  const fs::path ipaProportional = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
  const fs::path dejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  const fs::path dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  for (const fs::path& font : {ipaGothic, ipaProportional, dejaVuMono, dejaVu}) {
    if (!fs::exists(font)) GTEST_SKIP() << font << " is not installed";
  }
  struct Case {
    const char* name;
    std::vector<fs::path> fonts;
    const char* warning;  // "" for none
    bool text;
  };
  const Case cases[] = {
      {"IPAGothic", {ipaGothic, dejaVu}, "", true},
      {"a fixed-pitch stand-in", {ipaProportional, dejaVuMono}, "uses DejaVu Sans Mono", true},
      {"only proportional faces", {ipaProportional, dejaVu}, "no usable font", false},
  };
  const fs::path dir = FreshDir("fonts");
  int32_t index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir / std::to_string(index++);
    fs::create_directories(folder / "fonts");
    for (const fs::path& font : c.fonts)
      fs::create_symlink(font, folder / "fonts" / font.filename());
    WriteFile(folder / "fonts.conf",
              "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + (folder / "fonts").string() +
                  "</dir><cachedir>" + (folder / "cache").string() + "</cachedir></fontconfig>\n");
    setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
    ::testing::internal::CaptureStderr();
    HeadlessHost kit;
    const bool started = kit.Start(false, /*draw=*/true);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started);
    if (*c.warning) {
      EXPECT_NE(err.find(c.warning), std::string::npos) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    FillRect(0, 0, kScreenWidth, kScreenHeight, MakeColor(255, 255, 255));
    SetFontSize(15);
    DrawText(0, 0, kBlack, "Score 0");
    const std::vector<uint32_t> pixels = Screen();
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0u) != 0, c.text);
  }
  unsetenv("FONTCONFIG_FILE");
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace

// The pad's family by what SDL makes of it, the one pressed last when there are several, and
// Nintendo's by place once the player tells SDL not to follow its labels.
TEST(Gamepad, ThePadsFamilyNamesItsButtons) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  struct Case {
    const char* name;
    uint16_t vendor, product;
    PadFamily family;
  };
  const Case cases[] = {
      {"unknown", 0, 0, PadFamily::Xbox},
      {"Xbox One", 0x045e, 0x02ea, PadFamily::Xbox},
      {"DualShock 4", 0x054c, 0x09cc, PadFamily::PlayStation},
      {"DualSense", 0x054c, 0x0ce6, PadFamily::PlayStation},
      {"Switch Pro", 0x057e, 0x2009, PadFamily::Nintendo},
  };
  for (const Case& c : cases) {
    Pads pads = {};
    EXPECT_EQ(FamilyOfPads(pads), PadFamily::Xbox) << "no pad";
    VirtualPad pad(c.vendor, c.product);
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    Pump(pads);
    ASSERT_NE(pads.open[0], nullptr);
    EXPECT_EQ(FamilyOfPads(pads), c.family)
        << c.name << ": SDL's type " << SDL_GameControllerGetType(pads.open[0]);
    pad.Unplug();
    Pump(pads);
    CloseAllPads(pads);
  }
  Pads pads = {};
  VirtualPad xbox(0x045e, 0x02ea);
  VirtualPad nintendo(0x057e, 0x2009);
  Pump(pads);
  EXPECT_EQ(FamilyOfPads(pads), PadFamily::Xbox) << "the first plugged in";
  pads.lastUsed = nintendo.id() + 1;
  EXPECT_EQ(FamilyOfPads(pads), PadFamily::Nintendo) << "the one pressed last";
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  EXPECT_EQ(FamilyOfPads(pads), PadFamily::NintendoByPlace);
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, nullptr);
  xbox.Unplug();
  nintendo.Unplug();
  Pump(pads);
  CloseAllPads(pads);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
