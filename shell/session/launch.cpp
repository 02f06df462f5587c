/*
 * Records a session as it is played and saves it beside the game, or compares a playback with its
 * recorded checks. The first LaunchFrame begins the session; later ones add keys, pace, speeds and
 * checks to launch.replay. A run's end formats the whole session into pendingText, which the next
 * frame hands to a writer thread, and EndLaunch saves once more and waits. The clock and the speed
 * must be noted before a frame, since LaunchFrame reads them as last noted.
 */
#include "shell/session/launch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <type_traits>
#include <vector>

#include "game/manifest.h"
#include "platform/platform.h"
#include "shell/session/atomic_file.h"
#include "shell/session/best_save.h"
#include "shell/session/folders.h"
#include "shell/session/session_files.h"

namespace {

std::string SaveFile(const std::string& name) {
  char path[kMaxPath];
  SavePath(name.c_str(), path);
  return path;
}

void Begin(Launch& launch) {
  launch.begun = true;
  launch.replay.madeBy = launch.madeBy.empty() ? BuildStamp("mipo") : launch.madeBy;
  launch.paced = launch.clockKnown;
  launch.originMs = launch.clockMs;
  launch.replay.pace.reserve(1024);        // an hour and more of pace before the first reallocation
  launch.replay.keys.spans.reserve(4096);  // a long session before the first reallocation
  launch.replay.seed = RandomSeed();
  launch.replay.highScore = launch.run->highScore;
  const std::time_t now = std::time(nullptr);
  char text[64];
  std::tm parts{};
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", gmtime_r(&now, &parts));
  launch.replay.date = text;
  // Named once per session, so each later save replaces the same file with a longer recording.
  launch.fileName = NewSessionName(SaveFile(kReplayFolderName), now);
  if (launch.onBegin) launch.onBegin(launch.hookContext);
}

// The session's replay first, then (for a best) its outbox entry, then best.replay and the high
// score through SaveBest: a kill between any two leaves them agreeing.
void Write(Launch& launch, std::string text, bool best, int32_t score, size_t runs) {
  const std::string folder = SaveFile(kReplayFolderName);
  bool ok = mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
  int error = ok ? 0 : errno;
  if (ok) {
    RemoveStaleTemporaries(folder.c_str(), ".replay");
    ok = ReplaceFile((folder + "/" + launch.fileName).c_str(), text.data(), text.size());
    // Kept now, before PruneSessions can change errno.
    if (!ok) error = errno;
    PruneSessions(folder, launch.fileName);
  }
  // Once: the session's end saves its first run again when nothing came after it.
  const bool ranked = launch.ranked && runs == 1;
  if (ranked) launch.ranked = false;
  bool queued = true;
  if ((best || ranked) && launch.onBest)
    queued = launch.onBest(launch.hookContext, launch, text, runs);
  // One line about a folder that cannot be written is enough, whichever save found it.
  const std::string highScore = SaveFile(kHighScoreName);
  if (best && !(queued && SaveBest(text, score, highScore.c_str()))) {
    // An unqueued run skips SaveBest, so errno says nothing about it and the reason is spelled
    // out.
    const char* why = queued ? std::strerror(errno) : "its run could not be queued";
    launch.bestFailed.raised = true;  // the next title hands the best on again
    if (!launch.warned) {
      launch.warned = true;
      Warn("cannot save the high score in %s (%s); trying again after the next run",
           highScore.c_str(), why);
    }
  }
  if (!ok && !launch.warned) {
    launch.warned = true;
    Warn("cannot save replays in %s (%s); playing on", folder.c_str(), std::strerror(error));
  }
}

// Writes happen beside the game so a slow disk never holds up a frame.
void StartWriting(Launch& launch) {
  // With the earlier writer joined, no two of them touch `warned` and `ranked` at once. Assigning
  // to a thread that is still joinable would also end the program.
  if (launch.writer.joinable()) launch.writer.join();
  if (!launch.record || launch.pendingText.empty()) return;
  // Counted here because the game's thread may add runs while the writer works.
  const size_t runs = launch.replay.runs.size();
  if (launch.writeAtOnce) {
    Write(launch, std::move(launch.pendingText), launch.pendingBest, launch.pendingScore, runs);
  } else {
    launch.writer = std::thread(Write, std::ref(launch), std::move(launch.pendingText),
                                launch.pendingBest, launch.pendingScore, runs);
  }
  // A moved-from string need not be empty, and LaunchFrame takes text left here as a save still to
  // do.
  launch.pendingText.clear();
  launch.pendingBest = false;
}

void OpenHold(Launch& launch, HoldWhy why, int64_t fromMs) {
  // The first reason keeps the hold: a pause that comes while the focus is away stays a focus
  // hold. Without pace there is no origin to count from.
  if (launch.holding || !launch.paced) return;
  launch.holding = true;
  launch.hold = ReplayHold{PresentedFrames(), fromMs - launch.originMs, 0, why};
}

void CloseHold(Launch& launch) {
  if (!launch.holding) return;
  launch.holding = false;
  launch.hold.toMs = launch.clockMs - launch.originMs;
  launch.replay.holds.push_back(launch.hold);
}

std::string Snapshot(Launch& launch) {
  launch.replay.frames = PresentedFrames();
  return FormatReplay(launch.replay);
}

// A recording collects the hash; a playback compares frame and hash with the next recorded check
// and asks to close at the first mismatch. Once the recorded checks run out, nothing more is
// compared.
void Check(Launch& launch, int64_t frame) {
  const uint64_t hash = launch.stateHash(launch.game);
  if (!launch.expected) {
    launch.replay.checks.push_back(ReplayCheck{frame, hash});
    return;
  }
  const std::vector<ReplayCheck>& checks = launch.expected->checks;
  if (launch.divergedAt >= 0 || launch.nextCheck >= checks.size()) return;
  const ReplayCheck& check = checks[launch.nextCheck++];
  if (check.frame == frame && check.hash == hash) return;
  launch.divergedAt = frame;
  RequestClose();
}

}  // namespace

