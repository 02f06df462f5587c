// Plays a run headless one frame at a time: keys chosen per frame, Random answered from a
// script, and the sounds of every presented frame kept for inspection.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "course/course.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "run/run_loop.h"
#include "run/run_state.h"
#include "shell/assets.h"

struct FrameSounds {
  std::vector<std::string> effects;
  std::vector<std::string> music;
};

class RunFixture : public ::testing::Test {
 public:
  void SetUp() override { StartKit(false); }
  void TearDown() override {
    EndKit();
    ConfigureHost(HostConfig{});
  }

  // Restarts the kit; with `draw` the frames are composed so pixels can be read back.
  void StartKit(bool draw, int64_t maxFrames = -1) {
    EndKit();
    HostConfig config = HeadlessConfig(1, draw);
    config.maxFrames = maxFrames;
    config.keySource = [](void* self, int64_t frame) {
      auto* fixture = static_cast<RunFixture*>(self);
      if (fixture->keyTable.empty()) return fixture->keys_;
      return frame < static_cast<int64_t>(fixture->keyTable.size()) ? fixture->keyTable[frame] : 0u;
    };
    config.keyContext = this;
    config.randomSource = [](void* self, int32_t n) {
      auto* fixture = static_cast<RunFixture*>(self);
      fixture->randomAsked.push_back(n);
      if (fixture->randoms.empty()) return 0;
      const int32_t answer = fixture->randoms.front();
      fixture->randoms.pop_front();
      return answer;
    };
    config.randomContext = this;
    config.onPresent = [](void* self, int64_t, const FrameEvents& events) {
      auto* fixture = static_cast<RunFixture*>(self);
      FrameSounds sounds;
      sounds.effects.assign(events.effects, events.effects + events.effectCount);
      sounds.music.assign(events.music, events.music + events.musicCount);
      fixture->sounds.push_back(sounds);
    };
    config.presentContext = this;
    ConfigureHost(config);
    ASSERT_TRUE(InitKit("mipo"));

    assets = Assets{{-1, -1, -1, -1, -1, -1}, {-1, -1}, -1, -1, -1, -1, -1, -1, -1, 0};
    assets.black = MakeColor(0, 0, 0);
    run = RunState{};
    course = CourseTable{};
    ResetRun(run, course);
    run.difficulty = 2;
    run.landingHeight = 221;
    sounds.clear();
    randomAsked.clear();
  }

  // One frame with `keys` (HostKey bits) held.
  FrameResult Frame(uint32_t keys = 0) {
    keys_ = keys;
    return RunFrame(run, course, assets);
  }
  FrameResult Frames(int32_t count, uint32_t keys = 0) {
    FrameResult result = FrameResult::Continue;
    for (int32_t i = 0; i < count && result == FrameResult::Continue; ++i) result = Frame(keys);
    return result;
  }

  // Effects of the last presented frame.
  const std::vector<std::string>& Effects() const { return sounds.back().effects; }
  bool Played(const char* name) const {
    for (const std::string& effect : Effects()) {
      if (effect == name) return true;
    }
    return false;
  }

  // How often an effect was started over all presented frames.
  int32_t CountEffect(const char* name) const {
    int32_t count = 0;
    for (const FrameSounds& frame : sounds) {
      for (const std::string& effect : frame.effects) count += effect == name ? 1 : 0;
    }
    return count;
  }

  // An active slot, in place as given (it moves with the course from the next frame on).
  CourseSlot& Place(int32_t index, SlotKind kind, int32_t x, int32_t y, int32_t w, int32_t h) {
    CourseSlot& slot = course.slots[index];
    slot = CourseSlot{x, y, w, h, kind, 1, 0};
    return slot;
  }

  RunState run{};
  CourseTable course{};
  Assets assets{};
  std::deque<int32_t> randoms;       // answers to Random, in order; 0 once used up
  std::vector<int32_t> randomAsked;  // the n of every Random(n) call
  std::vector<FrameSounds> sounds;   // per presented frame
  // Keys by presented frame, for RunLoop; when empty, Frame's argument is used.
  std::vector<uint32_t> keyTable;

 private:
  uint32_t keys_ = 0;
};

// Writes a solid-colour 24-bit BMP for drawing tests and returns its path.
inline std::string WriteSolidBmp(const char* name, int32_t w, int32_t h, uint32_t rgb) {
  const std::string path = ::testing::TempDir() + name;
  const int32_t rowBytes = (w * 3 + 3) / 4 * 4;
  const int32_t dataBytes = rowBytes * h;
  unsigned char header[54] = {'B', 'M'};
  auto put32 = [&header](int32_t at, int32_t value) {
    for (int32_t i = 0; i < 4; ++i) header[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  put32(2, 54 + dataBytes);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  header[26] = 1;
  header[28] = 24;
  put32(34, dataBytes);
  std::vector<unsigned char> data(dataBytes, 0);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      unsigned char* pixel = &data[y * rowBytes + x * 3];
      pixel[0] = rgb & 0xFF;
      pixel[1] = (rgb >> 8) & 0xFF;
      pixel[2] = (rgb >> 16) & 0xFF;
    }
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return path;
  std::fwrite(header, 1, sizeof header, file);
  std::fwrite(data.data(), 1, data.size(), file);
  std::fclose(file);
  return path;
}
