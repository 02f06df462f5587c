#include "run/run_loop.h"

#include "platform/platform.h"
#include "run/rules.h"
#include "runner/runner.h"

void StartRun(RunState& run, CourseTable& course) {
  GenerateRound(course, run.difficulty, run.round);
}

// The order below is the game: every step reads what the ones before it left, and later
// drawing covers earlier drawing. Steps marked "update" change the records; steps marked "draw"
// only read them, so a frame nobody sees (a replay verified) skips them. The pump is polled at
// fixed points; a close request ends the run at once.
FrameResult RunFrame(RunState& run, CourseTable& course, const Assets& assets, Input input) {
  const bool drawn = FramesDrawn();
  if (!PumpMessages()) return FrameResult::Closed;
  if (drawn) ClearScreen();           // draw
  SyncMusic(run, assets.music);       // update: start or stop the music
  ComputeLandingHeight(run, course);  // update: before the course moves
  if (!PumpMessages()) return FrameResult::Closed;

  // The course scrolls, then the runner moves on the keys.
  MoveCourse(run, course);                               // update
  UpdateRunner(run, input);                              // update
  if (drawn) DrawImage(0, 0, assets.background, false);  // draw
  AnimateRunner(run);                                    // update
  if (!PumpMessages()) return FrameResult::Closed;
  if (drawn) {
    DrawRunner(run, assets);  // draw
    DrawHeadsUp(run);         // draw
  }

  // Rounds and game over.
  RoundBreakStep(run, course);      // update
  if (drawn) DrawRoundBanner(run);  // draw
  NextRoundStep(run, course);       // update
  if (!PumpMessages()) return FrameResult::Closed;
  if (drawn) DrawGameOver(run, assets);  // draw
  GameOverStep(run);                     // update
  // Course objects and icons go in front of the banners and the game-over picture.
  if (drawn) {
    DrawCourse(course, assets);   // draw
    DrawStockIcons(run, assets);  // draw
  }

  // Contact, its outcome, and the score.
  const HitResult contact = CollisionStep(run, course);  // update
  OutcomeStep(run, contact);                             // update
  ProgressStep(run);                                     // update
  if (!PumpMessages()) return FrameResult::Closed;
  PresentFrame();
  return run.runEnding != 0 ? FrameResult::RunOver : FrameResult::Continue;
}
