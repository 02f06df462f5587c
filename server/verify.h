// Checking a claimed session: parsed, refused when this server cannot or will not judge it, else
// played to its end on the headless kit within a CPU-time budget. The scores are always the ones
// played, never the ones the header claims.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/session/replay.h"

// Two hours of play at 60 frames a second: longer sessions are not taken for the boards.
inline constexpr int64_t kMaxServerFrames = int64_t{60} * 60 * 60 * 2;

enum class Outcome : int32_t { Genuine, Refused, Malformed };

struct Verification {
  Outcome outcome = Outcome::Malformed;
  std::string line;             // why, when not genuine
  Replay replay;                // as parsed
  std::vector<ReplayRun> runs;  // as played, when genuine
  std::string canonical;        // the replay as kept (server/play.h), when genuine
  std::string play;             // its PlayKey, when genuine
};

// Safe to call on several threads at once. `cpuSeconds` bounds the playing (thread CPU time).
Verification VerifyReplay(std::string_view text, double cpuSeconds);
