#include "shell/session/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

namespace {

int lockFd = -1;

}  // namespace

// The kernel drops the lock when the process dies, however it dies.
bool LockSaveFolder(const char* file) {
  UnlockSaveFolder();
  // Never through a symbolic link: the lock must not create or lock anything outside its folder.
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = open(file, O_RDWR | O_CREAT | flags, 0644);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    // A read-only folder: a lock file already there still locks; without one nothing can be
    // saved here, so there is nothing to guard.
    fd = open(file, O_RDONLY | flags);
    if (fd < 0 && errno == ENOENT) return true;
  }
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) return true;  // no save folder
  const char* problem = nullptr;
  struct stat info;
  if (fd < 0) {
    problem = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
  } else if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    problem = "it is not a regular file";
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      close(fd);
      return false;
    }
    problem = std::strerror(errno);
  }
  if (problem) {
    if (fd >= 0) close(fd);
    Warn("cannot lock %s (%s): another copy could run in this folder", file, problem);
    return true;
  }
  lockFd = fd;
  return true;
}

bool FolderLocked() { return lockFd >= 0; }

void UnlockSaveFolder() {
  // Written only when held: sessions without a lock may end on several threads at once.
  if (lockFd < 0) return;
  close(lockFd);
  lockFd = -1;
}
