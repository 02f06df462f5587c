// The ghost of the best run: a second game beside the player's that must leave the player's
// session exactly as it would be without it.
#include "shell/ghost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/drive.h"
#include "shell/game.h"
#include "shell/screens/player.h"
#include "shell/session/folders.h"
#include "shell/session/launch.h"
#include "tests/support.h"

namespace {

constexpr uint32_t Z = kKeyZ, X = kKeyX;

// What a session left: its replay, and a line per presented frame of what the trace sees (the
// frame's sounds and the rules' records), with where the ghost was beside it.
struct Played {
  Replay replay;
  std::vector<std::string> trace;
  std::vector<int32_t> ghostY;  // the ghost's runner's height at the frame, or -1: no ghost
  std::vector<int32_t> playerY;
};

Game* playing = nullptr;
Played* played = nullptr;
std::vector<uint32_t> table;

void OnPresent(void*, int64_t frame, const FrameEvents& events) {
  std::string line = std::to_string(frame);
  for (int32_t i = 0; i < events.effectCount; ++i) line += std::string(" ") + events.effects[i];
  for (int32_t i = 0; i < events.musicCount; ++i) line += std::string(" m:") + events.music[i];
  char hash[32];
  std::snprintf(hash, sizeof hash, " %016llx",
                static_cast<unsigned long long>(StateHash(*playing)));
  line += hash;
  played->trace.push_back(line);
  const Ghost* ghost = ShownGhost(*playing);
  played->ghostY.push_back(ghost ? ghost->game.run.runnerY : -1);
  played->playerY.push_back(playing->screen == Screen::Run ? playing->run.runnerY : -1);
}

// Plays `keys` headless on `seed` with the shell's screens, the ghost on or off.
Played Play(const std::vector<uint32_t>& keys, uint32_t seed, bool ghost) {
  static Game game;
  static Launch launch;
  static Player player;
  Played out;
  game = Game{};
  launch = Launch{};
  AttachLaunch(game, launch);
  launch.memoryOnly = true;
  player.shown = Settings{};
  player.shown.ghost = ghost;
  player.file = SettingsFile{};
  table = keys;
  playing = &game;
  played = &out;
  HostConfig config = HeadlessConfig(seed, false);
  config.keySource = [](void*, int64_t frame) -> uint32_t {
    return frame < static_cast<int64_t>(table.size()) ? table[frame] : 0u;
  };
  config.onPresent = OnPresent;
  ConfigureHost(config);
  Drive drive;
  drive.player = &player;
  EXPECT_EQ(DriveGame(game, drive), Ended::Played);
  ConfigureHost(HostConfig{});
  out.replay = launch.replay;
  // Kept in memory, the session's replay leaves its count to the file it is written to.
  out.replay.frames = PresentedFrames();
  return out;
}

// Easy from the title, `frames` of a run jumping every `every` frames, Escape, then X to quit.
std::vector<uint32_t> EasyKeys(int32_t wait, int32_t frames, int32_t every) {
  std::vector<uint32_t> keys(static_cast<size_t>(wait), 0u);
  keys.push_back(Z);
  keys.insert(keys.end(), 8, 0u);
  keys.push_back(Z);
  for (int32_t i = 0; i < frames; ++i) keys.push_back(i % every < 10 ? Z : 0u);
  keys.push_back(kKeyEscape);
  keys.insert(keys.end(), 30, 0u);
  keys.push_back(X);
  return keys;
}

class GhostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshDir("ghost");
    fs::create_directories(dir_ / kDataFolder);
    home_ = fs::current_path();
    fs::current_path(dir_);
    SetFolders(kDataFolder, kDataFolder);
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  void WriteBest(const std::string& text) {
    WriteFile(fs::path(kDataFolder) / kBestReplayName, text);
  }
  fs::path dir_, home_;
};

void ExpectSameSession(const Played& with, const Played& without) {
  EXPECT_EQ(with.trace, without.trace);
  EXPECT_EQ(with.replay.frames, without.replay.frames);
  EXPECT_EQ(with.replay.runs, without.replay.runs);
  EXPECT_EQ(with.replay.checks, without.replay.checks);
  // The two sessions began at their own times: a second may tick between them.
  Replay same = with.replay;
  same.date = without.replay.date;
  EXPECT_EQ(FormatReplay(same), FormatReplay(without.replay));
}

