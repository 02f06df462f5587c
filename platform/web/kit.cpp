// The browser kit: start-up and shut-down, the frame count and the frame's sound requests, the
// end of a session and random numbers, exactly as the desktop kit keeps them, without SDL.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include "platform/bindings.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/web/web_parts.h"

namespace {

struct Core {
  HostConfig config;
  bool initialised = false;
  bool drawing = true;
  bool closing = false;
  bool closedByPlayer = false;
  uint32_t seed = 0;
  int64_t presented = 0;
  FrameEvents events = {};
  char effectNames[kMaxFrameEvents][64] = {};
  std::mt19937 random;
};

Core core;
// The player's keys outlive a session: the shell may set them before InitKit.
Bindings bindings = DefaultBindings();

void SeedRandom() {
  uint32_t seed = core.config.seed;
  if (!core.config.seeded) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    seed = static_cast<uint32_t>(static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
  }
  core.random.seed(seed);
  core.seed = seed;
}

}  // namespace

const HostConfig& KitConfig() { return core.config; }

bool KitDrawing() { return core.drawing; }

bool FramesDrawn() { return core.drawing; }

const char* BaseName(const char* file) {
  const char* slash = std::strrchr(file, '/');
  return slash ? slash + 1 : file;
}

void RecordEffect(const char* file) {
  FrameEvents& events = core.events;
  if (events.effectCount >= kMaxFrameEvents) return;
  char* slot = core.effectNames[events.effectCount];
  std::snprintf(slot, sizeof core.effectNames[0], "%s", BaseName(file));
  events.effects[events.effectCount++] = slot;
}

void RecordMusic(const char* command) {
  FrameEvents& events = core.events;
  if (events.musicCount >= kMaxFrameEvents) return;
  events.music[events.musicCount++] = command;
}

void MarkClosing(bool byPlayer) {
  if (core.closing) return;
  core.closing = true;
  core.closedByPlayer = byPlayer;
}

void ConfigureHost(const HostConfig& config) { core.config = config; }

const Bindings& KitBindings() { return bindings; }

void SetBindings(const Bindings& chosen) { bindings = chosen; }

bool InitKit(const char*) {
  if (core.initialised) EndKit();
  const HostConfig config = core.config;
  core = Core();
  core.config = config;
  core.drawing = !config.headless || config.draw;
  if (!SideOpen()) return false;
  OpenCanvas();
  if (core.drawing) OpenText();
  if (config.audio) OpenAudio();
  SetMuted(config.muted);
  SeedRandom();
  core.initialised = true;
  return true;
}

void EndKit() {
  CloseAudio();
  CloseText();
  CloseCanvas();
  if (core.initialised) SideClose();
  core.initialised = false;
}

bool PumpMessages() {
  if (core.config.maxFrames >= 0 && core.presented >= core.config.maxFrames) core.closing = true;
  if (core.closing) return false;
  SidePump();
  return !core.closing;
}

Input SampleInput() {
  if (core.config.keySource) {
    return Input{core.config.keySource(core.config.keyContext, core.presented)};
  }
  SidePump();
  return Input{SideSample()};
}

void PresentFrame() {
  if (!core.initialised) return;
  const int64_t frame = core.presented++;
  if (core.config.onPresent) core.config.onPresent(core.config.presentContext, frame, core.events);
  core.events.effectCount = 0;
  core.events.musicCount = 0;
}

bool HasWindow() { return SideHasWindow(); }
bool WindowActive() { return SideActive(); }
// The page never waits: the browser calls it back for every frame.
void WaitForEvents(int32_t) {}
uint32_t TakePressedKeys() { return SideTakePressed(); }
uint32_t HeldKeys() { return SideHeld(); }
// The page keeps time itself, on the browser's animation frames.
void PaceFrame() {}
void ShowFrame() { SideShow(DrawingPixels()); }
// The page's icon is the page's own.
void SetWindowIcon(const char*) {}

int32_t Random(int32_t n) {
  if (core.config.randomSource) return core.config.randomSource(core.config.randomContext, n);
  const uint64_t product =
      static_cast<uint64_t>(core.random()) * static_cast<uint64_t>(static_cast<uint32_t>(n + 1));
  return static_cast<int32_t>(product >> 32);
}

uint32_t RandomSeed() { return core.seed; }
int64_t PresentedFrames() { return core.presented; }
void RequestClose() { MarkClosing(false); }
bool ClosedByPlayer() { return core.closedByPlayer; }

// Not asked for in a browser: the data sits in deta/ beside the page, the saves in its storage.
bool ProgramFolder(char*, int32_t) { return false; }
bool UserDataFolder(char* folder, int32_t size) {
  std::snprintf(folder, static_cast<size_t>(size), "a browser has no such folder");
  return false;
}

// The page's icon, size and window are the page's own.
void SetWindowScale(int32_t) {}
