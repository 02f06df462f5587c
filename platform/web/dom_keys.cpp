// The page's keys and pads in the desktop's codes: a key by where it sits (KeyboardEvent.code,
// which names the same physical keys SDL's scancodes number), a standard-mapping pad button as
// SDL's game controller button. The player's Bindings then decide what each does, as on the
// desktop.
#include <cstring>

#include "platform/web/web_parts.h"

namespace {

struct DomKey {
  const char* code;
  int32_t scancode;
};

// Letters and digits are worked out from their names; these are the rest.
constexpr DomKey kDomKeys[] = {
    {"Enter", 40},
    {"Escape", 41},
    {"Backspace", 42},
    {"Tab", 43},
    {"Space", 44},
    {"Minus", 45},
    {"Equal", 46},
    {"BracketLeft", 47},
    {"BracketRight", 48},
    {"Backslash", 49},
    {"Semicolon", 51},
    {"Quote", 52},
    {"Backquote", 53},
    {"Comma", 54},
    {"Period", 55},
    {"Slash", 56},
    {"CapsLock", 57},
    {"F1", 58},
    {"F2", 59},
    {"F3", 60},
    {"F4", 61},
    {"F5", 62},
    {"F6", 63},
    {"F7", 64},
    {"F8", 65},
    {"F9", 66},
    {"F10", 67},
    {"F11", 68},
    {"F12", 69},
    {"PrintScreen", 70},
    {"ScrollLock", 71},
    {"Pause", 72},
    {"Insert", 73},
    {"Home", 74},
    {"PageUp", 75},
    {"Delete", 76},
    {"End", 77},
    {"PageDown", 78},
    {"ArrowRight", 79},
    {"ArrowLeft", 80},
    {"ArrowDown", 81},
    {"ArrowUp", 82},
    {"NumLock", 83},
    {"NumpadDivide", 84},
    {"NumpadMultiply", 85},
    {"NumpadSubtract", 86},
    {"NumpadAdd", 87},
    {"NumpadEnter", 88},
    {"Numpad1", 89},
    {"Numpad2", 90},
    {"Numpad3", 91},
    {"Numpad4", 92},
    {"Numpad5", 93},
    {"Numpad6", 94},
    {"Numpad7", 95},
    {"Numpad8", 96},
    {"Numpad9", 97},
    {"Numpad0", 98},
    {"NumpadDecimal", 99},
    {"IntlBackslash", 100},
    {"ContextMenu", 101},
    {"NumpadEqual", 103},
    {"NumpadComma", 133},
    {"ControlLeft", 224},
    {"ShiftLeft", 225},
    {"AltLeft", 226},
    {"MetaLeft", 227},
    {"ControlRight", 228},
    {"ShiftRight", 229},
    {"AltRight", 230},
    {"MetaRight", 231},
};

// Standard-mapping button i as SDL's button: A, B, X, Y, the shoulders, two triggers (axes in
// SDL: no button), back, start, the sticks, the d-pad and the guide.
constexpr int32_t kPadButtons[] = {0, 1, 2, 3, 9, 10, -1, -1, 4, 6, 7, 8, 11, 12, 13, 14, 5};

}  // namespace

int32_t ScancodeOfDomCode(const char* code) {
  if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && !code[4]) {
    return 4 + (code[3] - 'A');
  }
  if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && !code[6]) {
    return code[5] == '0' ? 39 : 30 + (code[5] - '1');
  }
  for (const DomKey& key : kDomKeys) {
    if (std::strcmp(key.code, code) == 0) return key.scancode;
  }
  return 0;
}

int32_t SdlButtonOfPadButton(int32_t index) {
  const int32_t count = static_cast<int32_t>(sizeof kPadButtons / sizeof kPadButtons[0]);
  return index >= 0 && index < count ? kPadButtons[index] : -1;
}
