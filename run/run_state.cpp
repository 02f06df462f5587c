#include "run/run_state.h"

#include "course/course.h"

void ResetRun(RunState& run, CourseTable& course) {
  run.runnerX = 60;
  run.runnerY = 220;
  run.runnerState = RunnerState::Running;
  run.verticalSpeed = 0;
  run.riseCount = 0;
  run.jumpCount = 0;
  run.jumpLatch = 0;
  run.slideTimer = 0;
  run.lives = 3;
  run.turboStock = 2;
  run.score = 0;
  run.distance = 0;
  run.round = 1;
  run.roundAdvanced = 0;
  run.scoreFrozen = 0;
  run.courseStopped = 0;
  run.gameOver = 0;
  run.runEnding = 0;
  run.hitPhase = HitResult::None;
  run.hitTimer = 0;
  run.lifeLost = 0;
  run.musicWanted = 1;
  run.musicPlaying = 0;

  ClearSlots(course, 0);
  CourseSlot& floor = course.slots[0];
  floor.x = 0;
  floor.y = 240;
  floor.w = 400;
  floor.h = 400;
  floor.kind = SlotKind::Ground;
  floor.active = 1;
  floor.trigger = 0;
}
