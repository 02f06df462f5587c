// Recorded sessions: the replay format, its reader's refusals, recording a headless session and
// playing it back, and what a killed game leaves behind.
#include "shell/replay.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "shell/folders.h"
#include "shell/game.h"
#include "shell/launch.h"
#include "tests/support.h"

namespace {

Replay Sample() {
  Replay replay;
  replay.seed = 4000000000u;
  replay.highScore = -7;
  replay.date = "2026-12-13T10:00:00Z";
  replay.runs = {{1, 250}, {4, 12345}};
  for (uint32_t keys : {0u, 0u, unsigned{kKeyZ}, unsigned{kKeyZ | kKeyDown}, 0u}) {
    AppendFrame(replay.keys, keys);
  }
  replay.frames = 4;  // the fifth set of keys is the frame that quit
  return replay;
}

TEST(ReplayFormat, RoundTripsAndIsAKeyScript) {
  const Replay replay = Sample();
  const std::string text = FormatReplay(replay);
  EXPECT_EQ(text.substr(0, 14), "# mipo replay\n");
  EXPECT_NE(text.find("\n2\n1 Z\n1 Z Down\n1\n"), std::string::npos) << text;
  Replay back;
  std::string error;
  ASSERT_TRUE(ParseReplay(text, back, error)) << error;
  EXPECT_EQ(back.version, kReplayVersion);
  EXPECT_EQ(back.seed, replay.seed);
  EXPECT_EQ(back.highScore, replay.highScore);
  EXPECT_EQ(back.frames, replay.frames);
  EXPECT_EQ(back.date, replay.date);
  EXPECT_EQ(back.runs, replay.runs);
  ASSERT_EQ(back.keys.spans.size(), replay.keys.spans.size());
  for (int64_t frame = 0; frame < 6; ++frame) {
    EXPECT_EQ(back.keys.KeysAt(frame), Replay(replay).keys.KeysAt(frame)) << frame;
  }
  KeyScript script;
  EXPECT_TRUE(ParseKeyScript(text, script, error)) << error;
}

TEST(ReplayFormat, RefusesBrokenFilesWithOneShortLine) {
  const std::string good = FormatReplay(Sample());
  const auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"not a replay", "9\n1 Z\n"},
      {"binary", std::string("# mipo replay\n\x00\xff\x1b[2J", 19)},
      {"no seed", replaced("# seed 4000000000\n", "")},
      {"seed too big", replaced("# seed 4000000000", "# seed 4294967296")},
      {"seed with letters", replaced("# seed 4000000000", "# seed 4e9")},
      {"high score too big", replaced("# highscore -7", "# highscore 99999999999")},
      {"frames negative", replaced("# frames 4", "# frames -4")},
      {"keys short of the frames", replaced("# frames 4", "# frames 9")},
      {"keys far past the frames", replaced("\n1\n", "\n99999999999\n")},
      {"unknown key", replaced("1 Z Down", "1 Z Jump\x1b]0;title\x07")},
      {"run out of order", replaced("# run 2", "# run 3")},
      {"run with a bad difficulty", replaced("difficulty 4", "difficulty 5")},
      {"huge line", replaced("1 Z Down", "1 Z " + std::string(1 << 20, 'A'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replay replay;
    std::string error;
    EXPECT_FALSE(ParseReplay(c.text, replay, error));
    EXPECT_FALSE(error.empty());
    EXPECT_LE(error.size(), 200u) << error;
    EXPECT_TRUE(std::all_of(error.begin(), error.end(), [](unsigned char ch) {
      return ch >= 0x20 && ch < 0x7F;
    })) << error;
  }
}

TEST(ReplayFormat, ReadsOnlyRegularFilesOfASaneSize) {
  const fs::path dir = FreshDir("replay-read");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  fs::create_directories(dir / "folder");
  WriteFile(dir / "huge", "");
  fs::resize_file(dir / "huge", kMaxReplayBytes + 1);
  for (const fs::path& file :
       {dir / "fifo", dir / "folder", dir / "huge", dir / "missing", fs::path("/dev/zero")}) {
    SCOPED_TRACE(file.string());
    Replay replay;
    std::string error;
    EXPECT_FALSE(ReadReplayFile(file.c_str(), replay, error));
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  WriteFile(dir / "good.replay", FormatReplay(Sample()));
  Replay replay;
  std::string error;
  EXPECT_TRUE(ReadReplayFile((dir / "good.replay").c_str(), replay, error)) << error;
  fs::remove_all(dir);
}

// A headless game in its own folder, recording like the real one.
class Recorded : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshDir("recorded");
    fs::create_directories(dir_ / kDataFolder);
    home_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(home_);
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // Plays `keys` (one entry per frame) with seed 9; records unless `replay` is given, in which
  // case it plays that back with the high score in memory. Returns the runs it saw.
  std::vector<ReplayRun> Play(const std::vector<uint32_t>& keys, const Replay* replay = nullptr,
                              uint32_t (*source)(void*, int64_t) = nullptr) {
    static Game game;
    static Launch launch;
    game = Game{};
    launch = Launch{};
    launch.game = &game;
    launch.record = replay == nullptr;
    launch.memoryOnly = replay != nullptr;
    launch.storedHighScore = replay ? replay->highScore : 0;
    game.launch = &launch;
    keys_ = keys;
    HostConfig config = HeadlessConfig(replay ? replay->seed : 9, false);
    config.maxFrames = replay ? replay->frames : -1;
    config.keyContext = this;
    config.keySource = source ? source : [](void* self, int64_t frame) -> uint32_t {
      const auto& table = static_cast<Recorded*>(self)->keys_;
      return frame < static_cast<int64_t>(table.size()) ? table[frame] : 0u;
    };
    config.onSample = LaunchFrame;
    config.sampleContext = &launch;
    if (lockFile_) config.lockFile = lockFile_;
    ConfigureHost(config);
    EXPECT_EQ(GameMain(game), 0);
    ConfigureHost(HostConfig{});
    presented_ = PresentedFrames();
    return launch.replay.runs;
  }

  // Starts an Easy run (19 frames), runs `frames` with Z tapped now and then, ends it with Esc.
  static void EasyRun(std::vector<uint32_t>& keys, int32_t frames) {
    for (uint32_t k : {0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, unsigned{kKeyZ}}) keys.push_back(k);
    keys.insert(keys.end(), 8, 0u);
    keys.push_back(kKeyZ);
    for (int32_t i = 0; i < frames; ++i) keys.push_back(i % 50 < 10 ? kKeyZ : 0u);
    keys.push_back(kKeyEscape);
  }
  // X on the start page, once the title takes keys again.
  static void Quit(std::vector<uint32_t>& keys) {
    keys.insert(keys.end(), 9, 0u);
    keys.push_back(kKeyX);
  }

  std::vector<fs::path> Replays() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir_ / kDataFolder / kReplayFolderName)) {
      files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  fs::path dir_, home_;
  int64_t presented_ = 0;
  const char* lockFile_ = nullptr;  // the kit's default unless set

 public:
  std::vector<uint32_t> keys_;
};

TEST_F(Recorded, ASessionIsSavedAndPlaysBackToTheSameScores) {
  std::vector<uint32_t> keys;
  EasyRun(keys, 300);
  EasyRun(keys, 120);
  Quit(keys);
  const std::vector<ReplayRun> played = Play(keys);
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].difficulty, 1);
  EXPECT_GT(played[0].score, played[1].score);

  const std::vector<fs::path> files = Replays();
  ASSERT_EQ(files.size(), 1u);
  Replay replay;
  std::string error;
  ASSERT_TRUE(ReadReplayFile(files[0].c_str(), replay, error)) << error;
  EXPECT_EQ(replay.seed, 9u);
  EXPECT_EQ(replay.highScore, 0);
  EXPECT_EQ(replay.frames, presented_);
  EXPECT_EQ(replay.keys.spans.back().endFrame, static_cast<int64_t>(keys.size()));
  EXPECT_EQ(replay.runs, played);
  // The first run set the high score: best.replay holds the session as it was then.
  Replay best;
  ASSERT_TRUE(
      ReadReplayFile((kDataFolder + std::string("/") + kBestReplayName).c_str(), best, error))
      << error;
  EXPECT_EQ(best.runs, std::vector<ReplayRun>{played[0]});

  // Played back, with the stored score changed under it: the file is not touched.
  const std::string stored = ReadFile(fs::path(kDataFolder) / kHighScoreName);
  WriteFile(fs::path(kDataFolder) / kHighScoreName, std::string("\x7f\x7f\x7f\x00", 4));
  static Replay* playing = nullptr;
  playing = &replay;
  const std::vector<ReplayRun> again =
      Play({}, &replay, [](void*, int64_t frame) { return playing->keys.KeysAt(frame); });
  EXPECT_EQ(again, played);
  EXPECT_EQ(presented_, replay.frames);
  EXPECT_EQ(ReadFile(fs::path(kDataFolder) / kHighScoreName), std::string("\x7f\x7f\x7f\x00", 4));
  EXPECT_EQ(Replays().size(), 1u) << "playback records nothing";
  (void)stored;

  // mipo-sim agrees, and catches a score that was edited.
  const std::string file = files[0].lexically_relative(dir_).string();
  Outcome sim = RunSim(dir_, "--replay '" + file + "'");
  EXPECT_EQ(sim.status, 0) << sim.err;
  EXPECT_NE(sim.out.find("run 1: difficulty 1, score " + std::to_string(played[0].score) + "\n"),
            std::string::npos)
      << sim.out;
  std::string text = ReadFile(files[0]);
  const std::string line = "score " + std::to_string(played[1].score) + "\n";
  text.replace(text.find(line), line.size(), "score " + std::to_string(played[1].score + 1) + "\n");
  WriteFile(files[0], text);
  sim = RunSim(dir_, "--replay '" + file + "'");
  EXPECT_EQ(sim.status, 1);
  EXPECT_NE(sim.err.find("does not match"), std::string::npos) << sim.err;
  EXPECT_EQ(std::count(sim.err.begin(), sim.err.end(), '\n'), 1) << sim.err;
}

