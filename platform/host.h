// How the kit is driven: by a real window, by a window playing back recorded keys, or headless
// for the simulator and the tests, and what the program driving the frames asks of it (pacing,
// showing, holding still). Only the drivers (the shell's frame loop, the simulator, tests,
// benchmarks) include this; the rules never do.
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
  bool headless = false;  // no window; keys come from keySource
  bool audio = true;      // open an audio device (headless tests may want one)
  bool draw = true;       // headless: compose pictures (off when nobody looks at them)
  bool seeded = false;    // use `seed` instead of the clock
  uint32_t seed = 0;
  int64_t maxFrames = -1;  // the pump reports closing after this many presents
  // The window: its starting size as a multiple of the picture (0: the largest that fits the
  // screen), whether it starts fullscreen, and whether the sound starts muted.
  int32_t scale = 0;
  bool fullscreen = false;
  bool muted = false;
  // Keys (Key bits) held while frame `frame` (numbered from 0 by presents) is computed: set, it
  // stands in for the keyboard and pads, which then only reach TakePressedKeys and HeldKeys.
  uint32_t (*keySource)(void* context, int64_t frame) = nullptr;
  void* keyContext = nullptr;
  // Tests only: answers Random(n) in place of the generator when set.
  int32_t (*randomSource)(void* context, int32_t n) = nullptr;
  void* randomContext = nullptr;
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

// Whether the kit shows a window.
bool HasWindow();
// False while the window has lost the focus or is minimised: the game holds still then.
bool WindowActive();
// Waits up to `milliseconds` for window events and handles them; a window uncovered or resized
// meanwhile is shown again. Returns at once headless or once closing.
void WaitForEvents(int32_t milliseconds);
// Key bits pressed on the keyboard or a pad since the last call, whatever keySource says: for
// controls the driver handles itself.
uint32_t TakePressedKeys();
// Key bits held on the keyboard and pads now; none headless.
uint32_t HeldKeys();
// Waits until a 60th of a second after the previous paced frame (at once when late by more
// than a frame, which starts the count afresh): frames follow each other at 60 per second.
void PaceFrame();
// A new session in the window already open (the Online screen's next course): the frames
// counted from 0 again and the random numbers drawn from `seed`, as InitKit would start them.
void RestartFrames(uint32_t seed);
// The game speed in percent (one of kGameSpeeds, platform/core/pacing.h; anything else is 100):
// the window's PaceFrame and the page's animation frames give each step 100 / percent of a
// 60th of a second. The frames and their keys are the same at any speed; only time stretches.
void SetGameSpeed(int32_t percent);
int32_t GameSpeed();
// Copies the back buffer (the overlay while there is one) into the window at the largest whole
// multiple that fits, or filling it (SetFillScreen), centred on black; nothing without a window.
void ShowFrame();

// Presses beside the game's keys, in TakePressedKeys' bits above the eight Key bits: the shell's
// own, never seen by the rules.
constexpr uint32_t kPressPause = 1u << 8;  // P, the Pause key, a pad's Start
constexpr uint32_t kPressHelp = 1u << 9;   // F1

// One key or pad button as pressed, for choosing a binding.
struct RawPress {
  int32_t device;  // 0: none since last asked; 1: a keyboard key (scancode); 2: a pad button
  int32_t code;
};
// The last key or pad button pressed since the last call, any key at all (window keys such as
// F11 and M excepted); {0, 0} when none.
RawPress TakeRawPress();

struct Bindings;
// The keyboard keys and pad buttons that stand for the game's keys from now on, in SampleInput,
// HeldKeys and TakePressedKeys alike (copied).
void SetBindings(const Bindings& bindings);
// Whether a pad is plugged in.
bool PadConnected();
// How the pad last used (else the first plugged in) labels its buttons, which the game's button
// codes (SDL's) name by place: south A, east B, west X, north Y.
enum class PadFamily : int32_t {
  Xbox,             // A, B, X, Y where the codes say; also any pad not known
  PlayStation,      // cross, circle, square, triangle in those places
  Nintendo,         // labels A, B, X, Y, with A east and B south: the codes follow the labels
  NintendoByPlace,  // the same pad with the codes by place (south is the button labelled B)
};
PadFamily ConnectedPadFamily();

