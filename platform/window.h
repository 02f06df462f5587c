// The window's state, shared by its two files: window.cpp (opening it, showing the picture,
// pacing, caption and fullscreen) and window_input.cpp (events, keyboard and pads). Nothing
// outside platform/ includes this.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/gamepad.h"

struct Window {
  SDL_Window* window = nullptr;
  char caption[64] = {};
  bool fullscreen = false;
  // The window pixels the borders were last cleared in; SDL replaces them on a resize.
  SDL_Surface* cleared = nullptr;
  int32_t clearedW = 0;
  int32_t clearedH = 0;
  bool reshow = false;  // exposed or resized since last shown: send all of it, borders too
  bool focused = true;
  bool minimised = false;
  uint32_t pressed = 0;     // Key bits pressed since the driver last asked
  int64_t lastPresent = 0;  // CLOCK_MONOTONIC, ns
  Pads pads = {};
};

extern Window win;

bool OpenWindow(const char* caption);
void CloseWindow();
// Copies the picture into the window, at the largest whole multiple that fits, centred.
void ShowScreen();
void WaitForNextFrame();
void ShowCaption();
void ToggleFullscreen();
void SetIcon(const char* file);
