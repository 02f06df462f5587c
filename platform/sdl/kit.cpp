// The kit on SDL2, SDL2_image, SDL2_ttf, libmpg123 and fontconfig: start-up and shut-down of
// its parts, the session's part of SDL's, and the folders SDL knows. The frame count, the end of
// a session and random numbers are the core's (platform/core/session.cpp).
//
// Every frame is composed in one 400 x 300 software surface that persists between frames (the
// title menu never clears it). The window, when there is one, only ever shows a copy of it, so
// the game and the headless simulator draw exactly the same pixels.
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"
#include "platform/platform.h"
#include "platform/sdl/kit_parts.h"

KitBackend* NewBackend() { return new KitBackend(); }

void FreeBackend(KitBackend* backend) { delete backend; }

void BackendPump() { Backend().host->pump(); }

uint32_t BackendHeld() { return Backend().host->held(); }

bool InitKit(const char* caption) {
  StartSession();
  const HostConfig& config = KitConfig();
  const bool drawing = KitDrawing();
  Backend().host = config.headless ? &kHeadlessHost : &kWindowHost;
  SetMuted(config.muted);

  // The environment is set before the font search's thread starts: setenv beside a thread that
  // reads the environment (fontconfig does, all through its start) can pull it from under it.
  if (!config.headless) SetWindowEnvironment();
  if (drawing) StartFontSearch();  // meanwhile the window opens
  if (!Backend().host->open(caption) || !OpenCanvas()) {
    EndKit();
    return false;
  }
  SessionOpened();
  return true;
}

void EndKit() {
  CloseParts();
  Backend().host->close();
  // A headless session without pictures or sound started nothing of SDL's, and SDL_Quit would
  // write SDL's globals beside other such sessions on other threads.
  const HostConfig& config = KitConfig();
  const bool startedSdl = !config.headless || config.audio || KitDrawing();
  if (Kit().initialised && startedSdl) SDL_Quit();
  EndSession();
}

bool HasWindow() { return Backend().host->hasWindow(); }

bool WindowActive() { return Backend().host->active(); }

void WaitForEvents(int32_t milliseconds) {
  if (!Kit().closing) Backend().host->wait(milliseconds);
}

uint32_t TakePressedKeys() { return Backend().host->takePressed(); }

uint32_t HeldKeys() { return Backend().host->held(); }

void JoinThread(SDL_Thread*& thread) {
  if (!thread) return;
  SDL_WaitThread(thread, nullptr);
  thread = nullptr;
}

void PaceFrame() { Backend().host->pace(); }

void ShowFrame() { Backend().host->show(); }

void SetWindowIcon(const char* file) { Backend().host->setIcon(file); }

bool ProgramFolder(char* folder, int32_t size) {
  char* base = SDL_GetBasePath();
  if (!base) return false;
  const int written = std::snprintf(folder, static_cast<size_t>(size), "%s", base);
  SDL_free(base);
  return written > 0 && written < size;
}

bool UserDataFolder(char* folder, int32_t size) {
  // The XDG rules: an empty XDG_DATA_HOME is unset and a relative one is ignored. SDL takes
  // either as it is, saving in /mipo or under whatever folder the game started in.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] != '/') unsetenv("XDG_DATA_HOME");
  // No organisation: the folder is named after the game alone, as players look for it.
  char* path = SDL_GetPrefPath("", "mipo");
  if (!path) {
    std::snprintf(folder, static_cast<size_t>(size), "%s", SDL_GetError());
    return false;
  }
  size_t length = std::strlen(path);
  while (length > 1 && path[length - 1] == '/') path[--length] = '\0';
  const int written = std::snprintf(folder, static_cast<size_t>(size), "%s", path);
  SDL_free(path);
  if (written > 0 && written < size) return true;
  std::snprintf(folder, static_cast<size_t>(size), "its name is too long");
  return false;
}

void ShowStartFailure() {
  if (isatty(STDERR_FILENO)) return;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!(display && *display) && !(wayland && *wayland)) return;
  // Asked for an invisible driver (as the tests do), nothing could be seen: no box to wait on.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
    return;
  }
  char reason[512];
  LastWarning(reason, sizeof reason);
  if (!reason[0]) return;
  char text[640];
  std::snprintf(text, sizeof text, "mipo cannot start: %s.", reason);
  // Fails at once when the display does not answer: then there was no one to tell.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "mipo cannot start", text, nullptr);
}
