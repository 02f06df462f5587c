#include "shell/session/high_score.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/session/atomic_file.h"
#include "shell/session/best_save.h"
#include "shell/session/launch.h"

namespace {

enum class Stored : int32_t { Read, Missing, Unusable };

// Only "no such file" means no score yet. Anything else there, or a file that cannot be read,
// is not ours to replace. Opened without blocking, so a FIFO cannot hold the game up.
Stored ReadStored(const char* file, int32_t& score, int& error) {
  unsigned char bytes[4] = {0, 0, 0, 0};
  score = 0;
  error = 0;
  const int fd = open(file, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return error == ENOENT ? Stored::Missing : Stored::Unusable;
  }
  struct stat info;
  Stored result = Stored::Read;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    result = Stored::Unusable;
  } else {
    // A short read leaves the rest 0: an empty file reads as 0, two bytes as the low half.
    size_t got = 0;
    while (got < sizeof bytes) {
      const ssize_t n = read(fd, bytes + got, sizeof bytes - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = errno;
        result = Stored::Unusable;
      }
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
  }
  close(fd);
  const uint32_t raw = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                       (static_cast<uint32_t>(bytes[2]) << 16) |
                       (static_cast<uint32_t>(bytes[3]) << 24);
  if (result == Stored::Read) score = static_cast<int32_t>(raw);
  return result;
}

}  // namespace

Synced SyncHighScore(RunState& run, const char* file) {
  int32_t stored = 0;
  int error = 0;
  // Left alone and not saved over; CheckHighScoreFile said why at start-up.
  if (ReadStored(file, stored, error) == Stored::Unusable) return Synced::Kept;
  if (stored < run.highScore) {
    return WriteHighScore(file, run.highScore) ? Synced::Saved : Synced::Failed;
  }
  run.highScore = stored;
  return Synced::Kept;
}

bool ReadHighScore(const char* file, int32_t& score) {
  int error = 0;
  return ReadStored(file, score, error) != Stored::Unusable;
}

void SyncHighScoreInMemory(RunState& run, int32_t& stored) {
  if (stored < run.highScore) {
    stored = run.highScore;
  } else {
    run.highScore = stored;
  }
}

bool CheckHighScoreFile(const char* file) {
  char folder[1024];
  if (!FolderOf(file, folder, sizeof folder)) return false;
  struct stat info;
  if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode)) {
    Warn(
        "no %s/ folder here: the game plays without pictures or sounds and keeps "
        "no high score",
        folder);
    return true;
  }
  int32_t stored = 0;
  int error = 0;
  if (ReadStored(file, stored, error) == Stored::Unusable) {
    Warn("cannot read %s (%s): the high score will not be saved", file,
         error ? std::strerror(error) : "not a regular file");
    return true;
  }
  if (access(folder, W_OK) != 0) {
    Warn("%s/ is read-only: the high score will not be saved", folder);
    return true;
  }
  return false;
}

void RemoveStaleSaves(const char* file) {
  char folder[1024];
  if (!FolderOf(file, folder, sizeof folder)) return;
  const char* slash = std::strrchr(file, '/');
  RemoveStaleTemporaries(folder, slash ? slash + 1 : file);
  RemoveStaleTemporaries(folder, kBestReplayName);
  RemoveStaleTemporaries(folder, kBestPendingName);
  RemoveStaleTemporaries((std::string(folder) + "/" + kReplayFolderName).c_str(), ".replay");
  CompleteBest(file);
}

// Replaced whole: a crash or a full disk at any moment leaves either the old score or the new
// one, never an empty file. A crash may leave the temporary file behind; RemoveStaleSaves clears
// those at the next start.
bool WriteHighScore(const char* file, int32_t score) {
  const uint32_t raw = static_cast<uint32_t>(score);
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(raw), static_cast<unsigned char>(raw >> 8),
      static_cast<unsigned char>(raw >> 16), static_cast<unsigned char>(raw >> 24)};
  return ReplaceFile(file, bytes, sizeof bytes);
}
