/*
 * Puts a run's counters, flags and runner back to their starting values, then lays the floor in
 * slot 0.
 */
#include "course/course.h"
#include "game/playfield.h"
#include "run/rules.h"
#include "runner/runner.h"

void ResetRun(RunState& run, CourseTable& course) {
  run.runnerX = kRunnerHomeX;
  run.runnerY = kRunnerHomeY;
  StopRunnerMotion(run);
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
  run.hitPhase = HitPhase::None;
  run.hitTimer = 0;
  run.lifeLost = 0;
  // Wanted but not yet playing: the mismatch makes the next SyncMusic call StartMusic.
  run.musicWanted = 1;
  run.musicPlaying = 0;

  // Comes before the floor is written, since slot 0 is cleared too.
  ClearSlots(course, 0);
  CourseSlot& floor = course.slots[0];
  floor.x = 0;
  floor.y = kFloorTop;
  floor.w = kScreenWidth;
  floor.h = 400;
  floor.kind = SlotKind::Ground;
  floor.active = 1;
  floor.trigger = 0;
}
