#include "platform/sdl/gamepad.h"

#include "platform/bindings.h"
#include "platform/host.h"
#include "platform/platform.h"

void HandlePadEvent(Pads& pads, const SDL_Event& event) {
  if (event.type == SDL_CONTROLLERDEVICEADDED) {
    // A pad already open (SDL announces pads present at start-up too) is not opened twice.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(event.cdevice.which);
    for (SDL_GameController* pad : pads.open) {
      if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return;
    }
    for (SDL_GameController*& slot : pads.open) {
      if (slot) continue;
      slot = SDL_GameControllerOpen(event.cdevice.which);
      return;
    }
  } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
    for (SDL_GameController*& pad : pads.open) {
      if (pad &&
          SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == event.cdevice.which) {
        SDL_GameControllerClose(pad);
        pad = nullptr;
      }
    }
  }
}

uint32_t PadKeys(const Bindings& bindings, SDL_GameController* pad) {
  uint32_t held = 0;
  for (int32_t button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
    if (SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(button)) != 0) {
      held |= 1u << button;
    }
  }
  uint32_t keys = KeysFromButtons(bindings, held);
  // The stick leans as the d-pad presses.
  const int32_t stickX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
  const int32_t stickY = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
  if (stickY < -kStickDeadZone) keys |= kKeyUp;
  if (stickY > kStickDeadZone) keys |= kKeyDown;
  if (stickX < -kStickDeadZone) keys |= kKeyLeft;
  if (stickX > kStickDeadZone) keys |= kKeyRight;
  return keys;
}

uint32_t HeldOnPads(const Pads& pads, const Bindings& bindings) {
  uint32_t keys = 0;
  for (SDL_GameController* pad : pads.open) {
    if (pad) keys |= PadKeys(bindings, pad);
  }
  return keys;
}

bool AnyPad(const Pads& pads) {
  for (SDL_GameController* pad : pads.open) {
    if (pad) return true;
  }
  return false;
}

PadFamily FamilyOfType(SDL_GameControllerType type, bool byLabels) {
  switch (type) {
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5:
      return PadFamily::PlayStation;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
      return byLabels ? PadFamily::Nintendo : PadFamily::NintendoByPlace;
    default:
      return PadFamily::Xbox;
  }
}

PadFamily FamilyOfPads(const Pads& pads) {
  SDL_GameController* chosen = nullptr;
  for (SDL_GameController* pad : pads.open) {
    if (!pad) continue;
    if (!chosen) chosen = pad;
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) + 1 == pads.lastUsed) {
      chosen = pad;
      break;
    }
  }
  if (!chosen) return PadFamily::Xbox;
  const bool byLabels =
      SDL_GetHintBoolean(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, SDL_TRUE) == SDL_TRUE;
  return FamilyOfType(SDL_GameControllerGetType(chosen), byLabels);
}

void CloseAllPads(Pads& pads) {
  for (SDL_GameController*& pad : pads.open) {
    if (pad) SDL_GameControllerClose(pad);
    pad = nullptr;
  }
}
