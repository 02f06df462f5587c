#include "server/daily.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "server/crypto.h"

const char* MovedClock() {
  static const char* const file = [] {
    const char* named = std::getenv("MIPO_SCORES_CLOCK_FILE");
    return named && *named ? named : nullptr;
  }();
  return file;
}

int64_t NowMicros() {
  int64_t seconds = 0;
  if (const char* file = MovedClock()) {
    std::ifstream in(file);
    in >> seconds;
    if (!in) seconds = 0;
  }
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
             .count() +
         seconds * 1000000;
}

std::string UtcDate(int64_t seconds) {
  const time_t when = static_cast<time_t>(seconds);
  tm parts{};
  gmtime_r(&when, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}

std::string UtcTime(int64_t micros) {
  const time_t when = static_cast<time_t>(micros / 1000000);
  tm parts{};
  gmtime_r(&when, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

std::string Today() { return UtcDate(NowMicros() / 1000000); }

uint32_t DailySeed(const std::string& secret, const std::string& date, int32_t difficulty) {
  return HmacWord(secret, "mipo daily " + date + " " + std::to_string(difficulty));
}

std::optional<std::string> DailyOf(const std::string& secret, uint32_t seed,
                                   const std::vector<ReplayRun>& runs) {
  if (runs.empty()) return std::nullopt;
  const int64_t now = NowMicros() / 1000000;
  for (const int64_t day : {now, now - 86400}) {
    const std::string date = UtcDate(day);
    if (DailySeed(secret, date, runs[0].difficulty) == seed) return date;
  }
  return std::nullopt;
}

std::string DefaultSecretFile(const std::string& db) {
  if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0 || db.empty() ||
      db == ":memory:") {
    return "";
  }
  const size_t slash = db.rfind('/');
  const size_t name = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = db.rfind('.');
  const bool extension = dot != std::string::npos && dot > name;
  return db.substr(0, extension ? dot : db.size()) + ".daily-secret";
}

namespace {

bool IsSecret(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// 0: read into `hex`; else the errno (ENOENT: there is none), or EINVAL for a file that is no
// secret's.
int ReadSecret(const std::string& file, std::string& hex) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat seen {};
  char text[80];
  ssize_t got = -1;
  if (fstat(fd, &seen) == 0 && S_ISREG(seen.st_mode)) got = read(fd, text, sizeof text);
  close(fd);
  if (got < 0) return EINVAL;
  std::string line(text, static_cast<size_t>(got));
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!IsSecret(line)) return EINVAL;
  hex = line;
  return 0;
}

}  // namespace

bool KeptDailySecret(const std::string& file, const std::string& fallback, std::string& hex,
                     std::string& error) {
  const auto failed = [&](const std::string& why) {
    error = "the daily secret's file " + file + " " + why;
    return false;
  };
  for (int32_t tries = 0; tries < 2; ++tries) {
    const int found = ReadSecret(file, hex);
    if (found == 0) return true;
    if (found == EINVAL) return failed("is not 64 hex digits on one line");
    if (found != ENOENT) {
      return failed(std::string("cannot be read (") + std::strerror(found) + ")");
    }
    if (!IsSecret(fallback)) return failed("is missing and the database has no secret to give it");
    // Written whole under another name, then linked to its own: never half a secret, and never
    // one written over another (a second server making it at the same moment reads the first's).
    const std::string made = file + ".new" + std::to_string(getpid());
    const int fd = open(made.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return failed(std::string("cannot be made (") + std::strerror(errno) + ")");
    const std::string line = fallback + "\n";
    const bool written = fchmod(fd, 0600) == 0 &&
                         write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                         fsync(fd) == 0;
    close(fd);
    const int linked = written && link(made.c_str(), file.c_str()) == 0 ? 0 : errno;
    unlink(made.c_str());
    if (!written || (linked != 0 && linked != EEXIST)) {
      return failed(std::string("cannot be made (") + std::strerror(linked) + ")");
    }
    // Its name kept through a power cut too.
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
    if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
      fsync(dir);
      close(dir);
    }
  }
  return failed("cannot be read");
}
