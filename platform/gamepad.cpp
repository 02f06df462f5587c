#include "platform/gamepad.h"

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

uint32_t PadKeys(SDL_GameController* pad) {
  auto button = [pad](SDL_GameControllerButton b) {
    return SDL_GameControllerGetButton(pad, b) != 0;
  };
  const int32_t stickX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
  const int32_t stickY = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
  uint32_t keys = 0;
  if (button(SDL_CONTROLLER_BUTTON_DPAD_UP) || stickY < -kStickDeadZone) keys |= kKeyUp;
  if (button(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || stickY > kStickDeadZone) keys |= kKeyDown;
  if (button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || stickX < -kStickDeadZone) keys |= kKeyLeft;
  if (button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || stickX > kStickDeadZone) keys |= kKeyRight;
  if (button(SDL_CONTROLLER_BUTTON_A)) keys |= kKeyZ;
  if (button(SDL_CONTROLLER_BUTTON_B)) keys |= kKeyX;
  if (button(SDL_CONTROLLER_BUTTON_X) || button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER) ||
      button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)) {
    keys |= kKeySpace;
  }
  if (button(SDL_CONTROLLER_BUTTON_START) || button(SDL_CONTROLLER_BUTTON_BACK)) keys |= kKeyEscape;
  return keys;
}

uint32_t HeldOnPads(const Pads& pads) {
  uint32_t keys = 0;
  for (SDL_GameController* pad : pads.open) {
    if (pad) keys |= PadKeys(pad);
  }
  return keys;
}

void CloseAllPads(Pads& pads) {
  for (SDL_GameController*& pad : pads.open) {
    if (pad) SDL_GameControllerClose(pad);
    pad = nullptr;
  }
}
