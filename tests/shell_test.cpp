/*
 * Checks the pieces around the game itself: the high score file, the title menu, the search for
 * the data folder, and the reading of numbers and command lines. Most tests walk a table of cases
 * and name the failing one. The menu tests queue held keys on a headless host first, then run
 * frames that use them up one by one, so frame numbers can be worked out beforehand. File tests
 * use folders under the temporary directory and must put back what the whole process shares, such
 * as the current folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/game.h"
#include "shell/screens/options.h"
#include "shell/session/folders.h"
#include "shell/session/high_score.h"
#include "shell/session/integer.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;

// A score in memory and one on disk before the sync, and both after it.
struct HighScoreCase {
  const char* name;
  std::vector<uint8_t> stored;  // file contents; empty with `exists` false: no file
  bool exists;
  int32_t inMemory;
  int32_t expectedScore;
  // Empty both for a missing file and for one without bytes, as ReadAll returns nothing for
  // either.
  std::vector<uint8_t> expectedFile;
};

std::vector<uint8_t> ReadAll(const fs::path& file) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(file.c_str(), "rb")) {
    // An int, not a byte, so that EOF stays distinct from a stored 0xFF.
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return bytes;
}

TEST(HighScore, SyncsFileAndMemory) {
  // The score is four bytes, lowest first: 5000 is 0x1388, stored as 88 13 00 00. With only 39 30
  // in the file the missing high bytes count as 0, giving 0x3039 = 12345, and the short file is
  // not filled up. Four FF bytes are -1, so a score of 7 beats them.
  const HighScoreCase cases[] = {
      {"missing file reads 0, nothing to save", {}, false, 0, 0, {}},
      {"missing file is created by a save", {}, false, 5000, 5000, {0x88, 0x13, 0, 0}},
      {"empty file reads 0", {}, true, 0, 0, {}},
      {"two bytes read as the low half", {0x39, 0x30}, true, 0, 12345, {0x39, 0x30}},
      {"stored above memory is taken", {0xB8, 0x0B, 0, 0}, true, 2000, 3000, {0xB8, 0x0B, 0, 0}},
      {"stored below memory is rewritten",
       {0xB8, 0x0B, 0, 0},
       true,
       5000,
       5000,
       {0x88, 0x13, 0, 0}},
      {"equal leaves the file alone", {0x88, 0x13, 0, 0}, true, 5000, 5000, {0x88, 0x13, 0, 0}},
      {"negative stored value is below any score",
       {0xFF, 0xFF, 0xFF, 0xFF},
       true,
       7,
       7,
       {7, 0, 0, 0}},
      {"extra bytes are ignored", {1, 0, 0, 0, 9, 9}, true, 0, 1, {1, 0, 0, 0, 9, 9}},
  };
  // The process number keeps two test runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("mipo-score-" + std::to_string(getpid()));
  for (const HighScoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "deta.dat";
    if (c.exists) {
      FILE* f = std::fopen(file.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      // With nothing to write, opening the file has already made it, empty as the case wants.
      if (!c.stored.empty()) std::fwrite(c.stored.data(), 1, c.stored.size(), f);
      std::fclose(f);
    }
    RunState run{};
    run.highScore = c.inMemory;
    // Works both ways: the larger score ends up in memory, and the file is written only when
    // memory holds the larger one.
    SyncHighScore(run, file.c_str());
    EXPECT_EQ(run.highScore, c.expectedScore);
    EXPECT_EQ(ReadAll(file), c.expectedFile);
    int leftovers = 0;
    // Anything beside the score file counts, whatever its name, so the test need not know how a
    // temporary file is called.
    for (const auto& entry : fs::directory_iterator(dir)) leftovers += entry.path() != file;
    EXPECT_EQ(leftovers, 0) << "temporary file left behind";
  }
  fs::remove_all(dir);
}

// Neither call may make the missing folders: the score stays in memory, the write reports failure,
// and nothing appears on disk.
TEST(HighScore, UnwritableFolderKeepsTheScoreInMemory) {
  const fs::path file = fs::temp_directory_path() / "mipo-no-such-folder" / "deta" / "deta.dat";
  RunState run{};
  run.highScore = 4321;
  SyncHighScore(run, file.c_str());
  EXPECT_EQ(run.highScore, 4321);
  EXPECT_FALSE(WriteHighScore(file.c_str(), 4321));
  EXPECT_FALSE(fs::exists(file));
}

TEST(HighScore, FailedWriteLeavesTheOldFileIntact) {
  // A directory where the temporary file would be renamed to: the rename fails.
  const fs::path dir = fs::temp_directory_path() / ("mipo-score-dir-" + std::to_string(getpid()));
  fs::remove_all(dir);
  // A folder inside makes the directory in the way non-empty, so nothing can quietly remove it to
  // make room either.
  fs::create_directories(dir / "deta.dat" / "inside");
  EXPECT_FALSE(WriteHighScore((dir / "deta.dat").c_str(), 99));
  EXPECT_TRUE(fs::is_directory(dir / "deta.dat" / "inside"));
  size_t entries = 0;
  // Looks at the top level only, so the one expected entry is deta.dat itself and not the folder
  // within it.
  for (const auto& entry : fs::directory_iterator(dir)) entries += entry.exists();
  EXPECT_EQ(entries, 1u) << "temporary file left behind";
  fs::remove_all(dir);
}

constexpr uint32_t Z = kKeyZ, X = kKeyX, Up = kKeyUp, Down = kKeyDown;

// Runs title frames on a fresh menu until it leaves or `frames` have been presented.
struct MenuRun {
  HeadlessHost kit;
  MenuState menu{};
  RunState run{};
  Assets assets{};
  std::vector<int32_t> cursors;  // cursor after each presented frame
  std::vector<int32_t> pages;
  MenuResult result = MenuResult::Continue;

  // The keys must be queued with kit.Hold before this. It returns void because ASSERT_TRUE needs
  // that; if the host does not start, no frames are recorded and the caller's checks fail.
  void Play(int32_t frames) {
    ASSERT_TRUE(kit.Start());
    HeadlessHost::NameGameEffects();
    assets = NoAssets();
    for (int32_t i = 0; i < frames; ++i) {
      result = MenuFrame(menu, run, assets, SampleInput());
      // A frame that quits ends the run before it is recorded, while a starting frame is recorded
      // first and ends the run below. The lengths of cursors and pages rely on this.
      if (result != MenuResult::Continue && result != MenuResult::Start) return;
      cursors.push_back(menu.cursor);
      pages.push_back(menu.menuPage);
      if (result == MenuResult::Start) return;
    }
  }
  // Joins the effects of the frames into one list in playing order, for tests that care about the
  // order but not the frame.
  std::vector<std::string> Effects() const {
    std::vector<std::string> all;
    for (const auto& frame : kit.effects) all.insert(all.end(), frame.begin(), frame.end());
    return all;
  }
};

TEST(TitleMenu, IgnoresKeysUntilNineFramesHavePassedThenRepeatsEveryNine) {
  MenuRun m;
  m.kit.Hold(Down, 40);
  m.Play(40);
  // keyRepeat counts 0..8 before the first acceptance (frame 9), then every 9th frame.
  std::vector<int32_t> expected;
  int32_t cursor = 0;
  for (int frame = 0; frame < 40; ++frame) {
    // Accepted on frames 9, 18, 27 and 36. The first page has two lines, so the cursor goes 1, 0,
    // 1, 0.
    if (frame % 9 == 0 && frame > 0) cursor = (cursor + 1) % 2;
    expected.push_back(cursor);
  }
  EXPECT_EQ(m.cursors, expected);
  // The count is 1 on the frame that accepts a key, here 36, and so 4 on frame 39, the last.
  EXPECT_EQ(m.menu.keyRepeat, 40 - 36);
  EXPECT_EQ(m.Effects().size(), 4u);
}

TEST(TitleMenu, AcceptsOneKeyAFrameInTheOrderZUpDownX) {
  struct Case {
    const char* name;
    uint32_t keys;
    int32_t page;
    int32_t cursor;
    const char* effect;
  };
  const Case cases[] = {
      {"Z beats Down", Z | Down, 1, 0, SfxFile(Sfx::Decide)},
      {"Up beats Down and X", Up | Down | X, 0, 1, SfxFile(Sfx::Cursor)},
      {"Down beats X", Down | X, 0, 1, SfxFile(Sfx::Cursor)},
      {"X alone quits", X, -1, -1, SfxFile(Sfx::Decide)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuRun m;
    // Nine idle frames use up the waiting time, so the keys on the tenth are looked at at once.
    m.kit.Hold(0, 9);
    m.kit.Hold(c.keys, 1);
    m.Play(10);
    // A page of -1 marks the case that quits, which has no last frame to look at.
    if (c.page < 0) {
      EXPECT_EQ(m.result, MenuResult::Quit);
      EXPECT_EQ(m.cursors.size(), 9u) << "the quitting frame is not presented";
      continue;
    }
    ASSERT_EQ(m.cursors.size(), 10u);
    EXPECT_EQ(m.pages.back(), c.page);
    EXPECT_EQ(m.cursors.back(), c.cursor);
    // Exactly one effect on the last frame, so the keys that lost were not acted on as well.
    EXPECT_EQ(m.kit.effects.back(), std::vector<std::string>{c.effect});
    EXPECT_EQ(m.menu.keyRepeat, 1);
  }
}

TEST(TitleMenu, WrapsBothWaysOnBothPagesAndStartsARun) {
  MenuRun m;
  m.kit.Hold(0, 9);
  // One frame down and eight up makes nine, the shortest distance at which the next key is
  // accepted.
  for (uint32_t key : {Up, Down, Z, Up, Down, Down, Down, Down, Up, Up}) {
    m.kit.Hold(key, 1);
    m.kit.Hold(0, 8);
  }
  m.kit.Hold(Z, 1);
  // More frames than the keys need; the run ends by itself when Z starts the game.
  m.Play(200);
  // Each accepted key shows on its own frame: frame 9 + 9i.
  // Z on the Starts line keeps the cursor on line 0 of the new page.
  const int32_t expectedCursor[] = {1, 0, 0, 3, 0, 1, 2, 3, 2, 1};
  const int32_t expectedPage[] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(m.cursors[9 + 9 * i], expectedCursor[i]) << "key " << i;
    EXPECT_EQ(m.pages[9 + 9 * i], expectedPage[i]) << "key " << i;
  }
  EXPECT_EQ(m.result, MenuResult::Start);
  EXPECT_EQ(m.run.difficulty, 2);  // Normal
  EXPECT_EQ(m.menu.startRequested, 1);
  EXPECT_EQ(m.cursors.size(), 9u + 9u * 10u + 1u) << "the starting frame is presented";
}

TEST(TitleMenu, CancelReturnsToTheStartPageAndEndQuits) {
  MenuRun m;
  m.kit.Hold(0, 9);
  for (uint32_t key : {Z, Down, X, Down}) {
    m.kit.Hold(key, 1);
    m.kit.Hold(0, 8);
  }
  m.kit.Hold(Z, 1);
  m.Play(100);
  // The third key is accepted on frame 9 + 2 * 9.
  EXPECT_EQ(m.pages[9 + 18], 0);  // X on the difficulty page
  EXPECT_EQ(m.cursors[9 + 18], 0);
  EXPECT_EQ(m.result, MenuResult::Quit);  // Z on End
  // Going back with X sounds like a decision too. The quitting Z adds nothing to the list.
  EXPECT_EQ(m.Effects(), (std::vector<std::string>{SfxFile(Sfx::Decide), SfxFile(Sfx::Cursor),
                                                   SfxFile(Sfx::Decide), SfxFile(Sfx::Cursor)}));
}

// The menu is drawn twice a frame; the title picture covers the first drawing, and the second
// still has the cursor where it was when the frame began, so a move shows a frame later.
TEST(TitleMenu, TheCursorMarkMovesOnTheFrameAfterTheKey) {
  HeadlessHost kit;
  kit.Hold(0, 9);
  kit.Hold(Down, 1);
  // The screen itself is read here, so drawing is switched on, and the frames are run by hand
  // instead of through MenuRun.
  ASSERT_TRUE(kit.Start(false, /*draw=*/true));
  Assets assets = NoAssets();
  // An all-white picture over the whole screen, so a black pixel in the cursor's cell can only
  // come from the mark drawn after it.
  assets.title = LoadImage(WriteSolidBmp("title-white.bmp", 400, 300, 0xFFFFFF).c_str());
  ASSERT_GE(assets.title, 0);
  MenuState menu{};
  RunState run{};
  SetFontSize(15);
  // Black pixels in the cursor's cell on menu line `line`.
  const auto mark = [](int32_t line) {
    int32_t black = 0;
    for (int32_t y = 220 + 20 * line; y < 235 + 20 * line; ++y) {
      for (int32_t x = 100; x < 115; ++x) black += ScreenPixel(x, y) == 0 ? 1 : 0;
    }
    return black;
  };
  for (int32_t frame = 0; frame < 10; ++frame) MenuFrame(menu, run, assets, SampleInput());
  EXPECT_EQ(menu.cursor, 1);
  EXPECT_GT(mark(0), 0);
  EXPECT_EQ(mark(1), 0);
  // No key is held any more; this frame only draws the cursor where the last one left it.
  MenuFrame(menu, run, assets, SampleInput());
  EXPECT_EQ(mark(0), 0);
  EXPECT_GT(mark(1), 0);
}

}  // namespace

