// mipo-sim's key scripts and command line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "shell/session/key_script.h"
#include "tests/support.h"

namespace {

constexpr uint32_t Esc = kKeyEscape, Z = kKeyZ, X = kKeyX, Space = kKeySpace, Up = kKeyUp,
                   Down = kKeyDown, Left = kKeyLeft, Right = kKeyRight;

struct Span {
  int64_t endFrame;
  uint32_t keys;
  bool operator==(const Span&) const = default;
};

std::vector<Span> Spans(const KeyScript& script) {
  std::vector<Span> spans;
  for (const KeySpan& s : script.spans) spans.push_back({s.endFrame, s.keys});
  return spans;
}

TEST(KeyScript, ParsesCountsKeysCommentsAndBlankLines) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<Span> spans;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"blank and comment lines only", "\n   \n# nothing\n\t# indented\n", {}},
      {"a count alone releases everything", "4\n", {{4, 0}}},
      {"counts add up", "3 Z\n2\n1 Down\n", {{3, Z}, {5, 0}, {6, Down}}},
      {"every key name",
       "1 Esc Z X Space Up Down Left Right\n",
       {{1, Esc | Z | X | Space | Up | Down | Left | Right}}},
      {"a key twice is held once", "2 Z Z\n", {{2, Z}}},
      {"comments after the entry and glued to it",
       "5 Up # wrap\n2#x\n3 Left#y\n",
       {{5, Up}, {7, 0}, {10, Left}}},
      {"spaces and tabs around words", "  2\tSpace   Right \n", {{2, Space | Right}}},
      {"no newline at the end", "1 X", {{1, X}}},
      {"leading zeros", "007 Z\n", {{7, Z}}},
      {"lines in a row with the same keys make one span",
       "1\n2\n1 Z\n3 Z\n1\n",
       {{3, 0}, {7, Z}, {8, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyScript script;
    std::string error;
    EXPECT_TRUE(ParseKeyScript(c.text, script, error)) << error;
    EXPECT_EQ(Spans(script), c.spans);
  }
}

// True when `text` is one line of printable ASCII: safe to show on any terminal.
bool PrintableLine(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

TEST(KeyScript, RejectsABadLineNamingItsNumber) {
  const std::string longWord = "1\n2 " + std::string(10'000'000, 'Q') + "\n";
  struct Case {
    const char* name;
    const char* text;
    const char* lineWord;  // "line N"
    const char* culprit;   // the word at fault, when there is one
  };
  const Case cases[] = {
      {"unknown key", "1 Z\n2 Jump\n", "line 2", "Jump"},
      {"key names are matched exactly", "# lower case\n\n3 z\n", "line 3", "z"},
      {"escape spelled out", "1 Escape\n", "line 1", "Escape"},
      {"missing count", "1\n2 Z\n\nUp Down\n", "line 4", "Up"},
      {"zero count", "1 Z\n0 Z\n", "line 2", nullptr},
      {"negative count", "# a\n# b\n-3 X\n", "line 3", "-3"},
      {"signed count", "+3 X\n", "line 1", "+3"},
      {"count with letters", "1\n1\n1\n1\n3x Z\n", "line 5", "3x"},
      {"fractional count", "2.5\n", "line 1", "2.5"},
      {"count past what anyone can play", "99999999999999999999 Z\n", "line 1", nullptr},
      {"a huge word is cut short", longWord.c_str(), "line 2", "QQQQQQQQQQ"},
      {"terminal controls are shown escaped", "1\n2 Z\x1b]0;title\x07\x7f\xc3\n", "line 2",
       "Z\\x1b]0;title\\x07\\x7f\\xc3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyScript script;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.text, script, error));
    EXPECT_NE(error.find(c.lineWord), std::string::npos) << error;
    if (c.culprit) {
      EXPECT_NE(error.find(c.culprit), std::string::npos) << error;
    }
    EXPECT_TRUE(PrintableLine(error)) << "one printable line: " << error.substr(0, 200);
    EXPECT_LT(error.size(), 120u) << "the culprit is cut short";
  }
}

TEST(KeyScript, GivesEachFrameItsKeysAndNoneAfterTheLastEntry) {
  KeyScript script;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("2 Z\n# pause\n1\n3 Down Left\n", script, error)) << error;
  const uint32_t expected[] = {Z, Z, 0, Down | Left, Down | Left, Down | Left, 0, 0};
  for (int64_t frame = 0; frame < 8; ++frame) {
    EXPECT_EQ(script.KeysAt(frame), expected[frame]) << "frame " << frame;
  }
  EXPECT_EQ(script.KeysAt(1'000'000), 0u);
  EXPECT_EQ(script.KeysAt(0), Z) << "asked again from the start after the end";
}

// --- the command line -------------------------------------------------------------------------

// A fresh working folder with an empty deta/: the simulator reads and writes there.
class SimCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshDir("simcli");
    fs::create_directories(dir_ / "deta");
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // Runs mipo-sim in the folder with `args` (shell words) and `input` on standard input.
  Outcome Sim(const std::string& args, const std::string& input = "") {
    return RunSim(dir_, args, input);
  }

  fs::path dir_;
};

// Starts an Easy run on frame 19 and plays on.
const char kStartEasy[] = "9\n1 Z\n8\n1 Z\n100 Z\n";

TEST_F(SimCommandLine, RefusesBadInputWithOneLineAndStatus2BeforeRunningAnything) {
  WriteFile(dir_ / "good.keys", kStartEasy);
  WriteFile(dir_ / "bad.keys", "9\n1 Z\n# fine so far\nZ 8\n");
  fs::create_directories(dir_ / "folder.keys");
  {
    // Past the 16 MB a script may hold, though every line of it is fine.
    std::ofstream big(dir_ / "big.keys", std::ios::binary);
    const std::string line = "# " + std::string(1021, '.') + "\n";
    for (int i = 0; i < 17 * 1024; ++i) big << line;
  }
  struct Case {
    const char* name;
    const char* args;
    const char* mentions;  // what the message must name
  };
  const Case cases[] = {
      {"nothing but the outputs", "", "--seed"},
      {"no seed", "--keys good.keys", "--seed"},
      {"no key script", "--seed 1", "--keys"},
      {"seed not a number", "--seed one --keys good.keys", "--seed"},
      {"negative seed", "--seed -1 --keys good.keys", "--seed"},
      {"seed above 32 bits", "--seed 4294967296 --keys good.keys", "--seed"},
      {"option without its value", "--keys good.keys --seed", "--seed"},
      {"unknown option", "--seed 1 --keys good.keys --fast", "--fast"},
      {"stray word", "--seed 1 --keys good.keys extra", "extra"},
      {"frames not a number", "--seed 1 --keys good.keys --frames ten", "--frames"},
      {"shot-every zero", "--seed 1 --keys good.keys --shot-every 0", "--shot-every"},
      {"missing script", "--seed 1 --keys absent.keys", "absent.keys"},
      {"script is a folder", "--seed 1 --keys folder.keys", "folder.keys"},
      {"malformed line", "--seed 1 --keys bad.keys", "line 4"},
      {"malformed line on standard input", "--seed 1 --keys -", "line 2"},
      {"script without an end", "--seed 1 --keys /dev/zero", "/dev/zero"},
      {"script too large", "--seed 1 --frames 1 --keys big.keys", "big.keys"},
      {"terminal controls in an option are shown escaped",
       "--seed 1 --keys good.keys \"$(printf 'x\\033[2J')\"", "x\\x1b[2J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Sim("--trace trace.jsonl --shots shots " + std::string(c.args), "1\n1 Zz\n");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_TRUE(o.err.ends_with('\n')) << o.err;
    EXPECT_TRUE(PrintableLine(o.err.substr(0, o.err.size() - 1))) << o.err;
    EXPECT_NE(o.err.find(c.mentions), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(fs::exists(dir_ / "trace.jsonl")) << "a trace was written";
    EXPECT_FALSE(fs::exists(dir_ / "shots")) << "pictures were started";
    fs::remove_all(dir_ / "trace.jsonl");
    fs::remove_all(dir_ / "shots");
  }
}

TEST_F(SimCommandLine, OutputsThatCannotBeWrittenAreStatus4) {
  WriteFile(dir_ / "good.keys", kStartEasy);
  WriteFile(dir_ / "file", "");
  for (const char* args : {"--trace file/trace.jsonl", "--shots file/shots"}) {
    SCOPED_TRACE(args);
    const Outcome o = Sim("--seed 1 --keys good.keys " + std::string(args), "");
    EXPECT_EQ(o.status, 4);
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_NE(o.err.find("file/"), std::string::npos) << o.err;
  }
}

TEST_F(SimCommandLine, HelpPrintsTheUsageAndRunsNothing) {
  for (const char* args : {"--help", "--seed 1 --help --keys absent.keys"}) {
    SCOPED_TRACE(args);
    const Outcome o = Sim(std::string(args) + " --trace trace.jsonl");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(o.out.starts_with("usage: mipo-sim")) << o.out;
    EXPECT_NE(o.out.find("--replay FILE"), std::string::npos) << o.out;
    EXPECT_FALSE(fs::exists(dir_ / "trace.jsonl"));
  }
}

// Frames are cut as if the window closed: the run in progress is not saved.
TEST_F(SimCommandLine, FramesStopsAfterThatManyPresentedFrames) {
  WriteFile(dir_ / "run.keys", kStartEasy);
  for (int frames : {1, 37}) {
    SCOPED_TRACE(frames);
    const Outcome o =
        Sim("--seed 1 --keys run.keys --frames " + std::to_string(frames) + " --trace trace.jsonl");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    const std::string trace = ReadFile(dir_ / "trace.jsonl");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), frames);
    const std::regex last("\"frame\"\\s*:\\s*" + std::to_string(frames - 1) + "\\s*,");
    EXPECT_TRUE(std::regex_search(trace, last)) << "no line for frame " << frames - 1;
    EXPECT_FALSE(fs::exists(dir_ / "deta" / "deta.dat")) << "the cut run was saved";
  }
  // 37 frames reach into the run: its score would have beaten the stored 0.
  EXPECT_TRUE(
      std::regex_search(ReadFile(dir_ / "trace.jsonl"), std::regex("\"screen\"\\s*:\\s*\"run\"")));
}

TEST_F(SimCommandLine, ReadsTheScriptFromStandardInputAndWritesTheTraceToStandardOutput) {
  WriteFile(dir_ / "run.keys", kStartEasy);
  const Outcome fromFile = Sim("--seed 9 --keys run.keys --frames 60 --trace trace.jsonl");
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  const Outcome piped = Sim("--seed 9 --keys - --frames 60 --trace -", kStartEasy);
  ASSERT_EQ(piped.status, 0) << piped.err;
  const std::string trace = ReadFile(dir_ / "trace.jsonl");
  EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 60);
  EXPECT_TRUE(piped.out == trace) << "standard input and output give a different session";
  EXPECT_EQ(piped.err, "");
}

}  // namespace
