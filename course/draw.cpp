#include "course/course.h"
#include "platform/platform.h"

void DrawCourse(const CourseTable& course, int32_t lifeIcon, int32_t turboIcon, uint32_t black) {
  for (const CourseSlot& slot : course.slots) {
    if (slot.active == 0) continue;
    if (static_cast<int32_t>(slot.kind) < static_cast<int32_t>(SlotKind::LifeItem)) {
      // One column wider than the slot: the box's right edge is drawn inclusive.
      FillRect(slot.x, slot.y, slot.x + slot.w + 1, slot.y + slot.h, black);
    } else if (slot.kind == SlotKind::LifeItem) {
      DrawImage(slot.x, slot.y, lifeIcon, true);
    } else if (slot.kind == SlotKind::TurboItem) {
      DrawImage(slot.x, slot.y, turboIcon, true);
    }
  }
}
