#include "course/course.h"
#include "game/playfield.h"

namespace {

// Points along the runner's width that look for a block underneath.
constexpr int32_t kProbes[] = {0, kRunnerWidth, 4, 8, 12, 16, 20, 24, 28};
constexpr int32_t kFirstProbe = 0;
constexpr int32_t kLastProbe = kRunnerWidth > 28 ? kRunnerWidth : 28;
static_assert(kRunnerWidth >= kFirstProbe, "the probes lie between the first and the last");
constexpr int32_t kScroll = 4;
constexpr int32_t kTurboScroll = 16;
// Turbo moves distance 4 a frame, so it would step over an exact trigger.
constexpr int32_t kTurboWindow = 12;

}  // namespace

void ComputeLandingHeight(RunState& run, const CourseTable& course) {
  // QUIRK(landing-before-move): computed before the course moves this frame, from last
  // frame's positions. Only the horizontal span counts: a block beside the runner already holds
  // it up.
  run.landingHeight = kNoSupport;
  for (const CourseSlot& slot : course.slots) {
    if (slot.active == 0 || TraitsOf(slot.kind).holdsUp == 0) continue;
    // No probe can fall inside a slot wholly beside the runner.
    if (slot.x >= run.runnerX + kLastProbe || slot.x + slot.w <= run.runnerX + kFirstProbe) {
      continue;
    }
    for (int32_t probe : kProbes) {
      const int32_t px = run.runnerX + probe;
      if (slot.x < px && px < slot.x + slot.w) run.landingHeight = slot.y - kRunnerHeight;
    }
  }
}

void MoveCourse(const RunState& run, CourseTable& course) {
  if (run.courseStopped != 0) return;
  const bool turbo = run.runnerState == RunnerState::Turbo;
  for (int32_t i = 0; i < kSlotCount; ++i) {
    CourseSlot& slot = course.slots[i];
    const SlotTraits& traits = TraitsOf(slot.kind);
    const bool scrolls = traits.scrolls != 0;

    if (slot.active != 0 && scrolls) slot.x -= turbo ? kTurboScroll : kScroll;

    // QUIRK(items-stay-active): items that leave the screen stay on (and keep moving left)
    // until the round's end clears them.
    if (slot.x + slot.w < 0) {
      if (traits.offScreen == OffScreen::Cleared ||
          (traits.offScreen == OffScreen::ClearedWhenActive && slot.active != 0)) {
        ClearSlot(course, i);
      }
    }

    // QUIRK(turbo-wakes-cleared-slots): the turbo window ignores the kind, so it also wakes
    // cleared slots (trigger 0, zero size) near distance 0.
    if (turbo && run.distance >= slot.trigger - kTurboWindow &&
        run.distance <= slot.trigger + kTurboWindow) {
      slot.active = 1;
    }
    if (run.distance == slot.trigger && scrolls) slot.active = 1;
  }
}
