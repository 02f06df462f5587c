// The back buffer every frame is composed in, and the images drawn on it: the same pixels the
// desktop kit's SDL surfaces give, by the same plain copies and fills; and the overlay the
// shell's screens draw on instead, so the game's picture never changes for them.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core/calm.h"
#include "platform/core/images.h"
#include "platform/core/overlay.h"
#include "platform/platform.h"
#include "platform/web/web_parts.h"

namespace {}  // namespace

int32_t LoadSheet(const char* file, int32_t& w, int32_t& h) {
  if (Backend().canvas.sheetCount >= kMaxSheets) return -1;
  if (!SidePicture(file, w, h, nullptr) || w <= 0 || h <= 0) return -1;
  KitSheet& sheet = Backend().canvas.sheets[Backend().canvas.sheetCount];
  sheet.w = w;
  sheet.h = h;
  sheet.pixels.clear();
  sheet.waiting = false;
  if (KitDrawing()) {
    if (SidePictureAnyTime(file)) {
      sheet.waiting = true;
      std::snprintf(sheet.file, sizeof sheet.file, "%s", file);
    } else {
      sheet.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), kOpaque);
      if (!SidePicture(file, w, h, sheet.pixels.data())) return -1;
    }
  }
  return Backend().canvas.sheetCount++;
}

void ReadWaitingSheet(KitSheet& sheet) {
  if (!sheet.waiting) return;
  sheet.waiting = false;
  int32_t w = 0, h = 0;
  sheet.pixels.assign(static_cast<size_t>(sheet.w) * static_cast<size_t>(sheet.h), kOpaque);
  if (!SidePicture(sheet.file, w, h, sheet.pixels.data()) || w != sheet.w || h != sheet.h) {
    sheet.pixels.clear();
  }
}

void ReadOneWaitingSheet() {
  KitCanvas& canvas = Backend().canvas;
  for (int32_t i = 0; i < canvas.sheetCount; ++i) {
    if (!canvas.sheets[i].waiting) continue;
    ReadWaitingSheet(canvas.sheets[i]);
    return;
  }
}

int32_t AddImage(int32_t sheet, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (Backend().canvas.imageCount >= kMaxImages) return -1;
  Backend().canvas.images[Backend().canvas.imageCount] = KitImage{sheet, x, y, w, h};
  return Backend().canvas.imageCount++;
}

uint32_t* DrawingPixels() {
  return Backend().canvas.overlayOn ? Backend().canvas.overlay : Backend().canvas.screen;
}

void OpenCanvas() {
  for (KitSheet& sheet : Backend().canvas.sheets) sheet = KitSheet();
  Backend().canvas.sheetCount = 0;
  Backend().canvas.imageCount = 0;
  Backend().canvas.overlayOn = false;
  for (uint32_t& pixel : Backend().canvas.screen) pixel = kOpaque;
}

void CloseCanvas() { OpenCanvas(); }

void ClearScreen() {
  if (!KitDrawing()) return;
  uint32_t* pixels = DrawingPixels();
  for (int32_t i = 0; i < kScreenWidth * kScreenHeight; ++i) pixels[i] = kOpaque;
}

void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) {
  if (!KitDrawing() || x2 <= x1 || y2 <= y1) return;
  const int32_t left = x1 < 0 ? 0 : x1;
  const int32_t top = y1 < 0 ? 0 : y1;
  const int32_t right = x2 > kScreenWidth ? kScreenWidth : x2;
  const int32_t bottom = y2 > kScreenHeight ? kScreenHeight : y2;
  const uint32_t pixel = kOpaque | (color & 0xFFFFFFu);
  uint32_t* pixels = DrawingPixels();
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) pixels[y * kScreenWidth + x] = pixel;
  }
}

void Blit(const uint32_t* pixels, int32_t pitch, int32_t w, int32_t h, int32_t x, int32_t y,
          bool keyed, bool half = false) {
  const int32_t left = x < 0 ? -x : 0;
  const int32_t top = y < 0 ? -y : 0;
  const int32_t right = x + w > kScreenWidth ? kScreenWidth - x : w;
  const int32_t bottom = y + h > kScreenHeight ? kScreenHeight - y : h;
  for (int32_t row = top; row < bottom; ++row) {
    const uint32_t* from = pixels + row * pitch;
    uint32_t* to = DrawingPixels() + (y + row) * kScreenWidth + x;
    for (int32_t column = left; column < right; ++column) {
      const uint32_t pixel = from[column];
      if (keyed && (pixel & 0xFFFFFFu) == 0) continue;
      to[column] = half ? HalfOver(to[column], pixel) : pixel;
    }
  }
}

// The page has fetched and decoded every picture before the first frame already.
void PrefetchPictures(const char* const*, int32_t) {}

void DrawImage(int32_t x, int32_t y, int32_t handle, bool transparent) {
  if (!KitDrawing() || handle < 0 || handle >= Backend().canvas.imageCount) return;
  const CalmMode calm = CalmModeOf(handle);
  if (calm == CalmMode::LeftOut) return;
  const KitImage& image = Backend().canvas.images[handle];
  KitSheet& sheet = Backend().canvas.sheets[image.sheet];
  ReadWaitingSheet(sheet);
  if (sheet.pixels.empty()) return;
  Blit(sheet.pixels.data() + image.y * sheet.w + image.x, sheet.w, image.w, image.h, x, y,
       transparent, calm == CalmMode::Half);
}

// Pictures are the page's to show; the simulator built for wasm writes traces only.
bool SaveScreenshot(const char*) { return false; }

uint32_t ScreenPixel(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
  return Backend().canvas.screen[y * kScreenWidth + x] & 0xFFFFFFu;
}

uint32_t ShownPixel(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
  return DrawingPixels()[y * kScreenWidth + x] & 0xFFFFFFu;
}

void BeginOverlay(int32_t dim) {
  if (!KitDrawing()) return;
  constexpr int32_t kPitch = kScreenWidth * 4;
  DimPicture(Backend().canvas.screen, kPitch, Backend().canvas.overlay, kPitch, kScreenWidth,
             kScreenHeight, dim);
  Backend().canvas.overlayOn = true;
}

void EndOverlay() {
  if (!Backend().canvas.overlayOn) return;
  Backend().canvas.overlayOn = false;
  ShowFrame();
}
