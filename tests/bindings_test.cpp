// The bindings: the defaults, the swap rule, names, and keys from a keyboard or a pad.
#include "platform/bindings.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr int32_t kEndRun = 0, kJump = 1, kBack = 2, kTurbo = 3, kUp = 4;

// No key or button is held by two slots.
void ExpectNoRepeats(const Bindings& b) {
  std::vector<int32_t> keys, buttons;
  for (int32_t a = 0; a < kActions; ++a) {
    for (int32_t s = 0; s < kSlots; ++s) {
      if (b.keys[a][s] != kNoKey) keys.push_back(b.keys[a][s]);
      if (b.buttons[a][s] != kNoButton) buttons.push_back(b.buttons[a][s]);
    }
  }
  std::sort(keys.begin(), keys.end());
  std::sort(buttons.begin(), buttons.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  EXPECT_EQ(std::adjacent_find(buttons.begin(), buttons.end()), buttons.end());
}

struct BindCase {
  const char* name;
  Device device;
  int32_t action, slot, code;
  bool accepted;
  std::function<void(Bindings&)> expect;  // applied to the defaults
};

TEST(Bindings, BindingSwapsNeverDuplicates) {
  const auto same = [](Bindings&) {};
  const BindCase cases[] = {
      {"an unused key replaces the old one, which goes free", Device::Keyboard, kJump, 0,
       SDL_SCANCODE_Q, true, [](Bindings& b) { b.keys[kJump][0] = SDL_SCANCODE_Q; }},
      {"another action's key swaps", Device::Keyboard, kJump, 0, SDL_SCANCODE_X, true,
       [](Bindings& b) {
         b.keys[kJump][0] = SDL_SCANCODE_X;
         b.keys[kBack][0] = SDL_SCANCODE_Z;
       }},
      {"swapped from the second slot", Device::Keyboard, kJump, 1, SDL_SCANCODE_UP, true,
       [](Bindings& b) {
         b.keys[kJump][1] = SDL_SCANCODE_UP;
         b.keys[kUp][0] = SDL_SCANCODE_RETURN;
       }},
      {"into an empty slot the other goes empty", Device::Keyboard, kEndRun, 1, SDL_SCANCODE_UP,
       true,
       [](Bindings& b) {
         b.keys[kEndRun][1] = SDL_SCANCODE_UP;
         b.keys[kUp][0] = kNoKey;
       }},
      {"within one action the slots swap", Device::Keyboard, kJump, 0, SDL_SCANCODE_RETURN, true,
       [](Bindings& b) {
         b.keys[kJump][0] = SDL_SCANCODE_RETURN;
         b.keys[kJump][1] = SDL_SCANCODE_Z;
       }},
      {"the key it has already", Device::Keyboard, kJump, 0, SDL_SCANCODE_Z, true, same},
      {"F11 is the window's", Device::Keyboard, kJump, 0, SDL_SCANCODE_F11, false, same},
      {"M is the window's", Device::Keyboard, kJump, 0, SDL_SCANCODE_M, false, same},
      {"no key", Device::Keyboard, kJump, 0, kNoKey, false, same},
      {"a second Return", Device::Keyboard, kJump, 0, SDL_SCANCODE_RETURN2, false, same},
      {"past the scancodes", Device::Keyboard, kJump, 0, SDL_NUM_SCANCODES, false, same},
      {"negative code", Device::Keyboard, kJump, 0, -5, false, same},
      {"no such action", Device::Keyboard, kActions, 0, SDL_SCANCODE_Q, false, same},
      {"no such slot", Device::Keyboard, kJump, kSlots, SDL_SCANCODE_Q, false, same},
      {"negative slot", Device::Keyboard, kJump, -1, SDL_SCANCODE_Q, false, same},
      {"a button swaps", Device::Pad, kTurbo, 1, SDL_CONTROLLER_BUTTON_A, true,
       [](Bindings& b) {
         b.buttons[kTurbo][1] = SDL_CONTROLLER_BUTTON_A;
         b.buttons[kJump][0] = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
       }},
      {"a free button for end run", Device::Pad, kEndRun, 0, SDL_CONTROLLER_BUTTON_BACK, true,
       [](Bindings& b) { b.buttons[kEndRun][0] = SDL_CONTROLLER_BUTTON_BACK; }},
      {"start pauses", Device::Pad, kEndRun, 0, SDL_CONTROLLER_BUTTON_START, false, same},
      {"guide is the system's", Device::Pad, kEndRun, 0, SDL_CONTROLLER_BUTTON_GUIDE, false, same},
      {"past the buttons", Device::Pad, kEndRun, 0, SDL_CONTROLLER_BUTTON_MAX, false, same},
      {"a key code means another button", Device::Pad, kEndRun, 0, SDL_SCANCODE_Z, false, same},
  };
  for (const BindCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bindings got = DefaultBindings();
    EXPECT_EQ(Bind(got, c.device, c.action, c.slot, c.code), c.accepted);
    Bindings want = DefaultBindings();
    c.expect(want);
    EXPECT_EQ(got, want);
    ExpectNoRepeats(got);
  }

  // A long run of binds never duplicates, and the defaults come back whole.
  Bindings b = DefaultBindings();
  for (int32_t i = 0; i < 2000; ++i) {
    Bind(b, Device::Keyboard, (i * 5) % kActions, i % kSlots, 4 + (i * 37) % 60);
    Bind(b, Device::Pad, (i * 3) % kActions, (i / 3) % kSlots, (i * 11) % 16);
    if (i % 97 == 0) Unbind(b, Device::Pad, i % kActions, 0);
  }
  ExpectNoRepeats(b);
  b = DefaultBindings();
  EXPECT_EQ(b, DefaultBindings());
}

uint32_t KeysFrom(const Bindings& b, const std::vector<int32_t>& held,
                  int32_t count = SDL_NUM_SCANCODES) {
  std::vector<uint8_t> state(static_cast<size_t>(count), 0);
  for (const int32_t code : held) {
    if (code < count) state[static_cast<size_t>(code)] = 1;
  }
  return KeysFromKeyboard(b, state.data(), count);
}

TEST(Bindings, DefaultsAreTheGamesKeys) {
  const Bindings b = DefaultBindings();
  const struct {
    int32_t key;
    uint32_t bits;
  } keys[] = {
      {SDL_SCANCODE_ESCAPE, kKeyEscape},
      {SDL_SCANCODE_Z, kKeyZ},
      {SDL_SCANCODE_RETURN, kKeyZ},
      {SDL_SCANCODE_KP_ENTER, kKeyZ},
      {SDL_SCANCODE_X, kKeyX},
      {SDL_SCANCODE_SPACE, kKeySpace},
      {SDL_SCANCODE_UP, kKeyUp},
      {SDL_SCANCODE_DOWN, kKeyDown},
      {SDL_SCANCODE_LEFT, kKeyLeft},
      {SDL_SCANCODE_RIGHT, kKeyRight},
      {SDL_SCANCODE_Q, 0},
      {SDL_SCANCODE_LSHIFT, 0},
  };
  for (const auto& k : keys) EXPECT_EQ(KeysFrom(b, {k.key}), k.bits) << k.key;
  const struct {
    int32_t button;
    uint32_t bits;
  } buttons[] = {
      {SDL_CONTROLLER_BUTTON_A, kKeyZ},
      {SDL_CONTROLLER_BUTTON_B, kKeyX},
      {SDL_CONTROLLER_BUTTON_X, kKeySpace},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kKeySpace},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, kKeyUp},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kKeyDown},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kKeyLeft},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kKeyRight},
      {SDL_CONTROLLER_BUTTON_START, 0},  // pauses, outside the bindings
      {SDL_CONTROLLER_BUTTON_BACK, 0},   // no longer ends a run
      {SDL_CONTROLLER_BUTTON_GUIDE, 0},
      {SDL_CONTROLLER_BUTTON_Y, 0},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0},
  };
  for (const auto& p : buttons) EXPECT_EQ(KeysFromButtons(b, 1u << p.button), p.bits) << p.button;
  ExpectNoRepeats(b);
}

