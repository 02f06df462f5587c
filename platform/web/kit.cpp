// The browser kit: start-up and shut-down of its parts beside a page or nothing. The frame
// count, the end of a session and random numbers are the core's (platform/core/session.cpp).
#include <cstdio>

#include "platform/host.h"
#include "platform/platform.h"
#include "platform/web/web_parts.h"

KitBackend* NewBackend() { return new KitBackend(); }

void FreeBackend(KitBackend* backend) { delete backend; }

void BackendPump() { SidePump(); }

uint32_t BackendHeld() { return SideSample(); }

bool InitKit(const char*) {
  StartSession();
  if (!SideOpen()) return false;
  OpenCanvas();
  SessionOpened();
  return true;
}

void EndKit() {
  CloseParts();
  if (Kit().initialised) SideClose();
  EndSession();
}

bool HasWindow() { return SideHasWindow(); }
bool WindowActive() { return SideActive(); }
// The page never waits: the browser calls it back for every frame.
void WaitForEvents(int32_t) {}
uint32_t TakePressedKeys() { return SideTakePressed(); }
uint32_t HeldKeys() { return SideHeld(); }
// The page keeps time itself, on the browser's animation frames (platform/core/pacing.h).
void PaceFrame() {}
void ShowFrame() {
  SideShow(DrawingPixels());
  ReadOneWaitingSheet();
}
// The page's icon, size and window are the page's own.
void SetWindowIcon(const char*) {}
void SetWindowScale(int32_t) {}
int32_t WindowScaleLimit() { return 16; }
// The browser hands the clipboard to a page only in a paste event's handler.
int32_t ClipboardText(char*, int32_t) { return -1; }

// Not asked for in a browser: the data sits in deta/ beside the page, the saves in its storage.
bool ProgramFolder(char*, int32_t) { return false; }
bool UserDataFolder(char* folder, int32_t size) {
  std::snprintf(folder, static_cast<size_t>(size), "a browser has no such folder");
  return false;
}
