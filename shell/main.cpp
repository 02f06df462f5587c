// mipo: the game in its window. Every session is recorded; `--replay FILE` plays one back.
#include <cstdio>
#include <string>

#include "platform/host.h"
#include "shell/game.h"
#include "shell/launch.h"
#include "shell/options.h"

namespace {

uint32_t ReplayKeys(void* replay, int64_t frame) {
  return static_cast<Replay*>(replay)->keys.KeysAt(frame);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  char problem[128];
  switch (ParseOptions(argc, argv, options, problem)) {
    case Parsed::Help:
      std::fputs(UsageText(), stdout);
      return 0;
    case Parsed::Version:
      std::printf("mipo %s\n", MIPO_VERSION);
      return 0;
    case Parsed::Bad:
      std::fprintf(stderr, "mipo: %s\n%s", problem, UsageText());
      return 2;
    case Parsed::Play:
      break;
  }
  const char* replayFile = options.replayFile;

  static Game game;  // lives for the whole program, zeroed like every record at start
  static Launch launch;
  static Replay replay;
  launch.game = &game;
  game.launch = &launch;
  HostConfig config;
  config.onSample = LaunchFrame;
  config.sampleContext = &launch;
  config.scale = options.scale;
  config.fullscreen = options.fullscreen;
  config.muted = options.mute;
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