TEST(Bindings, KeysFromKeyboardAndPad) {
  Bindings moved = DefaultBindings();
  ASSERT_TRUE(Bind(moved, Device::Keyboard, kBack, 1, SDL_SCANCODE_KP_ENTER));
  ASSERT_TRUE(Bind(moved, Device::Keyboard, kJump, 0, SDL_SCANCODE_Q));
  const Bindings d = DefaultBindings();
  const struct {
    const char* name;
    const Bindings& bindings;
    std::vector<int32_t> held;
    int32_t count;
    uint32_t bits;
  } cases[] = {
      {"nothing held", d, {}, SDL_NUM_SCANCODES, 0},
      {"several at once",
       d,
       {SDL_SCANCODE_Z, SDL_SCANCODE_LEFT, SDL_SCANCODE_ESCAPE},
       SDL_NUM_SCANCODES,
       kKeyZ | kKeyLeft | kKeyEscape},
      {"both of one action's keys",
       d,
       {SDL_SCANCODE_Z, SDL_SCANCODE_RETURN},
       SDL_NUM_SCANCODES,
       kKeyZ},
      {"a moved key no longer counts", moved, {SDL_SCANCODE_Z}, SDL_NUM_SCANCODES, 0},
      {"its new key does", moved, {SDL_SCANCODE_Q}, SDL_NUM_SCANCODES, kKeyZ},
      {"keypad Enter bound itself is no longer Return",
       moved,
       {SDL_SCANCODE_KP_ENTER},
       SDL_NUM_SCANCODES,
       kKeyX},
      {"Return still is", moved, {SDL_SCANCODE_RETURN}, SDL_NUM_SCANCODES, kKeyZ},
      {"a short state array is not read past",
       d,
       {SDL_SCANCODE_Z, SDL_SCANCODE_UP},
       SDL_SCANCODE_UP,
       kKeyZ},
      {"an empty state array", d, {}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeysFrom(c.bindings, c.held, c.count), c.bits);
  }

  Bindings pad = DefaultBindings();
  ASSERT_TRUE(Bind(pad, Device::Pad, kEndRun, 1, SDL_CONTROLLER_BUTTON_BACK));
  const uint32_t a = 1u << SDL_CONTROLLER_BUTTON_A, back = 1u << SDL_CONTROLLER_BUTTON_BACK;
  EXPECT_EQ(KeysFromButtons(pad, a | back | (1u << SDL_CONTROLLER_BUTTON_DPAD_DOWN)),
            kKeyZ | kKeyEscape | kKeyDown);
  EXPECT_EQ(KeysFromButtons(pad, 0), 0u);
  EXPECT_EQ(KeysFromButtons(pad, ~0u & ~a & ~back & ~(1u << SDL_CONTROLLER_BUTTON_B) &
                                     ~(1u << SDL_CONTROLLER_BUTTON_X) &
                                     ~(1u << SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) &
                                     ~(0xFu << SDL_CONTROLLER_BUTTON_DPAD_UP)),
            0u)
      << "buttons no action has, and bits past the last button";
}

