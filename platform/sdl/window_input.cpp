// What the window hears: its events, the keyboard and the pads, in the game's key bits; and
// the window's side of the kit.
#include <SDL.h>

#include <cstdint>

#include "platform/bindings.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/keyboard.h"
#include "platform/sdl/kit_parts.h"
#include "platform/sdl/window.h"

namespace {

// Keys that work the window rather than the game: never seen as a game key or a raw press.
bool HandleWindowKey(const SDL_Keysym& key) {
  switch (WindowKeyOf(key)) {
    case WindowKey::Fullscreen:
      ToggleFullscreen();
      return true;
    case WindowKey::Mute:
      SetMuted(!Muted());
      ShowCaption();
      return true;
    case WindowKey::None:
      break;
  }
  return false;
}

// Every close that arrives as an event is the player's doing.
void HandleEvent(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    MarkClosing(true);
  } else if (event.type == SDL_CONTROLLERDEVICEADDED || event.type == SDL_CONTROLLERDEVICEREMOVED) {
    HandlePadEvent(Backend().win.pads, event);
  } else if (event.type == SDL_KEYDOWN && event.key.repeat == 0 &&
             HandleWindowKey(event.key.keysym)) {
    // Fullscreen or mute: taken by the window, never seen as a game key.
  } else if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
    Backend().win.pressed |= KeyPresses(KitBindings(), event.key.keysym.scancode);
    Backend().win.raw = RawPress{1, event.key.keysym.scancode};
  } else if (event.type == SDL_CONTROLLERBUTTONDOWN) {
    Backend().win.pressed |= ButtonPresses(KitBindings(), event.cbutton.button);
    Backend().win.raw = RawPress{2, event.cbutton.button};
    Backend().win.pads.lastUsed = event.cbutton.which + 1;
  } else if (event.type == SDL_WINDOWEVENT) {
    switch (event.window.event) {
      case SDL_WINDOWEVENT_CLOSE:
        MarkClosing(true);
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        Backend().win.focused = true;
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        Backend().win.focused = false;
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
        Backend().win.minimised = true;
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_SHOWN:
        Backend().win.minimised = false;
        Backend().win.reshow = true;
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        Backend().win.reshow = true;
        break;
      default:
        break;
    }
  }
}

void Pump() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
}

// The keyboard as SDL last saw it and the pads, in the game's key bits.
uint32_t Held() {
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  return KeyboardHeld(KitBindings(), state, count, static_cast<uint16_t>(SDL_GetModState())) |
         HeldOnPads(Backend().win.pads, KitBindings());
}

uint32_t TakePressed() {
  const uint32_t pressed = Backend().win.pressed;
  Backend().win.pressed = 0;
  return pressed;
}

bool Active() { return Backend().win.focused && !Backend().win.minimised; }

void Wait(int32_t milliseconds) {
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, milliseconds)) HandleEvent(event);
  Pump();
  if (Backend().win.reshow && !Backend().win.minimised)
    ShowScreen();  // resized or uncovered while holding still
}

bool Shows() { return Backend().win.window != nullptr; }

}  // namespace

const HostKind kWindowHost = {OpenWindow, CloseWindow,      Pump,       Held,  TakePressed, Active,
                              Wait,       WaitForNextFrame, ShowScreen, Shows, SetIcon};

// Headless these find no press and no pad: the window's state stays empty there.
RawPress TakeRawPress() {
  const RawPress raw = Backend().win.raw;
  Backend().win.raw = RawPress{0, 0};
  return raw;
}

bool PadConnected() { return AnyPad(Backend().win.pads); }

PadFamily ConnectedPadFamily() { return FamilyOfPads(Backend().win.pads); }
