/*
 * Turns key scripts into spans of held keys and back, and finds the keys of a frame. Both
 * directions meet in KeyScript.spans, whose endFrames are running totals, so a span starts where
 * the one before it ends. ParseKeyScript walks the text twice through ForEachEntry, first to count
 * the spans and then to fill them; AppendFrame builds the same kind of list one frame at a time.
 * NextLine and NextWord shorten a view as they go and copy nothing.
 */
#include "shell/session/key_script.h"

#include <algorithm>
#include <cstdint>

#include "platform/actions.h"
#include "shell/session/integer.h"

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

bool NextLine(std::string_view& text, std::string_view& line) {
  if (text.empty()) return false;
  const size_t end = text.find('\n');
  line = text.substr(0, end);
  // Without a final '\n' the rest is the last line; a text ending in '\n' yields no empty line
  // after it.
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return true;
}

bool NextWord(std::string_view& line, std::string_view& word) {
  size_t start = 0;
  while (start < line.size() && IsSpace(line[start])) ++start;
  if (start == line.size()) return false;
  size_t end = start;
  while (end < line.size() && !IsSpace(line[end])) ++end;
  word = line.substr(start, end - start);
  line.remove_prefix(end);
  return true;
}

namespace {

// Far past any session; keeps the frame numbers clear of overflow.
constexpr int64_t kMaxScriptFrames = int64_t{1} << 40;

// Calls onEntry(endFrame, keys) for each line that holds an entry; false on a malformed line.
template <typename OnEntry>
bool ForEachEntry(std::string_view text, std::string& error, OnEntry onEntry) {
  std::string_view line, word;
  int64_t frames = 0;
  for (int64_t lineNumber = 1; NextLine(text, line); ++lineNumber) {
    line = line.substr(0, line.find('#'));
    if (!NextWord(line, word)) continue;  // blank or comment only
    int64_t count = 0;
    if (!ParseInteger(word, 0, INT64_MAX, count)) {
      error = "line " + std::to_string(lineNumber) + ": expected a frame count, found '" +
              QuoteForMessage(word) + "'";
      return false;
    }
    if (count < 1) {
      error = "line " + std::to_string(lineNumber) + ": the frame count must be at least 1";
      return false;
    }
    uint32_t keys = 0;
    while (NextWord(line, word)) {
      const auto* key = std::find_if(std::begin(kActionTable), std::end(kActionTable),
                                     [&](const Action& a) { return word == a.script; });
      if (key == std::end(kActionTable)) {
        error =
            "line " + std::to_string(lineNumber) + ": unknown key '" + QuoteForMessage(word) + "'";
        return false;
      }
      keys |= key->key;
    }
    // Compared by subtraction, since `count` may be as large as INT64_MAX and adding it first
    // could overflow.
    if (count > kMaxScriptFrames - frames) {
      error = "line " + std::to_string(lineNumber) + ": the frame count is too large";
      return false;
    }
    frames += count;
    onEntry(frames, keys);
  }
  return true;
}

}  // namespace

std::string QuoteForMessage(std::string_view text, size_t shown) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool plain = c >= 0x20 && c < 0x7F && c != '\\';
    // Measured before it is added, an escape counting four, so none is cut in half: with 38 of 40
    // written, a byte 0x07 ends the text. The dots come on top of `shown`.
    if (out.size() + (plain ? 1 : 4) > shown) {
      out += "...";
      break;
    }
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

uint32_t KeyScript::KeysAt(int64_t frame) {
  // Going back restarts the search at the first span: with spans ending at 10 and 25 and the
  // cursor on the second, frame 9 resets it. Frames in rising order just move it forward.
  if (cursor > 0 && cursor <= spans.size() && frame < spans[cursor - 1].endFrame) cursor = 0;
  while (cursor < spans.size() && frame >= spans[cursor].endFrame) ++cursor;
  return cursor < spans.size() ? spans[cursor].keys : 0u;
}

bool ParseKeyScript(std::string_view text, KeyScript& script, std::string& error) {
  script.spans.clear();
  script.cursor = 0;
  // Counted first, so the spans take the memory they need and no doubling's worth more.
  size_t count = 0;
  // The test for 0 below counts a first entry without keys, which would otherwise equal this
  // starting value.
  uint32_t last = 0;
  if (!ForEachEntry(text, error, [&](int64_t, uint32_t keys) {
        if (count == 0 || keys != last) ++count;
        last = keys;
      })) {
    return false;
  }
  script.spans.reserve(count);
  return ForEachEntry(text, error, [&script](int64_t endFrame, uint32_t keys) {
    if (!script.spans.empty() && script.spans.back().keys == keys) {
      script.spans.back().endFrame = endFrame;
    } else {
      script.spans.push_back(KeySpan{endFrame, keys});
    }
  });
}

void AppendFrame(KeyScript& script, uint32_t keys) {
  if (!script.spans.empty() && script.spans.back().keys == keys) {
    script.spans.back().endFrame += 1;
    return;
  }
  // The first span starts at frame 0, so its first frame gives it an endFrame of 1.
  const int64_t start = script.spans.empty() ? 0 : script.spans.back().endFrame;
  script.spans.push_back(KeySpan{start + 1, keys});
}

std::string FormatKeyScript(const KeyScript& script) {
  std::string out;
  int64_t start = 0;
  for (const KeySpan& span : script.spans) {
    // Totals become counts again: spans ending at 10 and 25 give lines of 10 and 15.
    out += std::to_string(span.endFrame - start);
    for (const Action& key : kActionTable) {
      if ((span.keys & key.key) != 0) {
        out += ' ';
        out += key.script;
      }
    }
    out += '\n';
    start = span.endFrame;
  }
  return out;
}
