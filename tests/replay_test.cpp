// Recorded sessions: the replay format, its reader's refusals, recording a headless session and
// playing it back, and what a killed game leaves behind.
#include "shell/session/replay.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shell/drive.h"
#include "shell/game.h"
#include "shell/playback.h"
#include "shell/session/folders.h"
#include "shell/session/launch.h"
#include "shell/session/session_files.h"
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
  replay.checks = {{0, 0x0123456789abcdefull}};
  return replay;
}

// A session of a program with a clock: its stamp, its pace and a pause.
Replay Clocked() {
  Replay replay = Sample();
  replay.madeBy = "mipo 1.0.0 linux";
  for (int32_t frame = 5; frame <= 1300; ++frame) AppendFrame(replay.keys, 0);
  replay.frames = 1300;
  replay.checks = {{0, 1}, {600, 2}, {1200, 3}};
  replay.pace = {{600, 10000}, {1200, 25000}};
  replay.holds = {{700, 11000, 16000, HoldWhy::Pause}, {1200, 25000, 25300, HoldWhy::Focus}};
  replay.speeds = {{0, 50}, {1000, 100}};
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
  EXPECT_EQ(back.rules, kRulesNumber);
  EXPECT_EQ(back.checks, replay.checks);
  EXPECT_NE(text.find("\n# check 0 0123456789abcdef\n"), std::string::npos) << text;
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
  EXPECT_TRUE(back.madeBy.empty() && back.pace.empty() && back.holds.empty());
  EXPECT_EQ(text.find("made-by"), std::string::npos) << "no stamp given, none written";

  // The stamp in the header; the clock's lines after the checks, in the order noted.
  const std::string clocked = FormatReplay(Clocked());
  EXPECT_NE(clocked.find("# rules 1\n# made-by mipo 1.0.0 linux\n# date "), std::string::npos)
      << clocked;
  EXPECT_NE(clocked.find("# check 1200 0000000000000003\n# speed 0 50\n# speed 1000 100\n"
                         "# pace 600 10000\n"
                         "# hold 700 11000 16000 pause\n# pace 1200 25000\n"
                         "# hold 1200 25000 25300 focus\n"),
            std::string::npos)
      << clocked;
  ASSERT_TRUE(ParseReplay(clocked, back, error)) << error;
  EXPECT_EQ(back.madeBy, "mipo 1.0.0 linux");
  EXPECT_EQ(back.pace, Clocked().pace);
  EXPECT_EQ(back.holds, Clocked().holds);
  EXPECT_EQ(back.speeds, Clocked().speeds);
  EXPECT_EQ(FormatReplay(back), clocked);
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
      {"frames beyond a week", replaced("# frames 4", "# frames 1099511627776")},
      {"rules zero", replaced("# rules 1", "# rules 0")},
      {"rules twice", replaced("# rules 1", "# rules 1\n# rules 2")},
      // A header line said twice is not left to the reader to pick one of.
      {"version twice", replaced("# version 1", "# version 2\n# version 1")},
      {"seed twice", replaced("# seed 4000000000", "# seed 1\n# seed 4000000000")},
      {"high score twice", replaced("# highscore -7", "# highscore -7\n# highscore 5")},
      {"frames twice", replaced("# frames 4", "# frames 4\n# frames 4")},
      {"date twice", replaced("# date ", "# date 2020-01-01\n# date ")},
      {"magic with more", replaced("# mipo replay", "# mipo replayXYZ")},
      {"magic with a word more", replaced("# mipo replay", "# mipo replay 2")},
      {"magic indented", " " + good},
      {"check not from frame 0", replaced("# check 0 ", "# check 600 ")},
      {"check skipping one", good + "# check 1200 0000000000000000\n"},
      {"check past the last frame", good + "# check 600 0000000000000000\n"},
      {"check with a short hash", replaced("0123456789abcdef", "0123456789abcde")},
      {"check with capitals", replaced("0123456789abcdef", "0123456789ABCDEF")},
  };
  // A stamp or a pace is what a server ranks by: given twice, out of place or malformed, the
  // file is refused rather than read as the first or the last of them.
  const std::string clocked = FormatReplay(Clocked());
  const auto edited = [&clocked](const std::string& from, const std::string& to) {
    std::string text = clocked;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string stamp = "# made-by mipo 1.0.0 linux\n";
  const std::string pace600 = "# pace 600 10000\n", pace1200 = "# pace 1200 25000\n";
  const std::string pause = "# hold 700 11000 16000 pause\n";
  const std::string speed0 = "# speed 0 50\n", speed1000 = "# speed 1000 100\n";
  const Case clockCases[] = {
      {"speed twice at one frame", edited(speed0, speed0 + "# speed 0 80\n")},
      {"speed out of order", edited(speed0 + speed1000, speed1000 + speed0)},
      {"speed unchanged", edited(speed1000, "# speed 1000 50\n")},
      {"speed first at the game's own", edited(speed0, "# speed 0 100\n")},
      {"speed not one of the game's", edited(speed0, "# speed 0 70\n")},
      {"speed of nothing", edited(speed0, "# speed 0 0\n")},
      {"speed negative", edited(speed0, "# speed 0 -50\n")},
      {"speed over the top", edited(speed0, "# speed 0 4294967346\n")},
      {"speed at a negative frame", edited(speed0, "# speed -1 50\n")},
      {"speed with three values", edited(speed0, "# speed 0 50 1\n")},
      {"speed without its percent", edited(speed0, "# speed 0\n")},
      {"speed in the header", edited(stamp, stamp + speed0)},
      {"speed after the pace", clocked + "# speed 1250 80\n"},
      {"speed past the last frame", edited(speed1000, "# speed 1301 100\n")},
      {"stamp twice", edited(stamp, stamp + stamp)},
      {"a second stamp naming another program", edited(stamp, stamp + "# made-by mipo-sim 1 x\n")},
      {"stamp after the keys", edited(stamp, "") + stamp},
      {"stamp of two words", edited(stamp, "# made-by mipo 1.0.0\n")},
      {"stamp of four words", edited(stamp, "# made-by mipo 1.0.0 linux x\n")},
      {"stamp with odd bytes", edited(stamp, "# made-by mipo 1.0\x1b[2J linux\n")},
      {"stamp word too long", edited(stamp, "# made-by mipo " + std::string(33, '1') + " linux\n")},
      {"pace in the header", edited(stamp, stamp + pace600)},
      {"pace twice", edited(pace600, pace600 + pace600)},
      {"pace not from 600", edited(pace600, "")},
      {"pace skipping one", edited(pace1200, "# pace 1800 30000\n")},
      {"pace off the grid", edited(pace600, "# pace 601 10000\n")},
      {"pace going back in time", edited(pace1200, "# pace 1200 9999\n")},
      {"pace with a negative time", edited(pace600, "# pace 600 -1\n")},
      {"pace with three values", edited(pace600, "# pace 600 10000 1\n")},
      {"pace past the last frame", clocked + "# pace 1800 40000\n"},
      {"pace out of order", edited(pace600 + pause + pace1200, pace1200 + pause + pace600)},
      {"hold before the pace it follows", edited(pace600 + pause, pause + pace600)},
      {"hold ending before it begins", edited(pause, "# hold 700 16000 11000 pause\n")},
      {"hold beginning before the last time", edited(pause, "# hold 700 9000 16000 pause\n")},
      {"hold of an unknown kind", edited(pause, "# hold 700 11000 16000 coffee\n")},
      {"hold without its kind", edited(pause, "# hold 700 11000 16000\n")},
      {"hold past the last frame", clocked + "# hold 1301 26000 26000 pause\n"},
      {"hold in the header", edited(stamp, stamp + pause)},
  };
  for (const Case& c : clockCases) {
    SCOPED_TRACE(c.name);
    Replay replay;
    std::string error;
    EXPECT_FALSE(ParseReplay(c.text, replay, error));
    EXPECT_NE(error.find("line "), std::string::npos) << error;
    EXPECT_LE(error.size(), 200u) << error;
  }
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
  // case it plays that back with the high score in memory; `source`, when given, gives the keys
  // of a recording in their place. Returns the runs it saw.
  std::vector<ReplayRun> Play(const std::vector<uint32_t>& keys, Replay* replay = nullptr,
                              uint32_t (*source)(void*, int64_t) = nullptr) {
    static Game game;
    static Launch launch;
    game = Game{};
    launch = Launch{};
    keys_ = keys;
    HostConfig config = HeadlessConfig(9, false);
    config.maxFrames = maxFrames_;
    config.keyContext = this;
    launch_ = &launch;
    config.keySource = source ? source : [](void* self, int64_t frame) -> uint32_t {
      Recorded& recorded = *static_cast<Recorded*>(self);
      // The keys are asked for once a frame, where a driver notes its clock.
      if (recorded.clock_) recorded.clock_(*recorded.launch_, frame);
      const auto& table = recorded.keys_;
      return frame < static_cast<int64_t>(table.size()) ? table[frame] : 0u;
    };
    Drive drive;
    if (replay) {
      SetUpPlayback(*replay, game, launch, config);
    } else {
      AttachLaunch(game, launch);
      launch.record = true;
      drive.lockFile = lockFile_;
    }
    ConfigureHost(config);
    EXPECT_EQ(DriveGame(game, drive), Ended::Played);
    ConfigureHost(HostConfig{});
    presented_ = PresentedFrames();
    diverged_ = launch.divergedAt;
    return launch.replay.runs;
  }

  std::vector<fs::path> Replays() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir_ / kDataFolder / kReplayFolderName)) {
      files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  // Records one session of an Easy run of 1300 frames, then a quit: its keys into `keys`, and
  // the replay's text.
  std::string RecordEasySession(std::vector<uint32_t>& keys) {
    AddEasyRun(keys, 1300);
    AddQuit(keys);
    Play(keys);
    const std::vector<fs::path> files = Replays();
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? std::string() : ReadFile(files[0]);
  }

  fs::path dir_, home_;
  int64_t presented_ = 0;
  int64_t diverged_ = -1;                // the playback's first failed check
  const char* lockFile_ = "deta/.lock";  // where the save folder's lock is taken
  int64_t maxFrames_ = -1;               // recording: the window closes after this many frames

 public:
  std::vector<uint32_t> keys_;
  Launch* launch_ = nullptr;
  // A driver's wall clock, noted before each frame; none: no clock, as in the simulator.
  void (*clock_)(Launch& launch, int64_t frame) = nullptr;
};

