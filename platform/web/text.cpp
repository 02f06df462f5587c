// Text from the glyph atlas the desktop kit drew (tools/assetgen writes it into deta/): each
// glyph's ink and metrics, put side by side as the desktop kit composes a line.
#include <cstdio>
#include <cstring>

#include "platform/core/glyph_line.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/web/web_parts.h"

namespace {

int32_t Read16(const uint8_t*& at) {
  const int32_t value = static_cast<int16_t>(at[0] | (at[1] << 8));
  at += 2;
  return value;
}

uint32_t Read32(const uint8_t*& at) {
  const uint32_t value =
      at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
  at += 4;
  return value;
}

// "MGL1", a font count, then for each font its size and glyph count and for each glyph its
// codepoint, metrics, ink box and ink bytes. False, keeping nothing, for anything else.
bool ReadAtlas(const uint8_t* bytes, int32_t size) {
  const uint8_t* at = bytes;
  const uint8_t* end = bytes + size;
  auto has = [&](int64_t n) { return end - at >= n; };
  if (!has(6) || std::memcmp(at, "MGL1", 4) != 0) return false;
  at += 4;
  const int32_t fonts = Read16(at);
  if (fonts < 0 || fonts > kMaxFonts) return false;
  for (int32_t f = 0; f < fonts; ++f) {
    if (!has(4)) return false;
    KitFont& font = Backend().text.fonts[f];
    font.size = Read16(at);
    font.glyphCount = Read16(at);
    if (font.glyphCount < 0 || font.glyphCount > kMaxGlyphs) return false;
    for (int32_t g = 0; g < font.glyphCount; ++g) {
      if (!has(18)) return false;
      KitGlyph& glyph = font.glyphs[g];
      glyph.codepoint = Read32(at);
      glyph.left = Read16(at);
      glyph.rise = Read16(at);
      glyph.advance = Read16(at);
      glyph.inkX = Read16(at);
      glyph.inkY = Read16(at);
      glyph.w = Read16(at);
      glyph.h = Read16(at);
      if (glyph.w < 0 || glyph.h < 0 || glyph.w > 256 || glyph.h > 256) return false;
      if (!has(static_cast<int64_t>(glyph.w) * glyph.h)) return false;
      glyph.ink = at;
      at += glyph.w * glyph.h;
    }
  }
  if (at != end) return false;
  Backend().text.fontCount = fonts;
  return true;
}

KitFont* CurrentFont() {
  for (int32_t i = 0; i < Backend().text.fontCount; ++i) {
    if (Backend().text.fonts[i].size == Backend().text.fontSize) return &Backend().text.fonts[i];
  }
  return nullptr;
}

const KitGlyph* FindGlyph(const KitFont& font, uint32_t codepoint) {
  for (int32_t i = 0; i < font.glyphCount; ++i) {
    if (font.glyphs[i].codepoint == codepoint) return &font.glyphs[i];
  }
  return nullptr;
}

void DrawGlyphs(const KitFont& font, int32_t x, int32_t y, uint32_t color, const char* text) {
  GlyphLine<const KitGlyph> line;
  auto find = [&font](uint32_t codepoint, GlyphPlace& metrics) {
    const KitGlyph* glyph = FindGlyph(font, codepoint);
    if (glyph) metrics = {glyph->left, glyph->rise, glyph->advance};
    return glyph;
  };
  // The desktop would draw a line it cannot compose whole; the game never asks.
  if (!LayOutLine(text, find, line)) return;
  const uint32_t ink = 0xFF000000u | (color & 0xFFFFFFu);
  uint32_t* screen = DrawingPixels();
  for (int32_t i = 0; i < line.count; ++i) {
    const KitGlyph& glyph = *line.glyphs[i];
    // Where the desktop puts the glyph's surface; the ink box is measured from its corner.
    const int32_t penX = glyph.left < 0 ? -glyph.left : 0;
    const int32_t lineY = glyph.rise > 0 ? glyph.rise : 0;
    const int32_t gx = x - line.left + line.pens[i] - penX + glyph.inkX;
    const int32_t gy = y + line.rise - lineY + glyph.inkY;
    for (int32_t row = 0; row < glyph.h; ++row) {
      const int32_t sy = gy + row;
      if (sy < 0 || sy >= kScreenHeight) continue;
      for (int32_t column = 0; column < glyph.w; ++column) {
        const int32_t sx = gx + column;
        if (sx < 0 || sx >= kScreenWidth || !glyph.ink[row * glyph.w + column]) continue;
        screen[sy * kScreenWidth + sx] = ink;
      }
    }
  }
}

}  // namespace

namespace {
// Named by the shell before the kit starts, and kept across sessions as the player's bindings
// are.
char glyphAtlas[kMaxPath] = "";
}  // namespace

void SetGlyphAtlas(const char* file) { std::snprintf(glyphAtlas, sizeof glyphAtlas, "%s", file); }

const char* GlyphAtlasFile() { return glyphAtlas; }

void OpenText() {
  Backend().text = KitText();
  int32_t size = 0;
  const uint8_t* bytes = SideGlyphs(size);
  if (bytes && !ReadAtlas(bytes, size)) {
    Backend().text = KitText();
    Warn("the glyph atlas is damaged: the game plays without text");
  }
}

void CloseText() { Backend().text = KitText(); }

void SetFontSize(int32_t size) { Backend().text.fontSize = size; }

void DrawLine(int32_t x, int32_t y, uint32_t color, const char* text) {
  if (const KitFont* font = CurrentFont()) DrawGlyphs(*font, x, y, color, text);
}

bool TextFromGlyphs() { return KitDrawing() && CurrentFont() != nullptr; }

void DrawWholeText(int32_t x, int32_t y, uint32_t color, const char* text) {
  const KitFont* font = KitDrawing() && text[0] ? CurrentFont() : nullptr;
  if (font) DrawGlyphs(*font, x, y, color, text);
}
