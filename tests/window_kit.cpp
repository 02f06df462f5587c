// For window_screens.sh: the real window kit showing a known picture (red left half, blue right
// half) and taking the shell's calls from lines on standard input, one per line:
//   fill on|off, note TEXT (empty removes it), overlay DIM, end, measure N, keys, quit.
// "measure N" prints the mean microseconds of N ShowFrame calls; "keys" prints what was pressed
// since it was last asked, the last raw press, the keys held and whether it is fullscreen. Every
// command is answered by "ok" once the frame after it has been shown.
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"
#include "platform/platform.h"

namespace {

void DrawPicture() {
  FillRect(0, 0, kScreenWidth / 2, kScreenHeight, MakeColor(255, 0, 0));
  FillRect(kScreenWidth / 2, 0, kScreenWidth, kScreenHeight, MakeColor(0, 0, 255));
}

int64_t Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// One command; false for quit.
bool Obey(char* line) {
  line[std::strcspn(line, "\n")] = '\0';
  if (std::strcmp(line, "quit") == 0) return false;
  if (std::strncmp(line, "fill ", 5) == 0) {
    SetFillScreen(std::strcmp(line + 5, "on") == 0);
  } else if (std::strncmp(line, "note", 4) == 0) {
    SetBorderNote(line[4] ? line + 5 : "");
  } else if (std::strncmp(line, "overlay ", 8) == 0) {
    BeginOverlay(std::atoi(line + 8));
    FillRect(0, 0, 40, 40, MakeColor(0, 255, 0));
  } else if (std::strcmp(line, "end") == 0) {
    EndOverlay();
  } else if (std::strcmp(line, "keys") == 0) {
    const uint32_t pressed = TakePressedKeys();
    const RawPress raw = TakeRawPress();
    std::printf("pressed=%x raw=%d,%d held=%x fullscreen=%d\n", pressed, raw.device, raw.code,
                HeldKeys(), Fullscreen() ? 1 : 0);
  } else if (std::strncmp(line, "measure ", 8) == 0) {
    const int32_t count = std::atoi(line + 8);
    const int64_t start = Now();
    for (int32_t i = 0; i < count; ++i) ShowFrame();
    std::printf("%lld\n", static_cast<long long>((Now() - start) / 1000 / (count > 0 ? count : 1)));
  }
  ShowFrame();
  std::printf("ok\n");
  std::fflush(stdout);
  return true;
}

}  // namespace

int main() {
  HostConfig config;
  config.audio = false;
  config.scale = 1;
  ConfigureHost(config);
  if (!InitKit("window kit")) return 1;
  DrawPicture();
  char line[256];
  bool running = true;
  while (running && PumpMessages()) {
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) > 0) {
      running = std::fgets(line, sizeof line, stdin) && Obey(line);
    }
    ShowFrame();
    PaceFrame();
  }
  EndKit();
  return 0;
}
