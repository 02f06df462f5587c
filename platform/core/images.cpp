#include "platform/core/images.h"

#include "platform/platform.h"

int32_t LoadImage(const char* file) {
  int32_t w = 0, h = 0;
  const int32_t sheet = LoadSheet(file, w, h);
  return sheet < 0 ? -1 : AddImage(sheet, 0, 0, w, h);
}

void LoadImageFrames(const char* file, int32_t count, int32_t across, int32_t w, int32_t h,
                     int32_t* handles) {
  for (int32_t i = 0; i < count; ++i) handles[i] = -1;
  if (count <= 0 || across <= 0 || w <= 0 || h <= 0) return;
  int32_t sheetW = 0, sheetH = 0;
  const int32_t sheet = LoadSheet(file, sheetW, sheetH);
  if (sheet < 0) return;
  const int32_t down = (count + across - 1) / across;
  if (sheetW < int64_t{across} * w || sheetH < int64_t{down} * h) return;
  for (int32_t i = 0; i < count; ++i) {
    handles[i] = AddImage(sheet, (i % across) * w, (i / across) * h, w, h);
  }
}