// The ghost's run (another seed's course, other keys, a shorter run) races the player's from
// its first frame, apart from it, and leaves once its own run ends; the player's session is the
// one played without it, to the last random number.
TEST_F(GhostTest, RacesBesideThePlayerAndChangesNothingOfTheSession) {
  const Played best = Play(EasyKeys(40, 150, 23), 11, false);
  ASSERT_EQ(best.replay.runs.size(), 1u);
  WriteBest(FormatReplay(best.replay));

  const std::vector<uint32_t> keys = EasyKeys(12, 400, 37);
  const Played without = Play(keys, 7, false);
  const Played with = Play(keys, 7, true);
  ExpectSameSession(with, without);

  // Shown in one stretch, from the player's first run frame on, and gone before the player's
  // run ends.
  size_t first = with.ghostY.size(), last = 0, differ = 0;
  for (size_t i = 0; i < with.ghostY.size(); ++i) {
    if (with.ghostY[i] < 0) continue;
    first = std::min(first, i);
    last = i;
    if (with.ghostY[i] != with.playerY[i]) ++differ;
  }
  ASSERT_LT(first, with.ghostY.size()) << "no ghost was shown";
  size_t runStart = 0;
  while (with.playerY[runStart] < 0) ++runStart;
  EXPECT_LE(first, runStart + 1);
  for (size_t i = first; i <= last; ++i) EXPECT_GE(with.ghostY[i], 0) << i;
  EXPECT_GT(differ, 0u) << "the ghost ran exactly where the player did";
  EXPECT_LT(last + 50, runStart + 400) << "the ghost outlived its own run";
  EXPECT_GE(last - first + 10, 150u) << "the ghost left before its run ended";
}

// A best.replay the ghost cannot play is no ghost, said once, and the session as ever.
TEST_F(GhostTest, AReplayThatCannotBePlayedIsNoGhost) {
  const Played best = Play(EasyKeys(20, 120, 19), 5, false);
  const std::string good = FormatReplay(best.replay);
  std::string otherRules = good;
  const size_t at = otherRules.find("# rules ");
  ASSERT_NE(at, std::string::npos);
  otherRules.replace(at, otherRules.find('\n', at) - at, "# rules 999");
  std::string cutKeys = good.substr(0, good.size() / 2);
  std::string huge = good;
  huge.resize(static_cast<size_t>(kMaxReplayBytes) + 10, '\n');
  struct Case {
    const char* name;
    std::string text;
    bool warned;
  };
  const Case cases[] = {
      {"garbage", std::string("\x7f\x01\xff\xfe garbage \0 more", 20), true},
      {"empty", "", true},
      {"other rules", otherRules, true},
      {"cut in half", cutKeys, true},
      {"over the size limit", huge, true},
  };
  const std::vector<uint32_t> keys = EasyKeys(12, 200, 31);
  const Played without = Play(keys, 7, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBest(c.text);
    // Two runs: the warning comes once.
    std::vector<uint32_t> twice = keys;
    twice.pop_back();
    const std::vector<uint32_t> again = EasyKeys(12, 100, 31);
    twice.insert(twice.end(), again.begin(), again.end());
    testing::internal::CaptureStderr();
    const Played with = Play(twice, 7, true);
    const std::string said = testing::internal::GetCapturedStderr();
    for (const int32_t y : with.ghostY) ASSERT_EQ(y, -1);
    EXPECT_EQ(said.find("no ghost") != std::string::npos, c.warned) << said;
    EXPECT_EQ(said.find("no ghost"), said.rfind("no ghost")) << said;
    const Played once = Play(keys, 7, true);
    ExpectSameSession(once, without);
  }
  // No file at all: no ghost and nothing said.
  fs::remove(fs::path(kDataFolder) / kBestReplayName);
  testing::internal::CaptureStderr();
  const Played none = Play(keys, 7, true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ExpectSameSession(none, without);
}

}  // namespace
