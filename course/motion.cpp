#include "course/course.h"

namespace {

constexpr int32_t kNoSupport = 221;  // rests the runner's feet on the floor at y 240
constexpr int32_t kRunnerHeight = 20;
constexpr int32_t kProbes[] = {0, 30, 4, 8, 12, 16, 20, 24, 28};
constexpr int32_t kScroll = 4;
constexpr int32_t kTurboScroll = 16;
// Turbo moves distance 4 a frame, so it would step over an exact trigger.
constexpr int32_t kTurboWindow = 12;

bool Scrolls(SlotKind kind) {
  return kind == SlotKind::Block || kind == SlotKind::Bar || kind == SlotKind::LifeItem ||
         kind == SlotKind::TurboItem;
}

}  // namespace

void ComputeLandingHeight(RunState& run, const CourseTable& course) {
  // Only the horizontal span counts: a block beside the runner already holds it up.
  run.landingHeight = kNoSupport;
  for (const CourseSlot& slot : course.slots) {
    if (slot.active == 0 || slot.kind != SlotKind::Block) continue;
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
    const bool scrolls = Scrolls(slot.kind);

    if (slot.active != 0 && scrolls) slot.x -= turbo ? kTurboScroll : kScroll;

    // Items that leave the screen stay on until the round's end clears them.
    if (slot.x + slot.w < 0) {
      if (slot.kind == SlotKind::Block || (slot.kind == SlotKind::Bar && slot.active != 0)) {
        ClearSlot(course, i);
      }
    }

    // The turbo window ignores the kind, so it also wakes cleared slots with trigger 0.
    if (turbo && run.distance >= slot.trigger - kTurboWindow &&
        run.distance <= slot.trigger + kTurboWindow) {
      slot.active = 1;
    }
    if (run.distance == slot.trigger && scrolls) slot.active = 1;
  }
}