// QUIRK(close-keeps-old-high-score): the high score is brought up to date on the way back to
// the title, so a window closed during a run keeps the old one, however far the run got; the
// session's replay still lists the run with the score it showed.
TEST_F(Recorded, ClosingTheWindowMidRunKeepsTheOldHighScore) {
  std::vector<uint32_t> keys;
  AddEasyRun(keys, 100);
  AddQuit(keys);
  const std::vector<ReplayRun> first = Play(keys);
  ASSERT_EQ(first.size(), 1u);
  const std::string stored = ReadFile(fs::path(kDataFolder) / kHighScoreName);
  ASSERT_EQ(stored.size(), 4u);

  keys.clear();
  AddEasyRun(keys, 600);
  maxFrames_ = 400;  // closed long before the run's Escape
  const std::vector<ReplayRun> closed = Play(keys);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_GT(closed[0].score, first[0].score);
  EXPECT_EQ(ReadFile(fs::path(kDataFolder) / kHighScoreName), stored);
  Replay best;
  std::string error;
  ASSERT_TRUE(
      ReadReplayFile((kDataFolder + std::string("/") + kBestReplayName).c_str(), best, error))
      << error;
  EXPECT_EQ(best.runs, first) << "the best session is still the first";
}

TEST_F(Recorded, ASessionIsSavedAndPlaysBackToTheSameScores) {
  std::vector<uint32_t> keys;
  AddEasyRun(keys, 300);
  AddEasyRun(keys, 120);
  AddQuit(keys);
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
  const std::vector<ReplayRun> again = Play({}, &replay);
  EXPECT_EQ(again, played);
  EXPECT_EQ(presented_, replay.frames);
  EXPECT_EQ(ReadFile(fs::path(kDataFolder) / kHighScoreName), std::string("\x7f\x7f\x7f\x00", 4));
  EXPECT_EQ(Replays().size(), 1u) << "playback records nothing";
  // What the file held before: the first run's score, four bytes little-endian.
  std::string first;
  PutLe(first, static_cast<uint32_t>(played[0].score), 4);
  EXPECT_EQ(stored, first);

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

// A driver with a clock: pace lines every kCheckEvery frames from the session's first, a stall
// and a lost focus noted as holds, all read back as written, and a playback that passes. The
// stamp names the program.
TEST_F(Recorded, AClockedSessionRecordsItsPaceAndHolds) {
  clock_ = [](Launch& launch, int64_t frame) {
    // 60 frames a second from 5000 ms; a 4 s stall before frame 700, the focus lost for 3 s
    // before frame 900, a screen held for 2 s before frame 1000.
    const int64_t ms = 5000 + frame * 1000 / 60 + (frame >= 700 ? 4000 : 0) +
                       (frame >= 900 ? 3000 : 0) + (frame >= 1000 ? 2000 : 0);
    if (frame == 900) NoteWallClock(launch, ms - 3000, false);
    if (frame == 1000) LaunchHeld(launch);  // as the step does while a screen shows
    NoteWallClock(launch, ms);
  };
  std::vector<uint32_t> keys;
  const std::string text = RecordEasySession(keys);
  Replay replay;
  std::string error;
  ASSERT_TRUE(ParseReplay(text, replay, error)) << error;
  EXPECT_EQ(replay.madeBy, BuildStamp("mipo"));
  EXPECT_NE(text.find("\n# made-by mipo " MIPO_VERSION " linux\n"), std::string::npos) << text;
  ASSERT_EQ(replay.pace.size(), static_cast<size_t>((keys.size() - 1) / kCheckEvery));
  EXPECT_EQ(replay.pace[0], (ReplayPace{600, 10000}));
  EXPECT_EQ(replay.pace[1], (ReplayPace{1200, 20000 + 9000}));
  const std::vector<ReplayHold> holds = {{700, 11650, 15666, HoldWhy::Stall},
                                         {900, 19000, 22000, HoldWhy::Focus},
                                         {1000, 23650, 25666, HoldWhy::Pause}};
  EXPECT_EQ(replay.holds, holds);
  EXPECT_NE(text.find("\n# hold 700 11650 15666 stall\n# hold 900 19000 22000 focus\n"
                      "# hold 1000 23650 25666 pause\n# pace 1200 29000\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(FormatReplay(replay), text);
  Play({}, &replay);
  EXPECT_EQ(diverged_, -1);
  EXPECT_EQ(presented_, replay.frames);
  clock_ = nullptr;
}

// A session played slower: each change of speed recorded at the frame it came, the keys and the
// playback the same as at the game's speed.
TEST_F(Recorded, ASlowerSessionRecordsItsSpeedsAndPlaysTheSame) {
  clock_ = [](Launch& launch, int64_t frame) {
    NoteGameSpeed(launch, frame < 800 ? 50 : frame < 900 ? 80 : 100);
    NoteWallClock(launch, 5000 + frame * 1000 / 30);
  };
  std::vector<uint32_t> keys;
  const std::string text = RecordEasySession(keys);
  clock_ = nullptr;
  Replay replay;
  std::string error;
  ASSERT_TRUE(ParseReplay(text, replay, error)) << error;
  EXPECT_EQ(replay.speeds, (std::vector<ReplaySpeed>{{0, 50}, {800, 80}, {900, 100}}));
  EXPECT_NE(text.find("\n# speed 0 50\n# speed 800 80\n# speed 900 100\n# pace 600 "),
            std::string::npos)
      << text;
  ASSERT_FALSE(replay.runs.empty());
  EXPECT_EQ(Play({}, &replay), replay.runs);
  EXPECT_EQ(diverged_, -1);
  EXPECT_EQ(presented_, replay.frames);
}

// A session recorded in the window by an earlier build: this build must still play it to the
// scores in its header. A change to the rules shows up here first.
TEST(CommittedReplay, StillPlaysToItsRecordedScores) {
  const fs::path dir = FreshDir("committed-replay");
  fs::create_directories(dir / kDataFolder);
  const Outcome sim =
      RunSim(dir, "--replay '" +
                      (fs::path(MIPO_SOURCE_DIR) / "tests/replays/two-runs.replay").string() + "'");
  EXPECT_EQ(sim.status, 0) << sim.err
                           << "\n(once the rules number is raised, record a new replay here)";
  EXPECT_EQ(sim.out,
            "run 1: difficulty 1, score 224\nrun 2: difficulty 2, score 146\nbest score 224\n");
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
  AddEasyRun(keys, 200);
  AddQuit(keys);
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
  AddEasyRun(keys, 10);
  AddQuit(keys);
  Play(keys);
  const std::vector<fs::path> files = Replays();
  ASSERT_EQ(files.size(), 20u);
  EXPECT_EQ(files.front().filename(), SessionName(6, true));
  EXPECT_EQ(ReadFile(files.back()).substr(0, 13), "# mipo replay");
  EXPECT_TRUE(files.back().filename().string().ends_with("Z.replay")) << "named in UTC";
}

// The clock ran a year ahead for a while, then was set right: the sessions of that year are
// named and written in the future. The sessions played since are the newest, whatever their
// times say: the future-dated go first, and a touched file is no newer for it.
TEST_F(Recorded, PruningGoesByTheNamesTimeAndKeepsTheSessionsPlayedSinceTheClockWentBack) {
  const fs::path folder = dir_ / kDataFolder / kReplayFolderName;
  fs::create_directories(folder);
  const auto now = fs::file_time_type::clock::now();
  for (int i = 0; i < 25; ++i) {
    const fs::path file = folder / ("2099" + SessionName(i, true).substr(4));
    WriteFile(file, "ahead");
    fs::last_write_time(file, now + std::chrono::hours(24 * 365 + i));
  }
  // Played since the clock went back, the oldest of them touched since.
  const std::string since[] = {"20270101-090000Z.replay", "20270101-100000Z.replay",
                               "20270101-100000Z-2.replay"};
  for (const std::string& name : since) {
    WriteFile(folder / name, "since");
    fs::last_write_time(folder / name, now - std::chrono::hours(1));
  }
  fs::last_write_time(folder / since[0], now + std::chrono::hours(24 * 800));
  std::vector<uint32_t> keys;
  AddEasyRun(keys, 10);
  AddQuit(keys);
  Play(keys);
  const std::vector<fs::path> files = Replays();
  ASSERT_EQ(files.size(), 20u);
  for (const std::string& name : since) EXPECT_TRUE(fs::exists(folder / name)) << name;
  // Of the year ahead, the latest named stay.
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(fs::exists(folder / ("2099" + SessionName(i, true).substr(4))), i >= 25 - 16) << i;
  }
}

// Sessions begun in the same second are two sessions, not one file written twice.
TEST(SessionFiles, SessionsOfOneSecondHaveNamesOfTheirOwn) {
  const fs::path folder = FreshDir("same-second");
  const std::time_t when = 1'800'000'000;  // 2027-01-15T08:00:00Z
  EXPECT_EQ(NewSessionName(folder.string(), when), "20270115-080000Z.replay");
  WriteFile(folder / "20270115-080000Z.replay", "first");
  EXPECT_EQ(NewSessionName(folder.string(), when), "20270115-080000Z-2.replay");
  WriteFile(folder / "20270115-080000Z-2.replay", "second");
  EXPECT_EQ(NewSessionName(folder.string(), when), "20270115-080000Z-3.replay");
  struct Case {
    const char* name;
    bool session;
  };
  const Case cases[] = {
      {"20270115-080000Z.replay", true},     {"20270115-080000.replay", true},
      {"20270115-080000Z-2.replay", true},   {"20270115-080000Z-12.replay", true},
      {"20270115-080000Z-1.replay", false},  {"20270115-080000Z-02.replay", false},
      {"20270115-080000Z-.replay", false},   {"20270115-080000-2.replay", false},
      {"20270115-080000Z-2x.replay", false}, {"20270115-080000Z-1234567.replay", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSessionName(c.name), c.session) << c.name;
  fs::remove_all(folder);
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
  AddEasyRun(keys, 10);
  AddQuit(keys);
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
  AddEasyRun(keys, 10);
  AddEasyRun(keys, 10);
  AddQuit(keys);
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
  AddEasyRun(keys, 200);
  const int64_t second = static_cast<int64_t>(keys.size()) + 40;
  AddEasyRun(keys, 200);
  AddQuit(keys);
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

namespace {

// A forged or damaged replay and what checking it must give: the status (0 it matches, 1 it
// does not or cannot be judged, 2 malformed, 3 cut short and unchecked) and a word of the one
// line on standard error.
struct Forgery {
  const char* name;
  std::function<std::string(std::string)> edit;
  int status;
  const char* said;  // empty: nothing on standard error
  const char* options = "";
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::function<std::string(std::string)> Replace(std::string from, std::string to) {
  return [from, to](std::string text) { return Replaced(std::move(text), from, to); };
}

void CheckForgeries(const fs::path& dir, const std::string& genuine,
                    const std::vector<Forgery>& forgeries) {
  for (const Forgery& forgery : forgeries) {
    SCOPED_TRACE(forgery.name);
    WriteFile(dir / "forged.replay", forgery.edit(genuine));
    const Outcome sim = RunSim(dir, std::string("--replay forged.replay ") + forgery.options);
    EXPECT_EQ(sim.status, forgery.status) << sim.err;
    if (*forgery.said == '\0') {
      EXPECT_EQ(sim.err, "");
    } else {
      EXPECT_NE(sim.err.find(forgery.said), std::string::npos) << sim.err;
      EXPECT_EQ(std::count(sim.err.begin(), sim.err.end(), '\n'), 1) << sim.err;
    }
    // Whatever the header claims, the scores printed are the ones played.
    if (forgery.status != 2 && sim.err.find("rules") == std::string::npos &&
        sim.err.find("version") == std::string::npos) {
      EXPECT_EQ(sim.out.find("999999"), std::string::npos) << sim.out;
      EXPECT_NE(sim.out.find("best score "), std::string::npos) << sim.out;
    }
  }
}

}  // namespace

// The committed replay predates the checks and the rules line: it is judged by its frames and
// its scores, field by field.
TEST(ReplayForgery, EveryHeaderFieldOfAnOldReplayIsCheckedOrRefused) {
  const fs::path dir = FreshDir("forgery-old");
  fs::create_directories(dir / kDataFolder);
  const std::string genuine = ReadFile(fs::path(MIPO_SOURCE_DIR) / "tests/replays/two-runs.replay");
  const std::string run1 = "# run 1 difficulty 1 score 224\n";
  const std::string run2 = "# run 2 difficulty 2 score 146\n";
  const std::vector<Forgery> forgeries = {
      {"as recorded", Replace("", ""), 0, ""},
      {"a higher score", Replace(run1, "# run 1 difficulty 1 score 225\n"), 1, "does not match"},
      {"another difficulty", Replace(run1, "# run 1 difficulty 4 score 224\n"), 1,
       "does not match"},
      {"a run left out", Replace(run2, ""), 1, "does not match"},
      {"a run added", Replace(run2, run2 + "# run 3 difficulty 1 score 10\n"), 1, "does not match"},
      {"the runs' scores swapped",
       Replace(run1 + run2, "# run 1 difficulty 2 score 146\n# run 2 difficulty 1 score 224\n"), 1,
       "does not match"},
      {"the run lines swapped", Replace(run1 + run2, run2 + run1), 2, "bad run line"},
      {"one frame more", Replace("# frames 670\n", "# frames 671\n"), 1,
       "ends at frame 670, its header says 671"},
      {"one frame more and a score of 999999",
       [&](std::string text) {
         return Replaced(Replaced(text, "# frames 670\n", "# frames 671\n"), run1,
                         "# run 1 difficulty 4 score 999999\n");
       },
       1, "does not match"},
      {"one frame fewer", Replace("# frames 670\n", "# frames 669\n"), 2, "the keys cover 671"},
      {"keys that end early", Replace("54\n1 X\n", ""), 2, "the keys cover 616"},
      {"keys past the quitting frame", [](std::string text) { return text + "5\n"; }, 2,
       "the keys cover 676"},
      // The runs ended on Escape, before any obstacle counted: on another course the keys score
      // the same, and the scores are all an old replay can be judged by.
      {"another seed, the same scores", Replace("# seed 1908147485\n", "# seed 1908147486\n"), 0,
       ""},
      {"another file version", Replace("# version 1\n", "# version 2\n"), 1, "file version 2"},
      {"other rules", Replace("# version 1\n", "# version 1\n# rules 2\n"), 1,
       "made by rules 2; this game plays rules 1"},
      // Neither changes a score, and neither is printed as one: the best score is the played one.
      {"a higher starting high score", Replace("# highscore 0\n", "# highscore 999999\n"), 0, ""},
      {"another date", Replace("2026-12-13", "2020-01-01"), 0, ""},
      {"cut short by --frames", Replace("", ""), 3, "stopped at frame 300 of 670: not checked",
       "--frames 300"},
      {"--frames past its end", Replace("", ""), 0, "", "--frames 5000"},
  };
  CheckForgeries(dir, genuine, forgeries);
  fs::remove_all(dir);
}

// A replay recorded now carries the rules' number and a check every 600 frames: what the
// scores alone cannot show, the first failed check names.
TEST_F(Recorded, ChecksNameTheFrameWhereAPlaybackGoesAstray) {
  std::vector<uint32_t> keys;
  const std::string genuine = RecordEasySession(keys);
  ASSERT_NE(genuine.find("\n# rules " + std::to_string(kRulesNumber) + "\n"), std::string::npos);
  Replay replay;
  std::string error;
  ASSERT_TRUE(ParseReplay(genuine, replay, error)) << error;
  ASSERT_EQ(replay.checks.size(), 3u) << "frames 0, 600 and 1200 of " << replay.frames;

  // The key line held over frame 50 played walking left: the runner meets the course elsewhere
  // and the session parts from the recorded one for good.
  const auto walkLeft = [&replay](std::string text) {
    size_t span = 0;
    while (replay.keys.spans[span].endFrame <= 50) ++span;
    size_t at = 0;
    for (size_t line = 0; line <= span;) {
      at = text.find('\n', at) + 1;
      if (text[at] != '#') ++line;
    }
    const int64_t start = span == 0 ? 0 : replay.keys.spans[span - 1].endFrame;
    return text.replace(at, text.find('\n', at) - at,
                        std::to_string(replay.keys.spans[span].endFrame - start) + " Left");
  };
  const std::string check1200 = "# check 1200 ";
  const auto otherHash = [&](std::string text) {
    const size_t at = text.find(check1200) + check1200.size();
    text[at] = text[at] == '0' ? '1' : '0';
    return text;
  };
  const auto stripped = [](std::string text) { return text.substr(0, text.find("# check 0 ")); };
  const std::vector<Forgery> forgeries = {
      {"as recorded", Replace("", ""), 0, ""},
      {"a higher starting high score", Replace("# highscore 0\n", "# highscore 5\n"), 1,
       "diverges at frame 0"},
      {"one key line mid-run", walkLeft, 1, "diverges at frame 600"},
      {"another seed", Replace("# seed 9\n", "# seed 10\n"), 1, "diverges at frame 600"},
      {"a check's hash", otherHash, 1, "diverges at frame 1200"},
      {"a check left out",
       [](std::string text) {
         const size_t at = text.find("# check 600 ");
         return text.erase(at, text.find('\n', at) + 1 - at);
       },
       2, "bad check line"},
      {"its checks taken out", stripped, 0, ""},
      {"cut short before a failed check", walkLeft, 3, "stopped at frame 500", "--frames 500"},
  };
  CheckForgeries(dir_, genuine, forgeries);
}

// A failed check ends the playback on its own frame: that frame is not shown, and nothing is
// played past it, nor is a session cut short before it.
TEST_F(Recorded, AFailedCheckStopsPlaybackOnItsFrame) {
  std::vector<uint32_t> keys;
  Replay replay;
  std::string error;
  ASSERT_TRUE(ParseReplay(RecordEasySession(keys), replay, error)) << error;
  ASSERT_EQ(replay.checks.size(), 3u);
  Play(keys, &replay);
  EXPECT_EQ(diverged_, -1);
  EXPECT_EQ(presented_, replay.frames) << "as recorded, it plays to its end";
  for (const size_t which : {size_t{0}, size_t{1}, size_t{2}}) {
    Replay forged = replay;
    forged.checks[which].hash ^= 1;
    const int64_t frame = forged.checks[which].frame;
    SCOPED_TRACE("the check at frame " + std::to_string(frame));
    Play(keys, &forged);
    EXPECT_EQ(diverged_, frame);
    EXPECT_EQ(presented_, frame) << "frames presented when the playback stopped";
  }
}
