// Text in the game's fixed-pitch Japanese face: the font file looked for through fontconfig on a
// thread of its own, lines composed from glyphs SDL_ttf draws once.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstring>

#include "platform/core/glyph_line.h"
#include "platform/platform.h"
#include "platform/sdl/kit_parts.h"

namespace {

SDL_Color ToSdlColor(uint32_t color) {
  return SDL_Color{static_cast<Uint8>(color >> 16), static_cast<Uint8>(color >> 8),
                   static_cast<Uint8>(color), 255};
}

KitGlyph* FindGlyph(KitFont& font, uint32_t codepoint) {
  for (int32_t i = 0; i < font.glyphCount; ++i) {
    if (font.glyphs[i].codepoint == codepoint) return &font.glyphs[i];
  }
  if (font.glyphCount >= kMaxGlyphs) return nullptr;
  int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
  if (TTF_GlyphMetrics32(font.font, codepoint, &minX, &maxX, &minY, &maxY, &advance) != 0) {
    return nullptr;
  }
  KitGlyph& glyph = font.glyphs[font.glyphCount++];
  glyph = KitGlyph{codepoint,
                   nullptr,
                   minX,
                   maxY,
                   advance,
                   minX < 0 ? -minX : 0,
                   maxY > font.ascent ? maxY - font.ascent : 0};
  // Null for a character of zero width, which draws nothing.
  glyph.surface = TTF_RenderGlyph32_Solid(font.font, codepoint, ToSdlColor(font.inkColor));
  return &glyph;
}

// Draws UTF-8 text as SDL_ttf lays out a whole line, from glyphs drawn once: the line starts
// far enough right and down for the ink that reaches left of the pen or above the ascent.
// False, having drawn nothing, when a character cannot be had.
bool DrawGlyphs(KitFont& font, SDL_Surface* target, int32_t x, int32_t y, uint32_t color,
                const char* text) {
  GlyphLine<KitGlyph> line;
  auto find = [&font](uint32_t codepoint, GlyphPlace& metrics) {
    KitGlyph* glyph = FindGlyph(font, codepoint);
    if (glyph) metrics = {glyph->left, glyph->top - font.ascent, glyph->advance};
    return glyph;
  };
  if (!LayOutLine(text, find, line)) return false;
  if (color != font.inkColor) {
    // Rare (the game draws only black): every glyph's two-colour palette takes the new ink.
    for (int32_t i = 0; i < font.glyphCount; ++i) {
      SDL_Surface* surface = font.glyphs[i].surface;
      if (surface && surface->format->palette) {
        const SDL_Color ink = ToSdlColor(color);
        SDL_SetPaletteColors(surface->format->palette, &ink, 1, 1);
      }
    }
    font.inkColor = color;
  }
  for (int32_t i = 0; i < line.count; ++i) {
    const KitGlyph& glyph = *line.glyphs[i];
    if (!glyph.surface) continue;
    SDL_Rect place = {x - line.left + line.pens[i] - glyph.penX, y + line.rise - glyph.lineY,
                      glyph.surface->w, glyph.surface->h};
    SDL_BlitSurface(glyph.surface, nullptr, target, &place);
  }
  return true;
}

// SDL_ttf's own rendering of the whole line; allocates a surface every time.
void DrawWhole(KitFont& font, SDL_Surface* target, int32_t x, int32_t y, uint32_t color,
               const char* text) {
  SDL_Surface* surface = TTF_RenderUTF8_Solid(font.font, text, ToSdlColor(color));
  if (!surface) return;
  SDL_Rect place = {x, y, surface->w, surface->h};
  SDL_BlitSurface(surface, nullptr, target, &place);
  SDL_FreeSurface(surface);
}

// Whether glyphs put side by side match SDL_ttf's whole lines for this face and size. They do
// for a fixed-pitch face without kerning, which the game's layout needs anyway; the sample has
// pairs that kern in faces that kern, ink below the baseline and above the ascent, and the
// blank full-width space. The tests compare the game's own lines too.
bool GlyphsMatchLines(KitFont& font) {
  const char* const sample = "AVTo Wg0!\u3000\u25CF";
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font.font, sample, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* composed = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  bool same = false;
  if (whole && composed) {
    SDL_FillRect(whole, nullptr, 0xFFFFFFFFu);
    SDL_FillRect(composed, nullptr, 0xFFFFFFFFu);
    DrawWhole(font, whole, 0, 0, kBlack, sample);
    same = DrawGlyphs(font, composed, 0, 0, kBlack, sample) &&
           std::memcmp(whole->pixels, composed->pixels, static_cast<size_t>(whole->pitch) * h) == 0;
  }
  if (whole) SDL_FreeSurface(whole);
  if (composed) SDL_FreeSurface(composed);
  return same;
}

// Whether a font fits step `step` of the search. fontconfig always answers with some font, so
// a missing IPAGothic would otherwise quietly become a proportional face and the menu would no
// longer line up. `font` is the font's own pattern, not a match filled in from the request.
bool FontFits(FcPattern* font, int32_t step) {
  if (step == 0) {
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
      if (FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>("IPAGothic")) == 0) {
        return true;
      }
    }
    return false;
  }
  // Dual-width (IPAGothic's own) counts as fixed pitch: its half-width cells are all alike.
  int spacing = FC_PROPORTIONAL;
  if (FcPatternGetInteger(font, FC_SPACING, 0, &spacing) != FcResultMatch || spacing < FC_DUAL) {
    return false;
  }
  FcLangSet* languages = nullptr;
  return step == 2 || (FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
                       FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) !=
                           FcLangDifferentLang);
}

