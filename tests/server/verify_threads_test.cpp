// The server's verifiers play replays on several threads at once: each must come to the same
// verdict as alone, and (under ThreadSanitizer) without touching another's state.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "server/verify.h"
#include "tests/server/committed_replay.h"

namespace {

struct Case {
  const char* name;
  std::string text;
  Outcome outcome;
  const char* said;
};

}  // namespace

TEST(VerifyThreads, EveryThreadReachesTheVerdictItReachesAlone) {
  const std::string genuine = Committed();
  ASSERT_FALSE(genuine.empty());
  const std::vector<Case> cases = {
      {"genuine", genuine, Outcome::Genuine, ""},
      {"a higher score",
       Replaced(genuine, "# run 1 difficulty 1 score 224\n", "# run 1 difficulty 1 score 225\n"),
       Outcome::Refused, "does not match"},
      {"one frame more", Replaced(genuine, "# frames 670\n", "# frames 671\n"), Outcome::Refused,
       "ends at frame 670"},
      {"other rules", Replaced(genuine, "# version 1\n", "# version 1\n# rules 2\n"),
       Outcome::Refused, "this server plays rules 1"},
      // Well formed, one frame over two hours: refused before it is played.
      {"over two hours",
       Replaced(Replaced(genuine, "# frames 670\n", "# frames 432001\n"), "\n83\n", "\n431414\n"),
       Outcome::Refused, "too long"},
      {"garbled", "# mipo replay\nnonsense\n", Outcome::Malformed, ""},
  };
  constexpr int32_t kThreads = 4;
  constexpr int32_t kRounds = 12;
  std::vector<std::vector<Verification>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int32_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&cases, &seen, t] {
      for (int32_t round = 0; round < kRounds; ++round) {
        // Each thread takes the cases in its own order, so unlike sessions overlap.
        const Case& c = cases[static_cast<size_t>(round + t) % cases.size()];
        seen[static_cast<size_t>(t)].push_back(VerifyReplay(c.text, 30));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int32_t t = 0; t < kThreads; ++t) {
    for (int32_t round = 0; round < kRounds; ++round) {
      const Case& c = cases[static_cast<size_t>(round + t) % cases.size()];
      const Verification& v = seen[static_cast<size_t>(t)][static_cast<size_t>(round)];
      SCOPED_TRACE(std::string(c.name) + " on thread " + std::to_string(t));
      EXPECT_EQ(v.outcome, c.outcome) << v.line;
      EXPECT_NE(v.line.find(c.said), std::string::npos) << v.line;
      if (c.outcome == Outcome::Genuine) {
        EXPECT_EQ(v.runs, (std::vector<ReplayRun>{{1, 224}, {2, 146}}));
      } else {
        EXPECT_TRUE(v.runs.empty());
      }
    }
  }
}

// The budget is thread CPU time looked at while playing: none at all stops the first frame.
TEST(VerifyThreads, AReplayOverItsBudgetIsRefused) {
  const Verification v = VerifyReplay(Committed(), 1e-9);
  EXPECT_EQ(v.outcome, Outcome::Refused);
  EXPECT_NE(v.line.find("took too long"), std::string::npos) << v.line;
  // And the next one on this thread starts afresh.
  EXPECT_EQ(VerifyReplay(Committed(), 30).outcome, Outcome::Genuine);
}
