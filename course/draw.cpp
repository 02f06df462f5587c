#include "course/course.h"
#include "platform/platform.h"

void DrawCourse(const CourseTable& course, const Assets& assets) {
  for (const CourseSlot& slot : course.slots) {
    if (slot.active == 0) continue;
    switch (TraitsOf(slot.kind).look) {
      case SlotLook::Box:
        // QUIRK(box-one-column-wider): the box's right edge is drawn inclusive, one column
        // wider than the slot collides.
        FillRect(slot.x, slot.y, slot.x + slot.w + 1, slot.y + slot.h, kBlack);
        break;
      case SlotLook::LifeIcon:
        DrawImage(slot.x, slot.y, assets.lifeIcon, true);
        break;
      case SlotLook::TurboIcon:
        DrawImage(slot.x, slot.y, assets.turboIcon, true);
        break;
    }
  }
}
