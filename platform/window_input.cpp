// What the window hears: its events, the keyboard and the pads, in the game's key bits; and
// the window's side of the kit.
#include <SDL.h>

#include <cstdint>

#include "platform/gamepad.h"
#include "platform/kit_parts.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace {

// The game's keys on the keyboard.
constexpr struct {
  SDL_Scancode scancode;
  Key key;
} kKeyboard[] = {
    {SDL_SCANCODE_ESCAPE, kKeyEscape}, {SDL_SCANCODE_Z, kKeyZ},
    {SDL_SCANCODE_X, kKeyX},           {SDL_SCANCODE_SPACE, kKeySpace},
    {SDL_SCANCODE_UP, kKeyUp},         {SDL_SCANCODE_DOWN, kKeyDown},
    {SDL_SCANCODE_LEFT, kKeyLeft},     {SDL_SCANCODE_RIGHT, kKeyRight},
};

uint32_t ScancodeKeys(SDL_Scancode scancode) {
  uint32_t keys = 0;
  for (const auto& entry : kKeyboard) keys |= entry.scancode == scancode ? entry.key : 0u;
  return keys;
}

// The keyboard as SDL last saw it, in the game's key bits.
uint32_t KeyboardKeys() {
  const Uint8* state = SDL_GetKeyboardState(nullptr);
  uint32_t keys = 0;
  for (const auto& entry : kKeyboard) keys |= state[entry.scancode] ? entry.key : 0u;
  return keys;
}

// Keys that work the window rather than the game: none of them is one of the game's keys.
bool HandleWindowKey(const SDL_Keysym& key) {
  const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
  if (key.scancode == SDL_SCANCODE_F11 || (enter && (key.mod & KMOD_ALT) != 0)) {
    ToggleFullscreen();
    return true;
  }
  if (key.scancode == SDL_SCANCODE_M) {
    SetMuted(!Muted());
    ShowCaption();
    return true;
  }
  return false;
}

// Every close that arrives as an event is the player's doing.
void HandleEvent(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    MarkClosing(true);
  } else if (event.type == SDL_CONTROLLERDEVICEADDED || event.type == SDL_CONTROLLERDEVICEREMOVED) {
    HandlePadEvent(win.pads, event);
  } else if (event.type == SDL_KEYDOWN && event.key.repeat == 0 &&
             HandleWindowKey(event.key.keysym)) {
    // Fullscreen or mute: taken by the window, never seen as a game key.
  } else if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
    win.pressed |= ScancodeKeys(event.key.keysym.scancode);
  } else if (event.type == SDL_CONTROLLERBUTTONDOWN) {
    win.pressed |= ButtonKeys(static_cast<SDL_GameControllerButton>(event.cbutton.button));
  } else if (event.type == SDL_WINDOWEVENT) {
    switch (event.window.event) {
      case SDL_WINDOWEVENT_CLOSE:
        MarkClosing(true);
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        win.focused = true;
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        win.focused = false;
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
        win.minimised = true;
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_SHOWN:
        win.minimised = false;
        win.reshow = true;
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        win.reshow = true;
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

uint32_t Held() { return KeyboardKeys() | HeldOnPads(win.pads); }

uint32_t TakePressed() {
  const uint32_t pressed = win.pressed;
  win.pressed = 0;
  return pressed;
}

bool Active() { return win.focused && !win.minimised; }

void Wait(int32_t milliseconds) {
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, milliseconds)) HandleEvent(event);
  Pump();
  if (win.reshow && !win.minimised) ShowScreen();  // resized or uncovered while holding still
}

bool Shows() { return win.window != nullptr; }

}  // namespace

const HostKind kWindowHost = {OpenWindow, CloseWindow,      Pump,       Held,  TakePressed, Active,
                              Wait,       WaitForNextFrame, ShowScreen, Shows, SetIcon};
