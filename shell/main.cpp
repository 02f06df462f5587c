// mipo: the game in its window. Every session is recorded; `--replay FILE` plays one back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "shell/folders.h"
#include "shell/game.h"
#include "shell/launch.h"

namespace {

const char kUsage[] =
    "usage: mipo [--data DIR] [--replay FILE]\n"
    "  --data DIR     read the pictures and sounds from DIR (or DIR/deta) when the\n"
    "                 working folder has no deta/ of its own; MIPO_DATA_DIR does the same\n"
    "  --replay FILE  play a recorded session back (Escape or X stops, Space pauses,\n"
    "                 Right held plays four times as fast)\n"
    "  --help         show this and exit\n"
    "Started where a deta/ folder is, the game keeps the high score and the sessions\n"
    "there; otherwise in $XDG_DATA_HOME/mipo (~/.local/share/mipo). Sessions are\n"
    "recorded in replays/; the one that set the high score is best.replay.\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "mipo: %s\n%s", problem, kUsage);
  return 2;
}

uint32_t ReplayKeys(void* replay, int64_t frame) {
  return static_cast<Replay*>(replay)->keys.KeysAt(frame);
}

// Saves stay beside a working folder's deta/, as they always have; an installed game keeps
// them in the user's own folder. False when there is nowhere to keep them.
bool ChooseSaveFolder(const char* dataFolder, char (&saves)[kMaxPath]) {
  if (std::strcmp(dataFolder, kDataFolder) == 0) {
    std::snprintf(saves, sizeof saves, "%s", kDataFolder);
    return true;
  }
  char folder[kMaxPath];
  if (!UserDataFolder(folder, kMaxPath)) {
    std::fprintf(stderr, "mipo: no folder for the high score (%s): playing without saving\n",
                 folder);
    return false;
  }
  if (!WritableFolder(folder)) {
    std::fprintf(stderr, "mipo: cannot write in %s: playing without saving\n", folder);
    return false;
  }
  std::snprintf(saves, sizeof saves, "%s", folder);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* replayFile = nullptr;
  const char* dataOption = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--replay") == 0 && i + 1 < argc) {
      replayFile = argv[++i];
    } else if (std::strncmp(argv[i], "--replay=", 9) == 0 && argv[i][9] != '\0') {
      replayFile = argv[i] + 9;
    } else if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      dataOption = argv[++i];
    } else if (std::strncmp(argv[i], "--data=", 7) == 0 && argv[i][7] != '\0') {
      dataOption = argv[i] + 7;
    } else if (std::strcmp(argv[i], "--replay") == 0 || std::strcmp(argv[i], "--data") == 0) {
      return Usage(
          (std::string(argv[i]) + " needs a " + (argv[i][2] == 'r' ? "file" : "folder")).c_str());
    } else {
      return Usage(("unknown option '" + std::string(argv[i]).substr(0, 40) + "'").c_str());
    }
  }

  // Found once, before any window: without pictures there is no game to show.
  const char* chosen = dataOption ? dataOption : std::getenv("MIPO_DATA_DIR");
  char programFolder[kMaxPath] = "";
  if (!ProgramFolder(programFolder, kMaxPath)) programFolder[0] = '\0';
  char dataFolder[kMaxPath];
  std::string looked;
  if (!FindDataFolder(chosen, programFolder, dataFolder, looked)) {
    std::fprintf(stderr,
                 "mipo: cannot find the pictures and sounds (looked in %s); --data DIR says where "
                 "they are\n",
                 looked.c_str());
    return 1;
  }

  static Game game;  // lives for the whole program, zeroed like every record at start
  static Launch launch;
  static Replay replay;
  launch.game = &game;
  game.launch = &launch;
  HostConfig config;
  config.onSample = LaunchFrame;
  config.sampleContext = &launch;
  if (!replayFile) {
    char saves[kMaxPath];
    static char lockFile[kMaxPath];
    if (ChooseSaveFolder(dataFolder, saves)) {
      launch.record = true;
      SetFolders(dataFolder, saves);
      SavePath(".lock", lockFile);
      config.lockFile = lockFile;
    } else {
      launch.memoryOnly = true;  // the high score lasts as long as the game
      config.lock = false;
      SetFolders(dataFolder, dataFolder);
    }
    ConfigureHost(config);
    return GameMain(game);
  }

  std::string error;
  if (!ReadReplayFile(replayFile, replay, error)) {
    std::fprintf(stderr, "mipo: %s\n", error.c_str());
    return 2;
  }
  SetFolders(dataFolder, dataFolder);  // nothing is saved in playback
  launch.memoryOnly = true;
  launch.storedHighScore = replay.highScore;
  config.playback = true;
  config.lock = false;
  config.seeded = true;
  config.seed = replay.seed;
  config.maxFrames = replay.frames;
  config.keySource = ReplayKeys;
  config.keyContext = &replay;
  ConfigureHost(config);
  const int32_t result = GameMain(game, "mipo - replay");
  if (result != 0) return result;
  if (PresentedFrames() < replay.frames) return 0;  // stopped before its end: nothing to check
  const std::string mismatch = ReplayMismatch(replay, launch.replay.runs);
  if (mismatch.empty()) return 0;
  std::fprintf(stderr, "mipo: %s\n", mismatch.c_str());
  return 1;
}
