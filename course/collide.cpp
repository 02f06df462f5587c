#include "course/course.h"
#include "game/playfield.h"

namespace {

struct Box {
  int32_t left;
  int32_t right;
  int32_t top;
  int32_t bottom;
};

constexpr int32_t kContactTests = 7;

// All comparisons are strict: touching edges are no contact.
bool Inside(int32_t low, int32_t value, int32_t high) { return low < value && value < high; }

bool Touches(int32_t test, const Box& r, const Box& s) {
  switch (test) {
    case 0:  // runner's bottom-right corner in the slot
      return Inside(s.left, r.right, s.right) && Inside(s.top, r.bottom, s.bottom);
    case 1:  // runner's bottom-left corner
      return Inside(s.left, r.left, s.right) && Inside(s.top, r.bottom, s.bottom);
    case 2:  // runner's top-right corner
      return Inside(s.left, r.right, s.right) && Inside(s.top, r.top, s.bottom);
    case 3:  // runner's top-left corner
      return Inside(s.left, r.left, s.right) && Inside(s.top, r.top, s.bottom);
    case 4:  // slot's top-left corner in the runner
      return Inside(r.left, s.left, r.right) && Inside(r.top, s.top, r.bottom);
    case 5:  // slot's right edge, its whole height inside the runner's
      return Inside(r.left, s.right, r.right) && r.top < s.top && s.bottom < r.bottom;
    case 6:  // slot's bottom-left corner
      return Inside(r.left, s.left, r.right) && Inside(r.top, s.bottom, r.bottom);
  }
  return false;
}

}  // namespace

Contact FindContact(const CourseTable& course, int32_t runnerX, int32_t runnerY,
                    RunnerState runnerState) {
  const int32_t top = runnerState == RunnerState::Sliding ? runnerY + kSlideBoxTop : runnerY;
  const Box runner{runnerX, runnerX + kRunnerWidth, top, runnerY + kBoxBottom};
  // The first test that any slot passes decides, and among the slots passing it the first: one
  // pass over the slots keeps the best so far.
  Contact first = {HitResult::None, -1};
  int32_t firstTest = kContactTests;
  for (int32_t i = 0; i < kSlotCount; ++i) {
    const CourseSlot& slot = course.slots[i];
    if (slot.active == 0) continue;
    const Box box{slot.x, slot.x + slot.w, slot.y, slot.y + slot.h};
    // Every test needs the two spans across to overlap, so most slots end here.
    if (slot.w >= 0 && (box.left >= runner.right || box.right <= runner.left)) continue;
    for (int32_t test = 0; test < firstTest; ++test) {
      if (!Touches(test, runner, box)) continue;
      first = {TraitsOf(slot.kind).contact, i};
      firstTest = test;
      break;
    }
  }
  return first;
}
