// The picture in the window's own pixels: at a whole multiple, or filling the window (a whole
// multiple up, then one smooth step down), centred on black, with the border note.
#include <SDL.h>

#include <cstdio>

#include "platform/host.h"
#include "platform/platform.h"
#include "platform/sdl/kit_parts.h"
#include "platform/sdl/scale.h"
#include "platform/sdl/window.h"

namespace {

constexpr int32_t kNoteSize = 15;
// Below this much border the note goes over the bottom of the picture.
constexpr int32_t kNoteRoom = 20;
// Wider or taller windows show the whole multiple.
constexpr int32_t kMaxFillSide = 8192;

// The window's pixels as ScalePixels can write them: 32 bits, the picture's layout.
bool Direct(const SDL_Surface* window) {
  const Uint32 format = window->format->format;
  return (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) &&
         !SDL_MUSTLOCK(window);
}

SDL_Rect ShowWhole(SDL_Surface* window, SDL_Surface* picture, int32_t scale, int32_t x, int32_t y) {
  const SDL_Rect shown = {x, y, kScreenWidth * scale, kScreenHeight * scale};
  if (Direct(window) && x >= 0 && y >= 0) {
    auto* origin = static_cast<uint8_t*>(window->pixels) +
                   static_cast<std::ptrdiff_t>(y) * window->pitch + x * 4;
    ScalePixels(static_cast<const uint32_t*>(picture->pixels), picture->pitch, kScreenWidth,
                kScreenHeight, scale, reinterpret_cast<uint32_t*>(origin), window->pitch);
  } else {
    // Any other layout, or a window too small for the picture: SDL converts and clips.
    SDL_Rect target = shown;
    SDL_BlitScaled(picture, nullptr, window, &target);
  }
  return shown;
}

// Sharp pixels at any size: blocks of a whole multiple, whose edges alone blend as they shrink.
// The taps are worked out again only when the window's size changes.
SDL_Rect ShowFilled(SDL_Surface* window, SDL_Surface* picture, const FilledPlacement& at) {
  SDL_Rect shown = {at.x, at.y, at.width, at.height};
  KitWindow& win = Backend().win;
  if (!Direct(window) || at.x < 0 || at.y < 0 || at.width > kMaxFillSide ||
      at.height > kMaxFillSide) {
    SDL_Rect target = shown;
    SDL_BlitScaled(picture, nullptr, window, &target);
    return shown;
  }
  if (win.across.empty()) {
    win.across.resize(kMaxFillSide);
    win.down.resize(kMaxFillSide);
  }
  const FilledPlacement& tapped = win.tapped;
  if (tapped.width != at.width || tapped.height != at.height || tapped.upscale != at.upscale) {
    FillTaps(kScreenWidth, at.upscale, at.width, win.across.data());
    FillTaps(kScreenHeight, at.upscale, at.height, win.down.data());
    win.tapped = at;
  }
  auto* origin = static_cast<uint8_t*>(window->pixels) +
                 static_cast<std::ptrdiff_t>(at.y) * window->pitch + at.x * 4;
  ScaleSmooth(static_cast<const uint32_t*>(picture->pixels), picture->pitch, kScreenWidth,
              kScreenHeight, win.across.data(), at.width, win.down.data(), at.height,
              reinterpret_cast<uint32_t*>(origin), window->pitch);
  return shown;
}

// The note in the border below the picture, else over the picture's bottom on a black band;
// where it went, in `where`.
bool ShowNote(SDL_Surface* window, const SDL_Rect& shown, SDL_Rect& where) {
  if (!Backend().win.noteText[0]) return false;
  if (!Backend().win.note)
    Backend().win.note = RenderLine(kNoteSize, MakeColor(255, 255, 255), Backend().win.noteText);
  if (!Backend().win.note) return false;
  const int32_t bottom = shown.y + shown.h < window->h ? shown.y + shown.h : window->h;
  const int32_t border = window->h - bottom;
  where = {(window->w - Backend().win.note->w) / 2, 0, Backend().win.note->w,
           Backend().win.note->h};
  if (border >= kNoteRoom) {
    where.y = bottom + (border - Backend().win.note->h) / 2;
  } else {
    where.y = bottom - Backend().win.note->h - 2;
    SDL_Rect band = {where.x - 4, where.y - 1, where.w + 8, where.h + 2};
    SDL_FillRect(window, &band, SDL_MapRGB(window->format, 0, 0, 0));
    where = band;
  }
  SDL_Rect target = {(window->w - Backend().win.note->w) / 2,
                     where.y + (where.h - Backend().win.note->h) / 2, Backend().win.note->w,
                     Backend().win.note->h};
  SDL_BlitSurface(Backend().win.note, nullptr, window, &target);
  return true;
}

}  // namespace

// The window's pixels are fetched every time: SDL replaces them when the window changes size,
// and only then (or when the layout changes) are the borders cleared.
void ShowScreen() {
  // Uncovered parts of the window hold whatever covered them: resend all of it, borders too.
  const bool exposed = Backend().win.reshow;
  Backend().win.reshow = false;
  SDL_Surface* window = SDL_GetWindowSurface(Backend().win.window);
  SDL_Surface* picture = DrawingTarget();
  if (!window || !picture) return;
  const bool cleared = window != Backend().win.cleared || window->w != Backend().win.clearedW ||
                       window->h != Backend().win.clearedH;
  if (cleared) {
    SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 0, 0, 0));
    Backend().win.cleared = window;
    Backend().win.clearedW = window->w;
    Backend().win.clearedH = window->h;
  }
  SDL_Rect shown;
  const FilledPlacement filled =
      Backend().win.fill ? PlaceFilled(window->w, window->h, kScreenWidth, kScreenHeight)
                         : FilledPlacement{};
  if (Backend().win.fill && !filled.whole) {
    shown = ShowFilled(window, picture, filled);
  } else if (Backend().win.fill) {
    shown = ShowWhole(window, picture, filled.upscale, filled.x, filled.y);
  } else {
    const Placement at = PlacePicture(window->w, window->h, kScreenWidth, kScreenHeight);
    shown = ShowWhole(window, picture, at.scale, at.x, at.y);
  }
  SDL_Rect rects[2] = {shown, {}};
  const bool noted = ShowNote(window, shown, rects[1]);
  // Unchanged borders need not be sent again: fullscreen, they are most of the screen.
  if (cleared || exposed || shown.x < 0 || shown.y < 0) {
    SDL_UpdateWindowSurface(Backend().win.window);
  } else {
    SDL_UpdateWindowSurfaceRects(Backend().win.window, rects, noted ? 2 : 1);
  }
}

void FreeShown() {
  if (Backend().win.note) SDL_FreeSurface(Backend().win.note);
  Backend().win.note = nullptr;
}

void SetFillScreen(bool on) {
  Backend().win.fill = on;
  Backend().win.cleared = nullptr;  // the picture moves: clear the borders it leaves
}

void SetBorderNote(const char* text) {
  if (!Backend().win.window) return;
  char next[sizeof Backend().win.noteText];
  std::snprintf(next, sizeof next, "%s", text ? text : "");
  if (SDL_strcmp(next, Backend().win.noteText) == 0) return;
  std::snprintf(Backend().win.noteText, sizeof Backend().win.noteText, "%s", next);
  if (Backend().win.note) SDL_FreeSurface(Backend().win.note);
  Backend().win.note = nullptr;
  Backend().win.cleared = nullptr;  // the old note goes with the borders
}
