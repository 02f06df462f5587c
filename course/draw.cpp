#include "course/course.h"
#include "platform/platform.h"

void DrawCourse(const CourseTable& course, const Assets& assets) {
  for (const CourseSlot& slot : course.slots) {
    if (slot.active == 0) continue;
    if (static_cast<int32_t>(slot.kind) < static_cast<int32_t>(SlotKind::LifeItem)) {
      // QUIRK(box-one-column-wider): the box's right edge is drawn inclusive, one column
      // wider than the slot collides.
      FillRect(slot.x, slot.y, slot.x + slot.w + 1, slot.y + slot.h, kBlack);
    } else if (slot.kind == SlotKind::LifeItem) {
      DrawImage(slot.x, slot.y, assets.lifeIcon, true);
    } else if (slot.kind == SlotKind::TurboItem) {
      DrawImage(slot.x, slot.y, assets.turboIcon, true);
    }
  }
}
