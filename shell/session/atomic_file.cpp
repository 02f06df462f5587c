#include "shell/session/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// mkostemp's six letters or digits.
bool IsRandomPart(const char* text) {
  size_t length = 0;
  for (; text[length]; ++length) {
    const char c = text[length];
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return length == 6;
}

}  // namespace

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

bool ReplaceFile(const char* file, const void* data, size_t size) {
  return ReplaceFileWithMode(file, data, size, 0644);
}

bool ReplaceFileWithMode(const char* file, const void* data, size_t size, unsigned mode) {
  char folder[1024];
  if (!FolderOf(file, folder, sizeof folder)) return false;
  const char* slash = std::strrchr(file, '/');
  const char* name = slash ? slash + 1 : file;
  char temporary[1100];
  if (std::snprintf(temporary, sizeof temporary, "%s/.%s.XXXXXX", folder, name) >=
      static_cast<int>(sizeof temporary)) {
    return false;
  }
  // A file already there keeps its permissions: never opened wider, nor an execute bit lost.
  struct stat before;
  if (lstat(file, &before) == 0 && S_ISREG(before.st_mode)) mode = before.st_mode & 0777;
  const int fd = mkostemp(temporary, O_CLOEXEC);
  if (fd < 0) return false;
  const char* bytes = static_cast<const char*>(data);
  bool ok = true;
  for (size_t done = 0; ok && done < size;) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && fchmod(fd, static_cast<mode_t>(mode)) == 0;
  ok = ok && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(temporary, file) == 0;
  if (!ok) {
    const int error = errno;  // why it failed, for the caller to say
    unlink(temporary);
    errno = error;
    return false;
  }
  const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

void RemoveStaleTemporaries(const char* folder, const char* suffix, int64_t olderThanSeconds) {
  DIR* dir = opendir(folder);
  const int64_t now = static_cast<int64_t>(time(nullptr));
  if (!dir) return;
  const int dirFd = dirfd(dir);
  const size_t suffixLength = std::strlen(suffix);
  while (const dirent* entry = readdir(dir)) {
    // ".<name>.XXXXXX" with <name> ending in `suffix`; only plain files, never through a link.
    const char* name = entry->d_name;
    const size_t length = std::strlen(name);
    if (name[0] != '.' || length < 1 + suffixLength + 7 || name[length - 7] != '.') continue;
    if (std::strncmp(name + length - 7 - suffixLength, suffix, suffixLength) != 0) continue;
    if (!IsRandomPart(name + length - 6)) continue;
    struct stat info;
    if (fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    const int64_t age = now - static_cast<int64_t>(info.st_mtim.tv_sec);
    if (olderThanSeconds <= 0 || age > olderThanSeconds || age < -olderThanSeconds) {
      unlinkat(dirFd, name, 0);
    }
  }
  closedir(dir);
}
