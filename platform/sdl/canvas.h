// The desktop's canvas, a part of the session (canvas.cpp): the back buffer, the overlay, the
// pictures decoded for drawing and those decoded ahead while the window opens.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/platform.h"

constexpr int32_t kMaxSheets = 32;
constexpr int32_t kMaxImages = 64;

// Sheets hold the decoded pictures; images are rectangles of them (whole pictures or frames).
struct KitImage {
  int32_t sheet;
  SDL_Rect source;
};

struct KitCanvas {
  SDL_Surface* screen = nullptr;
  SDL_Surface* overlay = nullptr;  // made at the first BeginOverlay
  bool overlayOn = false;
  bool clearPending = false;  // ClearScreen's fill of the screen, not done yet
  SDL_Surface* sheets[kMaxSheets] = {};
  int32_t sheetKeyed[kMaxSheets] = {};
  int32_t sheetCount = 0;
  KitImage images[kMaxImages] = {};
  int32_t imageCount = 0;
};

// Pictures decoded while the window opens: the decoding takes a few milliseconds the first
// frame would otherwise wait for.
constexpr int32_t kMaxPrefetch = 16;
struct KitPrefetch {
  SDL_Thread* thread = nullptr;
  int32_t count = 0;
  char files[kMaxPrefetch][kMaxPath] = {};
  SDL_Surface* sheets[kMaxPrefetch] = {};  // until LoadSheet takes them
};
