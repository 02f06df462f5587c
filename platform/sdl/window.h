// The window's state, shared by its files: window.cpp (opening it, pacing, caption, size and
// fullscreen), window_show.cpp (the picture in the window's pixels, the border note) and
// window_input.cpp (events, keyboard and pads). Nothing outside platform/ includes this.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/host.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/scale.h"

struct KitWindow {
  SDL_Window* window = nullptr;
  char caption[64] = {};
  bool fullscreen = false;
  // The window pixels the borders were last cleared in; SDL replaces them on a resize.
  SDL_Surface* cleared = nullptr;
  int32_t clearedW = 0;
  int32_t clearedH = 0;
  bool reshow = false;  // exposed or resized since last shown: send all of it, borders too
  bool fill = false;    // any size of the right shape, not only whole multiples
  char noteText[128] = {};
  SDL_Surface* note = nullptr;  // noteText drawn, once
  bool focused = true;
  bool minimised = false;
  uint32_t pressed = 0;   // Key bits pressed since the driver last asked
  RawPress raw = {0, 0};  // the last key or button pressed since the driver last asked
  double due = 0;         // when the next frame is due (CLOCK_MONOTONIC, ms); 0 before the first
  Pads pads = {};
  // The taps of the filled picture, worked out again only when the window's size changes.
  std::vector<FillTap> across;
  std::vector<FillTap> down;
  FilledPlacement tapped = {};
};

bool OpenWindow(const char* caption);
void CloseWindow();
// Copies the picture (the overlay while it is on) into the window, at the largest whole
// multiple that fits or filling it, centred, with the border note.
void ShowScreen();
// Lets go of what ShowScreen keeps between frames.
void FreeShown();
void WaitForNextFrame();
void ShowCaption();
void ToggleFullscreen();
void SetIcon(const char* file);
