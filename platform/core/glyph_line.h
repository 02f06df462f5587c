// A line of UTF-8 text laid out from glyphs, as SDL_ttf lays out a whole line: both kits compose
// the game's lines this way, the desktop from glyphs SDL_ttf draws once, the browser from the
// glyph atlas the desktop kit drew.
#pragma once

#include <cstdint>

inline constexpr int32_t kMaxTextGlyphs = 512;  // one DrawText
inline constexpr uint32_t kBadCodepoint = 0xFFFFFFFFu;

// The next character of UTF-8 text, moving past it, or kBadCodepoint (not moving) for a
// malformed sequence.
uint32_t NextCodepoint(const char*& text);

// Where a glyph is drawn in its line: the ink's left edge right of the pen, and the glyph's top
// above the font's ascent.
struct GlyphPlace {
  int32_t left;
  int32_t rise;
  int32_t advance;
};

// The line's glyphs and their pens; it starts far enough right (-left) and down (rise) for the
// ink that reaches left of the pen or above the ascent.
template <typename Glyph>
struct GlyphLine {
  Glyph* glyphs[kMaxTextGlyphs];
  int32_t pens[kMaxTextGlyphs];
  int32_t count;
  int32_t left;
  int32_t rise;
};

// Lays out `text` with `find(codepoint, metrics)`, which gives a glyph (null when there is none)
// and its metrics. False when a character cannot be had or the line is too long.
template <typename Glyph, typename Find>
bool LayOutLine(const char* text, Find find, GlyphLine<Glyph>& line) {
  line.count = 0;
  line.left = 0;
  line.rise = 0;
  int32_t pen = 0;
  while (*text) {
    const uint32_t codepoint = NextCodepoint(text);
    GlyphPlace metrics{};
    Glyph* glyph = codepoint == kBadCodepoint || line.count >= kMaxTextGlyphs
                       ? nullptr
                       : find(codepoint, metrics);
    if (!glyph) return false;
    line.glyphs[line.count] = glyph;
    line.pens[line.count++] = pen;
    if (pen + metrics.left < line.left) line.left = pen + metrics.left;
    if (metrics.rise > line.rise) line.rise = metrics.rise;
    pen += metrics.advance;
  }
  return true;
}
