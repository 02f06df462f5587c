// The rules of a run through real frames: the pause between rounds, hits and recovery, game
// over, pickups, score, music, the stock icons and how a run ends.
#include <string>
#include <vector>

#include "run/run_loop.h"
#include "shell/game.h"
#include "tests/run_fixture.h"

namespace {

// Checks the rules of a run by setting run and course fields by hand, playing one or more frames,
// and comparing the state, sounds or pixels that result. The fixture restarts its kit before a
// test, and table-driven tests call StartKit again for each case so that score, slots and recorded
// sounds do not carry over. The two helpers place a slot that the very next frame brings into
// contact with the runner, so they are called right before that frame. Tests that read pixels
// restart the kit with drawing on before they load pictures, because StartKit also empties the
// assets.
class RulesTest : public RunFixture {
 public:
  // A bar that the standing runner at x 60 runs into on the next frame.
  void PlaceBarAtRunner(int32_t index = 1) { Place(index, SlotKind::Bar, 70, 0, 10, 235); }
  // An item the standing runner takes on the next frame.
  void PlaceItemAtRunner(SlotKind kind) { Place(2, kind, 74, 215, 17, 17); }
};

// The distance grows by one a frame, so pause frame n ends at 1101 + n: frame 345 reaches 1446 and
// frame 346 wraps to 1, paying 500 points plus the ordinary one. The round count rises on the
// first pause frame, not at the wrap, so it is still 2 at the end.
TEST_F(RulesTest, PauseRunsFrom1101To1446ThenANewRoundStarts) {
  run.distance = 1100;
  Place(5, SlotKind::Block, 300, 210, 10, 90);
  Frame();
  ASSERT_EQ(run.distance, 1101);
  ASSERT_EQ(run.round, 1);
  const int32_t score = run.score;

  Frame();  // first frame of the pause
  EXPECT_EQ(run.round, 2);
  EXPECT_EQ(run.roundAdvanced, 1);
  EXPECT_EQ(run.scoreFrozen, 1);
  EXPECT_EQ(run.score, score);
  EXPECT_EQ(course.slots[5].active, 0);
  EXPECT_EQ(course.slots[0].active, 1);  // the floor survives

  int32_t pauseFrames = 1;
  while (run.distance > 1 && pauseFrames < 400) {
    Place(6, SlotKind::Bar, 300, 0, 10, 235);  // cleared on every pause frame
    // Emptied before each frame, so that after the loop it holds only what the frame that began
    // the new round asked for.
    randomAsked.clear();
    Frame();
    ++pauseFrames;
    if (run.distance > 1) {
      EXPECT_EQ(course.slots[6].active, 0);
      EXPECT_EQ(run.round, 2);
      EXPECT_EQ(run.score, score);
    }
  }
  EXPECT_EQ(pauseFrames, 346);
  EXPECT_EQ(run.distance, 1);
  EXPECT_EQ(run.score, score + 500 + 1);
  EXPECT_EQ(run.roundAdvanced, 0);
  EXPECT_EQ(run.scoreFrozen, 0);
  EXPECT_EQ(run.round, 2);
  ASSERT_FALSE(randomAsked.empty());
  EXPECT_EQ(randomAsked[0], 3);  // the next round's course is drawn up in that frame
  // Integer division: round 2 gives 1000 / 21 = 47, where round 1 would give 1000 / 20 = 50, so
  // the value shows that the raised round count was used.
  EXPECT_EQ(course.slots[1].trigger, 1000 / (19 + 0 + 2));
  EXPECT_EQ(course.slots[6].x, 400);  // the bar placed before it was cleared first

  // Two plain frames add one point each: scoring runs again and the 500 is paid once.
  Frames(2);
  EXPECT_EQ(run.round, 2);
  EXPECT_EQ(run.score, score + 500 + 3);
}

// A turbo that reaches the round's end stops on the first pause frame, which still earns
// its per-frame point.
TEST_F(RulesTest, TurboEndsWithTheRound) {
  // Turbo covers 4 a frame, so 1095 goes to 1099 and then 1103, stepping over 1101. The pause has
  // to begin from 1103 just as it does from 1101.
  run.distance = 1095;
  Frame(kKeySpace);
  ASSERT_EQ(run.runnerState, RunnerState::Turbo);
  EXPECT_EQ(run.distance, 1099);
  Frame();
  EXPECT_EQ(run.distance, 1103);
  EXPECT_EQ(run.runnerState, RunnerState::Turbo);
  const int32_t score = run.score;
  Frame();
  EXPECT_EQ(run.runnerState, RunnerState::Running);
  EXPECT_EQ(run.distance, 1104);
  EXPECT_EQ(run.score, score + 1);
  // Ending the turbo lifts the freeze in time for this frame's point; the pause sets it again one
  // frame later.
  EXPECT_EQ(run.scoreFrozen, 0);
  Frame();
  EXPECT_EQ(run.score, score + 1);
  EXPECT_EQ(run.scoreFrozen, 1);
}

TEST_F(RulesTest, HitFlightTakes201FramesAndRecovery100) {
  // The life is taken on the hit frame, which is also the first frame of the flight: the runner
  // has already moved 8 left and 8 up, from 60, 220 to 52, 212.
  PlaceBarAtRunner();
  Frame();
  EXPECT_TRUE(Played(Sfx::Hit));
  EXPECT_EQ(run.hitPhase, HitPhase::Hit);
  EXPECT_EQ(run.hitTimer, 1);
  EXPECT_EQ(run.lives, 2);
  EXPECT_EQ(run.runnerX, 52);
  EXPECT_EQ(run.runnerY, 212);

  // Starts at 1 because the hit frame counts. The 201st frame is the one that puts the runner back
  // at 60, 220 with the landing sound, so 200 frames end in the Hit phase.
  int32_t flight = 1;
  while (run.hitPhase == HitPhase::Hit && flight < 300) {
    const int32_t x = run.runnerX;
    PlaceBarAtRunner(3);  // nothing is tested while flung away
    Frame(kKeyZ | kKeyDown);
    ++flight;
    if (run.hitPhase == HitPhase::Hit) {
      EXPECT_EQ(run.runnerX, x - 8);
      EXPECT_TRUE(Effects().empty());
    }
  }
  EXPECT_EQ(flight, 201);
  EXPECT_EQ(run.hitPhase, HitPhase::Recovering);
  EXPECT_EQ(run.runnerX, 60);
  EXPECT_EQ(run.runnerY, 220);
  EXPECT_EQ(Effects(), std::vector<std::string>{SfxFile(Sfx::Land)});
  EXPECT_EQ(run.lives, 2);
  EXPECT_EQ(run.lifeLost, 1);
  EXPECT_EQ(CountEffect(Sfx::Jump), 0);

  // Starts at 1 for the frame that ended the flight, since it already left the phase at
  // Recovering.
  int32_t recovery = 1;
  while (run.hitPhase == HitPhase::Recovering && recovery < 300) {
    PlaceBarAtRunner(3);  // untouchable while blinking
    Frame();
    ++recovery;
  }
  EXPECT_EQ(recovery, 101);  // 100 frames recovering, then back in play
  EXPECT_EQ(run.hitPhase, HitPhase::None);
  EXPECT_EQ(run.hitTimer, 0);
  EXPECT_EQ(run.lifeLost, 0);
  EXPECT_EQ(CountEffect(Sfx::Hit), 1);
  EXPECT_EQ(run.lives, 2);

  // The first frame after the blinking is over is open to a hit again, and that hit costs another
  // life.
  PlaceBarAtRunner(3);
  Frame();
  EXPECT_EQ(run.hitPhase, HitPhase::Hit);
  EXPECT_EQ(run.lives, 1);
}

TEST_F(RulesTest, TheFlightSailsOffTheScreen) {
  PlaceBarAtRunner();
  Frame();
  bool offScreen = false;
  // With the hit frame this makes 200 flight frames; one more would bring the runner back to the
  // floor. At 8 pixels a frame, x has then reached 60 - 1600 = -1540.
  for (int32_t i = 0; i < 199; ++i) {
    Frame();
    // The sprite is 30 by 20, so both its right and its lower edge must be past the screen's
    // corner in the same frame.
    offScreen = offScreen || (run.runnerX + 30 < 0 && run.runnerY + 20 < 0);
  }
  EXPECT_EQ(run.hitPhase, HitPhase::Hit);
  EXPECT_TRUE(offScreen);
}

TEST_F(RulesTest, LosingTheLastLifeEndsTheRunAfterTheFlight) {
  StartKit(true);
  constexpr uint32_t kGameOverGreen = 0x00FF00;
  assets.gameOver = LoadImage(WriteSolidBmp("game-over.bmp", 400, 300, kGameOverGreen).c_str());
  ASSERT_GE(assets.gameOver, 0);
  const auto pictureShown = [] { return ScreenPixel(350, 120) == kGameOverGreen; };
  run.lives = 1;
  run.distance = 300;
  // Lets the music start on a frame of its own, so that the later checks of Music() see only what
  // the end of the run causes.
  Frame();
  EXPECT_EQ(Music(), std::vector<std::string>{"start"});
  PlaceBarAtRunner();
  Frame();
  EXPECT_EQ(run.lives, 0);
  EXPECT_EQ(run.gameOver, 0);
  EXPECT_FALSE(pictureShown()) << "the life is lost at the end of the frame";
  // Taken after the hit frame, which still counted. From the next frame on the course and the
  // score stand still, so both values must be unchanged when the run is over.
  const int32_t distance = run.distance;
  const int32_t score = run.score;

  // The picture shows on the very next frame, the one that also stops the run.
  EXPECT_EQ(Frame(), FrameResult::Continue);
  EXPECT_TRUE(pictureShown());
  EXPECT_EQ(run.gameOver, 1);
  EXPECT_EQ(run.courseStopped, 1);
  EXPECT_EQ(run.scoreFrozen, 1);
  EXPECT_EQ(run.musicWanted, 0);
  EXPECT_TRUE(Music().empty());
  // The wish for music is dropped on the game-over frame, but the stop command goes out one frame
  // later.
  EXPECT_EQ(Frame(), FrameResult::Continue);
  EXPECT_EQ(Music(), std::vector<std::string>{"stop"});

  FrameResult result = FrameResult::Continue;
  // Three flight frames are already played: the hit, the one that showed the picture and the one
  // that stopped the music. The run is over on frame 201, where a runner with lives left would
  // land.
  int32_t flight = 3;
  while (result == FrameResult::Continue && flight < 400) {
    result = Frame();
    ++flight;
  }
  EXPECT_EQ(result, FrameResult::RunOver);
  EXPECT_EQ(flight, 201);
  EXPECT_EQ(run.runEnding, 1);
  EXPECT_EQ(run.distance, distance);
  EXPECT_EQ(run.score, score);
  EXPECT_LT(run.runnerX, 0);  // no comeback
  EXPECT_EQ(CountEffect(Sfx::Land), 0);
  EXPECT_EQ(run.lives, 0);
}

// The points are those of the item alone; the frame's own point is added in the check.
struct PickupCase {
  const char* name;
  SlotKind kind;
  int32_t lives;
  int32_t stock;
  int32_t expectedLives;
  int32_t expectedStock;
  int32_t points;
};

// Lives stop at 7 and turbo charges at 6. A life item beyond the limit still pays the usual 1000,
// while a turbo item beyond it pays 2000.
TEST_F(RulesTest, ItemsAndTheirLimits) {
  const PickupCase cases[] = {
      {"life", SlotKind::LifeItem, 3, 2, 4, 2, 1000},
      {"life up to the limit", SlotKind::LifeItem, 6, 2, 7, 2, 1000},
      {"life at the limit still scores", SlotKind::LifeItem, 7, 2, 7, 2, 1000},
      {"turbo", SlotKind::TurboItem, 3, 2, 3, 3, 1000},
      {"turbo up to the limit", SlotKind::TurboItem, 3, 5, 3, 6, 1000},
      {"turbo at the limit scores double", SlotKind::TurboItem, 3, 6, 3, 6, 2000},
  };
  for (const PickupCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartKit(false);
    run.lives = c.lives;
    run.turboStock = c.stock;
    run.distance = 50;
    PlaceItemAtRunner(c.kind);
    Frame();
    EXPECT_TRUE(Played(Sfx::Pickup));
    EXPECT_EQ(run.lives, c.expectedLives);
    EXPECT_EQ(run.turboStock, c.expectedStock);
    EXPECT_EQ(run.score, c.points + 1);
    EXPECT_EQ(run.hitPhase, HitPhase::None);
    EXPECT_EQ(course.slots[2].active, 0);
  }
}

// A hit and a pickup together would leave lives at 3 as well, so the phase, the sounds and the
// item's slot are checked too.
TEST_F(RulesTest, TurboPassesThroughObstaclesAndItems) {
  run.distance = 50;
  run.runnerState = RunnerState::Turbo;
  PlaceBarAtRunner();
  Place(2, SlotKind::LifeItem, 86, 215, 17, 17);
  Frame();
  EXPECT_EQ(run.hitPhase, HitPhase::None);
  EXPECT_TRUE(Effects().empty());
  EXPECT_EQ(course.slots[2].active, 1);
  EXPECT_EQ(run.lives, 3);
}

// The setup is a plain function pointer, so the lambdas in the table cannot capture and get the
// fixture as an argument instead.
struct ScoreCase {
  const char* name;
  void (*setup)(RulesTest&);
  uint32_t keys;
  int32_t points;
  int32_t distanceAfter;
};

TEST_F(RulesTest, ScoreAndDistancePerFrame) {
  const ScoreCase cases[] = {
      {"ordinary frame", [](RulesTest& t) { t.run.distance = 500; }, 0, 1, 501},
      {"turbo start", [](RulesTest& t) { t.run.distance = 500; }, kKeySpace, 4, 504},
      {"turbo frame",
       [](RulesTest& t) {
         t.run.distance = 500;
         t.run.runnerState = RunnerState::Turbo;
         // Starting a turbo sets this flag, so a turbo made by hand sets it too: the frame earns
         // turbo's 4 points in place of the ordinary one, not 5.
         t.run.scoreFrozen = 1;
       },
       0, 4, 504},
      {"turbo ended by a fall",
       [](RulesTest& t) {
         t.run.distance = 500;
         // Nothing supports the runner at this height, so the turbo ends within the frame, which
         // then scores and moves 1 instead of 4.
         t.run.runnerY = 150;
         t.run.runnerState = RunnerState::Turbo;
         t.run.scoreFrozen = 1;
       },
       0, 1, 501},
      {"first pause frame after turbo",
       [](RulesTest& t) {
         t.run.distance = 1103;
         t.run.runnerState = RunnerState::Turbo;
         t.run.scoreFrozen = 1;
       },
       0, 1, 1104},
      {"pause frame", [](RulesTest& t) { t.run.distance = 1200; }, 0, 0, 1201},
      {"next round begins",
       [](RulesTest& t) {
         t.run.distance = 1446;
         // Marks the pause as already begun, as its first frame would have done together with
         // raising the round to 2. The wrap then pays 500 + 1.
         t.run.roundAdvanced = 1;
         t.run.round = 2;
       },
       0, 501, 1},
      {"life item", [](RulesTest& t) { t.PlaceItemAtRunner(SlotKind::LifeItem); }, 0, 1001, 1},
      {"game over", [](RulesTest& t) { t.run.lives = 0; }, 0, 0, 0},
      {"hit flight",
       [](RulesTest& t) {
         t.run.distance = 500;
         t.run.hitPhase = HitPhase::Hit;
       },
       0, 1, 501},
  };
  for (const ScoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartKit(false);
    run.score = 100;
    // Far above what a case can reach (at most 100 + 1001), so the high score must stay as it is.
    run.highScore = 5000;
    c.setup(*this);
    Frame(c.keys);
    EXPECT_EQ(run.score, 100 + c.points);
    EXPECT_EQ(run.distance, c.distanceAfter);
    EXPECT_EQ(run.highScore, 5000);
  }
}

TEST_F(RulesTest, HighScoreFollowsTheScoreOnceBeaten) {
  // The first frame only draws level at 10; the second passes it with 11. The item then adds 1000
  // and the frame's own point, giving 1012.
  run.score = 9;
  run.highScore = 10;
  Frame();
  EXPECT_EQ(run.highScore, 10);
  Frame();
  EXPECT_EQ(run.score, 11);
  EXPECT_EQ(run.highScore, 11);
  PlaceItemAtRunner(SlotKind::LifeItem);
  Frame();
  EXPECT_EQ(run.highScore, 1012);  // pickups count on the frame they are made
}

TEST_F(RulesTest, EscapeEndsTheRunOnThatFrame) {
  const struct {
    const char* name;
    int32_t distance;
    HitPhase hitPhase;
  } cases[] = {
      {"in play", 300, HitPhase::None},
      {"in the pause", 1300, HitPhase::None},
      {"in the hit flight", 300, HitPhase::Hit},
      {"while recovering", 300, HitPhase::Recovering},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartKit(false);
    run.distance = c.distance;
    run.hitPhase = c.hitPhase;
    // Takes up the music's start command, so an empty Music() after Escape means that no stop was
    // sent.
    EXPECT_EQ(Frame(), FrameResult::Continue);
    EXPECT_EQ(Frame(kKeyEscape), FrameResult::RunOver);
    EXPECT_EQ(run.runEnding, 1);
    EXPECT_EQ(host.effects.size(), 2u);  // the last frame is still presented
    EXPECT_TRUE(Music().empty());        // the music plays on into the title
  }
}

TEST_F(RulesTest, MusicStartsOnTheFirstFrameOnly) {
  Frames(3);
  ASSERT_EQ(host.effects.size(), 3u);
  EXPECT_EQ(host.music[0], std::vector<std::string>{"start"});
  EXPECT_TRUE(host.music[1].empty());
  EXPECT_TRUE(host.music[2].empty());
  EXPECT_EQ(run.musicPlaying, 1);
}

// Six frames are presented, the one with Escape included. Round 1 gives a trigger of 1000 / 20 =
// 50.
TEST_F(RulesTest, StartRunGeneratesRoundOneAndEscapeEndsTheRun) {
  StartRun(run, course);
  EXPECT_EQ(Frames(5), FrameResult::Continue);
  EXPECT_EQ(Frame(kKeyEscape), FrameResult::RunOver);
  EXPECT_EQ(host.effects.size(), 6u);
  ASSERT_FALSE(randomAsked.empty());
  EXPECT_EQ(randomAsked[0], 3);
  EXPECT_EQ(course.slots[1].trigger, 1000 / (19 + 0 + 1));
}

TEST_F(RulesTest, AClosingSessionEndsTheFrameBeforeItsPresent) {
  StartKit(false, 10);
  StartRun(run, course);
  // Ten frames are allowed. The eleventh reports Closed and is not presented, and runEnding stays
  // 0 because closing is not an end of the run by its rules.
  EXPECT_EQ(Frames(11), FrameResult::Closed);
  EXPECT_EQ(host.effects.size(), 10u);
  EXPECT_EQ(run.runEnding, 0);
}

TEST_F(RulesTest, StockIconsStand18PixelsApart) {
  StartKit(true);
  assets.background = LoadImage(WriteSolidBmp("white.bmp", 400, 300, 0xFFFFFF).c_str());
  assets.lifeIcon = LoadImage(WriteSolidBmp("life16.bmp", 16, 16, 0xFF0000).c_str());
  assets.turboIcon = LoadImage(WriteSolidBmp("turbo16.bmp", 16, 16, 0x0000FF).c_str());
  ASSERT_GE(assets.turboIcon, 0);
  run.lives = 7;
  run.turboStock = 2;
  Frame();
  // Icons are 16 wide and 18 apart, so icon i has its middle at 18 * i + 8 and the first gap pixel
  // at 18 * i + 16. An eighth icon would start at 126, which must be white.
  for (int32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(ScreenPixel(18 * i + 8, 8), 0xFF0000u) << "life icon " << i;
    EXPECT_EQ(ScreenPixel(18 * i + 16, 8), 0xFFFFFFu) << "gap after life icon " << i;
  }
  EXPECT_EQ(ScreenPixel(126 + 8, 8), 0xFFFFFFu);
  EXPECT_EQ(ScreenPixel(8, 26), 0x0000FFu);
  EXPECT_EQ(ScreenPixel(26, 26), 0x0000FFu);
  EXPECT_EQ(ScreenPixel(44, 26), 0xFFFFFFu);
}

// The heads-up round number is drawn before the round's end is noticed, so it changes a frame
// after the round count does.
TEST_F(RulesTest, HeadsUpRoundNumberChangesAFrameLate) {
  StartKit(true);
  assets.background = LoadImage(WriteSolidBmp("white.bmp", 400, 300, 0xFFFFFF).c_str());
  ASSERT_GE(assets.background, 0);
  SetFontSize(15);
  // The digit after "Round ", eight pixels a character.
  const auto digit = [] {
    std::vector<uint32_t> pixels;
    // Compares the whole 8 by 16 cell, because two digits can agree in a single pixel.
    for (int32_t y = 80; y < 96; ++y) {
      for (int32_t x = 48; x < 56; ++x) pixels.push_back(ScreenPixel(x, y));
    }
    return pixels;
  };
  run.distance = 1099;
  Frame();
  const std::vector<uint32_t> roundOne = digit();
  Frame();  // distance 1101 from here on: the pause
  Frame();  // its first frame: the count goes up after the text is drawn
  EXPECT_EQ(run.round, 2);
  EXPECT_EQ(digit(), roundOne);
  Frame();
  EXPECT_NE(digit(), roundOne);
}

// Overlapping icons show the order: the first at x 0, then from the far end back, so each
// icon covers the one to its right.
TEST_F(RulesTest, StockIconRowIsDrawnFirstThenFromTheFarEndBack) {
  StartKit(true);
  assets.background = LoadImage(WriteSolidBmp("white.bmp", 400, 300, 0xFFFFFF).c_str());
  const fs::path wide = fs::path(::testing::TempDir()) / "wide.bmp";
  // Each icon is 20 wide but they stand 18 apart, so its two green columns lie under or over the
  // next icon's first two. Red at x 18 puts icon 1 above icon 0, and green at x 36 puts it above
  // icon 2: the order is 0, 2, 1.
  WriteBmp(wide, 20, 16, [](int x, int) { return x < 18 ? 0xFF0000u : 0x00FF00u; });
  assets.lifeIcon = LoadImage(wide.c_str());
  ASSERT_GE(assets.lifeIcon, 0);
  run.lives = 3;
  run.turboStock = 0;
  Frame();
  EXPECT_EQ(ScreenPixel(18, 8), 0xFF0000u) << "icon 1 over icon 0";
  EXPECT_EQ(ScreenPixel(36, 8), 0x00FF00u) << "icon 1 over icon 2";
}

}  // namespace
