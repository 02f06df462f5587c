// A recorded session: the seed, the high score read at the start and the keys of every frame.
// On disk it is a key script (one "COUNT [KEY ...]" line per stretch of frames) under a header
// of '#' lines, so mipo-sim can also play it with --keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/key_script.h"

inline constexpr int32_t kReplayVersion = 1;
// Far above an hour of play (a few hundred kilobytes); anything bigger is not ours.
inline constexpr int64_t kMaxReplayBytes = 16 << 20;  // messages call it 16 MB

struct ReplayRun {
  int32_t difficulty;
  int32_t score;  // when the run ended (for a closed window: as last shown)
  bool operator==(const ReplayRun&) const = default;
};

struct Replay {
  int32_t version = kReplayVersion;
  uint32_t seed = 0;
  int32_t highScore = 0;  // as read on entering the title the first time
  int64_t frames = 0;     // frames presented; the keys may hold one more, the one that quit
  std::string date;       // when the session began, UTC, ISO 8601
  std::vector<ReplayRun> runs;
  KeyScript keys;
};

std::string FormatReplay(const Replay& replay);
// Reads a replay; on anything malformed returns false with one line naming the problem.
bool ParseReplay(const std::string& text, Replay& replay, std::string& error);
// Reads and parses a replay file (regular files up to kMaxReplayBytes).
bool ReadReplayFile(const char* file, Replay& replay, std::string& error);
// Empty when a playback to the end scored what the replay recorded, else one line saying how it
// differs (a replay of another version, or other scores).
std::string ReplayMismatch(const Replay& recorded, const std::vector<ReplayRun>& replayed);
// One line per run, "run N: difficulty D, score S", then the high score.
std::string DescribeRuns(const std::vector<ReplayRun>& runs, int32_t highScore);
