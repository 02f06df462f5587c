#include "course/course.h"
#include "game/playfield.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kBaseCount[] = {14, 19, 24, 29};  // Easy, Normal, Hard, Impossible
constexpr int32_t kRoundStretch = 1000;             // triggers stay well inside a round of 1100
constexpr int32_t kItemTrigger = 10;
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
    slot.kind = kObstacleKinds[Random(1)];
    slot.x = kEntryX;
    slot.w = Random(kObstacleWidthRange) + kObstacleWidthMin;
    if (slot.kind == SlotKind::Block) {
      slot.y = kBlockTopLowest - Random(kBlockTopRange);
      slot.h = kScreenHeight - slot.y;
    } else {
      slot.h = kBarBottom;
      slot.y = 0;
    }
  }

  if (round % kItemRoundEvery == 0) {
    CourseSlot& item = course.slots[1];
    item.x = kEntryX;
    item.y = kItemTop;
    item.w = kIconSize;
    item.h = kIconSize;
    item.trigger = kItemTrigger;
    item.active = 0;
    item.kind = kItemKinds[Random(1)];
  }
}
