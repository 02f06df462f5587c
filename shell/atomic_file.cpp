#include "shell/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The folder part of `file` ("." when there is none).
void FolderOf(const char* file, char* folder, size_t size) {
  const char* slash = std::strrchr(file, '/');
  if (!slash) {
    std::snprintf(folder, size, ".");
  } else if (slash == file) {
    std::snprintf(folder, size, "/");
  } else {
    std::snprintf(folder, size, "%.*s", static_cast<int>(slash - file), file);
  }
}

}  // namespace

bool ReplaceFile(const char* file, const void* data, size_t size) {
  char folder[1024];
  FolderOf(file, folder, sizeof folder);
  const char* slash = std::strrchr(file, '/');
  const char* name = slash ? slash + 1 : file;
  char temporary[1100];
  if (std::snprintf(temporary, sizeof temporary, "%s/.%s.XXXXXX", folder, name) >=
      static_cast<int>(sizeof temporary)) {
    return false;
  }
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

void RemoveStaleTemporaries(const char* folder, const char* suffix) {
  DIR* dir = opendir(folder);
  if (!dir) return;
  const size_t suffixLength = std::strlen(suffix);
  while (const dirent* entry = readdir(dir)) {
    // ".<name>.XXXXXX", mkostemp's six random characters last, <name> ending in `suffix`.
    const char* name = entry->d_name;
    const size_t length = std::strlen(name);
    if (name[0] != '.' || length < 1 + suffixLength + 7 || name[length - 7] != '.') continue;
    if (std::strncmp(name + length - 7 - suffixLength, suffix, suffixLength) != 0) continue;
    unlinkat(dirfd(dir), name, 0);
  }
  closedir(dir);
}
