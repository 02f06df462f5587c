#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/game.h"

const char* const kHighScoreFile = "deta/deta.dat";

namespace {

// Temporary files are this prefix plus six letters or digits, made by mkostemp.
const char kTemporaryPrefix[] = ".deta.dat.";
constexpr size_t kTemporaryPrefixLength = sizeof kTemporaryPrefix - 1;

enum class Stored : int32_t { Read, Missing, Unusable };

// The folder part of `file`, "." when it has none.
bool FolderOf(const char* file, char* folder, size_t size) {
  const char* slash = std::strrchr(file, '/');
  if (!slash) return std::snprintf(folder, size, ".") < static_cast<int>(size);
  const size_t length = static_cast<size_t>(slash - file);
  if (length == 0) return std::snprintf(folder, size, "/") < static_cast<int>(size);
  if (length + 1 > size) return false;
  std::memcpy(folder, file, length);
  folder[length] = '\0';
  return true;
}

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

bool IsTemporaryName(const char* name) {
  if (std::strncmp(name, kTemporaryPrefix, kTemporaryPrefixLength) != 0) return false;
  const char* rest = name + kTemporaryPrefixLength;
  size_t length = 0;
  for (; rest[length]; ++length) {
    const char c = rest[length];
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return length == 6;
}

}  // namespace

void SyncHighScore(RunState& run, const char* file) {
  int32_t stored = 0;
  int error = 0;
  // Left alone and not saved over; CheckHighScoreFile said why at start-up.
  if (ReadStored(file, stored, error) == Stored::Unusable) return;
  if (stored < run.highScore) {
    WriteHighScore(file, run.highScore);
  } else {
    run.highScore = stored;
  }
}

void CheckHighScoreFile(const char* file) {
  char folder[1024];
  if (!FolderOf(file, folder, sizeof folder)) return;
  struct stat info;
  if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode)) {
    std::fprintf(stderr,
                 "mipo: no %s/ folder here: the game plays without pictures or sounds and keeps "
                 "no high score\n",
                 folder);
    return;
  }
  int32_t stored = 0;
  int error = 0;
  if (ReadStored(file, stored, error) == Stored::Unusable) {
    std::fprintf(stderr, "mipo: cannot read %s (%s): the high score will not be saved\n", file,
                 error ? std::strerror(error) : "not a regular file");
    return;
  }
  if (access(folder, W_OK) != 0) {
    std::fprintf(stderr, "mipo: %s/ is read-only: the high score will not be saved\n", folder);
  }
}

void RemoveStaleSaves(const char* file) {
  char folder[1024];
  if (!FolderOf(file, folder, sizeof folder)) return;
  DIR* dir = opendir(folder);
  if (!dir) return;
  const int dirFd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    if (!IsTemporaryName(entry->d_name)) continue;
    struct stat info;
    if (fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      unlinkat(dirFd, entry->d_name, 0);
    }
  }
  closedir(dir);
}

// Written beside the file, flushed, then renamed over it: a crash or a full disk at any moment
// leaves either the old score or the new one, never an empty file. A crash may leave the
// temporary file behind; RemoveStaleSaves clears those at the next start.
bool WriteHighScore(const char* file, int32_t score) {
  char folder[1024];
  if (!FolderOf(file, folder, sizeof folder)) return false;
  char temporary[1100];
  if (std::snprintf(temporary, sizeof temporary, "%s/%sXXXXXX", folder, kTemporaryPrefix) >=
      static_cast<int>(sizeof temporary)) {
    return false;
  }
  const int fd = mkostemp(temporary, O_CLOEXEC);
  if (fd < 0) return false;
  const uint32_t raw = static_cast<uint32_t>(score);
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(raw), static_cast<unsigned char>(raw >> 8),
      static_cast<unsigned char>(raw >> 16), static_cast<unsigned char>(raw >> 24)};
  bool ok = write(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
  ok = ok && fchmod(fd, 0644) == 0;
  ok = ok && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(temporary, file) == 0;
  if (!ok) {
    unlink(temporary);
    return false;
  }
  const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}
