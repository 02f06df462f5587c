#include "runner/runner.h"

#include "platform/platform.h"

namespace {

constexpr int32_t kJumpImpulse = 10 - kGravity;
constexpr int32_t kFastestFall = -10;
constexpr int32_t kRiseStep = 5;
constexpr int32_t kLastRiseCount = 15;  // rises while riseCount is at most this: 16 frames
constexpr int32_t kRiseOver = 21;
constexpr int32_t kSlideFrames = 25;
constexpr int32_t kMaxRunnerX = 370;
constexpr int32_t kRoundLength = 1100;

void StartJump(RunState& run) {
  run.runnerY -= kJumpImpulse;
  run.verticalSpeed = kJumpImpulse;
  run.jumpCount += 1;
  run.runnerState = RunnerState::Airborne;
  run.animFrame = 0;
  run.jumpLatch = 1;
  run.riseCount = 0;
  PlayEffect("deta/zyanpu.mp3");
}

// The latch is left alone on landing: a jump held through touchdown keeps it set.
void ApplyGravity(RunState& run) {
  run.verticalSpeed -= kGravity;
  if (run.verticalSpeed < kFastestFall) run.verticalSpeed = kFastestFall;
  run.runnerY -= run.verticalSpeed;
  if (run.runnerY > run.landingHeight) {
    run.runnerY = run.landingHeight - 1;
    run.animFrame = 0;
    run.jumpCount = 0;
    run.runnerState = RunnerState::Running;
    run.verticalSpeed = 0;
    run.riseCount = 0;
    PlayEffect("deta/tyakuti.mp3");
  }
}

void UpdateVertical(RunState& run) {
  const bool jump = KeyDown(kKeyZ) && run.hitPhase != HitResult::Hit;
  if (jump) {
    if (run.runnerState == RunnerState::Running) {
      StartJump(run);
    } else if (run.runnerState == RunnerState::Airborne) {
      if (run.jumpLatch == 0 && run.jumpCount < 2) {
        StartJump(run);
      } else if (run.riseCount <= kLastRiseCount) {
        run.runnerY -= kRiseStep;
        run.verticalSpeed = kRiseStep;
        run.riseCount += 1;
      } else {
        ApplyGravity(run);
      }
    }
    // Z held in turbo or a slide does nothing, not even the support check.
    return;
  }
  if (run.runnerState == RunnerState::Airborne) {
    run.jumpLatch = 0;
    run.riseCount = kRiseOver;
    ApplyGravity(run);
    return;
  }
  if (run.runnerY + 1 < run.landingHeight) {
    // Support gone: the fall counts as the first jump and ends a slide or a turbo.
    if (run.runnerState == RunnerState::Sliding) run.slideTimer = 0;
    if (run.runnerState == RunnerState::Turbo) run.scoreFrozen = 0;
    run.jumpLatch = 0;
    run.riseCount = kRiseOver;
    run.runnerState = RunnerState::Airborne;
    run.jumpCount = 1;
    ApplyGravity(run);
  }
}

void UpdateWalk(RunState& run) {
  if (run.hitPhase == HitResult::Hit) return;
  const bool airborne = run.runnerState == RunnerState::Airborne;
  if (KeyDown(kKeyLeft)) {
    run.runnerX -= 3;
    if (airborne) run.runnerX += 2;
    if (run.runnerX < 0) run.runnerX = 0;
  }
  if (KeyDown(kKeyRight)) {
    run.runnerX += 3;
    if (airborne) run.runnerX -= 2;
    if (run.runnerX > kMaxRunnerX) run.runnerX = kMaxRunnerX;
  }
}

void UpdateSlide(RunState& run) {
  if (KeyDown(kKeyDown) && run.hitPhase != HitResult::Hit && run.slideTimer == 0 &&
      run.jumpLatch == 0 && run.runnerState == RunnerState::Running) {
    run.runnerState = RunnerState::Sliding;
    PlayEffect("deta/suraidexingu.mp3");
    run.slideTimer = 1;
    // Set for the starting frame only: the next slide frame lets it go.
    run.jumpLatch = 1;
  } else if (run.runnerState == RunnerState::Sliding) {
    run.slideTimer += 1;
    if (run.slideTimer > kSlideFrames) {
      run.runnerState = RunnerState::Running;
      run.slideTimer = 0;
      run.animFrame = 1;
    }
    run.jumpLatch = 0;
  }
}

void UpdateTurbo(RunState& run) {
  if (KeyDown(kKeySpace) && run.hitPhase != HitResult::Hit && run.slideTimer == 0 &&
      run.jumpLatch == 0 && run.runnerState == RunnerState::Running && run.turboStock > 0 &&
      run.distance > 0 && run.distance < kRoundLength) {
    PlayEffect("deta/tabo.mp3");
    run.turboStock -= 1;
    run.runnerState = RunnerState::Turbo;
    run.scoreFrozen = 1;
  }
}

}  // namespace

void UpdateRunner(RunState& run) {
  UpdateVertical(run);
  UpdateWalk(run);
  UpdateSlide(run);
  UpdateTurbo(run);
  // Works even mid-flight after a hit: the player can always leave.
  if (KeyDown(kKeyEscape)) run.runEnding = 1;
}

void AnimateRunner(RunState& run) {
  run.animTick += 1;
  if (run.animTick < 3) return;
  run.animTick = 0;
  run.animFrame += 1;
  switch (run.runnerState) {
    case RunnerState::Running:
      if (run.animFrame > 4) run.animFrame = 0;
      break;
    case RunnerState::Airborne:
      run.animFrame = 5;
      break;
    case RunnerState::Turbo:
      if (run.animFrame > 1) run.animFrame = 0;
      break;
    case RunnerState::Sliding:
      // The slide has one picture; the count just grows until the slide ends.
      break;
  }
}

void DrawRunner(const RunState& run, const Assets& assets) {
  // Blinks while recovering; always shown in play and in the hit flight.
  if (run.hitTimer % 2 != 0 && run.hitPhase != HitResult::Hit) return;
  // A state change can leave animFrame outside the new set until the next step.
  const int32_t frame = run.animFrame;
  switch (run.runnerState) {
    case RunnerState::Running:
    case RunnerState::Airborne:
      DrawImage(run.runnerX, run.runnerY, assets.runFrames[frame >= 0 && frame < 6 ? frame : 0],
                true);
      break;
    case RunnerState::Turbo:
      DrawImage(run.runnerX, run.runnerY, assets.turboFrames[frame >= 0 && frame < 2 ? frame : 0],
                true);
      break;
    case RunnerState::Sliding:
      DrawImage(run.runnerX, run.runnerY, assets.slide, true);
      break;
  }
}
