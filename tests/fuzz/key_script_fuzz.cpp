// Any bytes as a key script: the parser either gives spans that follow each other in order, or
// one short printable line of error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/session/key_script.h"

namespace {

constexpr int64_t kMaxFrames = int64_t{1} << 40;
constexpr uint32_t kAllKeys = 0xFF;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  KeyScript script;
  std::string error;
  if (!ParseKeyScript(text, script, error)) {
    Check(!error.empty() && error.size() < 160);
    for (const char c : error) Check(c >= 0x20 && c < 0x7F);
    return 0;
  }
  Check(error.empty());
  int64_t previous = 0;
  for (const KeySpan& span : script.spans) {
    Check(span.endFrame > previous && span.endFrame <= kMaxFrames);
    Check((span.keys & ~kAllKeys) == 0);
    previous = span.endFrame;
  }
  // Each span's first and last frame, in order, then past the end and back to the start.
  int64_t start = 0;
  for (const KeySpan& span : script.spans) {
    Check(script.KeysAt(start) == span.keys);
    Check(script.KeysAt(span.endFrame - 1) == span.keys);
    start = span.endFrame;
  }
  Check(script.KeysAt(start) == 0);
  if (!script.spans.empty()) Check(script.KeysAt(0) == script.spans[0].keys);
  return 0;
}
