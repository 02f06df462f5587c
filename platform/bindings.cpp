#include "platform/bindings.h"

#include <SDL.h>

#include <cstring>

#include "platform/host.h"

namespace {

// SDL calls these keys "," and "Keypad ,"; in a file they would split a list of names.
struct Alias {
  int32_t code;
  const char* name;
};
constexpr Alias kKeyAliases[] = {
    {SDL_SCANCODE_COMMA, "Comma"},
    {SDL_SCANCODE_KP_COMMA, "Keypad Comma"},
};

static_assert(SDL_CONTROLLER_BUTTON_MAX <= 32, "pad buttons are held in a 32-bit mask");

bool InRange(int32_t action, int32_t slot) {
  return action >= 0 && action < kActions && slot >= 0 && slot < kSlots;
}

int32_t (&Slots(Bindings& bindings, Device device))[kActions][kSlots] {
  return device == Device::Keyboard ? bindings.keys : bindings.buttons;
}

int32_t Empty(Device device) { return device == Device::Keyboard ? kNoKey : kNoButton; }

// Each action's codes moved to its first slots, so what reads back from a file is what was
// written.
void Compact(int32_t (&slots)[kActions][kSlots], int32_t empty) {
  for (auto& action : slots) {
    int32_t filled = 0;
    for (const int32_t code : action) {
      if (code != empty) action[filled++] = code;
    }
    for (; filled < kSlots; ++filled) action[filled] = empty;
  }
}

const char* SdlName(Device device, int32_t code) {
  if (device == Device::Keyboard) {
    if (code <= SDL_SCANCODE_UNKNOWN || code >= SDL_NUM_SCANCODES) return "";
    return SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
  }
  if (code < 0 || code >= SDL_CONTROLLER_BUTTON_MAX) return "";
  const char* name =
      SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(code));
  return name ? name : "";
}

// The code SDL gives for `name`, or the empty code.
int32_t SdlCode(Device device, const char* name) {
  if (device == Device::Keyboard) return SDL_GetScancodeFromName(name);
  return SDL_GameControllerGetButtonFromString(name);
}

}  // namespace

Bindings DefaultBindings() {
  Bindings b{};
  const int32_t keys[kActions][kSlots] = {
      {SDL_SCANCODE_ESCAPE, kNoKey}, {SDL_SCANCODE_Z, SDL_SCANCODE_RETURN},
      {SDL_SCANCODE_X, kNoKey},      {SDL_SCANCODE_SPACE, kNoKey},
      {SDL_SCANCODE_UP, kNoKey},     {SDL_SCANCODE_DOWN, kNoKey},
      {SDL_SCANCODE_LEFT, kNoKey},   {SDL_SCANCODE_RIGHT, kNoKey},
  };
  const int32_t buttons[kActions][kSlots] = {
      {kNoButton, kNoButton},
      {SDL_CONTROLLER_BUTTON_A, kNoButton},
      {SDL_CONTROLLER_BUTTON_B, kNoButton},
      {SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, kNoButton},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kNoButton},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kNoButton},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kNoButton},
  };
  std::memcpy(b.keys, keys, sizeof keys);
  std::memcpy(b.buttons, buttons, sizeof buttons);
  return b;
}

bool Bindable(Device device, int32_t code) {
  if (device == Device::Keyboard) {
    if (code == SDL_SCANCODE_F11 || code == SDL_SCANCODE_M) return false;  // fullscreen, mute
  } else if (code == SDL_CONTROLLER_BUTTON_START || code == SDL_CONTROLLER_BUTTON_GUIDE) {
    return false;  // pause, and the system's own button
  }
  // Only a code whose name reads back as itself survives a trip through the file (SDL names a
  // second Return key "Return" too).
  const char* name = SdlName(device, code);
  return *name && SdlCode(device, name) == code;
}

bool Bind(Bindings& bindings, Device device, int32_t action, int32_t slot, int32_t code) {
  if (!InRange(action, slot) || !Bindable(device, code)) return false;
  int32_t(&slots)[kActions][kSlots] = Slots(bindings, device);
  const int32_t previous = slots[action][slot];
  for (auto& other : slots) {
    for (int32_t& held : other) {
      if (held == code) held = previous;
    }
  }
  slots[action][slot] = code;
  return true;
}

