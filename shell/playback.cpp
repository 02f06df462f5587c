#include "shell/playback.h"

#include "shell/game.h"
#include "shell/session/exit_status.h"

namespace {

uint32_t ReplayKeys(void* replay, int64_t frame) {
  return static_cast<Replay*>(replay)->keys.KeysAt(frame);
}

}  // namespace

int32_t OpenReplay(const char* file, Replay& replay) {
  std::string error;
  if (!ReadReplayFile(file, replay, error)) {
    Warn("%s", error.c_str());
    return kExitBadInput;
  }
  if (const std::string refusal = ReplayRefusal(replay); !refusal.empty()) {
    Warn("%s", refusal.c_str());
    return kExitDiffers;
  }
  return kExitOk;
}

void SetUpPlayback(Replay& replay, Game& game, Launch& launch, HostConfig& config) {
  AttachLaunch(game, launch);
  launch.record = false;
  launch.memoryOnly = true;
  launch.storedHighScore = replay.highScore;
  launch.expected = &replay;
  config.seeded = true;
  config.seed = replay.seed;
  config.maxFrames = replay.frames;
  config.keySource = ReplayKeys;
  config.keyContext = &replay;
}

Verdict JudgeSession(const Replay& replay, const Launch& launch, bool cutShort) {
  const Playback playback{PresentedFrames(), cutShort, launch.divergedAt, launch.replay.runs};
  std::string verdict;
  const Verdict judged = JudgePlayback(replay, playback, verdict);
  if (!verdict.empty()) Warn("%s", verdict.c_str());
  return judged;
}
