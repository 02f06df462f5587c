/*
 * Decides whether a file the game keeps may be rewritten, and where, then rewrites it.
 * LookAtOwnFile gives a finding that the caller keeps and hands back with the same path to
 * ReplaceOwnFile, which has StillOwn look again before writing, since the place may have changed
 * in between.
 */
#include "shell/session/own_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/regular_file.h"
#include "shell/session/atomic_file.h"

namespace {

bool Writable(const struct stat& info, const std::string& file) {
  // The owner's bit as well as access(): root may write anything, but a file its owner made
  // read-only is left so.
  return (info.st_mode & S_IWUSR) != 0 && access(file.c_str(), W_OK) == 0;
}

std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

OwnFile LookAtOwnFile(const std::string& path, bool (*looksOurs)(std::string_view text),
                      int64_t maxBytes) {
  OwnFile file;
  file.target = path;
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    // Only ENOENT means a free place; another failure, such as a folder that may not be searched,
    // must not pass for a new file.
    file.place = errno == ENOENT ? OwnPlace::Missing : OwnPlace::Here;
    return file;
  }
  if (S_ISREG(info.st_mode)) {
    file.place = Writable(info, path) ? OwnPlace::Here : OwnPlace::ReadOnly;
    return file;
  }
  if (!S_ISLNK(info.st_mode)) {
    file.place = OwnPlace::Here;  // a folder, a FIFO: the reader says why it is no file
    return file;
  }
  // Refused until shown to be ours, so each early return below leaves the link Foreign, a dangling
  // one included.
  file.place = OwnPlace::Foreign;
  const std::string target = Resolved(path);
  struct stat pointed;
  if (target.empty() || stat(target.c_str(), &pointed) != 0 || !S_ISREG(pointed.st_mode) ||
      pointed.st_uid != geteuid()) {
    return file;
  }
  std::vector<uint8_t> bytes;
  int error = 0;
  if (!ReadRegularFile(target.c_str(), maxBytes, bytes, error) ||
      !looksOurs(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    return file;
  }
  file.target = target;
  file.place = Writable(pointed, target) ? OwnPlace::Linked : OwnPlace::ReadOnly;
  return file;
}

bool StillOwn(const std::string& path, const OwnFile& file) {
  struct stat info;
  const bool found = lstat(path.c_str(), &info) == 0;
  if (file.place == OwnPlace::Linked) {
    return found && S_ISLNK(info.st_mode) && Resolved(path) == file.target;
  }
  if (file.place != OwnPlace::Missing && file.place != OwnPlace::Here) return false;
  // A file removed since the look may be made anew; a writable regular file that has appeared
  // where none was passes too.
  if (!found) return errno == ENOENT;
  return S_ISREG(info.st_mode) && Writable(info, path);
}

bool ReplaceOwnFile(const std::string& path, const OwnFile& file, std::string_view text,
                    unsigned newMode) {
  if (!StillOwn(path, file)) {
    // Set here because StillOwn can say no without a failed call having set errno.
    errno = EPERM;
    return false;
  }
  const std::string& where = file.place == OwnPlace::Linked ? file.target : path;
  return ReplaceFileWithMode(where.c_str(), text.data(), text.size(), newMode);
}