// A session recorded in the window by an earlier build: this build must still play it to the
// scores in its header. A change to the rules shows up here first.
TEST(CommittedReplay, StillPlaysToItsRecordedScores) {
  const fs::path dir = FreshDir("committed-replay");
  fs::create_directories(dir / kDataFolder);
  const Outcome sim =
      RunSim(dir, "--replay '" +
                      (fs::path(MIPO_SOURCE_DIR) / "tests/replays/two-runs.replay").string() + "'");
  EXPECT_EQ(sim.status, 0) << sim.err;
  EXPECT_EQ(sim.out,
            "run 1: difficulty 1, score 224\nrun 2: difficulty 2, score 146\nhigh score 224\n");
  EXPECT_FALSE(fs::exists(dir / kDataFolder / kHighScoreName)) << "a replay writes no score";
  fs::remove_all(dir);
}

// An installed game reads deta/ from one place and saves in another: the score, the replays and
// the lock all follow the save folder, and nothing is written beside the pictures.
TEST_F(Recorded, SavesAndTheLockFollowTheSaveFolder) {
  fs::create_directories("saves");
  SetFolders(kDataFolder, "saves");
  lockFile_ = "saves/.lock";
  std::vector<uint32_t> keys;
  EasyRun(keys, 200);
  Quit(keys);
  ::testing::internal::CaptureStderr();
  const std::vector<ReplayRun> played = Play(keys);
  const std::string err = ::testing::internal::GetCapturedStderr();
  SetFolders(kDataFolder, kDataFolder);
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(err, "");
  const std::string score = ReadFile(fs::path("saves") / kHighScoreName);
  ASSERT_EQ(score.size(), 4u);
  EXPECT_EQ(static_cast<uint8_t>(score[0]) | static_cast<uint8_t>(score[1]) << 8, played[0].score);
  EXPECT_TRUE(fs::exists(fs::path("saves") / kBestReplayName));
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path("saves") / kReplayFolderName),
                          fs::directory_iterator()),
            1);
  EXPECT_TRUE(fs::exists("saves/.lock"));
  EXPECT_TRUE(fs::is_empty(kDataFolder)) << "wrote beside the pictures";
}

