// The browser's canvas, a part of the session (canvas.cpp): the game's picture, the overlay,
// and the pictures the page decoded, cut into images.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

constexpr int32_t kMaxSheets = 32;
constexpr int32_t kMaxImages = 64;
constexpr uint32_t kOpaque = 0xFF000000u;

struct KitSheet {
  int32_t w;
  int32_t h;
  std::vector<uint32_t> pixels;  // empty when nothing is drawn
  // A picture the kit reads itself is read when first drawn, or after the first frame, one a
  // frame: the title's first frame waits for none but its own.
  bool waiting;
  char file[kMaxPath];
};

struct KitImage {
  int32_t sheet;
  int32_t x, y, w, h;
};

struct KitCanvas {
  uint32_t screen[kScreenWidth * kScreenHeight] = {};
  uint32_t overlay[kScreenWidth * kScreenHeight] = {};
  bool overlayOn = false;
  KitSheet sheets[kMaxSheets];
  int32_t sheetCount = 0;
  KitImage images[kMaxImages] = {};
  int32_t imageCount = 0;
};
