#include "run/run_loop.h"

#include "platform/platform.h"
#include "run/rules.h"
#include "runner/runner.h"

FrameResult RunFrame(RunState& run, CourseTable& course, const Assets& assets) {
  // The pump is polled at fixed points of the frame; a close request ends the run at once.
  if (!PumpMessages()) return FrameResult::Closed;
  ClearScreen();
  SyncMusic(run, assets.music);
  ComputeLandingHeight(run, course);
  if (!PumpMessages()) return FrameResult::Closed;
  MoveCourse(run, course);
  UpdateRunner(run);
  DrawImage(0, 0, assets.background, false);
  AnimateRunner(run);
  if (!PumpMessages()) return FrameResult::Closed;
  DrawRunner(run, assets);
  DrawHeadsUp(run, assets.black);
  RoundStep(run, course, assets.black);
  if (!PumpMessages()) return FrameResult::Closed;
  GameOverStep(run, assets);
  // Course objects and icons go in front of the banners and the game-over picture.
  DrawCourse(course, assets.lifeIcon, assets.turboIcon, assets.black);
  DrawStockIcons(run, assets);
  CollisionStep(run, course);
  OutcomeStep(run);
  ProgressStep(run);
  if (!PumpMessages()) return FrameResult::Closed;
  PresentFrame();
  return run.runEnding != 0 ? FrameResult::RunOver : FrameResult::Continue;
}

bool RunLoop(RunState& run, CourseTable& course, const Assets& assets) {
  GenerateRound(course, run.difficulty, run.round);
  for (;;) {
    const FrameResult result = RunFrame(run, course, assets);
    if (result == FrameResult::RunOver) return true;
    if (result == FrameResult::Closed) return false;
  }
}
