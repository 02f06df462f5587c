#include "server/verify.h"

#include <time.h>

#include <memory>

#include "platform/host.h"
#include "server/play.h"
#include "shell/drive.h"
#include "shell/game.h"
#include "shell/playback.h"
#include "shell/session/launch.h"

namespace {

// Looking at the clock costs a system call: often enough to stop within a few milliseconds.
constexpr int64_t kClockEvery = 4096;

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Budget {
  double until = 0;
  bool over = false;
};

void CheckBudget(void* context, int64_t frame, const FrameEvents&) {
  if (frame % kClockEvery != 0) return;
  Budget& budget = *static_cast<Budget*>(context);
  if (ThreadSeconds() > budget.until) {
    budget.over = true;
    RequestClose();
  }
}

// The game's own words name the game; a server's answer names the server.
std::string AsServer(std::string line) {
  const std::string game = "this game";
  for (size_t at = line.find(game); at != std::string::npos; at = line.find(game, at)) {
    line.replace(at, game.size(), "this server");
  }
  return line;
}

}  // namespace

Verification VerifyReplay(std::string_view text, double cpuSeconds) {
  Verification result;
  if (text.size() > static_cast<size_t>(kMaxReplayBytes)) {
    result.line = "larger than 16 MB";
    return result;
  }
  if (!ParseReplay(text, result.replay, result.line)) return result;
  result.outcome = Outcome::Refused;
  if (const std::string refusal = ReplayRefusal(result.replay); !refusal.empty()) {
    result.line = AsServer(refusal);
    return result;
  }
  if (result.replay.frames > kMaxServerFrames) {
    result.line = "too long: " + std::to_string(result.replay.frames) +
                  " frames, more than two hours (" + std::to_string(kMaxServerFrames) + ")";
    return result;
  }
  // The game's records are large for a worker's stack.
  auto game = std::make_unique<Game>();
  auto launch = std::make_unique<Launch>();
  Replay played = result.replay;  // its keys are read in order as it plays
  HostConfig config = HeadlessConfig(played.seed, false);
  SetUpPlayback(played, *game, *launch, config);
  Budget budget{ThreadSeconds() + cpuSeconds, false};
  config.onPresent = CheckBudget;
  config.presentContext = &budget;
  ConfigureHost(config);
  const Ended ended = DriveGame(*game, Drive{});
  const Playback playback{PresentedFrames(), false, launch->divergedAt, launch->replay.runs};
  ConfigureHost(HostConfig{});
  if (ended == Ended::CannotStart) {
    result.line = "could not be played here";
    return result;
  }
  if (budget.over) {
    result.line = "took too long: more than " + std::to_string(cpuSeconds) + " s of CPU time";
    return result;
  }
  std::string line;
  if (JudgePlayback(result.replay, playback, line) != Verdict::Matches) {
    result.line = AsServer(line);
    return result;
  }
  // Kept in the game's own form, which must read back as the same play.
  Replay again;
  result.canonical = CanonicalText(result.replay);
  result.play = PlayKey(result.replay);
  if (!ParseReplay(result.canonical, again, line) || PlayKey(again) != result.play ||
      again.runs != result.replay.runs) {
    result.line = "cannot be kept in the game's own form";
    return result;
  }
  result.outcome = Outcome::Genuine;
  result.runs = playback.runs;
  return result;
}
