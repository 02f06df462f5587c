#include "platform/sdl/keyboard.h"

#include <cstring>

#include "platform/bindings.h"
#include "platform/host.h"

WindowKey WindowKeyOf(const SDL_Keysym& key) {
  const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
  if (key.scancode == SDL_SCANCODE_F11 || (enter && (key.mod & KMOD_ALT) != 0)) {
    return WindowKey::Fullscreen;
  }
  if (key.scancode == SDL_SCANCODE_M) return WindowKey::Mute;
  return WindowKey::None;
}

uint32_t KeyboardHeld(const Bindings& bindings, const uint8_t* state, int32_t count,
                      uint16_t modifiers) {
  if ((modifiers & KMOD_ALT) == 0 || count <= 0) return KeysFromKeyboard(bindings, state, count);
  // A copy without the Enter keys; 512 bytes on the stack, only while Alt is down.
  uint8_t withoutEnter[SDL_NUM_SCANCODES];
  const int32_t kept = count < SDL_NUM_SCANCODES ? count : SDL_NUM_SCANCODES;
  std::memcpy(withoutEnter, state, static_cast<size_t>(kept));
  for (const int32_t enter : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) {
    if (enter < kept) withoutEnter[enter] = 0;
  }
  return KeysFromKeyboard(bindings, withoutEnter, kept);
}
