// mipo: the game in its window. Every session is recorded; `--replay FILE` plays one back.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "shell/game.h"
#include "shell/launch.h"

namespace {

const char kUsage[] =
    "usage: mipo [--replay FILE]\n"
    "  --replay FILE  play a recorded session back (Escape or X stops, Space pauses,\n"
    "                 Right held plays four times as fast)\n"
    "  --help         show this and exit\n"
    "Sessions are recorded in deta/replays/; the one that set the high score is\n"
    "deta/best.replay.\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "mipo: %s\n%s", problem, kUsage);
  return 2;
}

uint32_t ReplayKeys(void* replay, int64_t frame) {
  return static_cast<Replay*>(replay)->keys.KeysAt(frame);
}

}  // namespace

int main(int argc, char** argv) {
  const char* replayFile = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--replay") == 0 && i + 1 < argc) {
      replayFile = argv[++i];
    } else if (std::strncmp(argv[i], "--replay=", 9) == 0 && argv[i][9] != '\0') {
      replayFile = argv[i] + 9;
    } else {
      return Usage(std::strcmp(argv[i], "--replay") == 0
                       ? "--replay needs a file"
                       : ("unknown option '" + std::string(argv[i]).substr(0, 40) + "'").c_str());
    }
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
    launch.record = true;
    ConfigureHost(config);
    return GameMain(game);
  }

  std::string error;
  if (!ReadReplayFile(replayFile, replay, error)) {
    std::fprintf(stderr, "mipo: %s\n", error.c_str());
    return 2;
  }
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
