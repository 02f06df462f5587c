#include "platform/core/glyph_line.h"

uint32_t NextCodepoint(const char*& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const uint8_t lead = bytes[0];
  const int32_t length = lead < 0x80         ? 1
                         : (lead >> 5) == 6  ? 2
                         : (lead >> 4) == 14 ? 3
                         : (lead >> 3) == 30 ? 4
                                             : 0;
  if (length == 0) return kBadCodepoint;
  uint32_t codepoint = length == 1 ? lead : lead & (0x7Fu >> length);
  for (int32_t i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return kBadCodepoint;
    codepoint = (codepoint << 6) | (bytes[i] & 0x3Fu);
  }
  text += length;
  return codepoint;
}
