#include "shell/drive.h"

#include "platform/host.h"
#include "platform/platform.h"
#include "shell/instance_lock.h"
#include "shell/launch.h"

namespace {

struct Viewer {
  bool paused;
  bool stopped;
};

void ViewerControls(Viewer& viewer) {
  const uint32_t pressed = TakePressedKeys();
  if ((pressed & (kKeyEscape | kKeyX)) != 0) {
    viewer.stopped = true;
    RequestClose();
  }
  if ((pressed & kKeySpace) != 0) viewer.paused = !viewer.paused;
}

// Between two frames: an inactive or minimised window, or a paused playback, holds the game
// still (the sound plays on). A close is left to the next frame's first pump.
void HoldStill(const Drive& drive, Viewer& viewer) {
  while (PumpMessages()) {
    if (drive.viewer) ViewerControls(viewer);
    if (WindowActive() && !viewer.paused) return;
    WaitForEvents(viewer.paused ? 100 : 250);
  }
}

}  // namespace

Ended DriveGame(Game& game, const Drive& drive) {
  // A refused second copy starts nothing, not even the font search.
  if (drive.lockFile && !LockSaveFolder(drive.lockFile)) {
    Warn("another copy of mipo is already running in this folder");
    return Ended::CannotStart;
  }
  if (!InitKit(drive.caption)) {
    UnlockSaveFolder();
    return Ended::CannotStart;
  }
  BeginGame(game);
  Viewer viewer{};
  for (;;) {
    HoldStill(drive, viewer);
    // The keys are read once per frame, here, and everything in the frame sees the same ones.
    const int64_t frame = PresentedFrames();
    const Input input = SampleInput();
    if (game.launch) LaunchFrame(*game.launch, frame, input);
    if (StepFrame(game, input) == Step::End) break;
    // At four times the speed only every fourth frame is shown, with no waiting between.
    const bool fast = drive.viewer && (HeldKeys() & kKeyRight) != 0;
    if (HasWindow() && !(fast && frame % 4 != 3)) {
      PaceFrame();
      ShowFrame();
    }
  }
  EndGame(game);
  const bool byPlayer = ClosedByPlayer() || viewer.stopped;
  EndKit();
  UnlockSaveFolder();
  return byPlayer ? Ended::ByPlayer : Ended::Played;
}
