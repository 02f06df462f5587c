// The window: opened on the display the player has (never an invisible stand-in), 60 frames a
// second by our own clock, the caption, its size and fullscreen.
#include "platform/sdl/window.h"

#include <SDL.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/pacing.h"
#include "platform/platform.h"
#include "platform/sdl/asset_file.h"
#include "platform/sdl/kit_parts.h"
#include "platform/sdl/scale.h"

namespace {

// The settings' largest: 6400 x 4800, past any screen there is.
constexpr int32_t kMaxWindowScale = 16;
// Desktops match the window to the installed desktop entry by this (X11 class, Wayland app id).
const char* const kAppId = "io.github.mipogame.Mipo";

void OnHangUp(int) { raise(SIGTERM); }

// SDL turns SIGTERM and SIGINT into a quit, which saves the session on the way out; a closed
// terminal sends SIGHUP, which would kill the game with the session unsaved. Passed on as
// SIGTERM only while SDL is the one catching that, and unless SIGHUP was set aside (nohup).
void HangUpLikeTerminate() {
  struct sigaction terminate {};
  struct sigaction hangUp {};
  if (sigaction(SIGTERM, nullptr, &terminate) != 0 || terminate.sa_handler == SIG_DFL ||
      terminate.sa_handler == SIG_IGN || sigaction(SIGHUP, nullptr, &hangUp) != 0 ||
      hangUp.sa_handler != SIG_DFL) {
    return;
  }
  hangUp.sa_handler = OnHangUp;
  sigemptyset(&hangUp.sa_mask);
  hangUp.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &hangUp, nullptr);
}

bool IsInvisibleDriver(const char* driver) {
  return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// The largest multiple that fits `display`'s usable area with the window's frame (none known
// before the window shows).
int32_t FitsDisplay(int display) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return kMaxWindowScale;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (Backend().win.window &&
      SDL_GetWindowBordersSize(Backend().win.window, &top, &left, &bottom, &right) != 0) {
    top = left = bottom = right = 0;
  }
  return FittingScale(usable.w, usable.h, left + right, top + bottom, kScreenWidth, kScreenHeight,
                      kMaxWindowScale);
}

int WindowDisplay() {
  const int display = Backend().win.window ? SDL_GetWindowDisplayIndex(Backend().win.window) : 0;
  return display < 0 ? 0 : display;
}

double MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

void SetWindowEnvironment() {
  // Read when the video subsystem starts; a class the player set still wins.
  setenv("SDL_VIDEO_X11_WMCLASS", kAppId, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", kAppId, 0);
  // With no session bus, the D-Bus library SDL uses would fork a bus launcher from a process
  // whose font search already runs, and a child forked beside a busy thread can hang, and the
  // game with it, before the window shows. The game needs no bus.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

bool OpenWindow(const char* caption) {
  Backend().win = KitWindow();
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool onX11 = display && *display;
  if (!onX11 && !(wayland && *wayland)) {
    // Checked first: SDL's own probing would print its complaints before ours.
    Warn("cannot open a window: DISPLAY is not set");
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Warn("cannot open a window: %s", SDL_GetError());
    return false;
  }
  HangUpLikeTerminate();
  // SDL quietly falls back to invisible drivers when the display does not answer; a game nobody
  // can see is no use, so ask once more for the display itself and report why it failed.
  if (IsInvisibleDriver(SDL_GetCurrentVideoDriver())) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Overriding: a plain hint loses to SDL_VIDEODRIVER, which would bring the same driver back.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, onX11 ? "x11" : "wayland", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      Warn("cannot open a window on %s: %s", onX11 ? display : wayland, SDL_GetError());
      return false;
    }
    if (IsInvisibleDriver(SDL_GetCurrentVideoDriver())) {
      Warn("cannot open a window on %s: only an invisible driver started",
           onX11 ? display : wayland);
      return false;
    }
  }
  // The picture is composed in software, so it goes straight into the window's own pixels
  // (shared memory on X11). SDL would otherwise back the window with OpenGL, which without a
  // GPU is a software rasteriser: two more threads, most of the game's memory and a slow
  // start, all for one copy a frame. SDL_FRAMEBUFFER_ACCELERATION=1 in the environment still
  // asks for GL. Frames are paced by our own clock, never by vsync, which would run a 120 Hz
  // display twice as fast.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  int32_t scale = KitConfig().scale;
  SDL_Rect usable;
  if (scale <= 0) {
    scale = SDL_GetDisplayUsableBounds(0, &usable) == 0
                ? StartScale(usable.w, usable.h, kScreenWidth, kScreenHeight)
                : 1;
  }
  // A size kept from a larger screen opens at the largest this one has room for; the settings
  // keep theirs until the player picks another.
  if (scale > FitsDisplay(0)) scale = FitsDisplay(0);
  std::snprintf(Backend().win.caption, sizeof Backend().win.caption, "%s", caption);
  Backend().win.window = SDL_CreateWindow(
      caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * scale,
      kScreenHeight * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!Backend().win.window) {
    Warn("cannot open a window: %s", SDL_GetError());
    return false;
  }
  SDL_Surface* pixels = SDL_GetWindowSurface(Backend().win.window);
  if (!pixels) {
    Warn("cannot draw in the window: %s", SDL_GetError());
    return false;
  }
  SDL_SetWindowMinimumSize(Backend().win.window, kScreenWidth, kScreenHeight);
  SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  if (arrow) SDL_SetCursor(arrow);
  SDL_FillRect(pixels, nullptr, SDL_MapRGB(pixels->format, 0, 0, 0));
  SDL_UpdateWindowSurface(Backend().win.window);
  ShowCaption();
  SDL_ShowWindow(Backend().win.window);
  if (KitConfig().fullscreen) ToggleFullscreen();
  // Pads are optional: without the subsystem the keyboard still plays.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  const Uint32 flags = SDL_GetWindowFlags(Backend().win.window);
  Backend().win.focused = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
  Backend().win.minimised = (flags & SDL_WINDOW_MINIMIZED) != 0;
  Backend().win.due = 0;
  return true;
}

