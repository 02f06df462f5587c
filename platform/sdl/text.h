// The desktop's text, a part of the session (text.cpp): the font file looked for, and the faces
// opened at the sizes the game asked for, with their glyphs drawn once.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>

#include "platform/platform.h"

constexpr int32_t kMaxFonts = 4;
constexpr int32_t kMaxGlyphs = 160;  // per size: printable ASCII and a few more

// One character as SDL_ttf draws it alone, with what is needed to put it in a line.
struct KitGlyph {
  uint32_t codepoint;
  SDL_Surface* surface;  // 8-bit, colour-keyed; null when the character draws nothing
  int32_t left;          // ink's left edge right of the pen
  int32_t top;           // ink's top above the baseline
  int32_t advance;
  int32_t penX;  // where the pen and the line's top sit in `surface`
  int32_t lineY;
};

struct KitFont {
  int32_t size;
  TTF_Font* font;
  int32_t ascent;
  bool composes;      // glyphs put side by side give exactly SDL_ttf's whole-string pixels
  uint32_t inkColor;  // the colour the glyph surfaces hold
  KitGlyph glyphs[kMaxGlyphs];
  int32_t glyphCount;
};

struct KitText {
  bool fontSearched = false;
  SDL_Thread* fontSearch = nullptr;  // looking for the font file
  char fontPath[kMaxPath] = {};
  char fontNote[256] = {};  // the warning for a stand-in face, printed once the search is done
  KitFont fonts[kMaxFonts] = {};
  int32_t fontCount = 0;
  int32_t fontSize = 16;
};