// An older session's name as the game gives it, local time from older builds or UTC.
std::string SessionName(int32_t i, bool utc) {
  char name[32];
  std::snprintf(name, sizeof name, "20000101-0000%02d%s.replay", i, utc ? "Z" : "");
  return name;
}

TEST_F(Recorded, KeepsTheLastTwentySessions) {
  const fs::path folder = dir_ / kDataFolder / kReplayFolderName;
  fs::create_directories(folder);
  const auto now = fs::file_time_type::clock::now();
  for (int i = 0; i < 25; ++i) {
    WriteFile(folder / SessionName(i, i % 2 == 0), "old");
    fs::last_write_time(folder / SessionName(i, i % 2 == 0), now - std::chrono::hours(25 - i));
  }
  std::vector<uint32_t> keys;
  EasyRun(keys, 10);
  Quit(keys);
  Play(keys);
  const std::vector<fs::path> files = Replays();
  ASSERT_EQ(files.size(), 20u);
  EXPECT_EQ(files.front().filename(), SessionName(6, true));
  EXPECT_EQ(ReadFile(files.back()).substr(0, 13), "# mipo replay");
  EXPECT_TRUE(files.back().filename().string().ends_with("Z.replay")) << "named in UTC";
}

// With the clock set back, the sessions before it look newer than the one being played: the
// oldest written go, never the one just written.
TEST_F(Recorded, PruningGoesByTimeWrittenAndKeepsTheSessionJustPlayed) {
  const fs::path folder = dir_ / kDataFolder / kReplayFolderName;
  fs::create_directories(folder);
  const auto future = fs::file_time_type::clock::now() + std::chrono::hours(24 * 365);
  for (int i = 0; i < 25; ++i) {
    // Names that sort newest first, and times that say the opposite.
    const fs::path file = folder / ("2099" + SessionName(24 - i, true).substr(4));
    WriteFile(file, "old");
    fs::last_write_time(file, future + std::chrono::hours(i));
  }
  std::vector<uint32_t> keys;
  EasyRun(keys, 10);
  Quit(keys);
  Play(keys);
  const std::vector<fs::path> files = Replays();
  ASSERT_EQ(files.size(), 20u);
  EXPECT_EQ(ReadFile(files.front()).substr(0, 13), "# mipo replay") << "the new session went";
  for (int i = 1; i < 20; ++i) {
    EXPECT_EQ(files[i].filename(), "2099" + SessionName(i - 1, true).substr(4));
  }
}

