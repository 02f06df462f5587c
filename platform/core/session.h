// The kit's session: one record per session, reached through Kit(), for both backends. It holds
// the frame count and the session's end, the random numbers, the frame's sound requests, and
// the backend's own part (its canvas, text, sound and window).
#pragma once

#include <cstdint>
#include <random>

#include "platform/host.h"

struct Bindings;
struct KitBackend;  // each backend's, made at the session's first use of it

struct Session {
  HostConfig config;
  bool initialised = false;
  bool drawing = true;
  bool closing = false;
  bool closedByPlayer = false;  // the window or the player asked, not the frame limit
  uint32_t seed = 0;
  int64_t presented = 0;
  FrameEvents events = {};
  char effectNames[kMaxFrameEvents][64] = {};
  std::mt19937 random;
  KitBackend* backend = nullptr;

  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();
};

// The session the calling thread works for, made at its first use. Per thread: the server
// verifies replays on several threads at once, each a headless session without pictures or
// sound; the kit's own threads (the sound, decoders, the font search) work for the session that
// started them (WorkFor).
Session& Kit();
void WorkFor(Session& session);
// The backend's part of the session: made, and let go with the session, by the backend.
KitBackend* NewBackend();
void FreeBackend(KitBackend* backend);

// What differs between a window, a page and nothing: the backend's.
void BackendPump();      // takes in the events that arrived
uint32_t BackendHeld();  // Key bits held on the keyboard and pads, as last taken in

// InitKit's and EndKit's common part: a fresh session with the configuration kept, and, once
// the backend has opened, the random numbers seeded and the session started.
void StartSession();
void SessionOpened();
void EndSession();

const HostConfig& KitConfig();
// Whether a session so configured composes its frames: always in a window, headless when asked.
bool DrawsFrames(const HostConfig& config);
bool KitDrawing();  // frames are composed (always in a window; headless when asked)
void RecordEffect(const char* file);
void RecordMusic(const char* command);
// The session ends at the next pump; `byPlayer` unless something else asked first.
void MarkClosing(bool byPlayer);
const char* BaseName(const char* file);
// The keys and buttons the player chose (DefaultBindings until SetBindings).
const Bindings& KitBindings();
