#include <cstdarg>
#include <cstdio>

#include "platform/host.h"
#include "platform/platform.h"

namespace {

const char* programName = "mipo";

}  // namespace

void SetProgramName(const char* name) { programName = name; }

void Warn(const char* format, ...) {
  // Formatted first, so the line reaches standard error in one piece beside other threads.
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(stderr, "%s: %s\n", programName, text);
}
