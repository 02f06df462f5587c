// The course: one fixed table of slots holding the floor, obstacles and items.
#pragma once

#include <cstdint>
#include <iterator>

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
inline constexpr int32_t kSlotKindCount = static_cast<int32_t>(SlotKind::TurboItem) + 1;

// What becomes of a slot that has left the screen on the left.
enum class OffScreen : int32_t { Stays, Cleared, ClearedWhenActive };
// How a slot is drawn.
enum class SlotLook : int32_t { Box, LifeIcon, TurboIcon };

// How each kind of slot behaves: motion, landing, contact and drawing read it here, by kind.
struct SlotTraits {
  int32_t scrolls;  // moves with the course and comes on at its trigger
  OffScreen offScreen;
  int32_t holdsUp;  // the runner can stand on it
  HitResult contact;
  SlotLook look;
};
inline constexpr SlotTraits kSlotTraits[] = {
    {0, OffScreen::Stays, 0, HitResult::Hit, SlotLook::Box},              // Empty
    {1, OffScreen::Cleared, 1, HitResult::Hit, SlotLook::Box},            // Block
    {1, OffScreen::ClearedWhenActive, 0, HitResult::Hit, SlotLook::Box},  // Bar
    {0, OffScreen::Stays, 0, HitResult::Hit, SlotLook::Box},              // Ground
    {1, OffScreen::Stays, 0, HitResult::GotLife, SlotLook::LifeIcon},     // LifeItem
    {1, OffScreen::Stays, 0, HitResult::GotTurbo, SlotLook::TurboIcon},   // TurboItem
};
static_assert(std::size(kSlotTraits) == kSlotKindCount, "traits for every slot kind");
constexpr const SlotTraits& TraitsOf(SlotKind kind) {
  return kSlotTraits[static_cast<int32_t>(kind)];
}

// What the generator lays out, chosen by Random(1): obstacles in a round, an item every few.
inline constexpr SlotKind kObstacleKinds[] = {SlotKind::Block, SlotKind::Bar};
inline constexpr SlotKind kItemKinds[] = {SlotKind::LifeItem, SlotKind::TurboItem};
static_assert(TraitsOf(kObstacleKinds[0]).contact == HitResult::Hit &&
                  TraitsOf(kObstacleKinds[1]).contact == HitResult::Hit,
              "obstacles hit");
static_assert(TraitsOf(kItemKinds[0]).contact != HitResult::Hit &&
                  TraitsOf(kItemKinds[1]).contact != HitResult::Hit,
              "items are picked up");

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
