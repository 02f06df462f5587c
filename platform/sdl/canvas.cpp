// The back buffer every frame is composed in, and the images drawn on it; and the overlay the
// shell's screens draw on instead, so the game's picture never changes for them.
#include <SDL.h>
#include <SDL_image.h>

#include "platform/core/images.h"
#include "platform/core/overlay.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/sdl/asset_file.h"
#include "platform/sdl/kit_parts.h"

namespace {

constexpr int32_t kMaxSheets = 32;
constexpr int32_t kMaxImages = 64;

// Sheets hold the decoded pictures; images are rectangles of them (whole pictures or frames).
struct Image {
  int32_t sheet;
  SDL_Rect source;
};

struct Canvas {
  SDL_Surface* screen = nullptr;
  SDL_Surface* overlay = nullptr;  // made at the first BeginOverlay
  bool overlayOn = false;
  bool clearPending = false;  // ClearScreen's fill of the screen, not done yet
  SDL_Surface* sheets[kMaxSheets] = {};
  int32_t sheetKeyed[kMaxSheets] = {};
  int32_t sheetCount = 0;
  Image images[kMaxImages] = {};
  int32_t imageCount = 0;
};

thread_local Canvas canvas;  // per thread, as the kit's core

// Pictures decoded while the window opens: the decoding takes a few milliseconds the first
// frame would otherwise wait for.
constexpr int32_t kMaxPrefetch = 16;
struct Prefetch {
  SDL_Thread* thread = nullptr;
  int32_t count = 0;
  char files[kMaxPrefetch][kMaxPath] = {};
  SDL_Surface* sheets[kMaxPrefetch] = {};  // until LoadSheet takes them
};
thread_local Prefetch prefetch;

SDL_Surface* DecodeSheet(const char* file) {
  SDL_Surface* loaded = LoadCheckedPicture(file);
  if (!loaded) return nullptr;
  SDL_Surface* sheet = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  return sheet;
}

int DecodePrefetched(void* context) {
  Prefetch& fetched = *static_cast<Prefetch*>(context);
  for (int32_t i = 0; i < fetched.count; ++i) fetched.sheets[i] = DecodeSheet(fetched.files[i]);
  return 0;
}

void FinishPrefetch() { JoinThread(prefetch.thread); }

void DropPrefetched() {
  FinishPrefetch();
  for (int32_t i = 0; i < prefetch.count; ++i) {
    if (prefetch.sheets[i]) SDL_FreeSurface(prefetch.sheets[i]);
  }
  prefetch = Prefetch();
}

// `file` decoded ahead, if it was; the caller owns it.
SDL_Surface* TakePrefetched(const char* file) {
  FinishPrefetch();
  for (int32_t i = 0; i < prefetch.count; ++i) {
    if (prefetch.sheets[i] && SDL_strcmp(prefetch.files[i], file) == 0) {
      SDL_Surface* sheet = prefetch.sheets[i];
      prefetch.sheets[i] = nullptr;
      return sheet;
    }
  }
  return nullptr;
}

}  // namespace

int32_t LoadSheet(const char* file, int32_t& w, int32_t& h) {
  if (canvas.sheetCount >= kMaxSheets) return -1;
  SDL_Surface* sheet = TakePrefetched(file);
  if (!sheet) sheet = DecodeSheet(file);
  if (!sheet) return -1;
  // Alpha from the file must not blend: images are opaque apart from the colour key.
  SDL_SetSurfaceBlendMode(sheet, SDL_BLENDMODE_NONE);
  canvas.sheetKeyed[canvas.sheetCount] = 0;
  canvas.sheets[canvas.sheetCount] = sheet;
  w = sheet->w;
  h = sheet->h;
  return canvas.sheetCount++;
}

int32_t AddImage(int32_t sheet, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (canvas.imageCount >= kMaxImages) return -1;
  canvas.images[canvas.imageCount] = Image{sheet, SDL_Rect{x, y, w, h}};
  return canvas.imageCount++;
}

namespace {

// The fill ClearScreen asked for, done once anything else draws on the screen or reads it.
void SettleClear() {
  if (!canvas.clearPending) return;
  canvas.clearPending = false;
  SDL_FillRect(canvas.screen, nullptr, SDL_MapRGB(canvas.screen->format, 0, 0, 0));
}

}  // namespace

SDL_Surface* DrawingTarget() {
  if (canvas.overlayOn) return canvas.overlay;
  SettleClear();
  return canvas.screen;
}

bool OpenCanvas() {
  canvas = Canvas();
  // Undrawn, nothing is composed: no surface either, so sessions on several threads share
  // nothing of SDL's (its pixel formats are shared between surfaces).
  if (!KitDrawing()) return true;
  canvas.screen =
      SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!canvas.screen) {
    Warn("cannot make the drawing area: %s", SDL_GetError());
    return false;
  }
  SDL_SetSurfaceBlendMode(canvas.screen, SDL_BLENDMODE_NONE);
  SDL_FillRect(canvas.screen, nullptr, SDL_MapRGB(canvas.screen->format, 0, 0, 0));
  return true;
}