void Unbind(Bindings& bindings, Device device, int32_t action, int32_t slot) {
  if (InRange(action, slot)) Slots(bindings, device)[action][slot] = Empty(device);
}

bool SetAction(Bindings& bindings, Device device, int32_t action, const int32_t (&codes)[kSlots]) {
  if (!InRange(action, 0)) return false;
  const int32_t empty = Empty(device);
  for (const int32_t code : codes) {
    if (code != empty && !Bindable(device, code)) return false;
  }
  int32_t(&slots)[kActions][kSlots] = Slots(bindings, device);
  for (int32_t slot = 0; slot < kSlots; ++slot) slots[action][slot] = empty;
  int32_t filled = 0;
  for (const int32_t code : codes) {
    if (code == empty) continue;
    bool repeated = false;
    for (int32_t i = 0; i < filled; ++i) repeated = repeated || slots[action][i] == code;
    if (repeated) continue;
    for (auto& other : slots) {
      for (int32_t& held : other) {
        if (held == code) held = empty;
      }
    }
    slots[action][filled++] = code;
  }
  Compact(slots, empty);
  return true;
}

uint32_t KeysFromKeyboard(const Bindings& bindings, const uint8_t* state, int32_t count) {
  auto down = [state, count](int32_t code) {
    return code > kNoKey && code < count && state[code] != 0;
  };
  bool keypadEnterBound = false;
  for (const auto& action : bindings.keys) {
    for (const int32_t code : action) keypadEnterBound |= code == SDL_SCANCODE_KP_ENTER;
  }
  uint32_t keys = 0;
  for (int32_t action = 0; action < kActions; ++action) {
    for (const int32_t code : bindings.keys[action]) {
      const bool enter =
          code == SDL_SCANCODE_RETURN && !keypadEnterBound && down(SDL_SCANCODE_KP_ENTER);
      if (down(code) || enter) keys |= 1u << action;
    }
  }
  return keys;
}

uint32_t KeysFromButtons(const Bindings& bindings, uint32_t held) {
  uint32_t keys = 0;
  for (int32_t action = 0; action < kActions; ++action) {
    for (const int32_t code : bindings.buttons[action]) {
      if (code >= 0 && code < 32 && (held & (1u << code)) != 0) keys |= 1u << action;
    }
  }
  return keys;
}

const char* CodeName(Device device, int32_t code) {
  if (device == Device::Keyboard) {
    for (const Alias& alias : kKeyAliases) {
      if (alias.code == code) return alias.name;
    }
  }
  return SdlName(device, code);
}

bool CodeFromName(Device device, std::string_view name, int32_t& code) {
  char text[64];
  if (name.empty() || name.size() >= sizeof text || name.find('\0') != std::string_view::npos) {
    return false;
  }
  std::memcpy(text, name.data(), name.size());
  text[name.size()] = '\0';
  int32_t found = SdlCode(device, text);
  if (device == Device::Keyboard) {
    for (const Alias& alias : kKeyAliases) {
      if (SDL_strcasecmp(alias.name, text) == 0) found = alias.code;
    }
  }
  if (found == Empty(device) || !Bindable(device, found)) return false;
  code = found;
  return true;
}

uint32_t KeyPresses(const Bindings& bindings, int32_t scancode) {
  if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return 0;
  // The same reading as the held keys, so keypad Enter presses what Return is bound to.
  uint8_t state[SDL_NUM_SCANCODES] = {};
  state[scancode] = 1;
  const uint32_t keys = KeysFromKeyboard(bindings, state, SDL_NUM_SCANCODES);
  if (keys != 0) return keys;
  if (scancode == SDL_SCANCODE_P || scancode == SDL_SCANCODE_PAUSE) return kPressPause;
  if (scancode == SDL_SCANCODE_F1) return kPressHelp;
  return 0;
}

uint32_t ButtonPresses(const Bindings& bindings, int32_t button) {
  if (button == SDL_CONTROLLER_BUTTON_START) return kPressPause;
  if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return 0;
  return KeysFromButtons(bindings, 1u << button);
}