namespace {

// The data folder is looked for in a fixed order; a folder counts only with the title picture.
TEST(DataFolder, IsFoundInOrderAndNamesWhereItLookedWhenMissing) {
  const fs::path dir = FreshDir("data-folder");
  // The current folder belongs to the whole process, so it is kept here and restored after each
  // search.
  const fs::path home = fs::current_path();
  const std::string title = PictureOf(Picture::Title).name;
  auto holdData = [&](const fs::path& folder) {
    fs::create_directories(dir / folder);
    // One letter is enough: a folder is judged by whether the picture's file is there, not by what
    // it holds.
    WriteFile(dir / folder / title, "x");
  };
  holdData("chosen/deta");
  holdData("bare");
  holdData("prefix/share/mipo/deta");
  fs::create_directories(dir / "prefix/bin");
  fs::create_directories(dir / "empty/deta");
  fs::create_directories(dir / "work");
  const std::string program = (dir / "prefix/bin").string() + "/";
  struct Case {
    const char* name;
    bool workHasData;
    const char* chosen;
    // Any other text stands for the real folder of the program, prefix/bin with a slash at the
    // end.
    const char* program;  // "" unknown
    const char* found;    // relative to dir, "" none
  };
  const Case cases[] = {
      {"the working folder's deta/ wins", true, "chosen", "program", "work/deta"},
      {"a chosen folder's deta/", false, "chosen", "program", "chosen/deta"},
      {"a chosen folder holding the files", false, "bare", "program", "bare"},
      {"the installed folder beside the program", false, nullptr, "program",
       "prefix/bin/../share/mipo/deta"},
      {"a chosen folder without them is passed over", false, "empty", "program",
       "prefix/bin/../share/mipo/deta"},
      {"nowhere", false, "empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is made anew only where a case wants it; left over from the first case, it would
    // win all the later ones.
    fs::remove_all(dir / "work/deta");
    if (c.workHasData) holdData("work/deta");
    fs::current_path(dir / "work");
    const std::string chosen = c.chosen ? (dir / c.chosen).string() : "";
    char found[kMaxPath] = "";
    std::string looked;
    const bool ok = FindDataFolder(c.chosen ? chosen.c_str() : nullptr,
                                   *c.program ? program.c_str() : "", found, looked);
    // Goes back before the checks, so a failed one cannot leave the process in a folder that is
    // about to be removed.
    fs::current_path(home);
    EXPECT_EQ(ok, *c.found != '\0');
    if (!ok) {
      // The program's folder is unknown in this case, so it is not among the places named.
      EXPECT_EQ(looked, "deta/, " + chosen) << "names every place it looked";
      continue;
    }
    // Found in the working folder the result stays relative, as "deta"; the other places come back
    // with the full path they were built from.
    const std::string expected = c.workHasData ? "deta" : (dir / c.found).string();
    EXPECT_EQ(found, expected);
  }
  // --data and MIPO_DATA_DIR are echoed: a long one is cut, escape codes and newlines escaped.
  const std::string hostile = "\x1b]2;owned\x07\x1b[2J\n" + std::string(100'000, 'a');
  char found[kMaxPath] = "";
  std::string looked;
  EXPECT_FALSE(FindDataFolder(hostile.c_str(), "", found, looked));
  // The input has over 100,000 characters, so the limit shows that the message is cut as well as
  // escaped.
  EXPECT_LT(looked.size(), 300u);
  EXPECT_TRUE(looked.starts_with("deta/, \\x1b]2;owned\\x07\\x1b[2J\\x0aaaa")) << looked;
  // Only printable ASCII may be left. A byte above 0x7F fails one of the two bounds, whether char
  // is signed or not.
  EXPECT_TRUE(std::all_of(looked.begin(), looked.end(), [](char c) {
    return c >= 0x20 && c < 0x7F;
  })) << looked;
  fs::remove_all(dir);
}

}  // namespace

// The one reader of whole numbers behind the options, key scripts and replays.
TEST(Integer, TakesPlainDecimalsInRangeAndNothingElse) {
  struct Case {
    const char* text;
    int64_t low, high;
    bool ok;
    int64_t value;
  };
  // Both limits belong to the range: 10 passes in 0 to 10 and 11 does not. The values next to the
  // ends of int64_t show that overflow is refused, not wrapped, and the long row of zeros before
  // 42 that it is the value that counts, not the number of digits.
  const Case cases[] = {
      {"0", 0, 10, true, 0},
      {"007", 0, 10, true, 7},
      {"10", 0, 10, true, 10},
      {"11", 0, 10, false, 0},
      {"-3", -5, 5, true, -3},
      {"-0", -5, 5, true, 0},
      {"-0", 0, 5, false, 0},  // no sign where no negative number is allowed
      {"-6", -5, 5, false, 0},
      {"", 0, 10, false, 0},
      {"-", -5, 5, false, 0},
      {"+3", 0, 10, false, 0},
      {" 3", 0, 10, false, 0},
      {"3 ", 0, 10, false, 0},
      {"0x1", 0, 10, false, 0},
      {"9223372036854775807", 0, INT64_MAX, true, INT64_MAX},
      {"9223372036854775808", 0, INT64_MAX, false, 0},
      {"-9223372036854775808", INT64_MIN, 0, true, INT64_MIN},
      {"-9223372036854775809", INT64_MIN, 0, false, 0},
      {"00000000000000000000000000042", 0, 100, true, 42},
      {"99999999999999999999999999999", 0, INT64_MAX, false, 0},
  };
  for (const Case& c : cases) {
    // A value that no case expects, so the check below shows that a refused text leaves the result
    // untouched.
    int64_t value = 12345;
    EXPECT_EQ(ParseInteger(c.text, c.low, c.high, value), c.ok) << "'" << c.text << "'";
    EXPECT_EQ(value, c.ok ? c.value : 12345) << "'" << c.text << "'";
  }
}

TEST(CommandLine, ReadsEveryOptionAndNamesTheFirstFault) {
  struct Case {
    std::vector<const char*> args;
    Parsed parsed;
    const char* problem;  // a part of the message, for Bad
  };
  // Options take their value after a space or an equals sign, and may be repeated. Reading stops
  // at --help, so the unknown option after it is not reported.
  const Case cases[] = {
      {{}, Parsed::Play, ""},
      {{"--scale", "2", "--fullscreen", "--mute"}, Parsed::Play, ""},
      {{"--scale=16", "--replay=a b.replay"}, Parsed::Play, ""},
      {{"--data=/x", "--data", "/y"}, Parsed::Play, ""},
      {{"--data"}, Parsed::Bad, "--data needs a folder"},
      {{"--mute", "--help", "--bogus"}, Parsed::Help, ""},
      {{"--version"}, Parsed::Version, ""},
      {{"--scale", "0"}, Parsed::Bad, "--scale needs a whole number from 1 to 16"},
      {{"--scale", "17"}, Parsed::Bad, "--scale"},
      {{"--scale", "2x"}, Parsed::Bad, "--scale"},
      {{"--scale", "+2"}, Parsed::Bad, "--scale"},
      {{"--scale", " 2"}, Parsed::Bad, "--scale"},
      {{"--scale"}, Parsed::Bad, "--scale"},
      {{"--replay"}, Parsed::Bad, "--replay needs a file"},
      {{"--replay="}, Parsed::Bad, "--replay needs a file"},
      {{"--scales", "2"}, Parsed::Bad, "unknown option '--scales'"},
      {{"-f"}, Parsed::Bad, "unknown option '-f'"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("mipo")};
    // ParseOptions takes argv as main gets it, without const, hence the cast for the literals.
    for (const char* arg : c.args) argv.push_back(const_cast<char*>(arg));
    Options options;
    // Not filled beforehand, yet read as a string in each case, so ParseOptions must leave a
    // terminated text even when nothing is wrong.
    char problem[128];
    const Parsed parsed =
        ParseOptions(static_cast<int>(argv.size()), argv.data(), options, problem);
    const std::string line = argv.size() > 1 ? argv[1] : "(none)";
    EXPECT_EQ(parsed, c.parsed) << line;
    // An empty part is found in any message, so this says something only for the Bad cases.
    EXPECT_NE(std::string(problem).find(c.problem), std::string::npos) << line << ": " << problem;
  }

  char problem[128];
  Options options;
  const char* full[] = {"mipo",     "--scale", "3", "--fullscreen", "--mute", "--replay",
                        "x.replay", "--data",  "/d"};
  // Nine counts the program's name and the eight words after it; the number has to change along
  // with the list.
  ASSERT_EQ(ParseOptions(9, const_cast<char**>(full), options, problem), Parsed::Play);
  EXPECT_EQ(options.scale, 3);
  EXPECT_TRUE(options.fullscreen);
  EXPECT_TRUE(options.mute);
  EXPECT_STREQ(options.replayFile, "x.replay");
  EXPECT_STREQ(options.dataFolder, "/d");
}