// Loudness of the music and of the effects, 0 (silent) to 10 (as loud as the game has always
// been); mute silences both without changing them.
void SetVolumes(int32_t music, int32_t effects);
void SetMuted(bool muted);
bool Muted();
// Pause: the music and the effects stop where they are, and go on from there when let go.
void HoldSound(bool held);
// The settings screen lets a change be heard: an effect (by its number, as PlayEffect) or a
// moment of the music (by its handle: the playing music for about a second and a half even
// while held, else that music from its start, faded out). Neither is a request of the game's:
// not recorded, not handed to onPresent.
void PreviewEffect(int32_t effect);
void PreviewMusic(int32_t handle);

// The window at `scale` times the picture (0: the largest whole multiple that fits the screen),
// at most WindowScaleLimit().
void SetWindowScale(int32_t scale);
// The largest multiple whose window, with its frame, fits the usable area of the screen it is
// on (16 with no window: nothing to fit).
int32_t WindowScaleLimit();
void SetFullscreen(bool on);
bool Fullscreen();  // F11 and Alt+Enter change it too
// Fill the screen: the largest picture of the right shape, at any scale (sharp: a whole
// multiple up, then one smooth step down), instead of the largest whole multiple.
void SetFillScreen(bool on);

// The shell's screens over the game, in the window only: from BeginOverlay the drawing calls
// (ClearScreen, FillRect, DrawImage, DrawText) draw on an overlay that starts as the game's last
// picture with its brightness scaled by dim / 256, and ShowFrame and a window uncovered show
// the overlay; EndOverlay draws on the game's picture again and shows it. The game's picture
// (ScreenPixel, SaveScreenshot, the simulator's pictures) never changes for an overlay.
void BeginOverlay(int32_t dim);
void EndOverlay();
// A short line shown in the window's black border below the picture when there is room for it,
// else small over the bottom of the picture in the window only; "" removes it.
void SetBorderNote(const char* text);
// The text on the system's clipboard: its length in bytes with at most size - 1 of them copied
// into `text`, or -1 when there is none (headless, and the page, always).
int32_t ClipboardText(char* text, int32_t size);

// Calmer pictures, for the window and the page only (the simulator never asks): DrawImage
// treats the pictures last named by SetCalmImages (at most kMaxCalmImages) as the mode says
// until it is set back to AsDrawn. The game's drawing calls are the same either way.
enum class CalmMode : int32_t { AsDrawn, LeftOut, Half };
inline constexpr int32_t kMaxCalmImages = 16;
void SetCalmImages(const int32_t* handles, int32_t count);
void SetCalmMode(CalmMode mode);

// The name Warn puts before every line: "mipo" unless the program says otherwise.
void SetProgramName(const char* name);
// The last line Warn wrote (without the program's name), "" before any.
void LastWarning(char* text, int32_t size);
// A game started from a desktop's menu has no terminal to say why it cannot start: with standard
// error no terminal and a display to show it on (not SDL's invisible drivers, as tests ask for),
// shows the last warning in a message box and waits for the player to close it. Returns at once
// otherwise.
void ShowStartFailure();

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
// Tests only: one pixel of the picture a window shows (the overlay while it is on), 0xRRGGBB.
uint32_t ShownPixel(int32_t x, int32_t y);
// Whether DrawText at the current size composes cached glyphs (no allocation) rather than
// rendering whole lines: it does for the game's fixed-pitch face.
bool TextFromGlyphs();
// Tools only: how DrawText places `codepoint` at the current size when it composes glyphs: the
// ink's left edge right of the pen, the glyph's top above the font's ascent, and the advance.
// False when text is not composed from glyphs or the face has no such character.
bool GlyphMetrics(uint32_t codepoint, int32_t& left, int32_t& rise, int32_t& advance);
// Tests only: `text` as SDL_ttf renders the whole line at once, at the current size; DrawText
// composes cached glyphs and must give exactly these pixels.
void DrawWholeText(int32_t x, int32_t y, uint32_t color, const char* text);
// True while PlayEffect holds an effect (the last one asked for, if its file loaded).
bool EffectLoaded();
// Handle of the music the mixer is playing, or -1.
int32_t PlayingMusic();