// Runs on its own thread from InitKit: reading fontconfig's set-up takes longer than anything
// else before the first frame, and nothing needs the font until then.
int FindFontFile(void* session) {
  WorkFor(*static_cast<Session*>(session));
  FcInit();
  // A fixed-pitch Japanese face; the whole menu and HUD are laid out on its 8/15 px cells.
  // Each step takes the closest font that really fits, in fontconfig's order of preference.
  const char* const wanted[] = {"IPAGothic", ":lang=ja:spacing=mono", "monospace"};
  for (int32_t step = 0; step < 3 && !Backend().text.fontPath[0]; ++step) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(wanted[step]));
    if (!pattern) continue;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    for (int i = 0; fonts && i < fonts->nfont && !Backend().text.fontPath[0]; ++i) {
      FcPattern* font = fonts->fonts[i];
      FcChar8* file = nullptr;
      FcChar8* family = nullptr;
      if (!FontFits(font, step) || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
        continue;
      }
      std::snprintf(Backend().text.fontPath, sizeof Backend().text.fontPath, "%s",
                    reinterpret_cast<char*>(file));
      if (step > 0) {
        const bool named = FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch;
        std::snprintf(Backend().text.fontNote, sizeof Backend().text.fontNote,
                      "IPAGothic is not installed (fonts-ipafont-gothic): the text uses %s and "
                      "may not line up",
                      named ? reinterpret_cast<char*>(family) : reinterpret_cast<char*>(file));
      }
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcPatternDestroy(pattern);
  }
  return 0;
}

// Waits for the font search; Backend().text.fontPath is set or empty afterwards.
void FinishFontSearch() { JoinThread(Backend().text.fontSearch); }

}  // namespace

void StartFontSearch() {
  Backend().text.fontSearched = true;
  Backend().text.fontSearch = SDL_CreateThread(FindFontFile, "mipo fonts", &Kit());
  if (!Backend().text.fontSearch) FindFontFile(&Kit());
}

