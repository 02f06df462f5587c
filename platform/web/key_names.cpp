// SDL2's names of keys and pad buttons, for the bindings in the browser build: the same names a
// settings file on the desktop uses, for the keys a browser reports.
#include <strings.h>

#include "platform/core/key_codes.h"

namespace {

struct Named {
  int32_t code;
  const char* name;
};

// Letters and digits are made from their codes; these are the rest a player is likely to bind.
constexpr Named kKeys[] = {
    {40, "Return"},     {41, "Escape"},      {42, "Backspace"},
    {43, "Tab"},        {44, "Space"},       {45, "-"},
    {46, "="},          {47, "["},           {48, "]"},
    {49, "\\"},         {51, ";"},           {52, "'"},
    {53, "`"},          {54, ","},           {55, "."},
    {56, "/"},          {57, "CapsLock"},    {58, "F1"},
    {59, "F2"},         {60, "F3"},          {61, "F4"},
    {62, "F5"},         {63, "F6"},          {64, "F7"},
    {65, "F8"},         {66, "F9"},          {67, "F10"},
    {68, "F11"},        {69, "F12"},         {72, "Pause"},
    {73, "Insert"},     {74, "Home"},        {75, "PageUp"},
    {76, "Delete"},     {77, "End"},         {78, "PageDown"},
    {79, "Right"},      {80, "Left"},        {81, "Down"},
    {82, "Up"},         {84, "Keypad /"},    {85, "Keypad *"},
    {86, "Keypad -"},   {87, "Keypad +"},    {88, "Keypad Enter"},
    {89, "Keypad 1"},   {90, "Keypad 2"},    {91, "Keypad 3"},
    {92, "Keypad 4"},   {93, "Keypad 5"},    {94, "Keypad 6"},
    {95, "Keypad 7"},   {96, "Keypad 8"},    {97, "Keypad 9"},
    {98, "Keypad 0"},   {99, "Keypad ."},    {133, "Keypad ,"},
    {224, "Left Ctrl"}, {225, "Left Shift"}, {226, "Left Alt"},
    {227, "Left GUI"},  {228, "Right Ctrl"}, {229, "Right Shift"},
    {230, "Right Alt"}, {231, "Right GUI"},
};

constexpr const char* kButtonNames[] = {"a",
                                        "b",
                                        "x",
                                        "y",
                                        "back",
                                        "guide",
                                        "start",
                                        "leftstick",
                                        "rightstick",
                                        "leftshoulder",
                                        "rightshoulder",
                                        "dpup",
                                        "dpdown",
                                        "dpleft",
                                        "dpright",
                                        "misc1",
                                        "paddle1",
                                        "paddle2",
                                        "paddle3",
                                        "paddle4",
                                        "touchpad"};

char letters[36][2];

const char* LetterName(int32_t code) {
  // 4..29 are A..Z, 30..38 are 1..9 and 39 is 0.
  const int32_t index = code - 4;
  if (index < 0 || index >= 36) return nullptr;
  const char c = index < 26   ? static_cast<char>('A' + index)
                 : index < 35 ? static_cast<char>('1' + index - 26)
                              : '0';
  letters[index][0] = c;
  letters[index][1] = '\0';
  return letters[index];
}

}  // namespace

const char* ScancodeName(int32_t code) {
  if (const char* letter = LetterName(code)) return letter;
  for (const Named& key : kKeys) {
    if (key.code == code) return key.name;
  }
  return "";
}

static_assert(sizeof kButtonNames / sizeof kButtonNames[0] == kButtons);

int32_t ScancodeFromName(const char* name) {
  if (!name || !*name) return 0;
  for (int32_t code = 4; code < 40; ++code) {
    if (strcasecmp(LetterName(code), name) == 0) return code;
  }
  for (const Named& key : kKeys) {
    if (strcasecmp(key.name, name) == 0) return key.code;
  }
  return 0;
}

const char* ButtonName(int32_t button) {
  if (button < 0 || button >= kButtons) return nullptr;
  return kButtonNames[button];
}

int32_t ButtonFromName(const char* name) {
  for (int32_t i = 0; name && i < kButtons; ++i) {
    if (strcasecmp(kButtonNames[i], name) == 0) return i;
  }
  return -1;
}
