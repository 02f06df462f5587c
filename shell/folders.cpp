#include "shell/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "game/manifest.h"
#include "shell/key_script.h"

namespace {

constexpr size_t kShownPath = 200;  // characters of a folder's name in a message

char dataFolder[kMaxPath] = "deta";
char saveFolder[kMaxPath] = "deta";

bool HoldsData(const std::string& folder) {
  struct stat info;
  const std::string title = folder + "/" + PictureOf(Picture::Title).name;
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         stat(title.c_str(), &info) == 0;
}

}  // namespace

void SetFolders(const char* data, const char* saves) {
  std::snprintf(dataFolder, sizeof dataFolder, "%s", data);
  std::snprintf(saveFolder, sizeof saveFolder, "%s", saves);
}

namespace {

// A path too long to hold is no path: empty, so nothing is read or written by mistake.
void Join(const char* folder, const char* name, char (&path)[kMaxPath]) {
  const int length = std::snprintf(path, sizeof path, "%s/%s", folder, name);
  if (length < 0 || length >= kMaxPath) path[0] = '\0';
}

}  // namespace

void DataPath(const char* name, char (&path)[kMaxPath]) { Join(dataFolder, name, path); }

void SavePath(const char* name, char (&path)[kMaxPath]) { Join(saveFolder, name, path); }

bool FindDataFolder(const char* chosen, const char* programFolder, char (&found)[kMaxPath],
                    std::string& looked) {
  auto take = [&found](const std::string& folder) {
    if (!HoldsData(folder) || folder.size() >= sizeof found) return false;
    std::snprintf(found, sizeof found, "%s", folder.c_str());
    return true;
  };
  const std::string here = kDataFolder;
  looked = here + "/";
  if (take(here)) return true;
  if (chosen && *chosen) {
    // Echoed cut and escaped: it may be anything the player or the environment put there.
    looked += ", " + QuoteForMessage(chosen, kShownPath);
    if (take(std::string(chosen) + "/" + kDataFolder) || take(chosen)) return true;
  }
  if (programFolder && *programFolder) {
    const std::string installed =
        std::string(programFolder) + MIPO_DATA_FROM_PROGRAM + "/" + kDataFolder;
    looked += ", " + installed;
    if (take(installed)) return true;
  }
  return false;
}

bool WritableFolder(const char* folder) {
  struct stat info;
  return stat(folder, &info) == 0 && S_ISDIR(info.st_mode) && access(folder, W_OK | X_OK) == 0;
}
