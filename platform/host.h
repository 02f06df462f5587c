// How the kit is driven: by a real window, by a window playing back recorded keys, or headless
// for the simulator and the tests. Only entry points (main, the simulator, tests, benchmarks)
// include this; game code never does.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr int32_t kMaxFrameEvents = 32;

// What the game asked of the sound side between two presented frames, in call order.
struct FrameEvents {
  const char* effects[kMaxFrameEvents];  // file names without directory
  int32_t effectCount;
  const char* music[kMaxFrameEvents];  // "start" or "stop"
  int32_t musicCount;
};

struct HostConfig {
  bool headless = false;  // no window, no pacing; keys come from keySource
  // A window whose game keys come from keySource; the keyboard drives the playback instead:
  // Escape or X stops it, Space pauses, Right held plays at four times the speed.
  bool playback = false;
  bool lock = true;  // take the save folder's lock: off when nothing will be written
  // The lock, in the folder where the high score and the replays are kept.
  const char* lockFile = "deta/.lock";
  bool audio = true;    // open an audio device (headless tests may want one)
  bool draw = true;     // headless: compose pictures (off when nobody looks at them)
  bool seeded = false;  // use `seed` instead of the clock
  uint32_t seed = 0;
  int64_t maxFrames = -1;  // the pump reports closing after this many presents
  // The window: its starting size as a multiple of the picture (0: the largest that fits the
  // screen), whether it starts fullscreen, and whether the sound starts muted.
  int32_t scale = 0;
  bool fullscreen = false;
  bool muted = false;
  // Keys (Key bits) held while frame `frame` (numbered from 0 by presents) is computed.
  uint32_t (*keySource)(void* context, int64_t frame) = nullptr;
  void* keyContext = nullptr;
  // Tests only: answers Random(n) in place of the generator when set.
  int32_t (*randomSource)(void* context, int32_t n) = nullptr;
  void* randomContext = nullptr;
  // Called with the keys SampleInput hands to frame `frame`, exactly as the rules get them.
  void (*onSample)(void* context, int64_t frame, uint32_t keys) = nullptr;
  void* sampleContext = nullptr;
  // Called right after each present with the frame's number and its sound requests.
  void (*onPresent)(void* context, int64_t frame, const FrameEvents& events) = nullptr;
  void* presentContext = nullptr;
};

// Must be called before InitKit; a default HostConfig is the real game.
void ConfigureHost(const HostConfig& config);

// The simulator's kit: no window, no audio device, no pacing, a fixed seed.
inline HostConfig HeadlessConfig(uint32_t seed, bool draw) {
  HostConfig config;
  config.headless = true;
  config.audio = false;
  config.draw = draw;
  config.seeded = true;
  config.seed = seed;
  return config;
}

// The name Warn puts before every line: "mipo" unless the program says otherwise.
void SetProgramName(const char* name);

// The folder holding the running program, ending in '/'; false when it cannot be told.
bool ProgramFolder(char* folder, int32_t size);
// The user's own folder for the game's saves ($XDG_DATA_HOME/mipo, else ~/.local/share/mipo),
// made if it is missing; no trailing '/'. False when there is none, with `folder` holding the
// reason.
bool UserDataFolder(char* folder, int32_t size);

// Whether the session was ended by the player: the window closed, or playback stopped by its
// keys or buttons (not by the frame limit or RequestClose).
bool ClosedByPlayer();
// Writes the back buffer as a 400 x 300 PNG.
bool SaveScreenshot(const char* file);
// Reads one back-buffer pixel as 0xRRGGBB.
uint32_t ScreenPixel(int32_t x, int32_t y);
// Whether DrawText at the current size composes cached glyphs (no allocation) rather than
// rendering whole lines: it does for the game's fixed-pitch face.
bool TextFromGlyphs();
// Tests only: `text` as SDL_ttf renders the whole line at once, at the current size; DrawText
// composes cached glyphs and must give exactly these pixels.
void DrawWholeText(int32_t x, int32_t y, uint32_t color, const char* text);
// True while PlayEffect holds an effect (the last one asked for, if its file loaded).
bool EffectLoaded();
// Handle of the music the mixer is playing, or -1.
int32_t PlayingMusic();
