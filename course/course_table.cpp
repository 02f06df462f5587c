#include "course/course.h"

void ClearSlot(CourseTable& course, int32_t index) {
  CourseSlot& slot = course.slots[index];
  slot.active = 0;
  slot.x = 0;
  slot.y = 0;
  slot.w = 0;
  slot.h = 0;
  slot.trigger = 0;
}

void ClearSlots(CourseTable& course, int32_t from) {
  for (int32_t i = from; i < kSlotCount; ++i) ClearSlot(course, i);
}