std::string BuildStamp(const char* program) {
#ifdef __EMSCRIPTEN__
  constexpr const char* kPlatform = "web";
#else
  constexpr const char* kPlatform = "linux";
#endif
  // ParseReplay takes a stamp of exactly three words, so neither the program nor the version may
  // hold a space.
  return std::string(program) + " " + MIPO_VERSION + " " + kPlatform;
}

void NoteWallClock(Launch& launch, int64_t ms, bool active) {
  if (launch.expected) return;                                        // a playback records nothing
  if (launch.clockKnown && ms < launch.clockMs) ms = launch.clockMs;  // never back in time
  const bool stalled = launch.clockKnown && ms - launch.clockMs > kStallMs;
  const int64_t before = launch.clockMs;
  launch.clockKnown = true;
  if (!active) OpenHold(launch, HoldWhy::Focus, ms);
  // Opened from the time noted before and closed below once the clock has moved on: 1000 then 1300
  // gives a stall of 300 ms, 1000 then 1250 gives none.
  if (stalled && !launch.holding) {
    OpenHold(launch, HoldWhy::Stall, before);
  }
  launch.clockMs = ms;
  if (launch.holding && launch.hold.why == HoldWhy::Stall) CloseHold(launch);
}

void NoteGameSpeed(Launch& launch, int32_t percent) { launch.speed = percent; }

void LaunchHeld(Launch& launch) { OpenHold(launch, HoldWhy::Pause, launch.clockMs); }

void LaunchFrame(Launch& launch, int64_t frame, Input input) {
  if (!launch.begun) Begin(launch);
  // Closed before the pace is noted, so a hold ending here is no later than this frame's pace line
  // and FormatReplay can put it first.
  CloseHold(launch);
  if (launch.paced && frame > 0 && frame % kCheckEvery == 0) {
    launch.replay.pace.push_back(ReplayPace{frame, launch.clockMs - launch.originMs});
  }
  if (launch.paced && !launch.expected && launch.speed != launch.recordedSpeed) {
    launch.replay.speeds.push_back(ReplaySpeed{frame, launch.speed});
    launch.recordedSpeed = launch.speed;
  }
  if (!launch.pendingText.empty()) StartWriting(launch);
  if (!launch.expected) AppendFrame(launch.replay.keys, input.held);  // playback has them already
  launch.shownScore = launch.run->score;
  if (frame % kCheckEvery == 0) Check(launch, frame);
}

void LaunchRunEnded(Launch& launch, bool closed) {
  const RunState& run = *launch.run;
  // A run cut off by the window takes the score LaunchFrame last saw, and its text is left to
  // EndLaunch.
  launch.replay.runs.push_back(ReplayRun{run.difficulty, closed ? launch.shownScore : run.score});
  if (launch.record && !closed) launch.pendingText = Snapshot(launch);
}

void LaunchNewBest(Launch& launch, int32_t score) {
  launch.pendingBest = true;
  launch.pendingScore = score;
}

// The open hold must be closed before the snapshot, or the saved text would lack it. The join at
// the end matters because the writer works on `launch` by reference.
void EndLaunch(Launch& launch) {
  CloseHold(launch);  // a session that ended on a screen
  if (launch.begun && launch.record) {
    // A best set by the last run is still waiting in pendingBest.
    launch.pendingText = Snapshot(launch);
    StartWriting(launch);
  }
  if (launch.writer.joinable()) launch.writer.join();
}