void CloseWindow() {
  CloseAllPads(Backend().win.pads);
  FreeShown();
  if (Backend().win.window) {
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_DestroyWindow(Backend().win.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  Backend().win = KitWindow();
}

// The caption tells whether the sound is off: the picture itself stays exactly the game's.
void ShowCaption() {
  if (!Backend().win.window) return;
  char title[96];
  std::snprintf(title, sizeof title, Muted() ? "%s (muted)" : "%s", Backend().win.caption);
  SDL_SetWindowTitle(Backend().win.window, title);
}

// Desktop fullscreen keeps the screen's mode, so nothing flickers or resizes behind the game.
void ToggleFullscreen() {
  if (!Backend().win.window) return;
  const bool on = !Backend().win.fullscreen;
  if (SDL_SetWindowFullscreen(Backend().win.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    return;
  Backend().win.fullscreen = on;
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
}

// Headless, a plain setting.
void SetFullscreen(bool on) {
  if (!Backend().win.window) {
    Backend().win.fullscreen = on;
  } else if (on != Backend().win.fullscreen) {
    ToggleFullscreen();
  }
}

bool Fullscreen() { return Backend().win.fullscreen; }

int32_t WindowScaleLimit() {
  return Backend().win.window ? FitsDisplay(WindowDisplay()) : kMaxWindowScale;
}

// Fullscreen, the size waits for the window's return: SDL keeps it as the windowed size.
void SetWindowScale(int32_t scale) {
  if (!Backend().win.window) return;
  const int display = WindowDisplay();
  SDL_Rect usable;
  if (scale <= 0) {
    scale = SDL_GetDisplayUsableBounds(display, &usable) == 0
                ? StartScale(usable.w, usable.h, kScreenWidth, kScreenHeight)
                : 1;
  }
  const int32_t limit = FitsDisplay(display);
  if (scale > limit) scale = limit;
  SDL_SetWindowSize(Backend().win.window, kScreenWidth * scale, kScreenHeight * scale);
  if (!Backend().win.fullscreen) {
    SDL_SetWindowPosition(Backend().win.window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  }
  Backend().win.reshow = true;
}

// An absolute deadline on the monotonic clock: the kernel wakes us within a fraction of a
// millisecond, and errors in one sleep do not carry into the next. No spinning.
void WaitForNextFrame() {
  // The first frame shows as soon as it is ready (the black window before it is no frame), and
  // the pace is kept from there.
  if (Backend().win.due == 0) {
    const double now = MonotonicMs();
    FrameDue(Backend().win.due, now, 0);
    NextFrame(Backend().win.due, now, StepMs(GameSpeed()));
    return;
  }
  const int64_t target = static_cast<int64_t>(Backend().win.due * 1'000'000.0);
  const timespec deadline = {static_cast<time_t>(target / 1'000'000'000),
                             static_cast<long>(target % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
  // Late by more than a frame (a stall, a debugger): start afresh rather than racing to catch up.
  NextFrame(Backend().win.due, MonotonicMs(), StepMs(GameSpeed()));
}

void SetIcon(const char* file) {
  if (!Backend().win.window) return;
  std::vector<uint8_t> bytes;
  if (!ReadAssetFile(file, bytes)) return;
  const PictureHeader header = ReadPictureHeader(bytes.data(), bytes.size());
  if (header.width > kMaxIconSide || header.height > kMaxIconSide) {
    Warn(
        "%s is %lld x %lld, larger than the %d x %d a window icon may be: the "
        "desktop's own icon is shown",
        file, static_cast<long long>(header.width), static_cast<long long>(header.height),
        kMaxIconSide, kMaxIconSide);
    return;
  }
  SDL_Surface* icon = DecodeCheckedPicture(bytes, kMaxIconSide);
  if (!icon) return;  // the desktop's own icon, then
  SDL_SetWindowIcon(Backend().win.window, icon);
  SDL_FreeSurface(icon);
}
