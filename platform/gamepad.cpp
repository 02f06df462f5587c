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

namespace {

// The game's keys on a pad's buttons.
constexpr struct {
  SDL_GameControllerButton button;
  Key key;
} kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kKeyUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kKeyDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kKeyLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kKeyRight},
    {SDL_CONTROLLER_BUTTON_A, kKeyZ},
    {SDL_CONTROLLER_BUTTON_B, kKeyX},
    {SDL_CONTROLLER_BUTTON_X, kKeySpace},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kKeySpace},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kKeySpace},
    {SDL_CONTROLLER_BUTTON_START, kKeyEscape},
    {SDL_CONTROLLER_BUTTON_BACK, kKeyEscape},
};

}  // namespace

uint32_t ButtonKeys(SDL_GameControllerButton button) {
  uint32_t keys = 0;
  for (const auto& entry : kButtons) keys |= entry.button == button ? entry.key : 0u;
  return keys;
}

uint32_t PadKeys(SDL_GameController* pad) {
  uint32_t keys = 0;
  for (const auto& entry : kButtons) {
    keys |= SDL_GameControllerGetButton(pad, entry.button) != 0 ? entry.key : 0u;
  }
  // The stick leans as the d-pad presses.
  const int32_t stickX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
  const int32_t stickY = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
  if (stickY < -kStickDeadZone) keys |= kKeyUp;
  if (stickY > kStickDeadZone) keys |= kKeyDown;
  if (stickX < -kStickDeadZone) keys |= kKeyLeft;
  if (stickX > kStickDeadZone) keys |= kKeyRight;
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
