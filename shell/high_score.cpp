#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/game.h"

bool SyncHighScore(RunState& run, const char* file) {
  unsigned char bytes[4] = {0, 0, 0, 0};
  if (FILE* in = std::fopen(file, "rb")) {
    const size_t got = std::fread(bytes, 1, sizeof bytes, in);
    (void)got;  // a short read leaves zeros, as an empty file should read
    std::fclose(in);
  }
  const uint32_t raw = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                       (static_cast<uint32_t>(bytes[2]) << 16) |
                       (static_cast<uint32_t>(bytes[3]) << 24);
  const int32_t stored = static_cast<int32_t>(raw);
  if (stored < run.highScore) return WriteHighScore(file, run.highScore);
  run.highScore = stored;
  return false;
}

void SyncHighScoreInMemory(RunState& run, int32_t& stored) {
  if (stored < run.highScore) {
    stored = run.highScore;
  } else {
    run.highScore = stored;
  }
}

// Written beside the file, flushed, then renamed over it: a crash or a full disk at any moment
// leaves either the old score or the new one, never an empty file.
bool WriteHighScore(const char* file, int32_t score) {
  char folder[1024];
  const char* slash = std::strrchr(file, '/');
  if (slash) {
    const size_t length = static_cast<size_t>(slash - file);
    if (length + 1 > sizeof folder) return false;
    std::memcpy(folder, file, length);
    folder[length] = '\0';
    if (length == 0) std::snprintf(folder, sizeof folder, "/");
  } else {
    std::snprintf(folder, sizeof folder, ".");
  }
  char temporary[1100];
  if (std::snprintf(temporary, sizeof temporary, "%s/.deta.dat.XXXXXX", folder) >=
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
