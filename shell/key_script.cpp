#include "shell/key_script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/host.h"

namespace {

struct KeyName {
  const char* name;
  uint32_t bit;
};

const KeyName kKeyNames[] = {
    {"Esc", kKeyEscape}, {"Z", kKeyZ},       {"X", kKeyX},       {"Space", kKeySpace},
    {"Up", kKeyUp},      {"Down", kKeyDown}, {"Left", kKeyLeft}, {"Right", kKeyRight},
};

bool ParseCount(const std::string& word, int64_t& count) {
  if (word.empty() || !std::all_of(word.begin(), word.end(),
                                   [](unsigned char c) { return std::isdigit(c) != 0; })) {
    return false;
  }
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(word.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  count = value;
  return true;
}

}  // namespace

std::string QuoteForMessage(std::string_view text, size_t shown) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool plain = c >= 0x20 && c < 0x7F && c != '\\';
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
  if (cursor > 0 && cursor <= spans.size() && frame < spans[cursor - 1].endFrame) cursor = 0;
  while (cursor < spans.size() && frame >= spans[cursor].endFrame) ++cursor;
  return cursor < spans.size() ? spans[cursor].keys : 0u;
}

bool ParseKeyScript(const std::string& text, KeyScript& script, std::string& error) {
  script.spans.clear();
  script.cursor = 0;
  std::istringstream lines(text);
  std::string line;
  int64_t frames = 0;
  for (int lineNumber = 1; std::getline(lines, line); ++lineNumber) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;  // blank or comment only
    int64_t count = 0;
    if (!ParseCount(word, count)) {
      error = "line " + std::to_string(lineNumber) + ": expected a frame count, found '" +
              QuoteForMessage(word) + "'";
      return false;
    }
    if (count < 1) {
      error = "line " + std::to_string(lineNumber) + ": the frame count must be at least 1";
      return false;
    }
    uint32_t keys = 0;
    while (words >> word) {
      const auto* key = std::find_if(std::begin(kKeyNames), std::end(kKeyNames),
                                     [&](const KeyName& k) { return word == k.name; });
      if (key == std::end(kKeyNames)) {
        error =
            "line " + std::to_string(lineNumber) + ": unknown key '" + QuoteForMessage(word) + "'";
        return false;
      }
      keys |= key->bit;
    }
    if (count > (int64_t{1} << 40) - frames) {
      error = "line " + std::to_string(lineNumber) + ": the frame count is too large";
      return false;
    }
    frames += count;
    script.spans.push_back(KeySpan{frames, keys});
  }
  return true;
}

void AppendFrame(KeyScript& script, uint32_t keys) {
  if (!script.spans.empty() && script.spans.back().keys == keys) {
    script.spans.back().endFrame += 1;
    return;
  }
  const int64_t start = script.spans.empty() ? 0 : script.spans.back().endFrame;
  script.spans.push_back(KeySpan{start + 1, keys});
}

std::string FormatKeyScript(const KeyScript& script) {
  std::string out;
  int64_t start = 0;
  for (const KeySpan& span : script.spans) {
    out += std::to_string(span.endFrame - start);
    for (const KeyName& key : kKeyNames) {
      if ((span.keys & key.bit) != 0) {
        out += ' ';
        out += key.name;
      }
    }
    out += '\n';
    start = span.endFrame;
  }
  return out;
}
