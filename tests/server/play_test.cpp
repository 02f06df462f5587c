// One play is one entry: the bytes a copy changes leave its play key alone, anything played
// differently changes it, and the form the server keeps reads back as the same play.
#include "server/play.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/server/committed_replay.h"

namespace {

std::string KeyOf(const std::string& text) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(ParseReplay(text, replay, error)) << error;
  return PlayKey(replay);
}

std::string Crlf(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

}  // namespace

TEST(PlayKey, TheBytesACopyChangesLeaveThePlayAlone) {
  const std::string base = Committed();
  ASSERT_FALSE(base.empty());
  const std::string key = KeyOf(base);
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> copies = {
      {"a trailing newline", base + "\n"},
      {"CRLF line ends", Crlf(base)},
      {"a comment", Replaced(base, "# frames", "# nice run, mine\n# frames")},
      {"an unknown header line", Replaced(base, "# frames", "# mood great\n# frames")},
      {"another date", Replaced(base, "2026-12-13T23:27:57Z", "2020-01-01T00:00:00Z")},
      {"no date", Replaced(base, "# date 2026-12-13T23:27:57Z\n", "")},
      {"seed 0042 style", Replaced(base, "# seed 1908147485", "# seed 0001908147485")},
      {"header lines moved", Replaced(Replaced(base, "# seed 1908147485\n", ""), "# frames",
                                      "# seed 1908147485\n# frames")},
      {"a stretch of keys split in two", Replaced(base, "\n83\n", "\n40\n43\n")},
      {"padded with spaces", Replaced(base, "\n9 Z\n", "\n9   Z  \n")},
      {"the rules line written out", Replaced(base, "# version 1\n", "# version 1\n# rules 1\n")},
      {"a stamp", Replaced(base, "# version 1\n", "# version 1\n# made-by mipo 9.9 linux\n")},
  };
  for (const Case& copy : copies) {
    EXPECT_EQ(KeyOf(copy.text), key) << copy.name;
  }
  const std::vector<Case> others = {
      {"another seed", Replaced(base, "# seed 1908147485", "# seed 1908147486")},
      {"another high score", Replaced(base, "# highscore 0", "# highscore 1")},
      {"a key on another frame", Replaced(base, "\n83\n9 Z\n", "\n84\n8 Z\n")},
      {"another key", Replaced(base, "\n9 Z\n", "\n9 X\n")},
      {"another file version", Replaced(base, "# version 1", "# version 2")},
  };
  for (const Case& other : others) {
    EXPECT_NE(KeyOf(other.text), key) << other.name;
  }
}

TEST(PlayKey, AFrameOfNoKeysPastTheScriptIsTheSameAsNone) {
  // The frame that quit may be written or not when it held nothing: the same play either way.
  Replay replay;
  replay.frames = 3;
  for (uint32_t keys : {0u, unsigned{kKeyZ}, 0u}) AppendFrame(replay.keys, keys);
  Replay longer = replay;
  AppendFrame(longer.keys, 0);
  EXPECT_EQ(PlayKey(replay), PlayKey(longer));
  Replay quitting = replay;
  AppendFrame(quitting.keys, kKeyEscape);
  EXPECT_NE(PlayKey(replay), PlayKey(quitting));
}

TEST(CanonicalText, KeptFormReadsBackAsTheSamePlayWithoutTheChaff) {
  const std::string base = Committed();
  const std::string padded =
      Crlf(Replaced(base, "# frames", std::string("# ") + std::string(4000, 'x') + "\n# frames"));
  Replay replay, again;
  std::string error;
  ASSERT_TRUE(ParseReplay(padded, replay, error)) << error;
  const std::string kept = CanonicalText(replay);
  EXPECT_EQ(kept.find('\r'), std::string::npos);
  EXPECT_EQ(kept.find("xxxx"), std::string::npos);
  EXPECT_LT(kept.size(), base.size() + 16);
  ASSERT_TRUE(ParseReplay(kept, again, error)) << error;
  EXPECT_EQ(PlayKey(again), PlayKey(replay));
  EXPECT_EQ(again.runs, replay.runs);
  EXPECT_EQ(CanonicalText(again), kept) << "the kept form is a fixed point";
}

TEST(FoldedName, LookAlikesFoldTogetherAndOthersApart) {
  const std::string mia = FoldedName("mia");
  for (const char* alike : {"Mia", "MIA", "M1a", "Mla", "MlA"}) {
    EXPECT_EQ(FoldedName(alike), mia) << alike;
  }
  EXPECT_EQ(FoldedName("B0B"), FoldedName("bob"));
  EXPECT_EQ(FoldedName("S5"), FoldedName("ss"));
  EXPECT_EQ(FoldedName("Z2"), FoldedName("zz"));
  EXPECT_EQ(FoldedName("B8"), FoldedName("bb"));
  EXPECT_EQ(FoldedName("corn"), FoldedName("com"));
  EXPECT_EQ(FoldedName("vvin"), FoldedName("win"));
  EXPECT_EQ(FoldedName("a-b"), FoldedName("a_b"));
  EXPECT_EQ(FoldedName("a - b"), FoldedName("a_b"));
  for (const char* other : {"max", "mi", "miaa", "ma", "nia"}) {
    EXPECT_NE(FoldedName(other), mia) << other;
  }
}
