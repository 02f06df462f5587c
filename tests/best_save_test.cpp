// A new best saved with its files in one order, and the next start completing what a kill cut
// short: the high score never stands without its best.replay, nor best.replay ahead of it.
#include "shell/session/best_save.h"

#include <gtest/gtest.h>

#include <string>

#include "game/manifest.h"
#include "shell/session/high_score.h"
#include "shell/session/launch.h"
#include "tests/support.h"

namespace {

std::string Score(uint32_t value) {
  std::string bytes;
  PutLe(bytes, value, 4);
  return bytes;
}

// A replay's text whose runs scored `scores`.
std::string ReplayOf(std::initializer_list<int32_t> scores) {
  std::string text =
      "# mipo replay\n# version 1\n# rules 1\n# date 2027-01-04T08:00:00Z\n# seed 1\n"
      "# highscore 0\n# frames 10\n";
  int32_t run = 0;
  for (const int32_t score : scores) {
    text +=
        "# run " + std::to_string(++run) + " difficulty 1 score " + std::to_string(score) + "\n";
  }
  return text + "10\n";
}

TEST(BestSave, TheNextStartCompletesOnlyASaveItsNoteSaysWasUnderWay) {
  struct Case {
    const char* name;
    const char* note;    // "" for none, else the score noted
    std::string best;    // best.replay's text, "" for none
    const char* stored;  // deta.dat's score, "" for none
    int32_t after;       // deta.dat's score after the start
  };
  const Case cases[] = {
      {"killed after best.replay", "500", ReplayOf({120, 500}), "300", 500},
      {"killed before best.replay", "500", ReplayOf({300}), "300", 300},
      {"the first best, killed after best.replay", "500", ReplayOf({500}), "", 500},
      {"a best.replay that is no replay", "500", "garbage", "300", 300},
      {"finished, the note left", "500", ReplayOf({500}), "500", 500},
      // A player who deleted the high score to start again is not given it back.
      {"no note: best.replay ahead stays so", "", ReplayOf({500}), "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = FreshDir("best-save");
    const std::string file = (dir / kHighScoreName).string();
    if (*c.note) WriteFile(dir / kBestPendingName, Score(std::stoul(c.note)));
    if (!c.best.empty()) WriteFile(dir / kBestReplayName, c.best);
    if (*c.stored) WriteFile(file, Score(std::stoul(c.stored)));
    RemoveStaleSaves(file.c_str());
    int32_t score = -1;
    ASSERT_TRUE(ReadHighScore(file.c_str(), score));
    EXPECT_EQ(score, c.after);
    EXPECT_FALSE(fs::exists(dir / kBestPendingName));
    EXPECT_EQ(ReadFile(dir / kBestReplayName), c.best) << "best.replay is never changed";
    fs::remove_all(dir);
  }
}

// A best.replay that cannot be written leaves the high score as it was, and the next start
// drops the note.
TEST(BestSave, AFailedBestReplayLeavesTheHighScoreAsItWas) {
  const fs::path dir = FreshDir("best-save-fail");
  const std::string file = (dir / kHighScoreName).string();
  WriteFile(file, Score(300));
  fs::create_directories(dir / kBestReplayName);  // in the way
  EXPECT_FALSE(SaveBest(ReplayOf({500}), 500, file.c_str()));
  EXPECT_EQ(ReadFile(file), Score(300));
  RemoveStaleSaves(file.c_str());
  EXPECT_EQ(ReadFile(file), Score(300));
  EXPECT_FALSE(fs::exists(dir / kBestPendingName));
  fs::remove(dir / kBestReplayName);
  EXPECT_TRUE(SaveBest(ReplayOf({500}), 500, file.c_str()));
  EXPECT_EQ(ReadFile(file), Score(500));
  EXPECT_EQ(ReadFile(dir / kBestReplayName), ReplayOf({500}));
  EXPECT_FALSE(fs::exists(dir / kBestPendingName));
  EXPECT_EQ(BestOfReplay(ReplayOf({120, 500, 80})), 500);
  EXPECT_EQ(BestOfReplay("not one"), -1);
  fs::remove_all(dir);
}

}  // namespace
