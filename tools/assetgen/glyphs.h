// The glyph atlas of the browser build: the game's text as the desktop kit draws it.
#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

// Every character the game writes, at every size it writes in, drawn by the desktop kit's own
// text code (the installed IPAGothic): "MGL1", the sizes, and for each glyph its codepoint,
// metrics and ink (platform/web/text.cpp reads it). Throws when the font cannot be had.
std::vector<uint8_t> GlyphAtlas();

}  // namespace assetgen
