#include "runner/runner.h"

#include "game/playfield.h"

namespace {

constexpr int32_t kJumpImpulse = 10 - kGravity;
constexpr int32_t kFastestFall = -10;
constexpr int32_t kRiseStep = 5;
constexpr int32_t kLastRiseCount = 15;  // rises while riseCount is at most this: 16 frames
constexpr int32_t kRiseOver = 21;
constexpr int32_t kSlideFrames = 25;
constexpr int32_t kWalkStep = 3;
constexpr int32_t kAirWalkStep = 1;    // walking while airborne is slower
constexpr int32_t kTicksPerFrame = 3;  // animation steps a picture is shown for

void StartJump(RunState& run) {
  run.runnerY -= kJumpImpulse;
  run.verticalSpeed = kJumpImpulse;
  run.jumpCount += 1;
  run.runnerState = RunnerState::Airborne;
  run.animFrame = 0;
  run.jumpLatch = 1;
  run.riseCount = 0;
  PlayEffect(Sfx::Jump);
}

// QUIRK(latch-held-through-landing): the latch is left alone on landing, so a jump held through
// touchdown does not jump again until Z is let go.
void Land(RunState& run) {
  run.runnerY = run.landingHeight - 1;
  run.animFrame = 0;
  run.jumpCount = 0;
  run.runnerState = RunnerState::Running;
  run.verticalSpeed = 0;
  run.riseCount = 0;
  PlayEffect(Sfx::Land);
}

void ApplyGravity(RunState& run) {
  run.verticalSpeed -= kGravity;
  if (run.verticalSpeed < kFastestFall) run.verticalSpeed = kFastestFall;
  run.runnerY -= run.verticalSpeed;
  if (run.runnerY > run.landingHeight) Land(run);
}

// Support gone: the fall counts as the first jump and ends a slide or a turbo.
void StartFall(RunState& run) {
  if (run.runnerState == RunnerState::Sliding) run.slideTimer = 0;
  if (run.runnerState == RunnerState::Turbo) EndTurbo(run);
  run.jumpLatch = 0;
  run.riseCount = kRiseOver;
  run.runnerState = RunnerState::Airborne;
  run.jumpCount = 1;
  ApplyGravity(run);
}

void StartTurbo(RunState& run) {
  PlayEffect(Sfx::Turbo);
  run.turboStock -= 1;
  run.runnerState = RunnerState::Turbo;
  run.scoreFrozen = 1;  // turbo earns its own points (see ProgressStep)
}

void UpdateVertical(RunState& run, Input input) {
  const bool jump = Held(input, kKeyZ) && run.hitPhase != HitPhase::Hit;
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
    // QUIRK(z-skips-support): Z held in turbo or a slide does nothing, not even the support
    // check, so a turbo or slide held with Z can run on past the edge of a block.
    return;
  }
  if (run.runnerState == RunnerState::Airborne) {
    run.jumpLatch = 0;
    run.riseCount = kRiseOver;
    ApplyGravity(run);
    return;
  }
  if (run.runnerY + 1 < run.landingHeight) StartFall(run);
}

void UpdateWalk(RunState& run, Input input) {
  if (run.hitPhase == HitPhase::Hit) return;
  const bool airborne = run.runnerState == RunnerState::Airborne;
  // In the air a step is 3 forward and 2 back, clamped after both.
  if (Held(input, kKeyLeft)) {
    run.runnerX -= kWalkStep;
    if (airborne) run.runnerX += kWalkStep - kAirWalkStep;
    if (run.runnerX < 0) run.runnerX = 0;
  }
  if (Held(input, kKeyRight)) {
    run.runnerX += kWalkStep;
    if (airborne) run.runnerX -= kWalkStep - kAirWalkStep;
    if (run.runnerX > kMaxRunnerX) run.runnerX = kMaxRunnerX;
  }
}

void UpdateSlide(RunState& run, Input input) {
  if (Held(input, kKeyDown) && run.hitPhase != HitPhase::Hit && run.slideTimer == 0 &&
      run.jumpLatch == 0 && run.runnerState == RunnerState::Running) {
    run.runnerState = RunnerState::Sliding;
    PlayEffect(Sfx::Slide);
    run.slideTimer = 1;
    // QUIRK(slide-latch): set for the starting frame only, so Z on that frame cannot jump;
    // the next slide frame lets it go.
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

void UpdateTurbo(RunState& run, Input input) {
  // QUIRK(no-turbo-at-distance-0): not on a run's or a round's first frame (distance 0).
  if (Held(input, kKeySpace) && run.hitPhase != HitPhase::Hit && run.slideTimer == 0 &&
      run.jumpLatch == 0 && run.runnerState == RunnerState::Running && run.turboStock > 0 &&
      run.distance > 0 && run.distance < kRoundLength) {
    StartTurbo(run);
  }
}

}  // namespace

void StopRunnerMotion(RunState& run) {
  run.runnerState = RunnerState::Running;
  run.verticalSpeed = 0;
  run.riseCount = 0;
  run.jumpCount = 0;
  run.jumpLatch = 0;
  run.slideTimer = 0;
}

void EndTurbo(RunState& run) {
  run.scoreFrozen = 0;
  run.runnerState = RunnerState::Running;
}

void UpdateRunner(RunState& run, Input input) {
  UpdateVertical(run, input);
  UpdateWalk(run, input);
  UpdateSlide(run, input);
  UpdateTurbo(run, input);
  // Works even mid-flight after a hit: the player can always leave.
  if (Held(input, kKeyEscape)) run.runEnding = 1;
}

void AnimateRunner(RunState& run) {
  run.animTick += 1;
  if (run.animTick < kTicksPerFrame) return;
  run.animTick = 0;
  run.animFrame += 1;
  switch (run.runnerState) {
    case RunnerState::Running:
      if (run.animFrame >= kRunCycleFrames) run.animFrame = 0;
      break;
    case RunnerState::Airborne:
      run.animFrame = kAirborneFrame;
      break;
    case RunnerState::Turbo:
      if (run.animFrame >= kTurboFrames) run.animFrame = 0;
      break;
    case RunnerState::Sliding:
      // The slide has one picture; the count just grows until the slide ends.
      break;
  }
}

void DrawRunner(const RunState& run, const Assets& assets) {
  // Blinks while recovering; always shown in play and in the hit flight.
  if (run.hitTimer % 2 != 0 && run.hitPhase != HitPhase::Hit) return;
  // A state change can leave animFrame outside the new set until the next step.
  const int32_t frame = run.animFrame;
  switch (run.runnerState) {
    case RunnerState::Running:
    case RunnerState::Airborne:
      DrawImage(run.runnerX, run.runnerY,
                assets.runFrames[frame >= 0 && frame < kRunFrames ? frame : 0], true);
      break;
    case RunnerState::Turbo:
      DrawImage(run.runnerX, run.runnerY,
                assets.turboFrames[frame >= 0 && frame < kTurboFrames ? frame : 0], true);
      break;
    case RunnerState::Sliding:
      DrawImage(run.runnerX, run.runnerY, assets.slide, true);
      break;
  }
}
