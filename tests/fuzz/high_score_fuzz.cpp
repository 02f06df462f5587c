// Any file contents against any score in memory: the high-score reader takes the larger of the
// two, rewrites the file only when memory wins, and leaves nothing else behind.
#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/game.h"
#include "shell/session/high_score.h"

namespace {

std::string folder;
std::string file;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void RemoveFolder() {
  unlink(file.c_str());
  rmdir(folder.c_str());
}

int32_t ScoreOf(const uint8_t* bytes, size_t size) {
  uint32_t raw = 0;
  for (size_t i = 0; i < 4 && i < size; ++i) raw |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return static_cast<int32_t>(raw);
}

std::string ReadAll(bool& exists) {
  std::string bytes;
  FILE* in = std::fopen(file.c_str(), "rb");
  exists = in != nullptr;
  if (!in) return bytes;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, got);
  std::fclose(in);
  return bytes;
}

int EntriesInFolder() {
  int count = 0;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      count += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
    }
    closedir(dir);
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (folder.empty()) {
    // In memory where there is such a folder: every save syncs to disk, which is slow.
    char memoryFolder[] = "/dev/shm/mipo-fuzz-score-XXXXXX";
    char onDisk[] = "/tmp/mipo-fuzz-score-XXXXXX";
    const char* name = mkdtemp(memoryFolder);
    if (!name) name = mkdtemp(onDisk);
    if (!name) std::abort();
    folder = name;
    file = folder + "/deta.dat";
    std::atexit(RemoveFolder);
  }
  // Byte 0: whether the file exists; bytes 1-4: the score in memory; the rest: the file.
  if (size < 5) return 0;
  const bool present = (data[0] & 1) != 0;
  const int32_t inMemory = ScoreOf(data + 1, 4);
  const uint8_t* contents = data + 5;
  const size_t length = size - 5;
  unlink(file.c_str());
  if (present) {
    FILE* out = std::fopen(file.c_str(), "wb");
    Check(out != nullptr);
    if (length) Check(std::fwrite(contents, 1, length, out) == length);
    std::fclose(out);
  }

  RunState run{};
  run.highScore = inMemory;
  SyncHighScore(run, file.c_str());

  const int32_t stored = present ? ScoreOf(contents, length) : 0;
  Check(run.highScore == (stored < inMemory ? inMemory : stored));
  bool exists = false;
  const std::string after = ReadAll(exists);
  if (stored < inMemory) {
    uint8_t expected[4];
    for (int i = 0; i < 4; ++i) expected[i] = static_cast<uint8_t>(inMemory >> (8 * i));
    Check(exists && after.size() == 4 && std::memcmp(after.data(), expected, 4) == 0);
  } else if (present) {
    Check(exists && after.size() == length);
    Check(length == 0 || std::memcmp(after.data(), contents, length) == 0);
  } else {
    Check(!exists);
  }
  Check(EntriesInFolder() == (exists ? 1 : 0));
  return 0;
}
