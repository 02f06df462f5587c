// For save_kill.sh: the game headless, recording and sending as `mipo` does, in the folder it is
// started in (deta/ for the saves, config/ for the tokens), to a server that is not there, so a
// run that beats the best stays in the outbox. "play FRAMES" plays one Easy run of about FRAMES
// frames, says "ended" on standard output the frame it ends and then goes on at 60 frames a
// second for a second and a half before quitting: the script kills it somewhere in there.
// "again" only starts and quits, as the next launch would.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "shell/drive.h"
#include "shell/game.h"
#include "shell/online/scores_net.h"
#include "shell/session/folders.h"
#include "shell/session/launch.h"

namespace {

std::vector<uint32_t> keys;
Launch launch;
bool ended = false;

// As the tests' AddEasyRun and AddQuit (tests/support.h) give them.
void AddEasyRun(int32_t frames) {
  keys.insert(keys.end(), 9, 0u);
  keys.push_back(kKeyZ);
  keys.insert(keys.end(), 8, 0u);
  keys.push_back(kKeyZ);
  for (int32_t i = 0; i < frames; ++i) keys.push_back(i % 50 < 10 ? kKeyZ : 0u);
  keys.push_back(kKeyEscape);
}

void AddQuit() {
  keys.insert(keys.end(), 9, 0u);
  keys.push_back(kKeyX);
}

void OnPresent(void*, int64_t, const FrameEvents&) {
  if (!ended && !launch.replay.runs.empty()) {
    ended = true;
    std::puts("ended");
    std::fflush(stdout);
  }
  if (ended) std::this_thread::sleep_for(std::chrono::microseconds(16667));
}

}  // namespace

int main(int argc, char** argv) {
  SetProgramName("save_kill");
  const bool play = argc == 3 && std::strcmp(argv[1], "play") == 0;
  if (!play && !(argc == 2 && std::strcmp(argv[1], "again") == 0)) {
    std::fputs("usage: save_kill play FRAMES | save_kill again\n", stderr);
    return 2;
  }
  if (play) {
    AddEasyRun(std::atoi(argv[2]));
    keys.insert(keys.end(), 90, 0u);
  }
  AddQuit();
  static Game game;
  static ScoresSender sender;
  AttachLaunch(game, launch);
  launch.record = true;
  SetFolders(kDataFolder, kDataFolder);
  SendFromLaunch(sender, ScoresChoice{"http://127.0.0.1:9", "Kim", true}, "config/scores-tokens",
                 kDataFolder, launch);
  HostConfig config = HeadlessConfig(7, false);
  config.keySource = [](void*, int64_t frame) -> uint32_t {
    return frame < static_cast<int64_t>(keys.size()) ? keys[static_cast<size_t>(frame)] : 0u;
  };
  config.onPresent = OnPresent;
  ConfigureHost(config);
  Drive drive;
  drive.lockFile = "deta/.lock";
  const Ended result = DriveGame(game, drive);
  StopSending(sender, 0);
  return result == Ended::Played ? 0 : 1;
}
