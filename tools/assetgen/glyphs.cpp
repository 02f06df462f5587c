#include "glyphs.h"

#include <stdexcept>
#include <string>

#include "platform/host.h"
#include "platform/platform.h"

namespace assetgen {

namespace {

// The sizes the title, the run and the shell's screens write in, and the characters: printable
// ASCII, the cursor's dot and the menu's ideographic space.
constexpr int32_t kSizes[] = {15, 30};
constexpr uint32_t kExtra[] = {0x25CF, 0x3000};
constexpr uint32_t kWhite = 0xFFFFFF;
// Where each glyph is drawn alone: far enough in for any ink reaching left or up.
constexpr int32_t kOriginX = 100;
constexpr int32_t kOriginY = 100;

void Put16(std::vector<uint8_t>& out, int32_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int32_t shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<uint8_t>(value >> shift));
}

std::string Utf8(uint32_t codepoint) {
  std::string text;
  if (codepoint < 0x80) {
    text += static_cast<char>(codepoint);
  } else if (codepoint < 0x800) {
    text += static_cast<char>(0xC0 | (codepoint >> 6));
    text += static_cast<char>(0x80 | (codepoint & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (codepoint >> 12));
    text += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (codepoint & 0x3F));
  }
  return text;
}

// One glyph drawn alone on white; its ink box, measured from where it was drawn.
void AddGlyph(std::vector<uint8_t>& out, uint32_t codepoint) {
  int32_t left = 0, rise = 0, advance = 0;
  if (!GlyphMetrics(codepoint, left, rise, advance)) {
    throw std::runtime_error("the font has no glyph " + std::to_string(codepoint));
  }
  FillRect(0, 0, kScreenWidth, kScreenHeight, kWhite);
  DrawText(kOriginX, kOriginY, kBlack, "%s", Utf8(codepoint).c_str());
  int32_t x1 = kScreenWidth, y1 = kScreenHeight, x2 = 0, y2 = 0;
  for (int32_t y = 0; y < kScreenHeight; ++y) {
    for (int32_t x = 0; x < kScreenWidth; ++x) {
      if (ScreenPixel(x, y) == kWhite) continue;
      if (x == 0 || y == 0 || x == kScreenWidth - 1 || y == kScreenHeight - 1) {
        throw std::runtime_error("a glyph reaches the edge of the drawing area");
      }
      x1 = std::min(x1, x);
      y1 = std::min(y1, y);
      x2 = std::max(x2, x + 1);
      y2 = std::max(y2, y + 1);
    }
  }
  if (x2 <= x1) x1 = x2 = kOriginX, y1 = y2 = kOriginY;  // a blank
  Put32(out, codepoint);
  for (const int32_t value :
       {left, rise, advance, x1 - kOriginX, y1 - kOriginY, x2 - x1, y2 - y1}) {
    Put16(out, value);
  }
  for (int32_t y = y1; y < y2; ++y) {
    for (int32_t x = x1; x < x2; ++x) out.push_back(ScreenPixel(x, y) == kBlack ? 1 : 0);
  }
}

}  // namespace

std::vector<uint8_t> GlyphAtlas() {
  ConfigureHost(HeadlessConfig(0, true));
  if (!InitKit("mipo-assetgen")) throw std::runtime_error("the kit would not start");
  std::vector<uint8_t> out = {'M', 'G', 'L', '1'};
  Put16(out, static_cast<int32_t>(std::size(kSizes)));
  try {
    for (const int32_t size : kSizes) {
      SetFontSize(size);
      if (!TextFromGlyphs()) throw std::runtime_error("the game's font is not installed");
      Put16(out, size);
      Put16(out, 0x7F - 0x20 + static_cast<int32_t>(std::size(kExtra)));
      for (uint32_t c = 0x20; c < 0x7F; ++c) AddGlyph(out, c);
      for (const uint32_t c : kExtra) AddGlyph(out, c);
    }
  } catch (...) {
    EndKit();
    throw;
  }
  EndKit();
  return out;
}

}  // namespace assetgen
