// How the desktop kit's files reach each other: each concern (the canvas and images, text,
// sound, the window or no window) keeps its own part of the session, and the kit (kit.cpp)
// starts and ends them in order. Nothing outside platform/ includes this.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/core/session.h"
#include "platform/host.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/canvas.h"
#include "platform/sdl/effects.h"
#include "platform/sdl/text.h"
#include "platform/sdl/window.h"

// kit.cpp: the session's part of SDL's.
// Waits for the kit's thread `thread` (reading files beside the start-up), if there is one.
void JoinThread(SDL_Thread*& thread);

// canvas.cpp: the back buffer and the images drawn on it.
// Where the drawing calls draw, and what a window shows: the overlay while it is on, else the
// back buffer.
SDL_Surface* DrawingTarget();
bool OpenCanvas();

// text.cpp: the font is looked for on a thread of its own from start-up on; OpenText opens it
// for the game's first text and warns once when there is none or a stand-in.
void StartFontSearch();
// A line in the game's face at `size`, as a surface of its own for the caller to free; null
// when there is no font or nothing to draw.
SDL_Surface* RenderLine(int32_t size, uint32_t color, const char* text);

// window.cpp: what the window's libraries read from the environment, set before any thread of
// the kit's runs.
void SetWindowEnvironment();

// What differs between a window and no window, chosen at InitKit.
struct HostKind {
  bool (*open)(const char* caption);
  void (*close)();
  void (*pump)();      // takes in the events that arrived
  uint32_t (*held)();  // Key bits held on the keyboard and pads, as last taken in
  uint32_t (*takePressed)();
  bool (*active)();
  void (*wait)(int32_t milliseconds);
  void (*pace)();
  void (*show)();
  bool (*hasWindow)();
  void (*setIcon)(const char* file);
};
extern const HostKind kWindowHost;    // window.cpp, window_input.cpp
extern const HostKind kHeadlessHost;  // headless.cpp

// The desktop's part of a session: which host it runs on, and each concern's own part.
struct KitBackend {
  const HostKind* host = &kHeadlessHost;
  KitCanvas canvas;
  KitPrefetch prefetch;
  KitText text;
  KitAudio audio;
  KitEffects effects;
  KitWindow win;
};
