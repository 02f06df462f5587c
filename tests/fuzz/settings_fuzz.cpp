// Any text as a settings file: reading never fails, what it reads survives being written and
// read again, and no key or button ends up serving two actions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/screens/settings.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckNoRepeats(const Bindings& b) {
  for (int32_t i = 0; i < kActions * kSlots; ++i) {
    for (int32_t j = i + 1; j < kActions * kSlots; ++j) {
      const int32_t key = b.keys[i / kSlots][i % kSlots];
      const int32_t button = b.buttons[i / kSlots][i % kSlots];
      Check(key == kNoKey || key != b.keys[j / kSlots][j % kSlots]);
      Check(button == kNoButton || button != b.buttons[j / kSlots][j % kSlots]);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SettingsFile file;
  SettingsProblems problems;
  ParseSettings(std::string_view(reinterpret_cast<const char*>(data), size), file, problems);
  // A problem is on a line of the file, or (0) of the file as a whole: keys that leave no way
  // to choose or go back. Binary data keeps no lines.
  Check(problems.count == 0 || problems.firstLine >= 0);
  Check(problems.binary || static_cast<size_t>(problems.firstLine) <= file.lines.size());
  CheckNoRepeats(file.settings.bindings);
  const std::string written = FormatSettings(file);
  SettingsFile again;
  SettingsProblems after;
  ParseSettings(written, again, after);
  Check(again.settings == file.settings);
  Check(after.count <= problems.count);
  return 0;
}
