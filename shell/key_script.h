// Key scripts: "COUNT [KEY ...]" per line, the keys held for COUNT frames.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct KeySpan {
  int64_t endFrame;  // first frame after this span
  uint32_t keys;     // Key bits
};

struct KeyScript {
  std::vector<KeySpan> spans;
  size_t cursor = 0;  // frames are asked for in order; remember where we were

  // Keys held on frame `frame`; none after the last span.
  uint32_t KeysAt(int64_t frame);
};

// Parses a whole script. On a malformed line returns false and sets `error` to one line
// naming the line number and the problem.
bool ParseKeyScript(const std::string& text, KeyScript& script, std::string& error);
// Adds one frame holding `keys`, extending the last span when it holds the same keys.
void AppendFrame(KeyScript& script, uint32_t keys);
// The script as text that ParseKeyScript reads back: one "COUNT [KEY ...]" line per span.
std::string FormatKeyScript(const KeyScript& script);

// `text` made safe to echo in a one-line message: backslashes and anything not printable
// ASCII written as \xHH, cut to `shown` characters with "..." when it was longer.
std::string QuoteForMessage(std::string_view text, size_t shown = 40);
