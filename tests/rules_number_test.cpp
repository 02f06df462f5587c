// The rules' number stands for the traces the rules make: the committed replay and the key
// scripts, played and hashed, must give the hash stored with the current number.
#include "game/rules_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "game/manifest.h"
#include "tests/support.h"

namespace {

struct Golden {
  int32_t rules;
  uint64_t traces;  // FNV-1a of the traces of kSessions, one after the other
};

// Raise kRulesNumber (game/rules_number.h) and this together, never one alone.
constexpr Golden kStored = {1, 0x9aff42f8178ab4d6ull};

const char* const kSessions[] = {
    // A replay is a key script too: played by its keys, a replay of older rules still gives
    // a trace to compare.
    "--seed 1908147485 --keys tests/replays/two-runs.replay",
    "--seed 1 --keys tests/scripts/menu-walk.keys",
    "--seed 1 --keys tests/scripts/moves.keys",
    "--seed 1 --keys tests/scripts/game-over.keys",
    "--seed 1 --keys tests/scripts/menu-cancel.keys",
    "--seed 1 --keys tests/scripts/escape-in-pause.keys",
};

std::string Hex(uint64_t value) {
  char text[19];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Empty when the number and the traces agree with what is stored; else what to do about it.
std::string RulesGuard(const Golden& stored, const Golden& now) {
  if (now.rules == stored.rules && now.traces == stored.traces) return "";
  if (now.rules == stored.rules) {
    return "the traces changed (" + Hex(now.traces) + ", stored " + Hex(stored.traces) +
           ") but the rules number is still " + std::to_string(now.rules) +
           ". If the rules were meant to change, raise kRulesNumber in game/rules_number.h to " +
           std::to_string(now.rules + 1) +
           " and store the new hash with it in tests/rules_number_test.cpp: replays of the old "
           "rules will then be refused instead of misjudged. If not, the change broke the rules.";
  }
  if (now.traces == stored.traces) {
    return "kRulesNumber is " + std::to_string(now.rules) + " but the traces are those of rules " +
           std::to_string(stored.rules) +
           ": raise the number only with a change that alters a trace, since every replay made "
           "before it is refused.";
  }
  return "the rules number and the traces both changed: store {" + std::to_string(now.rules) +
         ", " + Hex(now.traces) + "} in tests/rules_number_test.cpp.";
}

TEST(RulesNumber, GuardFailsWhenTheTracesOrTheNumberChangeAlone) {
  const Golden stored = {3, 0x1234};
  struct Case {
    const char* name;
    Golden now;
    const char* said;  // empty: passes
  };
  const Case cases[] = {
      {"both as stored", {3, 0x1234}, ""},
      {"the traces changed alone", {3, 0x1235}, "raise kRulesNumber in game/rules_number.h to 4"},
      {"the number changed alone", {4, 0x1234}, "raise the number only with a change"},
      {"both changed, not yet stored", {4, 0x1235}, "store {4, 0x0000000000001235}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = RulesGuard(stored, c.now);
    if (*c.said == '\0') {
      EXPECT_EQ(message, "");
    } else {
      EXPECT_NE(message.find(c.said), std::string::npos) << message;
    }
  }
}

TEST(RulesNumber, StandsForTheTracesTheRulesMake) {
  const fs::path dir = FreshDir("rules-number");
  fs::create_directories(dir / kDataFolder);
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const char* session : kSessions) {
    SCOPED_TRACE(session);
    fs::remove(dir / kDataFolder / kHighScoreName);
    const std::string args = std::string(session);
    const size_t file = args.find("tests/");
    const Outcome sim = RunSim(dir, args.substr(0, file) + "'" + MIPO_SOURCE_DIR + "/" +
                                        args.substr(file) + "' --trace trace.jsonl");
    ASSERT_EQ(sim.status, 0) << sim.err;
    for (const unsigned char c : ReadFile(dir / "trace.jsonl")) {
      hash = (hash ^ c) * 0x100000001b3ull;
    }
  }
  EXPECT_EQ(RulesGuard(kStored, Golden{kRulesNumber, hash}), "");
  fs::remove_all(dir);
}

}  // namespace