// Only plain files named as the game names sessions count against the twenty, or go.
TEST_F(Recorded, PruningLeavesAloneWhatIsNotASession) {
  const fs::path folder = dir_ / kDataFolder / kReplayFolderName;
  fs::create_directories(folder / SessionName(0, false) / "inside");
  fs::create_directories(folder / SessionName(1, false));
  ASSERT_EQ(mkfifo((folder / SessionName(2, false)).c_str(), 0644), 0);
  WriteFile(dir_ / "outside.replay", "mine");
  fs::create_symlink(dir_ / "outside.replay", folder / SessionName(3, false));
  WriteFile(folder / "my-best-run.replay", "mine");
  WriteFile(folder / ("x" + SessionName(4, false)), "mine");
  const auto now = fs::file_time_type::clock::now();
  for (int i = 10; i < 30; ++i) {
    WriteFile(folder / SessionName(i, true), "old");
    fs::last_write_time(folder / SessionName(i, true), now - std::chrono::hours(40 - i));
  }
  std::vector<uint32_t> keys;
  EasyRun(keys, 10);
  Quit(keys);
  Play(keys);
  EXPECT_TRUE(fs::is_directory(folder / SessionName(0, false) / "inside"));
  EXPECT_TRUE(fs::is_directory(folder / SessionName(1, false)));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder / SessionName(2, false))));
  EXPECT_TRUE(fs::is_symlink(folder / SessionName(3, false)));
  EXPECT_EQ(ReadFile(dir_ / "outside.replay"), "mine");
  EXPECT_EQ(ReadFile(folder / "my-best-run.replay"), "mine");
  EXPECT_EQ(ReadFile(folder / ("x" + SessionName(4, false))), "mine");
  // Twenty sessions and the new one: the oldest written of them went.
  EXPECT_FALSE(fs::exists(folder / SessionName(10, true)));
  for (int i = 11; i < 30; ++i) EXPECT_TRUE(fs::exists(folder / SessionName(i, true))) << i;
  EXPECT_EQ(Replays().size(), 20u + 6u);
}

TEST_F(Recorded, AFolderThatCannotBeWrittenIsReportedOnceAndPlayGoesOn) {
  WriteFile(dir_ / kDataFolder / kReplayFolderName, "a file where the folder should be");
  std::vector<uint32_t> keys;
  EasyRun(keys, 10);
  EasyRun(keys, 10);
  Quit(keys);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Play(keys).size(), 2u);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("replays"), std::string::npos) << err;
}

// Killed in the middle of its second run, the game has lost only that run: the saved session
// holds the first, whole, and no temporary file is left.
TEST_F(Recorded, AKillDuringARunLosesOnlyThatRun) {
  std::vector<uint32_t> keys;
  EasyRun(keys, 200);
  const int64_t second = static_cast<int64_t>(keys.size()) + 40;
  EasyRun(keys, 200);
  Quit(keys);
  static int64_t stopAt = 0;
  stopAt = second;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Play(keys, nullptr, [](void* self, int64_t frame) -> uint32_t {
      if (frame == stopAt) pause();  // held here until killed
      const auto& table = static_cast<Recorded*>(self)->keys_;
      return frame < static_cast<int64_t>(table.size()) ? table[frame] : 0u;
    });
    _exit(0);
  }
  // The first run's file is written beside the game; wait for it, then kill.
  const fs::path folder = dir_ / kDataFolder / kReplayFolderName;
  for (int i = 0; i < 200 && (!fs::exists(folder) || fs::is_empty(folder)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  const std::vector<fs::path> files = Replays();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0].filename().string()[0], '.');
  Replay replay;
  std::string error;
  ASSERT_TRUE(ReadReplayFile(files[0].c_str(), replay, error)) << error;
  EXPECT_EQ(replay.runs.size(), 1u);
}

}  // namespace
