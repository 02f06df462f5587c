#include "shell/session/session_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "shell/session/launch.h"

namespace {

struct NameTime {
  int64_t time = 0;      // YYYYMMDDHHMMSS as one number
  int64_t sequence = 1;  // the N of "-N", 1 without
};

bool ReadName(const char* name, NameTime& parts) {
  parts = NameTime{};
  for (int32_t i = 0; i < 15; ++i) {
    const bool digit = name[i] >= '0' && name[i] <= '9';
    if (i == 8 ? name[i] != '-' : !digit) return false;
    if (digit) parts.time = parts.time * 10 + (name[i] - '0');
  }
  const bool utc = name[15] == 'Z';
  const char* rest = utc ? name + 16 : name + 15;
  if (utc && rest[0] == '-') {
    // 2 and up, without leading zeros, so that each session has one name.
    int64_t n = 0;
    int32_t digits = 0;
    for (++rest; *rest >= '0' && *rest <= '9' && digits < 6; ++rest, ++digits) {
      n = n * 10 + (*rest - '0');
    }
    if (digits == 0 || n < 2 || rest[-digits] == '0') return false;
    parts.sequence = n;
  }
  return std::strcmp(rest, ".replay") == 0;
}

}  // namespace

bool IsSessionName(const char* name) {
  NameTime parts;
  return ReadName(name, parts);
}

std::string NewSessionName(const std::string& folder, std::time_t when) {
  char text[32];
  std::tm parts{};
  // UTC, so that moving west or a change of summer time never names a session older than the
  // one before it.
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%SZ", gmtime_r(&when, &parts));
  for (int32_t n = 1;; ++n) {
    char name[64];
    if (n == 1) {
      std::snprintf(name, sizeof name, "%s.replay", text);
    } else {
      std::snprintf(name, sizeof name, "%s-%d.replay", text, n);
    }
    struct stat info;
    if (n >= 100000 || lstat((folder + "/" + name).c_str(), &info) != 0) return name;
  }
}

void PruneSessions(const std::string& folder, const std::string& current) {
  struct Session {
    bool ahead;  // named later than the current session
    NameTime named;
    int64_t written;  // ns since the epoch
    std::string name;
  };
  NameTime now;
  if (!ReadName(current.c_str(), now)) now.time = INT64_MAX;
  std::vector<Session> others;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const int dirFd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    struct stat info;
    NameTime named;
    if (!ReadName(entry->d_name, named) || current == entry->d_name ||
        fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
      continue;
    }
    others.push_back({named.time > now.time, named,
                      int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec,
                      entry->d_name});
  }
  if (static_cast<int32_t>(others.size()) >= kKeptSessions) {
    std::sort(others.begin(), others.end(), [](const Session& a, const Session& b) {
      if (a.ahead != b.ahead) return a.ahead;
      if (a.named.time != b.named.time) return a.named.time < b.named.time;
      if (a.named.sequence != b.named.sequence) return a.named.sequence < b.named.sequence;
      return a.written != b.written ? a.written < b.written : a.name < b.name;
    });
    for (size_t i = 0; i + kKeptSessions - 1 < others.size(); ++i) {
      unlinkat(dirFd, others[i].name.c_str(), 0);
    }
  }
  closedir(dir);
}
