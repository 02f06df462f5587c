// The browser's text, a part of the session (text.cpp): the glyph atlas, read.
#pragma once

#include <cstdint>

constexpr int32_t kMaxFonts = 4;
constexpr int32_t kMaxGlyphs = 160;

struct KitGlyph {
  uint32_t codepoint;
  int32_t left;  // ink's left edge right of the pen (may be negative)
  int32_t rise;  // top of the glyph above the ascent (positive: above)
  int32_t advance;
  int32_t inkX, inkY;  // the ink's box, from where the glyph is put when drawn alone
  int32_t w, h;
  const uint8_t* ink;  // w * h bytes, 1 for ink
};

struct KitFont {
  int32_t size;
  KitGlyph glyphs[kMaxGlyphs];
  int32_t glyphCount;
};

struct KitText {
  KitFont fonts[kMaxFonts] = {};
  int32_t fontCount = 0;
  int32_t fontSize = 16;
};
