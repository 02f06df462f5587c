#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/host.h"
#include "platform/platform.h"

namespace {

const char* programName = "mipo";
std::mutex lastLock;
char last[512] = "";  // guarded by lastLock

void WarnLine(const char* format, va_list args) {
  // Formatted first, so the line reaches standard error in one piece beside other threads.
  char text[2048];
  std::vsnprintf(text, sizeof text, format, args);
  std::fprintf(stderr, "%s: %s\n", programName, text);
  const std::lock_guard<std::mutex> hold(lastLock);
  // Kept whole as far as it fits, cut at the end.
  const size_t length = strnlen(text, sizeof last - 1);
  std::memcpy(last, text, length);
  last[length] = '\0';
}

}  // namespace

void SetProgramName(const char* name) { programName = name; }

void LastWarning(char* text, int32_t size) {
  const std::lock_guard<std::mutex> hold(lastLock);
  std::snprintf(text, static_cast<size_t>(size), "%s", last);
}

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
