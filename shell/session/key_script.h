// Key scripts: "COUNT [KEY ...]" per line, the keys held for COUNT frames.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Eight bytes a span: a long replay is held in little more memory than its file.
struct KeySpan {
  int64_t endFrame : 56;  // first frame after this span
  uint32_t keys : 8;      // Key bits
};
static_assert(sizeof(KeySpan) == 8);

struct KeyScript {
  std::vector<KeySpan> spans;
  size_t cursor = 0;  // frames are asked for in order; remember where we were

  // Keys held on frame `frame`; none after the last span.
  uint32_t KeysAt(int64_t frame);
};

// Parses a whole script; lines in a row holding the same keys become one span. On a malformed
// line returns false and sets `error` to one line naming the line number and the problem.
bool ParseKeyScript(std::string_view text, KeyScript& script, std::string& error);
// Adds one frame holding `keys`, extending the last span when it holds the same keys.
void AppendFrame(KeyScript& script, uint32_t keys);
// The script as text that ParseKeyScript reads back: one "COUNT [KEY ...]" line per span.
std::string FormatKeyScript(const KeyScript& script);

// Line and word splitting as the script and replay readers share it: a line ends at '\n', words
// are parted by spaces, tabs, '\r', '\v' and '\f'. Each takes its piece off the front of the
// first argument and returns false when there is none.
bool NextLine(std::string_view& text, std::string_view& line);
bool NextWord(std::string_view& line, std::string_view& word);

// `text` made safe to echo in a one-line message: backslashes and anything not printable
// ASCII written as \xHH, cut to `shown` characters with "..." when it was longer.
std::string QuoteForMessage(std::string_view text, size_t shown = 40);
