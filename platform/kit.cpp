// The kit on SDL2, SDL2_image, SDL2_ttf, libmpg123 and fontconfig: start-up and shut-down of
// its parts, the frame count and the frame's sound requests, the end of a session, random
// numbers, and the folders SDL knows.
//
// Every frame is composed in one 400 x 300 software surface that persists between frames (the
// title menu never clears it). The window, when there is one, only ever shows a copy of it, so
// the game and the headless simulator draw exactly the same pixels.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/bindings.h"
#include "platform/host.h"
#include "platform/kit_parts.h"
#include "platform/platform.h"

namespace {

struct Core {
  HostConfig config;
  const HostKind* host = &kHeadlessHost;
  bool initialised = false;
  bool drawing = true;
  bool closing = false;
  bool closedByPlayer = false;  // the window or the player asked, not the frame limit
  uint32_t seed = 0;
  int64_t presented = 0;
  FrameEvents events = {};
  char effectNames[kMaxFrameEvents][64] = {};
  std::mt19937 random;
};

// Per thread: the server verifies replays on several threads at once, each a headless session
// without pictures or sound, which touches no other state of the kit's.
thread_local Core core;
// The player's keys outlive a session: the shell may set them before InitKit.
Bindings bindings = DefaultBindings();

void SeedRandom() {
  uint32_t seed = core.config.seed;
  if (!core.config.seeded) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    seed =
        static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  }
  core.random.seed(seed);
  core.seed = seed;
}

}  // namespace

const HostConfig& KitConfig() { return core.config; }

bool DrawsFrames(const HostConfig& config) { return !config.headless || config.draw; }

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

bool KitClosing() { return core.closing; }

void MarkClosing(bool byPlayer) {
  if (core.closing) return;
  core.closing = true;
  core.closedByPlayer = byPlayer;
}

void ConfigureHost(const HostConfig& config) { core.config = config; }

const Bindings& KitBindings() { return bindings; }

void SetBindings(const Bindings& chosen) { bindings = chosen; }

bool InitKit(const char* caption) {
  if (core.initialised) EndKit();
  const HostConfig config = core.config;
  core = Core();
  core.config = config;
  core.host = config.headless ? &kHeadlessHost : &kWindowHost;
  core.drawing = DrawsFrames(config);
  SetMuted(config.muted);

  // The environment is set before the font search's thread starts: setenv beside a thread that
  // reads the environment (fontconfig does, all through its start) can pull it from under it.
  if (!config.headless) SetWindowEnvironment();
  if (core.drawing) StartFontSearch();  // meanwhile the window opens
  if (!core.host->open(caption) || !OpenCanvas()) {
    EndKit();
    return false;
  }
  if (core.drawing) OpenText();
  if (config.audio) OpenAudio();
  SetMuted(config.muted);  // now that there is a device to quieten
  SeedRandom();
  core.initialised = true;
  return true;
}

void EndKit() {
  CloseAudio();
  CloseText();
  CloseCanvas();
  core.host->close();
  // A headless session without pictures or sound started nothing of SDL's, and SDL_Quit would
  // write SDL's globals beside other such sessions on other threads.
  const bool startedSdl = !core.config.headless || core.config.audio || core.drawing;
  if (core.initialised && startedSdl) SDL_Quit();
  core.initialised = false;
}

bool PumpMessages() {
  if (core.config.maxFrames >= 0 && core.presented >= core.config.maxFrames) core.closing = true;
  if (core.closing) return false;
  core.host->pump();
  return !core.closing;
}

Input SampleInput() {
  if (core.config.keySource) {
    return Input{core.config.keySource(core.config.keyContext, core.presented)};
  }
  // Take in what happened since the last pump so the sample is fresh; a close seen here is
  // acted on at the frame's next pump, the one place the game listens for it.
  core.host->pump();
  return Input{core.host->held()};
}

void PresentFrame() {
  if (!core.initialised) return;
  const int64_t frame = core.presented++;
  if (core.config.onPresent) core.config.onPresent(core.config.presentContext, frame, core.events);
  core.events.effectCount = 0;
  core.events.musicCount = 0;
}

bool HasWindow() { return core.host->hasWindow(); }

bool WindowActive() { return core.host->active(); }

void WaitForEvents(int32_t milliseconds) {
  if (!core.closing) core.host->wait(milliseconds);
}

uint32_t TakePressedKeys() { return core.host->takePressed(); }

uint32_t HeldKeys() { return core.host->held(); }

void JoinThread(SDL_Thread*& thread) {
  if (!thread) return;
  SDL_WaitThread(thread, nullptr);
  thread = nullptr;
}

void PaceFrame() { core.host->pace(); }

void ShowFrame() { core.host->show(); }

void SetWindowIcon(const char* file) { core.host->setIcon(file); }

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

bool ProgramFolder(char* folder, int32_t size) {
  char* base = SDL_GetBasePath();
  if (!base) return false;
  const int written = std::snprintf(folder, static_cast<size_t>(size), "%s", base);
  SDL_free(base);
  return written > 0 && written < size;
}

bool UserDataFolder(char* folder, int32_t size) {
  // The XDG rules: an empty XDG_DATA_HOME is unset and a relative one is ignored. SDL takes
  // either as it is, saving in /mipo or under whatever folder the game started in.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] != '/') unsetenv("XDG_DATA_HOME");
  // No organisation: the folder is named after the game alone, as players look for it.
  char* path = SDL_GetPrefPath("", "mipo");
  if (!path) {
    std::snprintf(folder, static_cast<size_t>(size), "%s", SDL_GetError());
    return false;
  }
  size_t length = std::strlen(path);
  while (length > 1 && path[length - 1] == '/') path[--length] = '\0';
  const int written = std::snprintf(folder, static_cast<size_t>(size), "%s", path);
  SDL_free(path);
  if (written > 0 && written < size) return true;
  std::snprintf(folder, static_cast<size_t>(size), "its name is too long");
  return false;
}
