// Plays a run headless one frame at a time: keys chosen per frame, Random answered from a
// script, and the sounds of every presented frame kept for inspection.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "course/course.h"
#include "game/assets.h"
#include "game/run_state.h"
#include "run/rules.h"
#include "run/run_loop.h"
#include "tests/support.h"

class RunFixture : public ::testing::Test {
 public:
  void SetUp() override { StartKit(false); }

  // Restarts the kit; with `draw` the frames are composed so pixels can be read back.
  void StartKit(bool draw, int64_t maxFrames = -1) {
    host.scriptRandom = true;
    host.randoms.clear();
    host.randomAsked.clear();
    host.effects.clear();
    host.music.clear();
    ASSERT_TRUE(host.Start(false, draw, 1, maxFrames));
    HeadlessHost::NameGameEffects();
    assets = NoAssets();
    run = RunState{};
    course = CourseTable{};
    ResetRun(run, course);
    run.difficulty = 2;
    run.landingHeight = 221;
  }

  // One frame with `keys` (Key bits) held.
  FrameResult Frame(uint32_t keys = 0) { return RunFrame(run, course, assets, Input{keys}); }
  FrameResult Frames(int32_t count, uint32_t keys = 0) {
    FrameResult result = FrameResult::Continue;
    for (int32_t i = 0; i < count && result == FrameResult::Continue; ++i) result = Frame(keys);
    return result;
  }

  // Effects of the last presented frame.
  const std::vector<std::string>& Effects() const { return host.effects.back(); }
  // Music commands of the last presented frame.
  const std::vector<std::string>& Music() const { return host.music.back(); }
  bool Played(Sfx sfx) const {
    for (const std::string& effect : Effects()) {
      if (effect == SfxFile(sfx)) return true;
    }
    return false;
  }

  // How often an effect was started over all presented frames.
  int32_t CountEffect(Sfx sfx) const {
    int32_t count = 0;
    for (const auto& frame : host.effects) {
      for (const std::string& effect : frame) count += effect == SfxFile(sfx) ? 1 : 0;
    }
    return count;
  }

  // An active slot, in place as given (it moves with the course from the next frame on).
  CourseSlot& Place(int32_t index, SlotKind kind, int32_t x, int32_t y, int32_t w, int32_t h) {
    CourseSlot& slot = course.slots[index];
    slot = CourseSlot{x, y, w, h, kind, 1, 0};
    return slot;
  }

  HeadlessHost host;                                     // host.keys: keys by presented frame
  std::deque<int32_t>& randoms = host.randoms;           // answers to Random, in order
  std::vector<int32_t>& randomAsked = host.randomAsked;  // the n of every Random(n) call
  RunState run{};
  CourseTable course{};
  Assets assets{};
};
