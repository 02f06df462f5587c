#include "server/play.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "server/crypto.h"

std::string CanonicalText(const Replay& replay) { return FormatReplay(replay); }

std::string PlayKey(const Replay& replay) {
  std::string text = "play 1 version " + std::to_string(replay.version) + " rules " +
                     std::to_string(replay.rules) + " seed " + std::to_string(replay.seed) +
                     " highscore " + std::to_string(replay.highScore) + " frames " +
                     std::to_string(replay.frames) + "\n";
  // The frames read are 0 to `frames` (the last the one that quit); a frame past the script's
  // end holds no keys, as it does written out.
  const int64_t read = replay.frames + 1;
  std::vector<std::pair<int64_t, uint32_t>> spans;  // (end frame, keys), neighbours differing
  auto add = [&spans](int64_t end, uint32_t held) {
    if (end <= (spans.empty() ? 0 : spans.back().first)) return;
    if (!spans.empty() && spans.back().second == held) {
      spans.back().first = end;
    } else {
      spans.emplace_back(end, held);
    }
  };
  for (const KeySpan& span : replay.keys.spans)
    add(std::min<int64_t>(span.endFrame, read), span.keys);
  add(read, 0);
  for (const auto& [end, keys] : spans) {
    text += std::to_string(end) + " " + std::to_string(keys) + "\n";
  }
  return Sha256Hex(text);
}

std::string FoldedName(std::string_view name) {
  std::string lower;
  for (const char c : name) {
    lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  std::string out;
  for (size_t i = 0; i < lower.size(); ++i) {
    const char c = lower[i];
    const char next = i + 1 < lower.size() ? lower[i + 1] : '\0';
    char folded = c;
    if (c == '0') {
      folded = 'o';
    } else if (c == '1' || c == 'i') {
      folded = 'l';
    } else if (c == '5') {
      folded = 's';
    } else if (c == '2') {
      folded = 'z';
    } else if (c == '8') {
      folded = 'b';
    } else if (c == '-' || c == ' ') {
      folded = '_';
    } else if ((c == 'r' && next == 'n') || (c == 'v' && next == 'v')) {
      folded = c == 'r' ? 'm' : 'w';
      ++i;
    }
    if (folded == '_' && !out.empty() && out.back() == '_') continue;
    out += folded;
  }
  return out;
}
