#include "course/course.h"
#include "game/manifest.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kBaseCount[] = {14, 19, 24, 29};  // Easy, Normal, Hard, Impossible
constexpr int32_t kRoundStretch = 1000;             // triggers stay well inside a round of 1100
constexpr int32_t kEntryX = 400;
constexpr int32_t kItemRoundEvery = 5;

}  // namespace

void GenerateRound(CourseTable& course, int32_t difficulty, int32_t round) {
  // Only 1-4 are ever chosen; anything else is treated as the nearest of them.
  int32_t level = difficulty < 1 ? 1 : (difficulty > 4 ? 4 : difficulty);
  int32_t count = kBaseCount[level - 1] + Random(3);
  count += round <= 5 ? round : 5;
  const int32_t spacing = kRoundStretch / count;

  // Slot 0 is the floor, so the first step and its trigger go unused.
  int32_t trigger = 0;
  for (int32_t i = 0; i < count && i < kSlotCount; ++i, trigger += spacing) {
    CourseSlot& slot = course.slots[i];
    if (slot.active != 0) continue;
    slot.trigger = trigger;
    slot.kind = static_cast<SlotKind>(Random(1) + 1);
    slot.x = kEntryX;
    if (slot.kind == SlotKind::Block) {
      slot.w = Random(20) + 5;
      slot.y = 230 - Random(30);
      slot.h = 300 - slot.y;
    } else {
      slot.w = Random(20) + 5;
      slot.h = 235;
      slot.y = 0;
    }
  }

  if (round % kItemRoundEvery == 0) {
    CourseSlot& item = course.slots[1];
    item.x = kEntryX;
    item.y = 190;
    item.w = kIconSize;
    item.h = kIconSize;
    item.trigger = 10;
    item.active = 0;
    item.kind = Random(1) == 1 ? SlotKind::TurboItem : SlotKind::LifeItem;
  }
}
