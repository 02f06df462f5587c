// The browser kit's own checks, run under node (tests/web_sim.sh): the glyph atlas read whole or
// refused whole whatever its bytes, lines composed from it, pictures clipped at the edges, the
// page's keys and pads read as the desktop reads them, a keyboard layout's labels naming keys
// only as shown, and the shell's overlay. Its side is no_page.cpp and this file: glyph bytes and
// a picture set by each check.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/actions.h"
#include "platform/bindings.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/web/web_parts.h"

namespace {

std::vector<uint8_t> glyphs;
int failures = 0;

void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::printf("FAIL %s\n", what.c_str());
    ++failures;
  }
}

std::vector<uint8_t> ReadAll(const char* file) {
  std::vector<uint8_t> bytes;
  if (FILE* in = std::fopen(file, "rb")) {
    int c = 0;
    while ((c = std::fgetc(in)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(in);
  }
  return bytes;
}

// Starts the kit drawing with `bytes` as the atlas; whether text is drawn from it.
bool Start(const std::vector<uint8_t>& bytes) {
  glyphs = bytes;
  EndKit();
  ConfigureHost(HeadlessConfig(1, true));
  InitKit("kit_test");
  SetFontSize(15);
  return TextFromGlyphs();
}

int32_t InkPixels() {
  int32_t ink = 0;
  for (int32_t y = 0; y < kScreenHeight; ++y) {
    for (int32_t x = 0; x < kScreenWidth; ++x) ink += ScreenPixel(x, y) == 0x123456 ? 1 : 0;
  }
  return ink;
}

void SetU16(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Every key a browser names by KeyboardEvent.code on a full keyboard, letters and digits too.
std::vector<std::string> DomCodes() {
  std::vector<std::string> codes = {
      "Enter",        "NumpadEnter",  "Escape",      "Space",          "Tab",
      "Backspace",    "ArrowUp",      "ArrowDown",   "ArrowLeft",      "ArrowRight",
      "ShiftLeft",    "ShiftRight",   "ControlLeft", "ControlRight",   "AltLeft",
      "AltRight",     "MetaLeft",     "MetaRight",   "Comma",          "Period",
      "Slash",        "Semicolon",    "Quote",       "BracketLeft",    "BracketRight",
      "Backslash",    "Minus",        "Equal",       "Backquote",      "Insert",
      "Delete",       "Home",         "End",         "PageUp",         "PageDown",
      "Pause",        "CapsLock",     "NumpadAdd",   "NumpadSubtract", "NumpadMultiply",
      "NumpadDivide", "NumpadDecimal"};
  for (char c = 'A'; c <= 'Z'; ++c) codes.push_back(std::string("Key") + c);
  for (char c = '0'; c <= '9'; ++c) {
    codes.push_back(std::string("Digit") + c);
    codes.push_back(std::string("Numpad") + c);
  }
  for (int f = 1; f <= 12; ++f) codes.push_back("F" + std::to_string(f));
  return codes;
}

// What a key held alone gives through `bindings`, and what pressing it gives TakePressedKeys.
uint32_t HeldFrom(const Bindings& bindings, const char* code) {
  uint8_t state[512] = {};
  state[ScancodeOfDomCode(code)] = 1;
  return KeysFromKeyboard(bindings, state, 512);
}

void CheckKeys() {
  const Bindings defaults = DefaultBindings();
  const std::vector<std::string> codes = DomCodes();
  // Each of the desktop's default keys is reached from the page, and gives its own action.
  for (int32_t action = 0; action < kActions; ++action) {
    for (const int32_t key : defaults.keys[action]) {
      if (key == kNoKey) continue;
      bool reached = false;
      for (const std::string& code : codes) {
        if (ScancodeOfDomCode(code.c_str()) != key) continue;
        reached = true;
        Check(HeldFrom(defaults, code.c_str()) == kActionTable[action].key,
              code + " gives " + kActionTable[action].label);
      }
      Check(reached, std::string("a page key reaches ") + CodeName(Device::Keyboard, key));
    }
  }
  Check(HeldFrom(defaults, "NumpadEnter") == kKeyZ, "keypad Enter jumps, as Return does");
  // Each name is its own key, one SDL names, so a binding made on the page reads on the desktop.
  for (const std::string& code : codes) {
    const int32_t scancode = ScancodeOfDomCode(code.c_str());
    Check(scancode > 0 && *CodeName(Device::Keyboard, scancode), code + " has an SDL key");
    for (const std::string& other : codes) {
      if (other != code && ScancodeOfDomCode(other.c_str()) == scancode) {
        Check(false, code + " and " + other + " are one key");
      }
    }
  }
  for (const char* unknown : {"", "Key", "KeyAA", "Keya", "Digit", "Digit10", "Fn", "F13"}) {
    Check(ScancodeOfDomCode(unknown) == 0, std::string("'") + unknown + "' is no key");
  }
  // The shell's presses, as on the desktop; a rebound key gives its new action only.
  Check(KeyPresses(defaults, ScancodeOfDomCode("KeyP")) == kPressPause, "P pauses");
  Check(KeyPresses(defaults, ScancodeOfDomCode("Pause")) == kPressPause, "Pause pauses");
  Check(KeyPresses(defaults, ScancodeOfDomCode("F1")) == kPressHelp, "F1 asks for help");
  Bindings rebound = defaults;
  Check(Bind(rebound, Device::Keyboard, 1, 0, ScancodeOfDomCode("KeyK")), "K binds to jump");
  Check(HeldFrom(rebound, "KeyK") == kKeyZ && HeldFrom(rebound, "KeyZ") == 0,
        "a rebound key jumps and the old one does nothing");
  // Standard-mapping pad buttons: A jumps, B goes back, X and the right shoulder turbo, the
  // d-pad walks, Start pauses, the triggers are no buttons.
  struct Pad {
    int32_t index;
    uint32_t presses;
  };
  const Pad pads[] = {{0, kKeyZ},       {1, kKeyX},     {2, kKeySpace}, {5, kKeySpace},
                      {12, kKeyUp},     {13, kKeyDown}, {14, kKeyLeft}, {15, kKeyRight},
                      {9, kPressPause}, {6, 0},         {7, 0},         {3, 0},
                      {-1, 0},          {17, 0},        {200, 0}};
  for (const Pad& pad : pads) {
    Check(ButtonPresses(defaults, SdlButtonOfPadButton(pad.index)) == pad.presses,
          "pad button " + std::to_string(pad.index));
  }
}

// The shell's overlay: drawn on, and shown, while on; the game's own picture never changes.
void CheckOverlay() {
  FillRect(0, 0, kScreenWidth, kScreenHeight, 0x808040);
  BeginOverlay(128);
  Check(ScreenPixel(5, 5) == 0x808040 && ShownPixel(5, 5) == 0x404020,
        "the overlay starts as the game's picture at half brightness");
  FillRect(0, 0, 10, 10, 0xFF0000);
  DrawText(20, 20, 0x123456, "Paused");
  Check(ShownPixel(5, 5) == 0xFF0000 && ScreenPixel(5, 5) == 0x808040 && InkPixels() == 0,
        "drawing goes to the overlay, not the game's picture");
  ClearScreen();
  Check(ShownPixel(200, 150) == 0 && ScreenPixel(200, 150) == 0x808040,
        "clearing clears the overlay only");
  EndOverlay();
  Check(ShownPixel(5, 5) == 0x808040, "after the overlay the game's picture shows again");
  FillRect(0, 0, 1, 1, 0x00FF00);
  Check(ScreenPixel(0, 0) == 0x00FF00, "after it, drawing reaches the game's picture");
  for (const int32_t dim : {-5, 0, 256, 9999}) {
    BeginOverlay(dim);
    const uint32_t expected = dim <= 0 ? 0 : ScreenPixel(5, 5);
    Check(ShownPixel(5, 5) == expected, "an overlay dimmed by " + std::to_string(dim));
    EndOverlay();
  }
}

// A keyboard layout's labels rename the keys shown, never the keys bound nor the names a
// settings file writes; labels the font may lack, or the table's own, change nothing.
uint32_t Azerty(const char* dom) {
  const char* const pairs[][2] = {
      {"KeyZ", "w"},      {"KeyQ", "a"},    {"KeyW", "z"},      {"KeyA", "q"}, {"KeyM", ","},
      {"Digit2", "\xe9"}, {"Digit3", "\""}, {"Semicolon", "m"}, {"KeyX", "x"}, {"Comma", ","}};
  for (const auto& pair : pairs) {
    if (std::strcmp(pair[0], dom) == 0) return static_cast<unsigned char>(pair[1][0]);
  }
  return 0;
}
uint32_t NoLayout(const char*) { return 0; }

void CheckLayout() {
  LabelKeys(Azerty);
  const auto shown = [](int32_t code) {
    return std::string(ShownCodeName(Device::Keyboard, code));
  };
  const int32_t z = ScancodeOfDomCode("KeyZ"), m = ScancodeOfDomCode("KeyM");
  Check(shown(z) == "W" && shown(ScancodeOfDomCode("KeyQ")) == "A" && shown(m) == "Comma" &&
            shown(ScancodeOfDomCode("Semicolon")) == "M" &&
            shown(ScancodeOfDomCode("Digit3")) == "\"",
        "AZERTY's labels name its keys: " + shown(z) + " " + shown(m));
  Check(shown(ScancodeOfDomCode("Digit2")) == "2" && shown(ScancodeOfDomCode("KeyX")) == "X" &&
            shown(ScancodeOfDomCode("Comma")) == "Comma" && shown(ScancodeOfDomCode("KeyE")) == "E",
        "a label the font may lack, the table's own or none keeps the table's name");
  int32_t code = 0;
  Check(std::string(CodeName(Device::Keyboard, z)) == "Z" &&
            CodeFromName(Device::Keyboard, "Z", code) && code == z,
        "the settings file still names the key by where it sits");
  LabelKeys(NoLayout);
  Check(shown(z) == "Z" && shown(m) == "M", "without a layout the names are the table's again");
}

}  // namespace

// A 3 x 2 picture: black (the colour key) on the left, red and green beside it.
int32_t pixelReads = 0;
bool SidePicture(const char*, int32_t& w, int32_t& h, uint32_t* pixels) {
  w = 3;
  h = 2;
  const uint32_t picture[] = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u,
                              0xFF000000u, 0xFFFF0000u, 0xFF00FF00u};
  if (pixels) {
    std::memcpy(pixels, picture, sizeof picture);
    ++pixelReads;
  }
  return true;
}
bool SidePictureAnyTime(const char*) { return true; }
const uint8_t* SideGlyphs(int32_t& size) {
  size = static_cast<int32_t>(glyphs.size());
  return glyphs.empty() ? nullptr : glyphs.data();
}

int main(int argc, char** argv) {
  SetProgramName("kit_test");
  const std::vector<uint8_t> atlas = ReadAll(argc > 1 ? argv[1] : "deta/glyphs.dat");
  Check(atlas.size() > 100, "the committed atlas reads");

  // Whole: every character the game writes has ink, and a line is as wide as its cells.
  Check(Start(atlas), "the committed atlas gives text");
  DrawText(10, 10, 0x123456, "Score %d", 123);
  const int32_t line = InkPixels();
  Check(line > 50, "a line has ink");
  ClearScreen();
  DrawText(10, 10, 0x123456, "\u3000Starts");
  Check(InkPixels() > 20, "the menu's ideographic space and letters draw");
  ClearScreen();
  DrawText(10, 10, 0x123456, "Score \xFF");
  Check(InkPixels() == 0, "a line with a malformed character draws nothing");
  ClearScreen();
  DrawText(395, 295, 0x123456, "WWWWWWWW");
  DrawText(-40, -20, 0x123456, "WWWWWWWW");
  Check(InkPixels() > 0, "lines reaching past the edges are clipped, not dropped");
  SetFontSize(16);
  Check(!TextFromGlyphs(), "a size the atlas lacks draws no text");

  // Forged and broken atlases are refused whole: every prefix, a wrong tag, a byte too many,
  // sizes out of range; none leaves text half-read.
  for (size_t cut = 0; cut < atlas.size(); cut += cut < 64 ? 1 : 97) {
    const std::vector<uint8_t> prefix(atlas.begin(), atlas.begin() + static_cast<long>(cut));
    if (Start(prefix)) Check(false, "an atlas cut to " + std::to_string(cut) + " bytes is taken");
  }
  std::vector<uint8_t> forged = atlas;
  forged[0] = 'X';
  Check(!Start(forged), "a wrong tag is refused");
  forged = atlas;
  forged.push_back(0);
  Check(!Start(forged), "a byte past the end is refused");
  for (const int32_t count : {-1, 5, 0x7FFF}) {
    forged = atlas;
    SetU16(forged, 4, count);
    Check(!Start(forged), "a font count of " + std::to_string(count) + " is refused");
  }
  for (const int32_t count : {-1, 161}) {
    forged = atlas;
    SetU16(forged, 8, count);
    Check(!Start(forged), "a glyph count of " + std::to_string(count) + " is refused");
  }
  // The first glyph's width and height: 4 + 2 + 4 bytes in, then 4 + 2 * 5.
  for (const int32_t side : {-1, 257, 0x7FFF}) {
    forged = atlas;
    SetU16(forged, 24, side);
    Check(!Start(forged), "a glyph width of " + std::to_string(side) + " is refused");
    forged = atlas;
    SetU16(forged, 26, side);
    Check(!Start(forged), "a glyph height of " + std::to_string(side) + " is refused");
  }

  // Pictures: read when first drawn, or after a frame one a frame, never twice.
  Start(atlas);
  const int32_t image = LoadImage("any");
  const int32_t later = LoadImage("later");
  const int32_t last = LoadImage("last");
  Check(pixelReads == 0, "no picture's pixels are read before it is drawn");
  ShowFrame();
  Check(pixelReads == 1, "a frame shown reads the first picture waiting");
  DrawImage(0, 0, last, false);
  Check(pixelReads == 2 && ScreenPixel(1, 1) == 0xFF0000, "a picture waiting is read to be drawn");
  ShowFrame();
  ShowFrame();
  DrawImage(0, 0, image, false);
  DrawImage(0, 0, later, false);
  Check(pixelReads == 3, "every picture is read once");
  // The colour key skips black only when asked, and the edges clip.
  FillRect(0, 0, kScreenWidth, kScreenHeight, 0x0000FF);
  DrawImage(-1, -1, image, true);
  DrawImage(10, 10, image, true);
  Check(ScreenPixel(0, 0) == 0xFF0000 && ScreenPixel(1, 0) == 0x00FF00 &&
            ScreenPixel(0, 1) == 0x0000FF && ScreenPixel(10, 10) == 0x0000FF &&
            ScreenPixel(11, 10) == 0xFF0000,
        "a keyed picture skips its black and is clipped at the top left");
  DrawImage(kScreenWidth - 1, kScreenHeight - 1, image, false);
  Check(ScreenPixel(kScreenWidth - 1, kScreenHeight - 1) == 0x000000,
        "an unkeyed picture clipped at the bottom right keeps its black");
  DrawImage(5000, -5000, image, false);
  DrawImage(0, 0, 99, false);
  FillRect(-2147483647, -5, 2147483647, 1, 0xABCDEF);
  Check(ScreenPixel(0, 0) == 0xABCDEF && ScreenPixel(399, 0) == 0xABCDEF &&
            ScreenPixel(0, 1) != 0xABCDEF,
        "a huge box fills only the screen");
  CheckOverlay();
  EndKit();
  CheckKeys();
  CheckLayout();
  std::printf("%s\n", failures ? "kit checks failed" : "kit checks passed");
  return failures ? 1 : 0;
}
