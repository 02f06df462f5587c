#include <cstdarg>
#include <cstdio>

#include "platform/host.h"
#include "platform/platform.h"

namespace {

const char* programName = "mipo";

void WarnLine(const char* format, va_list args) {
  // Formatted first, so the line reaches standard error in one piece beside other threads.
  char text[2048];
  std::vsnprintf(text, sizeof text, format, args);
  std::fprintf(stderr, "%s: %s\n", programName, text);
}

}  // namespace

void SetProgramName(const char* name) { programName = name; }

void Warn(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WarnLine(format, args);
  va_end(args);
}

int Fail(int status, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WarnLine(format, args);
  va_end(args);
  return status;
}
