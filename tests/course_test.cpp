// The course: the round generator's draws, landing height, scrolling and activation, the
// seven contact tests, and how slots are drawn.
#include <string>
#include <vector>

#include "run/rules.h"
#include "run/run_loop.h"
#include "tests/run_fixture.h"

namespace {

class CourseTest : public RunFixture {};

struct GeneratorCase {
  const char* name;
  int32_t difficulty;
  int32_t round;
  int32_t countDraw;
  int32_t obstacles;  // slots filled: 1 .. obstacles
  int32_t spacing;
  int32_t itemDraw;  // -1: not a fifth round
};

// Kind, width and height answers vary per slot so a swapped draw shows up.
int32_t KindAnswer(int32_t slot) { return slot % 3 == 0 ? 1 : 0; }
int32_t WidthAnswer(int32_t slot) { return slot % 21; }
int32_t HeightAnswer(int32_t slot) { return (slot * 7) % 31; }

TEST_F(CourseTest, GeneratorCountsTriggersShapesAndDrawOrder) {
  const GeneratorCase cases[] = {
      {"easy, round 1, lowest count", 1, 1, 0, 14, 66, -1},
      {"normal, round 3", 2, 3, 2, 23, 41, -1},
      {"hard, round 5, turbo item", 3, 5, 1, 29, 33, 1},
      {"easy, round 6: rounds past 5 add 5", 1, 6, 0, 18, 52, -1},
      {"normal, round 10, life item", 2, 10, 0, 23, 41, 0},
      {"impossible, round 9, highest count", 4, 9, 3, 36, 27, -1},
  };
  for (const GeneratorCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartKit(false);
    std::vector<int32_t> expectedAsks = {3};
    randoms.push_back(c.countDraw);
    for (int32_t i = 1; i <= c.obstacles; ++i) {
      randoms.push_back(KindAnswer(i));
      randoms.push_back(WidthAnswer(i));
      expectedAsks.push_back(1);
      expectedAsks.push_back(20);
      if (KindAnswer(i) == 0) {
        randoms.push_back(HeightAnswer(i));
        expectedAsks.push_back(30);
      }
    }
    if (c.itemDraw >= 0) {
      randoms.push_back(c.itemDraw);
      expectedAsks.push_back(1);
    }

    GenerateRound(course, c.difficulty, c.round);

    EXPECT_EQ(randomAsked, expectedAsks);
    const CourseSlot& floor = course.slots[0];
    EXPECT_EQ(floor.kind, SlotKind::Ground);
    EXPECT_EQ(floor.active, 1);
    EXPECT_EQ(floor.y, 240);
    EXPECT_EQ(floor.trigger, 0);
    for (int32_t i = 1; i <= c.obstacles; ++i) {
      SCOPED_TRACE("slot " + std::to_string(i));
      const CourseSlot& slot = course.slots[i];
      EXPECT_EQ(slot.active, 0);
      EXPECT_EQ(slot.x, 400);
      if (i == 1 && c.itemDraw >= 0) {
        EXPECT_EQ(slot.kind, c.itemDraw == 1 ? SlotKind::TurboItem : SlotKind::LifeItem);
        EXPECT_EQ(slot.trigger, 10);
        EXPECT_EQ(slot.y, 190);
        EXPECT_EQ(slot.w, 17);
        EXPECT_EQ(slot.h, 17);
        continue;
      }
      EXPECT_EQ(slot.trigger, i * c.spacing);
      EXPECT_EQ(slot.w, WidthAnswer(i) + 5);
      if (KindAnswer(i) == 0) {
        EXPECT_EQ(slot.kind, SlotKind::Block);
        EXPECT_EQ(slot.y, 230 - HeightAnswer(i));
        EXPECT_EQ(slot.h, 70 + HeightAnswer(i));
      } else {
        EXPECT_EQ(slot.kind, SlotKind::Bar);
        EXPECT_EQ(slot.y, 0);
        EXPECT_EQ(slot.h, 235);
      }
    }
    EXPECT_LE(course.slots[c.obstacles].trigger, 1000);
    for (int32_t i = c.obstacles + 1; i < kSlotCount; ++i) {
      EXPECT_EQ(course.slots[i].kind, SlotKind::Empty) << "slot " << i;
    }
  }
}

struct LandingCase {
  const char* name;
  std::vector<CourseSlot> slots;  // placed from slot 1 on
  int32_t runnerY;
  int32_t landingHeight;
};

TEST_F(CourseTest, LandingHeightFromBlocksUnderTheProbePoints) {
  // Runner at x 60: probe points 60, 64, ..., 88 and 90.
  const auto block = [](int32_t x, int32_t w, int32_t y) {
    return CourseSlot{x, y, w, 300 - y, SlotKind::Block, 1, 0};
  };
  const LandingCase cases[] = {
      {"no blocks", {}, 220, 221},
      {"right edge on the first probe", {block(55, 5, 200)}, 220, 221},
      {"right edge past the first probe", {block(55, 6, 200)}, 220, 180},
      {"left edge on the last probe", {block(90, 10, 200)}, 220, 221},
      {"left edge before the last probe", {block(89, 10, 200)}, 220, 180},
      {"narrow block between two probes", {block(64, 4, 200)}, 220, 221},
      {"narrow block over one probe", {block(63, 2, 200)}, 220, 180},
      {"ten-pixel block under the middle", {block(70, 10, 215)}, 220, 195},
      {"the runner's height does not matter", {block(70, 10, 230)}, 100, 210},
      {"higher slot decides", {block(50, 30, 200), block(70, 30, 210)}, 220, 190},
      {"higher slot decides, lower block", {block(50, 30, 210), block(70, 30, 200)}, 220, 180},
      {"a bar holds nothing up", {CourseSlot{50, 0, 30, 235, SlotKind::Bar, 1, 0}}, 220, 221},
      {"an item holds nothing up",
       {CourseSlot{50, 190, 30, 17, SlotKind::LifeItem, 1, 0}},
       220,
       221},
      {"an inactive block holds nothing up",
       {CourseSlot{50, 200, 30, 100, SlotKind::Block, 0, 0}},
       220,
       221},
  };
  for (const LandingCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartKit(false);
    for (size_t i = 0; i < c.slots.size(); ++i) course.slots[i + 1] = c.slots[i];
    run.runnerY = c.runnerY;
    Frame();
    EXPECT_EQ(run.landingHeight, c.landingHeight);
  }
}

struct MoveCase {
  const char* name;
  CourseSlot slot;  // placed in slot 5
  bool turbo;
  int32_t distance;
  int32_t stopped;
  CourseSlot expected;
};

TEST_F(CourseTest, MotionRemovalAndActivation) {
  using K = SlotKind;
  const MoveCase cases[] = {
      {"block moves 4",
       {200, 0, 10, 10, K::Block, 1, 0},
       false,
       50,
       0,
       {196, 0, 10, 10, K::Block, 1, 0}},
      {"block moves 16 in turbo",
       {200, 0, 10, 10, K::Block, 1, 0},
       true,
       50,
       0,
       {184, 0, 10, 10, K::Block, 1, 0}},
      {"bar moves", {200, 0, 10, 10, K::Bar, 1, 0}, false, 50, 0, {196, 0, 10, 10, K::Bar, 1, 0}},
      {"life item moves",
       {200, 0, 17, 17, K::LifeItem, 1, 0},
       false,
       50,
       0,
       {196, 0, 17, 17, K::LifeItem, 1, 0}},
      {"turbo item moves in turbo",
       {200, 0, 17, 17, K::TurboItem, 1, 0},
       true,
       50,
       0,
       {184, 0, 17, 17, K::TurboItem, 1, 0}},
      {"ground stays",
       {200, 0, 10, 10, K::Ground, 1, 0},
       false,
       50,
       0,
       {200, 0, 10, 10, K::Ground, 1, 0}},
      {"inactive block waits",
       {400, 0, 10, 10, K::Block, 0, 500},
       false,
       50,
       0,
       {400, 0, 10, 10, K::Block, 0, 500}},
      {"bar leaving the screen is cleared",
       {-1, 0, 4, 235, K::Bar, 1, 30},
       false,
       50,
       0,
       {0, 0, 0, 0, K::Bar, 0, 0}},
      {"bar with its edge at 0 stays",
       {0, 0, 4, 235, K::Bar, 1, 30},
       false,
       50,
       0,
       {-4, 0, 4, 235, K::Bar, 1, 30}},
      {"item leaving the screen stays",
       {-14, 0, 17, 17, K::LifeItem, 1, 10},
       false,
       50,
       0,
       {-18, 0, 17, 17, K::LifeItem, 1, 10}},
      {"off-screen inactive block is cleared",
       {-30, 0, 5, 10, K::Block, 0, 500},
       false,
       50,
       0,
       {0, 0, 0, 0, K::Block, 0, 0}},
      {"off-screen inactive bar stays",
       {-30, 0, 5, 10, K::Bar, 0, 500},
       false,
       50,
       0,
       {-30, 0, 5, 10, K::Bar, 0, 500}},
      {"exact trigger",
       {400, 0, 10, 10, K::Block, 0, 70},
       false,
       70,
       0,
       {400, 0, 10, 10, K::Block, 1, 70}},
      {"near trigger waits outside turbo",
       {400, 0, 10, 10, K::Block, 0, 70},
       false,
       60,
       0,
       {400, 0, 10, 10, K::Block, 0, 70}},
      {"turbo window, 10 early",
       {400, 0, 10, 10, K::Block, 0, 70},
       true,
       60,
       0,
       {400, 0, 10, 10, K::Block, 1, 70}},
      {"turbo window, 12 early",
       {400, 0, 10, 10, K::Bar, 0, 70},
       true,
       58,
       0,
       {400, 0, 10, 10, K::Bar, 1, 70}},
      {"turbo window, 13 early",
       {400, 0, 10, 10, K::Bar, 0, 70},
       true,
       57,
       0,
       {400, 0, 10, 10, K::Bar, 0, 70}},
      {"turbo window, 12 late",
       {400, 0, 17, 17, K::LifeItem, 0, 70},
       true,
       82,
       0,
       {400, 0, 17, 17, K::LifeItem, 1, 70}},
      {"turbo window, 13 late",
       {400, 0, 17, 17, K::LifeItem, 0, 70},
       true,
       83,
       0,
       {400, 0, 17, 17, K::LifeItem, 0, 70}},
      {"turbo wakes a cleared slot",
       {0, 0, 0, 0, K::Empty, 0, 0},
       true,
       12,
       0,
       {0, 0, 0, 0, K::Empty, 1, 0}},
      {"turbo window over for cleared slots",
       {0, 0, 0, 0, K::Empty, 0, 0},
       true,
       13,
       0,
       {0, 0, 0, 0, K::Empty, 0, 0}},
      {"exact trigger needs a moving kind",
       {0, 0, 0, 0, K::Empty, 0, 30},
       false,
       30,
       0,
       {0, 0, 0, 0, K::Empty, 0, 30}},
      {"ground is not switched on by trigger",
       {0, 0, 5, 5, K::Ground, 0, 30},
       false,
       30,
       0,
       {0, 0, 5, 5, K::Ground, 0, 30}},
      {"stopped course does not move",
       {200, 0, 10, 10, K::Block, 1, 0},
       false,
       50,
       1,
       {200, 0, 10, 10, K::Block, 1, 0}},
      {"stopped course activates nothing",
       {400, 0, 10, 10, K::Block, 0, 70},
       false,
       70,
       1,
       {400, 0, 10, 10, K::Block, 0, 70}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartKit(false);
    course.slots[5] = c.slot;
    run.distance = c.distance;
    run.courseStopped = c.stopped;
    if (c.turbo) run.runnerState = RunnerState::Turbo;
    Frame();
    const CourseSlot& slot = course.slots[5];
    const CourseSlot& want = c.expected;
    EXPECT_EQ(slot.x, want.x);
    EXPECT_EQ(slot.y, want.y);
    EXPECT_EQ(slot.w, want.w);
    EXPECT_EQ(slot.h, want.h);
    EXPECT_EQ(slot.kind, want.kind);
    EXPECT_EQ(slot.active, want.active);
    EXPECT_EQ(slot.trigger, want.trigger);
    EXPECT_EQ(course.slots[0].x, 0);  // the floor never moves
  }
}

// A block slot woken by turbo while zero-sized slides off the left edge and is removed.
TEST_F(CourseTest, ZeroSizedBlockWokenByTurboIsRemovedNextFrame) {
  course.slots[7].kind = SlotKind::Block;
  run.runnerState = RunnerState::Turbo;
  run.distance = 12;
  Frame();
  EXPECT_EQ(course.slots[7].active, 1);
  EXPECT_EQ(course.slots[7].x, 0);
  Frame();  // distance 16: outside the window now
  EXPECT_EQ(course.slots[7].active, 0);
  EXPECT_EQ(course.slots[7].x, 0);
  EXPECT_EQ(run.hitPhase, HitPhase::None);
}

// The course moves before the runner is updated, so it sees last frame's state.
TEST_F(CourseTest, TurboSpeedStartsOnTheFrameAfterSpace) {
  Place(1, SlotKind::Block, 300, 0, 10, 10);
  run.distance = 100;
  Frame(kKeySpace);
  ASSERT_EQ(run.runnerState, RunnerState::Turbo);
  EXPECT_EQ(course.slots[1].x, 296);
  Frame();
  EXPECT_EQ(course.slots[1].x, 280);
}

TEST_F(CourseTest, ANewlyActiveSlotStartsMovingOnTheNextFrame) {
  course.slots[3] = CourseSlot{400, 210, 10, 90, SlotKind::Block, 0, 40};
  run.distance = 40;
  Frame();
  EXPECT_EQ(course.slots[3].active, 1);
  EXPECT_EQ(course.slots[3].x, 400);
  Frame();
  EXPECT_EQ(course.slots[3].x, 396);
}

struct ContactCase {
  const char* name;
  bool sliding;
  int32_t runnerY;
  std::vector<CourseSlot> slots;  // placed from slot 1 on
  HitResult result;
  const char* effect;   // nullptr: no sound
  int32_t clearedSlot;  // -1: none
};

// Runner at x 60: box 60..90 wide, top runnerY (runnerY + 15 sliding), bottom runnerY + 17.
TEST_F(CourseTest, ContactTestsAreStrictAndTakenInOrder) {
  using K = SlotKind;
  const auto slot = [](K kind, int32_t x, int32_t y, int32_t w, int32_t h) {
    return CourseSlot{x, y, w, h, kind, 1, 0};
  };
  const ContactCase cases[] = {
      {"floor under a standing runner", false, 220, {}, HitResult::None, nullptr, -1},
      {"1: bottom-right corner",
       false,
       220,
       {slot(K::Block, 89, 230, 10, 70)},
       HitResult::Hit,
       SfxFile(Sfx::Hit),
       -1},
      {"1: left edge touching the runner's right",
       false,
       220,
       {slot(K::Block, 90, 230, 10, 70)},
       HitResult::None,
       nullptr,
       -1},
      {"1: top touching the runner's bottom",
       false,
       220,
       {slot(K::Block, 80, 237, 20, 63)},
       HitResult::None,
       nullptr,
       -1},
      {"1: top a pixel above the runner's bottom",
       false,
       220,
       {slot(K::Block, 80, 236, 20, 64)},
       HitResult::Hit,
       SfxFile(Sfx::Hit),
       -1},
      {"2: bottom-left corner",
       false,
       220,
       {slot(K::Block, 50, 230, 11, 70)},
       HitResult::Hit,
       SfxFile(Sfx::Hit),
       -1},
      {"2: right edge touching the runner's left",
       false,
       220,
       {slot(K::Block, 50, 230, 10, 70)},
       HitResult::None,
       nullptr,
       -1},
      {"3: bar over the top-right corner",
       false,
       220,
       {slot(K::Bar, 80, 0, 20, 235)},
       HitResult::Hit,
       SfxFile(Sfx::Hit),
       -1},
      {"3: same bar over a sliding runner",
       true,
       220,
       {slot(K::Bar, 80, 0, 20, 235)},
       HitResult::None,
       nullptr,
       -1},
      {"4: bar over the top-left corner",
       false,
       220,
       {slot(K::Bar, 50, 0, 20, 235)},
       HitResult::Hit,
       SfxFile(Sfx::Hit),
       -1},
      {"4: same bar over a sliding runner",
       true,
       220,
       {slot(K::Bar, 50, 0, 20, 235)},
       HitResult::None,
       nullptr,
       -1},
      {"5: item's top-left corner inside",
       false,
       220,
       {slot(K::LifeItem, 70, 225, 5, 5)},
       HitResult::GotLife,
       SfxFile(Sfx::Pickup),
       1},
      {"6: item's right edge inside",
       false,
       220,
       {slot(K::TurboItem, 50, 225, 15, 5)},
       HitResult::GotTurbo,
       SfxFile(Sfx::Pickup),
       1},
      {"6: item's top level with the runner's top",
       false,
       220,
       {slot(K::TurboItem, 50, 220, 15, 5)},
       HitResult::None,
       nullptr,
       -1},
      {"7: narrow bar between the runner's corners",
       false,
       220,
       {slot(K::Bar, 70, 0, 10, 235)},
       HitResult::Hit,
       SfxFile(Sfx::Hit),
       -1},
      {"7: same bar over a sliding runner",
       true,
       220,
       {slot(K::Bar, 70, 0, 10, 235)},
       HitResult::None,
       nullptr,
       -1},
      {"7: block's bottom-left corner inside",
       false,
       220,
       {slot(K::Block, 70, 200, 5, 30)},
       HitResult::Hit,
       SfxFile(Sfx::Hit),
       -1},
      {"standing on a block",
       false,
       189,
       {slot(K::Block, 50, 210, 40, 90)},
       HitResult::None,
       nullptr,
       -1},
      {"inactive slot",
       false,
       220,
       {CourseSlot{89, 230, 10, 70, K::Block, 0, 0}},
       HitResult::None,
       nullptr,
       -1},
      {"earlier test wins over lower slot",
       false,
       220,
       {slot(K::LifeItem, 70, 225, 5, 5), slot(K::Block, 89, 230, 10, 70)},
       HitResult::Hit,
       SfxFile(Sfx::Hit),
       -1},
      {"same test: lower slot wins (item)",
       false,
       220,
       {slot(K::LifeItem, 70, 225, 5, 5), slot(K::Block, 75, 226, 5, 5)},
       HitResult::GotLife,
       SfxFile(Sfx::Pickup),
       1},
      {"same test: lower slot wins (block)",
       false,
       220,
       {slot(K::Block, 75, 226, 5, 5), slot(K::LifeItem, 70, 225, 5, 5)},
       HitResult::Hit,
       SfxFile(Sfx::Hit),
       -1},
  };
  for (const ContactCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartKit(false);
    for (size_t i = 0; i < c.slots.size(); ++i) course.slots[i + 1] = c.slots[i];
    run.runnerY = c.runnerY;
    run.runnerState = c.sliding ? RunnerState::Sliding : RunnerState::Running;
    EXPECT_EQ(CollisionStep(run, course), c.result);
    PresentFrame();  // hands over the sounds
    if (c.effect == nullptr) {
      EXPECT_TRUE(Effects().empty());
    } else {
      EXPECT_EQ(Effects(), std::vector<std::string>{c.effect});
    }
    for (size_t i = 0; i < c.slots.size(); ++i) {
      const int32_t index = static_cast<int32_t>(i) + 1;
      const bool cleared = index == c.clearedSlot;
      EXPECT_EQ(course.slots[index].active, cleared ? 0 : c.slots[i].active) << "slot " << index;
      EXPECT_EQ(course.slots[index].w, cleared ? 0 : c.slots[i].w) << "slot " << index;
      EXPECT_EQ(course.slots[index].kind, c.slots[i].kind) << "slot " << index;
    }
  }
}

TEST_F(CourseTest, ABlockThatHitsStaysOnTheCourse) {
  Place(1, SlotKind::Block, 100, 225, 10, 75);
  int32_t hitFrame = -1;
  for (int32_t i = 0; i < 10 && hitFrame < 0; ++i) {
    Frame();
    if (run.hitPhase == HitPhase::Hit) hitFrame = i;
  }
  EXPECT_EQ(hitFrame, 2);  // at x 88 its box first takes in the runner's bottom-right corner
  EXPECT_TRUE(Played(Sfx::Hit));
  Frame();
  EXPECT_EQ(course.slots[1].active, 1);
  EXPECT_EQ(course.slots[1].x, 84);
}

TEST_F(CourseTest, ACollectedItemIsGoneFromTheNextFrame) {
  Place(1, SlotKind::TurboItem, 74, 215, 17, 17);
  Frame();
  EXPECT_TRUE(Played(Sfx::Pickup));
  EXPECT_EQ(course.slots[1].active, 0);
  EXPECT_EQ(course.slots[1].kind, SlotKind::TurboItem);
  Frame();
  EXPECT_EQ(course.slots[1].active, 0);
  EXPECT_EQ(CountEffect(Sfx::Pickup), 1);
}

TEST_F(CourseTest, DrawsBoxesOneColumnWiderAndItemIcons) {
  StartKit(true);
  assets.background = LoadImage(WriteSolidBmp("white.bmp", 400, 300, 0xFFFFFF).c_str());
  // Each icon has a black left column: black is see-through, so the background shows there.
  const auto keyedIcon = [](const char* name, uint32_t rgb) {
    const fs::path file =
        fs::path(::testing::TempDir()) / ("mipo-" + std::to_string(getpid()) + "-" + name);
    WriteBmp(file, 17, 17, [rgb](int x, int) { return x == 0 ? 0x000000u : rgb; });
    return LoadImage(file.c_str());
  };
  assets.lifeIcon = keyedIcon("life.bmp", 0xFF0000);
  assets.turboIcon = keyedIcon("turbo.bmp", 0x0000FF);
  ASSERT_GE(assets.lifeIcon, 0);
  ASSERT_GE(assets.turboIcon, 0);
  run.lives = 0;  // keeps the stock rows out of the picture
  run.turboStock = 0;
  run.courseStopped = 1;
  run.gameOver = 1;
  Place(1, SlotKind::Block, 200, 150, 5, 10);
  Place(2, SlotKind::LifeItem, 250, 150, 17, 17);
  Place(3, SlotKind::TurboItem, 300, 150, 17, 17);
  Place(4, SlotKind::Empty, 350, 150, 0, 0);
  Place(5, SlotKind::Bar, 120, 150, 5, 10);
  course.slots[5].active = 0;
  Frame();
  EXPECT_EQ(ScreenPixel(200, 150), 0x000000u);
  EXPECT_EQ(ScreenPixel(205, 150), 0x000000u);  // x + w is still filled
  EXPECT_EQ(ScreenPixel(206, 150), 0xFFFFFFu);
  EXPECT_EQ(ScreenPixel(199, 150), 0xFFFFFFu);
  EXPECT_EQ(ScreenPixel(200, 159), 0x000000u);
  EXPECT_EQ(ScreenPixel(200, 160), 0xFFFFFFu);  // y + h is not
  EXPECT_EQ(ScreenPixel(258, 158), 0xFF0000u);
  EXPECT_EQ(ScreenPixel(250, 158), 0xFFFFFFu);
  EXPECT_EQ(ScreenPixel(308, 158), 0x0000FFu);
  EXPECT_EQ(ScreenPixel(300, 158), 0xFFFFFFu);
  EXPECT_EQ(ScreenPixel(350, 150), 0xFFFFFFu);  // zero-sized: nothing visible
  EXPECT_EQ(ScreenPixel(120, 150), 0xFFFFFFu);  // inactive: not drawn
  EXPECT_EQ(ScreenPixel(10, 260), 0x000000u);   // the floor
  EXPECT_EQ(ScreenPixel(10, 239), 0xFFFFFFu);
}

// The landing height is worked out before the course moves, from last frame's positions: a
// block moving under the runner's last probe holds it up only from the next frame.
TEST_F(CourseTest, LandingHeightIsTakenBeforeTheCourseMoves) {
  Place(1, SlotKind::Block, 92, 200, 20, 100);  // probes reach x 90; after the move it is at 88
  run.runnerState = RunnerState::Airborne;      // high above it, falling
  run.runnerY = 100;
  Frame();
  EXPECT_EQ(course.slots[1].x, 88);
  EXPECT_EQ(run.landingHeight, 221);
  Frame();
  EXPECT_EQ(run.landingHeight, 180);
}

}  // namespace
