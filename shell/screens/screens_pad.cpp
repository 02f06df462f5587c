// Pad glyphs drawn with the game's own shapes, never a maker's logo: a face button is a disc
// with its label (or a PlayStation shape) and a notch at the side of the pad's face it sits on,
// the d-pad a cross with one arm lit, the rest a tab with a short name.
#include "shell/screens/screens_pad.h"

#include <cstring>

#include "platform/bindings.h"
#include "platform/core/key_codes.h"
#include "platform/platform.h"
#include "shell/screens/panel.h"

namespace {

enum Place : int32_t { kSouth, kEast, kWest, kNorth };

struct Face {
  const char* label;  // as the button is labelled
  int32_t place;      // where it sits on the pad's face
};

// The four face buttons (codes A, B, X, Y) of each family, in PadFamily's order.
constexpr Face kFaces[4][4] = {
    {{"A", kSouth}, {"B", kEast}, {"X", kWest}, {"Y", kNorth}},
    {{"cross", kSouth}, {"circle", kEast}, {"square", kWest}, {"triangle", kNorth}},
    // The codes follow the labels: the button labelled A sits east.
    {{"A", kEast}, {"B", kSouth}, {"X", kNorth}, {"Y", kWest}},
    // The codes follow the places: south is labelled B.
    {{"B", kSouth}, {"A", kEast}, {"Y", kWest}, {"X", kNorth}},
};

// The other buttons' names, by family where they differ.
struct Other {
  const char* code;      // CodeName's
  const char* names[3];  // Xbox, PlayStation, Nintendo
};
constexpr Other kOthers[] = {
    {"dpup", {"up", "up", "up"}},           {"dpdown", {"down", "down", "down"}},
    {"dpleft", {"left", "left", "left"}},   {"dpright", {"right", "right", "right"}},
    {"leftshoulder", {"LB", "L1", "L"}},    {"rightshoulder", {"RB", "R1", "R"}},
    {"leftstick", {"LS", "L3", "LS"}},      {"rightstick", {"RS", "R3", "RS"}},
    {"back", {"Back", "Share", "Minus"}},   {"start", {"Start", "Options", "Plus"}},
    {"misc1", {"Share", "Mic", "Capture"}},
};

int32_t FamilyIndex(PadFamily family) {
  const auto index = static_cast<int32_t>(family);
  return index >= 0 && index < 4 ? index : 0;
}

// A filled disc of radius r around (cx, cy), row by row.
void Disc(int32_t cx, int32_t cy, int32_t r, uint32_t color) {
  for (int32_t dy = -r; dy <= r; ++dy) {
    int32_t dx = 0;
    while ((dx + 1) * (dx + 1) + dy * dy <= r * r) ++dx;
    FillRect(cx - dx, cy + dy, cx + dx + 1, cy + dy + 1, color);
  }
}

// A d-pad: a cross with the arm for `arm` (0 up, 1 down, 2 left, 3 right) lit.
void Dpad(int32_t x, int32_t y, int32_t arm) {
  FillRect(x + 5, y, x + 11, y + 16, kPanelFaint);
  FillRect(x, y + 5, x + 16, y + 11, kPanelFaint);
  const int32_t lit[4][4] = {{x + 5, y, x + 11, y + 6},
                             {x + 5, y + 10, x + 11, y + 16},
                             {x, y + 5, x + 6, y + 11},
                             {x + 10, y + 5, x + 16, y + 11}};
  FillRect(lit[arm][0], lit[arm][1], lit[arm][2], lit[arm][3], kPanelChosen);
}

// PlayStation's shapes, 9 px across, centred on (cx, cy) in the panel's colour.
void Shape(int32_t cx, int32_t cy, int32_t which) {
  switch (which) {
    case 0:  // cross
      for (int32_t i = -4; i <= 3; ++i) {
        FillRect(cx + i, cy + i, cx + i + 2, cy + i + 2, kPanelColor);
        FillRect(cx + i, cy - i - 1, cx + i + 2, cy - i + 1, kPanelColor);
      }
      return;
    case 1:  // circle
      Disc(cx, cy, 5, kPanelColor);
      Disc(cx, cy, 3, kPanelText);
      return;
    case 2:  // square
      FillRect(cx - 4, cy - 4, cx + 5, cy - 2, kPanelColor);
      FillRect(cx - 4, cy + 3, cx + 5, cy + 5, kPanelColor);
      FillRect(cx - 4, cy - 4, cx - 2, cy + 5, kPanelColor);
      FillRect(cx + 3, cy - 4, cx + 5, cy + 5, kPanelColor);
      return;
    default:  // triangle, point up
      for (int32_t row = 0; row < 9; ++row) {
        const int32_t half = row / 2;
        FillRect(cx - half, cy - 5 + row, cx + half + 1, cy - 4 + row, kPanelColor);
      }
      return;
  }
}

}  // namespace

const char* PadLabel(int32_t button, PadFamily family) {
  const int32_t index = FamilyIndex(family);
  if (button >= kButtonA && button <= kButtonY) return kFaces[index][button].label;
  const char* name = CodeName(Device::Pad, button);
  const int32_t column = index < 2 ? index : 2;
  for (const Other& other : kOthers) {
    if (std::strcmp(name, other.code) == 0) return other.names[column];
  }
  return name;
}

int32_t PadGlyph(int32_t x, int32_t y, int32_t button, PadFamily family) {
  const int32_t index = FamilyIndex(family);
  if (button >= kButtonA && button <= kButtonY) {
    const Face face = kFaces[index][button];
    Disc(x + 8, y + 8, 8, kPanelText);
    if (family == PadFamily::PlayStation) {
      Shape(x + 8, y + 8, button);
    } else {
      DrawText(x + 4, y + 1, kPanelColor, "%s", face.label);
    }
    // The notch: which of the four it is on the pad's face.
    const int32_t notch[4][2] = {{7, 14}, {14, 7}, {0, 7}, {7, 0}};
    FillRect(x + notch[face.place][0], y + notch[face.place][1], x + notch[face.place][0] + 2,
             y + notch[face.place][1] + 2, kPanelChosen);
    return 18;
  }
  if (button >= kButtonDpadUp && button <= kButtonDpadRight) {
    Dpad(x, y, button - kButtonDpadUp);
    return 18;
  }
  // Shoulders, sticks and the rest: a rounded tab with a short name.
  const char* label = PadLabel(button, family);
  const int32_t width = 8 * static_cast<int32_t>(std::strlen(label)) + 6;
  FillRect(x + 1, y, x + width - 1, y + 17, kPanelText);
  FillRect(x, y + 1, x + width, y + 16, kPanelText);
  DrawText(x + 3, y + 1, kPanelColor, "%s", label);
  return width + 2;
}
