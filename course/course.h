// The course: one fixed table of slots holding the floor, obstacles and items.
#pragma once

#include <cstdint>

#include "game/assets.h"
#include "game/run_state.h"

enum class SlotKind : int32_t {
  Empty = 0,
  Block = 1,
  Bar = 2,
  Ground = 3,
  LifeItem = 4,
  TurboItem = 5,
};

struct CourseSlot {
  int32_t x;
  int32_t y;
  int32_t w;
  int32_t h;
  SlotKind kind;
  int32_t active;
  int32_t trigger;  // the run's distance at which the slot comes onto the course
};

constexpr int32_t kSlotCount = 40;

struct CourseTable {
  CourseSlot slots[kSlotCount];
};

// Zeroes a slot's position, size, activity and trigger; its kind is kept.
void ClearSlot(CourseTable& course, int32_t index);
// Clears every slot from `from` to the last.
void ClearSlots(CourseTable& course, int32_t from);

// Fills slots 1-39 (which must be inactive) for one round.
void GenerateRound(CourseTable& course, int32_t difficulty, int32_t round);
// Sets run.landingHeight from the blocks under the runner.
void ComputeLandingHeight(RunState& run, const CourseTable& course);
// Scrolls, removes and activates slots.
void MoveCourse(const RunState& run, CourseTable& course);
// The first contact between the runner's box and an active slot, and that slot.
struct Contact {
  HitResult result;
  int32_t slot;  // -1 with no contact
};
// Tests the runner's box against the active slots, test by test, slot by slot.
Contact FindContact(const CourseTable& course, int32_t runnerX, int32_t runnerY,
                    RunnerState runnerState);
// Draws every active slot: black boxes, or the item icons.
void DrawCourse(const CourseTable& course, const Assets& assets);