void PrefetchPictures(const char* const* files, int32_t count) {
  DropPrefetched();
  if (!DrawsFrames(KitConfig())) return;  // nothing will be drawn
  for (int32_t i = 0; i < count && i < kMaxPrefetch; ++i) {
    SDL_strlcpy(prefetch.files[i], files[i], sizeof prefetch.files[i]);
    prefetch.count = i + 1;
  }
  prefetch.thread = SDL_CreateThread(DecodePrefetched, "mipo pictures", &prefetch);
  if (!prefetch.thread) prefetch.count = 0;  // decoded when loaded instead
}

void CloseCanvas() {
  DropPrefetched();
  for (int32_t i = 0; i < canvas.sheetCount; ++i) SDL_FreeSurface(canvas.sheets[i]);
  if (canvas.screen) SDL_FreeSurface(canvas.screen);
  if (canvas.overlay) SDL_FreeSurface(canvas.overlay);
  canvas = Canvas();
}

void ClearScreen() {
  if (!KitDrawing() || !canvas.screen) return;
  if (canvas.overlayOn) {
    SDL_FillRect(canvas.overlay, nullptr, SDL_MapRGB(canvas.screen->format, 0, 0, 0));
    return;
  }
  // Left for the next drawing to do: a picture over all of the screen makes it needless.
  canvas.clearPending = true;
}

void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) {
  if (!KitDrawing() || x2 <= x1 || y2 <= y1) return;
  // Widen to 64 bits: course boxes can sit far outside the screen.
  const int64_t left = x1 < -1 ? -1 : x1;
  const int64_t top = y1 < -1 ? -1 : y1;
  const int64_t right = x2 > kScreenWidth + 1 ? kScreenWidth + 1 : x2;
  const int64_t bottom = y2 > kScreenHeight + 1 ? kScreenHeight + 1 : y2;
  if (right <= left || bottom <= top) return;
  SDL_Rect rect = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                   static_cast<int>(bottom - top)};
  SDL_FillRect(
      DrawingTarget(), &rect,
      SDL_MapRGB(canvas.screen->format, (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
}

void DrawImage(int32_t x, int32_t y, int32_t handle, bool transparent) {
  if (!KitDrawing() || handle < 0 || handle >= canvas.imageCount) return;
  const Image& image = canvas.images[handle];
  SDL_Surface* sheet = canvas.sheets[image.sheet];
  const int32_t keyed = transparent ? 1 : 0;
  if (canvas.sheetKeyed[image.sheet] != keyed) {
    SDL_SetColorKey(sheet, transparent ? SDL_TRUE : SDL_FALSE, SDL_MapRGB(sheet->format, 0, 0, 0));
    canvas.sheetKeyed[image.sheet] = keyed;
  }
  SDL_Rect source = image.source;
  SDL_Rect target = {x, y, image.source.w, image.source.h};
  // Opaque over every pixel of the screen (the background, every frame): the clear under it
  // would be overwritten whole.
  if (!canvas.overlayOn && !transparent && x <= 0 && y <= 0 &&
      int64_t{x} + image.source.w >= kScreenWidth && int64_t{y} + image.source.h >= kScreenHeight) {
    canvas.clearPending = false;
  }
  SDL_BlitSurface(sheet, &source, DrawingTarget(), &target);
}

bool SaveScreenshot(const char* file) {
  if (canvas.screen) SettleClear();
  return canvas.screen && IMG_SavePNG(canvas.screen, file) == 0;
}

uint32_t ScreenPixel(int32_t x, int32_t y) {
  if (!canvas.screen || x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
  SettleClear();
  const auto* row = static_cast<const uint8_t*>(canvas.screen->pixels) + y * canvas.screen->pitch;
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

uint32_t ShownPixel(int32_t x, int32_t y) {
  const SDL_Surface* shown = DrawingTarget();
  if (!shown || x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
  const auto* row = static_cast<const uint8_t*>(shown->pixels) + y * shown->pitch;
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

void BeginOverlay(int32_t dim) {
  if (!canvas.screen) return;
  SettleClear();
  if (!canvas.overlay) {
    canvas.overlay = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32,
                                                    SDL_PIXELFORMAT_ARGB8888);
    if (!canvas.overlay) return;  // the shell's screens then draw on nothing
    SDL_SetSurfaceBlendMode(canvas.overlay, SDL_BLENDMODE_NONE);
  }
  DimPicture(static_cast<const uint32_t*>(canvas.screen->pixels), canvas.screen->pitch,
             static_cast<uint32_t*>(canvas.overlay->pixels), canvas.overlay->pitch, kScreenWidth,
             kScreenHeight, dim);
  canvas.overlayOn = true;
}

void EndOverlay() {
  if (!canvas.overlayOn) return;
  canvas.overlayOn = false;
  ShowFrame();
}
