#include "platform/core/session.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/bindings.h"
#include "platform/platform.h"

namespace {

// The rule of what is per thread lives here alone (see Kit()).
thread_local std::unique_ptr<Session> owned;
thread_local Session* kit = nullptr;

// The player's keys outlive a session: the shell may set them before InitKit.
Bindings bindings = DefaultBindings();

void SeedRandom(Session& session) {
  uint32_t seed = session.config.seed;
  if (!session.config.seeded) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    seed = static_cast<uint32_t>(static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
  }
  session.random.seed(seed);
  session.seed = seed;
}

}  // namespace

Session::~Session() { FreeBackend(backend); }

namespace {

// Apart, so Kit() itself is small enough to inline: the frame step asks for it a dozen times.
[[gnu::noinline, gnu::cold]] Session& FirstKit() {
  owned = std::make_unique<Session>();
  kit = owned.get();
  return *kit;
}

}  // namespace

Session& Kit() { return kit ? *kit : FirstKit(); }

void WorkFor(Session& session) { kit = &session; }

KitBackend& Backend() {
  Session& session = Kit();
  if (!session.backend) session.backend = NewBackend();
  return *session.backend;
}

void StartSession() {
  Session& session = Kit();
  if (session.initialised) EndKit();
  session.initialised = false;
  session.drawing = DrawsFrames(session.config);
  session.closing = false;
  session.closedByPlayer = false;
  session.seed = 0;
  session.presented = 0;
  session.events = {};
}

void SessionOpened() {
  Session& session = Kit();
  if (session.drawing) OpenText();
  if (session.config.audio) OpenAudio();
  SetMuted(session.config.muted);  // now that there is a device to quieten
  SeedRandom(session);
  session.initialised = true;
}

void CloseParts() {
  CloseAudio();
  CloseText();
  CloseCanvas();
}

void EndSession() { Kit().initialised = false; }

const HostConfig& KitConfig() { return Kit().config; }

bool DrawsFrames(const HostConfig& config) { return !config.headless || config.draw; }

bool KitDrawing() { return Kit().drawing; }

bool FramesDrawn() { return Kit().drawing; }

const char* BaseName(const char* file) {
  const char* slash = std::strrchr(file, '/');
  return slash ? slash + 1 : file;
}

void RecordEffect(const char* file) {
  Session& session = Kit();
  FrameEvents& events = session.events;
  if (session.aside) return;
  if (events.effectCount >= kMaxFrameEvents) return;
  char* slot = session.effectNames[events.effectCount];
  std::snprintf(slot, sizeof session.effectNames[0], "%s", BaseName(file));
  events.effects[events.effectCount++] = slot;
}

void NameEffects(const char* const* files, int32_t count) {
  Session& session = Kit();
  session.effectFileCount = 0;
  for (int32_t i = 0; i < count && i < kMaxEffects; ++i) {
    std::snprintf(session.effectFiles[i], sizeof session.effectFiles[i], "%s", files[i]);
    session.effectFileCount = i + 1;
  }
}

const char* EffectFile(int32_t effect) {
  const Session& session = Kit();
  return effect >= 0 && effect < session.effectFileCount ? session.effectFiles[effect] : nullptr;
}

void DrawText(int32_t x, int32_t y, uint32_t color, const char* format, ...) {
  if (!KitDrawing()) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (text[0]) DrawLine(x, y, color, text);
}

void RecordMusic(const char* command) {
  if (Kit().aside) return;
  FrameEvents& events = Kit().events;
  if (events.musicCount >= kMaxFrameEvents) return;
  events.music[events.musicCount++] = command;
}

void MarkClosing(bool byPlayer) {
  Session& session = Kit();
  if (session.closing) return;
  session.closing = true;
  session.closedByPlayer = byPlayer;
}

void ConfigureHost(const HostConfig& config) { Kit().config = config; }

const Bindings& KitBindings() { return bindings; }

void SetBindings(const Bindings& chosen) { bindings = chosen; }

bool PumpMessages() {
  Session& session = Kit();
  if (session.aside) return !session.closing;
  if (session.config.maxFrames >= 0 && session.presented >= session.config.maxFrames) {
    session.closing = true;
  }
  if (session.closing) return false;
  BackendPump();
  return !session.closing;
}

Input SampleInput() {
  const HostConfig& config = Kit().config;
  if (config.keySource) return Input{config.keySource(config.keyContext, Kit().presented)};
  // Take in what happened since the last pump so the sample is fresh; a close seen here is
  // acted on at the frame's next pump, the one place the game listens for it.
  BackendPump();
  return Input{BackendHeld()};
}

void PresentFrame() {
  Session& session = Kit();
  if (session.aside) {
    ++session.presented;
    return;
  }
  if (!session.initialised) return;
  const int64_t frame = session.presented++;
  const HostConfig& config = session.config;
  if (config.onPresent) config.onPresent(config.presentContext, frame, session.events);
  session.events.effectCount = 0;
  session.events.musicCount = 0;
}

int32_t Random(int32_t n) {
  Session& session = Kit();
  const HostConfig& config = session.config;
  if (config.randomSource && !session.aside) return config.randomSource(config.randomContext, n);
  const uint64_t product =
      static_cast<uint64_t>(session.random()) * static_cast<uint64_t>(static_cast<uint32_t>(n + 1));
  return static_cast<int32_t>(product >> 32);
}

uint32_t RandomSeed() { return Kit().seed; }

void RestartFrames(uint32_t seed) {
  Session& session = Kit();
  session.random.seed(seed);
  session.seed = seed;
  session.presented = 0;
  session.events = {};
}

int64_t PresentedFrames() { return Kit().presented; }

void RequestClose() { MarkClosing(false); }

bool ClosedByPlayer() { return Kit().closedByPlayer; }