TEST(Bindings, NamesReadBackAndForgedNamesDoNot) {
  int32_t code = -7;
  EXPECT_TRUE(CodeFromName(Device::Keyboard, "keypad enter", code));
  EXPECT_EQ(code, SDL_SCANCODE_KP_ENTER);
  EXPECT_STREQ(CodeName(Device::Keyboard, SDL_SCANCODE_COMMA), "Comma");
  // SDL's own names for the comma keys are taken too (a file never hands them over whole).
  EXPECT_TRUE(CodeFromName(Device::Keyboard, "Keypad ,", code));
  EXPECT_EQ(code, SDL_SCANCODE_KP_COMMA);
  EXPECT_STREQ(CodeName(Device::Keyboard, kNoKey), "");
  EXPECT_STREQ(CodeName(Device::Pad, kNoButton), "");
  EXPECT_STREQ(CodeName(Device::Pad, SDL_CONTROLLER_BUTTON_MAX), "");
  EXPECT_STREQ(CodeName(Device::Keyboard, SDL_NUM_SCANCODES + 100), "");
  code = -7;
  const std::string longName(100, 'A');
  for (const std::string_view forged :
       {std::string_view(""), std::string_view(" Z"), std::string_view("Z\0Q", 3),
        std::string_view("Comma,"), std::string_view("Keypad"), std::string_view("F11"),
        std::string_view(longName), std::string_view("\xff\xfe")}) {
    EXPECT_FALSE(CodeFromName(Device::Keyboard, forged, code)) << forged;
    EXPECT_FALSE(CodeFromName(Device::Pad, forged, code)) << forged;
  }
  EXPECT_EQ(code, -7) << "a refused name changes nothing";
}
}  // namespace
