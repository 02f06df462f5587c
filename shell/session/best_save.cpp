#include "shell/session/best_save.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/regular_file.h"
#include "shell/session/atomic_file.h"
#include "shell/session/high_score.h"
#include "shell/session/launch.h"
#include "shell/session/replay.h"

namespace {

std::string Beside(const char* file, const char* name) {
  char folder[1024];
  if (!FolderOf(file, folder, sizeof folder)) return "";
  return std::string(folder) + "/" + name;
}

// The score a high score file (or the note, in the same four bytes) holds; -1 when unreadable.
int32_t StoredScore(const std::string& file, bool& missing) {
  std::vector<uint8_t> bytes;
  int error = 0;
  missing = false;
  if (!ReadRegularFile(file.c_str(), 4, bytes, error)) {
    missing = error == ENOENT;
    return -1;
  }
  bytes.resize(4, 0);
  uint32_t raw = 0;
  for (int32_t i = 3; i >= 0; --i) raw = raw << 8 | bytes[static_cast<size_t>(i)];
  return static_cast<int32_t>(raw);
}

}  // namespace

int32_t BestOfReplay(const std::string& text) {
  Replay replay;
  std::string error;
  if (!ParseReplay(text, replay, error)) return -1;
  int32_t best = -1;
  for (const ReplayRun& run : replay.runs) best = std::max(best, run.score);
  return best;
}

bool SaveBest(const std::string& replayText, int32_t score, const char* highScoreFile) {
  const std::string note = Beside(highScoreFile, kBestPendingName);
  const std::string best = Beside(highScoreFile, kBestReplayName);
  if (note.empty()) return false;
  if (!WriteHighScore(note.c_str(), score)) return false;
  // Failing here, best.replay may be ahead of the high score: the note stays for the next start.
  if (!ReplaceFile(best.c_str(), replayText.data(), replayText.size()) ||
      !WriteHighScore(highScoreFile, score)) {
    return false;
  }
  unlink(note.c_str());
  return true;
}

void CompleteBest(const char* highScoreFile) {
  const std::string note = Beside(highScoreFile, kBestPendingName);
  bool missing = false;
  const int32_t pending = StoredScore(note, missing);
  if (missing || note.empty()) return;
  std::vector<uint8_t> bytes;
  int error = 0;
  const std::string best = Beside(highScoreFile, kBestReplayName);
  const bool read = ReadRegularFile(best.c_str(), kMaxReplayBytes, bytes, error);
  const int32_t bestScore =
      read ? BestOfReplay(std::string(bytes.begin(), bytes.end())) : int32_t{-1};
  bool none = false;
  const int32_t stored = StoredScore(highScoreFile, none);
  // best.replay is the note's session: its save got as far as the high score, which follows.
  if (pending >= 0 && bestScore == pending && (none || (stored >= 0 && stored < pending)) &&
      !WriteHighScore(highScoreFile, pending)) {
    return;  // the note stays for the next start
  }
  unlink(note.c_str());
}

void SyncHighScoreLater(RunState& run, const char* highScoreFile, Launch& launch) {
  int32_t stored = 0;
  if (!ReadHighScore(highScoreFile, stored)) return;  // CheckHighScoreFile said why at start-up
  // A save that failed is tried again with this session as it is now.
  if (launch.bestFailed.raised.exchange(false)) launch.handedScore = INT32_MIN;
  const int32_t kept = std::max(stored, launch.handedScore);
  if (kept < run.highScore) {
    launch.handedScore = run.highScore;
    LaunchNewBest(launch, run.highScore);
    return;
  }
  run.highScore = kept;
}
