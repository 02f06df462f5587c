#include "lettering.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace assetgen {

namespace {

constexpr int kGlyphRows = 13;  // 2 rows of dot, 1 gap, 7 body, 3 descender
constexpr int kGap = 2;         // cells between letters

struct Glyph {
  char ch;
  PixelMap rows;
};

// Lower case sits on rows 3..9 with the dot of i above and the tail of p below; upper case
// uses rows 1..9.
const std::vector<Glyph>& Glyphs() {
  // clang-format off
  static const std::vector<Glyph> glyphs = {
      {'m', {
          "..........",
          "..........",
          "..........",
          "#########.",
          "##########",
          "##..##..##",
          "##..##..##",
          "##..##..##",
          "##..##..##",
          "##..##..##",
      }},
      {'i', {
          "##",
          "##",
          "..",
          "##",
          "##",
          "##",
          "##",
          "##",
          "##",
          "##",
      }},
      {'p', {
          "........",
          "........",
          "........",
          "#######.",
          "########",
          "##....##",
          "##....##",
          "##....##",
          "########",
          "#######.",
          "##......",
          "##......",
          "##......",
      }},
      {'o', {
          "........",
          "........",
          "........",
          ".######.",
          "########",
          "##....##",
          "##....##",
          "##....##",
          "########",
          ".######.",
      }},
      {'G', {
          ".......",
          ".#####.",
          "#######",
          "##.....",
          "##.####",
          "##.####",
          "##...##",
          "##...##",
          "#######",
          ".#####.",
      }},
      {'A', {
          ".......",
          ".#####.",
          "#######",
          "##...##",
          "##...##",
          "#######",
          "#######",
          "##...##",
          "##...##",
          "##...##",
      }},
      {'M', {
          ".......",
          "##...##",
          "###.###",
          "#######",
          "##.#.##",
          "##...##",
          "##...##",
          "##...##",
          "##...##",
          "##...##",
      }},
      {'E', {
          ".......",
          "#######",
          "#######",
          "##.....",
          "##.....",
          "######.",
          "######.",
          "##.....",
          "#######",
          "#######",
      }},
      {'O', {
          ".......",
          ".#####.",
          "#######",
          "##...##",
          "##...##",
          "##...##",
          "##...##",
          "##...##",
          "#######",
          ".#####.",
      }},
      {'V', {
          ".......",
          "##...##",
          "##...##",
          "##...##",
          "##...##",
          "##...##",
          "###.###",
          ".#####.",
          "..###..",
          "...#...",
      }},
      {'R', {
          ".......",
          "######.",
          "#######",
          "##...##",
          "##...##",
          "######.",
          "#####..",
          "##.###.",
          "##..###",
          "##...##",
      }},
      {' ', {
          "....",
      }},
  };
  // clang-format on
  return glyphs;
}

const Glyph& Find(char ch) {
  for (const Glyph& g : Glyphs()) {
    if (g.ch == ch) return g;
  }
  throw std::runtime_error(std::string("no glyph for ") + ch);
}

int GlyphWidth(const Glyph& g) { return static_cast<int>(g.rows[0].size()); }

}  // namespace

int LetteringWidth(std::string_view text, int cell) {
  int cells = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    cells += GlyphWidth(Find(text[i])) + (i + 1 < text.size() ? kGap : 0);
  }
  return cells * cell;
}

Mask LetterMask(std::string_view text, int cell) {
  Mask mask(LetteringWidth(text, cell), kGlyphRows * cell);
  int originX = 0;
  for (char ch : text) {
    const Glyph& g = Find(ch);
    auto on = [&g](int col, int row) {
      return row >= 0 && col >= 0 && row < static_cast<int>(g.rows.size()) && col < GlyphWidth(g) &&
             g.rows[row][col] == '#';
    };
    for (int row = 0; row < static_cast<int>(g.rows.size()); ++row) {
      for (int col = 0; col < GlyphWidth(g); ++col) {
        if (!on(col, row)) continue;
        for (int v = 0; v < cell; ++v) {
          for (int u = 0; u < cell; ++u) {
            // A cell with open sides both ways at a corner becomes a quarter disc there.
            const int sx = u * 2 < cell ? -1 : 1;
            const int sy = v * 2 < cell ? -1 : 1;
            if (!on(col + sx, row) && !on(col, row + sy)) {
              const double cx = sx < 0 ? cell : 0.0;
              const double cy = sy < 0 ? cell : 0.0;
              const double dx = u + 0.5 - cx;
              const double dy = v + 0.5 - cy;
              if (dx * dx + dy * dy > cell * cell) continue;
            }
            mask.Set(originX + col * cell + u, row * cell + v);
          }
        }
      }
    }
    originX += (GlyphWidth(g) + kGap) * cell;
  }
  return mask;
}

int DrawLettering(Canvas& canvas, int x, int y, std::string_view text, const LetterStyle& style) {
  const Mask fill = LetterMask(text, style.cell);
  const Mask outline = fill.Dilated(style.outline);
  const int shadowOffset = std::max(2, style.cell / 2);
  for (int yy = 0; yy < outline.height(); ++yy) {
    for (int xx = 0; xx < outline.width(); ++xx) {
      if (outline.Get(xx, yy)) {
        canvas.Blend(x + xx + shadowOffset, y + yy + shadowOffset, style.shadow, style.shadowAlpha);
      }
    }
  }
  PaintMask(canvas, outline, x, y, [&](int, int) { return style.ink; });
  const int height = fill.height();
  const int glossDepth = std::max(1, style.cell / 3);
  for (int yy = 0; yy < fill.height(); ++yy) {
    for (int xx = 0; xx < fill.width(); ++xx) {
      if (!fill.Get(xx, yy)) continue;
      Rgb c = Mix(style.top, style.bottom, static_cast<double>(yy) / height);
      // Light catches just under each upper edge.
      if (!fill.Get(xx, yy - glossDepth - 1) && fill.Get(xx, yy - 1)) c = style.gloss;
      canvas.Set(x + xx, y + yy, c);
    }
  }
  return fill.width();
}

}  // namespace assetgen
