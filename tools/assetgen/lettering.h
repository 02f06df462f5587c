// Chunky rounded display letters for the title and the game-over panel.
#pragma once

#include <string_view>

#include "canvas.h"

namespace assetgen {

struct LetterStyle {
  int cell;         // pixels per glyph cell
  int outline;      // outline thickness in pixels
  Rgb top, bottom;  // fill gradient across the glyph height
  Rgb gloss;        // thin light band along the top edges
  Rgb ink;          // outline
  Rgb shadow;       // drop shadow, blended over what is below
  double shadowAlpha;
};

// Coverage of the text: each glyph cell becomes a block, with convex corners rounded off.
// Supported: lower-case "mipo", upper-case "GAMEOVR" and space.
Mask LetterMask(std::string_view text, int cell);

// Draws text with its top-left at (x, y); returns the drawn width.
int DrawLettering(Canvas& canvas, int x, int y, std::string_view text, const LetterStyle& style);
int LetteringWidth(std::string_view text, int cell);

}  // namespace assetgen