namespace {

KitFont* CurrentFont() {
  for (int32_t i = 0; i < Backend().text.fontCount; ++i) {
    if (Backend().text.fonts[i].size == Backend().text.fontSize) return &Backend().text.fonts[i];
  }
  if (!Backend().text.fontSearched) StartFontSearch();
  FinishFontSearch();
  if (!Backend().text.fontPath[0] || Backend().text.fontCount >= kMaxFonts) return nullptr;
  TTF_Font* opened = TTF_OpenFont(Backend().text.fontPath, Backend().text.fontSize);
  if (!opened) return nullptr;
  KitFont& font = Backend().text.fonts[Backend().text.fontCount++];
  font.size = Backend().text.fontSize;
  font.font = opened;
  font.ascent = TTF_FontAscent(opened);
  font.inkColor = kBlack;
  font.glyphCount = 0;
  // Any other face is drawn a whole line at a time, as SDL_ttf renders it.
  font.composes = GlyphsMatchLines(font);
  return &font;
}

}  // namespace

void OpenText() {
  TTF_Init();
  if (!CurrentFont()) {
    Warn(
        "no usable font (IPAGothic, from fonts-ipafont-gothic, or another "
        "fixed-pitch one): the game plays without text");
  } else if (Backend().text.fontNote[0]) {
    Warn("%s", Backend().text.fontNote);
  }
}

// The desktop draws from the font itself.
void SetGlyphAtlas(const char*) {}

void CloseText() {
  // Untouched (a session without pictures): nothing to close, and nothing to write beside other
  // such sessions.
  if (!Backend().text.fontSearched && Backend().text.fontCount == 0 &&
      Backend().text.fontSize == KitText().fontSize && !TTF_WasInit()) {
    return;
  }
  for (int32_t i = 0; i < Backend().text.fontCount; ++i) {
    for (int32_t g = 0; g < Backend().text.fonts[i].glyphCount; ++g) {
      if (Backend().text.fonts[i].glyphs[g].surface)
        SDL_FreeSurface(Backend().text.fonts[i].glyphs[g].surface);
    }
    TTF_CloseFont(Backend().text.fonts[i].font);
  }
  Backend().text.fontCount = 0;
  if (TTF_WasInit()) TTF_Quit();
  FinishFontSearch();
  if (Backend().text.fontSearched) FcFini();
  Backend().text = KitText();
}

void SetFontSize(int32_t size) {
  // Nothing reads it undrawn, and undrawn sessions may run on several threads at once.
  if (KitDrawing()) Backend().text.fontSize = size;
}

void DrawLine(int32_t x, int32_t y, uint32_t color, const char* text) {
  KitFont* font = CurrentFont();
  if (!font) return;
  if (font->composes && DrawGlyphs(*font, DrawingTarget(), x, y, color, text)) return;
  DrawWhole(*font, DrawingTarget(), x, y, color, text);
}

bool TextFromGlyphs() {
  KitFont* font = KitDrawing() ? CurrentFont() : nullptr;
  return font && font->composes;
}

void DrawWholeText(int32_t x, int32_t y, uint32_t color, const char* text) {
  KitFont* font = KitDrawing() && text[0] ? CurrentFont() : nullptr;
  if (font) DrawWhole(*font, DrawingTarget(), x, y, color, text);
}

SDL_Surface* RenderLine(int32_t size, uint32_t color, const char* text) {
  if (!KitDrawing() || !text[0]) return nullptr;
  const int32_t gameSize = Backend().text.fontSize;
  Backend().text.fontSize = size;
  KitFont* font = CurrentFont();
  Backend().text.fontSize = gameSize;
  return font ? TTF_RenderUTF8_Solid(font->font, text, ToSdlColor(color)) : nullptr;
}

bool GlyphMetrics(uint32_t codepoint, int32_t& left, int32_t& rise, int32_t& advance) {
  KitFont* font = KitDrawing() ? CurrentFont() : nullptr;
  const KitGlyph* glyph = font && font->composes ? FindGlyph(*font, codepoint) : nullptr;
  if (!glyph) return false;
  left = glyph->left;
  rise = glyph->top - font->ascent;
  advance = glyph->advance;
  return true;
}
