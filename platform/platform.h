// The kit the game stands on: window, drawing, text, keyboard, sound and random numbers.
// Game code reaches SDL only through these functions. Handles are plain integers; -1 means a
// load failed, and drawing or playing a -1 handle does nothing.
#pragma once

#include <cstdint>

constexpr int32_t kScreenWidth = 400;
constexpr int32_t kScreenHeight = 300;
// The longest file name the kit and the game keep, with its terminating zero.
constexpr int32_t kMaxPath = 1024;

// The eight keys the game reads, one bit each.
enum Key : uint32_t {
  kKeyEscape = 1u << 0,
  kKeyZ = 1u << 1,
  kKeyX = 1u << 2,
  kKeySpace = 1u << 3,
  kKeyUp = 1u << 4,
  kKeyDown = 1u << 5,
  kKeyLeft = 1u << 6,
  kKeyRight = 1u << 7,
};

// The keys held for one frame: sampled once, before the frame's work, and handed to whatever
// reads keys, so everything in a frame sees the same keys (and a replay can store exactly them).
struct Input {
  uint32_t held;  // Key bits
};

inline bool Held(Input input, Key key) { return (input.held & key) != 0; }

// Colour values are 0xRRGGBB.
constexpr uint32_t MakeColor(int32_t r, int32_t g, int32_t b) {
  return (static_cast<uint32_t>(r & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8) |
         static_cast<uint32_t>(b & 0xFF);
}
// The one colour the game draws text and boxes in.
constexpr uint32_t kBlack = MakeColor(0, 0, 0);

// Opens the 400 x 300 window with the given caption (or, for the simulator and tests, the
// headless kit chosen by ConfigureHost), seeds Random and starts audio if a device exists.
// Returns false, after printing one line naming the cause, when no display can be opened.
bool InitKit(const char* caption);
// Releases everything the kit loaded and closes the window. Safe to call more than once.
void EndKit();

// Gives the window an icon from a picture file (PNG with alpha); nothing without a window.
void SetWindowIcon(const char* file);

// Handles window events. Returns false once the session is closing: the frame must end at once.
bool PumpMessages();
// The keys held for the frame about to be computed; called once per frame by the program that
// drives the frames.
Input SampleInput();

// Fills the whole back buffer with black. The back buffer otherwise keeps what was drawn.
void ClearScreen();
// Ends the frame: counts it and hands its sound requests to the host. Showing it in a window
// and keeping time are up to the program that drives the frames.
void PresentFrame();

// Whether frames are drawn: not headless without pictures, where images need not be loaded.
bool FramesDrawn();
// Starts decoding these pictures on a thread of their own, before InitKit, so that they are
// read while the window opens; LoadImage and LoadImageFrames then take them from there. Does
// nothing where frames are not drawn.
void PrefetchPictures(const char* const* files, int32_t count);
// The glyph atlas (written by the asset generator) that the browser kit draws text from; the
// desktop kit reads its font instead. Before InitKit; the path is copied.
void SetGlyphAtlas(const char* file);
// Loads a BMP or JPEG image; -1 on failure.
int32_t LoadImage(const char* file);
// Loads an image and cuts it into `count` frames of w x h, left to right then top to bottom,
// `across` frames per row. Writes `count` handles (all -1 on failure).
void LoadImageFrames(const char* file, int32_t count, int32_t across, int32_t w, int32_t h,
                     int32_t* handles);
// Draws an image 1:1 with its top-left corner at (x, y), clipped at the edges. With
// `transparent` set, pure black (0, 0, 0) pixels are skipped.
void DrawImage(int32_t x, int32_t y, int32_t handle, bool transparent);

// Fills x1 <= x < x2, y1 <= y < y2.
void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);
// Text size in pixels for the following DrawText calls.
void SetFontSize(int32_t size);
// printf-style text (UTF-8), top-left anchored, not antialiased, fixed-pitch Japanese font.
void DrawText(int32_t x, int32_t y, uint32_t color, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Names the effect files PlayEffect(i) plays, i counting from 0, and decodes them all, now and
// once: a file changed on disk later is not read again. The paths are copied.
void SetEffectFiles(const char* const* files, int32_t count);
// Stops and lets go of the effect started by the previous call (even if this one's file did
// not load), then starts this one once from the beginning. Nothing is read or decoded here.
void PlayEffect(int32_t effect);

// Decodes a music file once, on a thread of its own, and returns its handle at once (-1 with
// no audio device); after each pass the music continues from `loopMs` milliseconds in. A file
// that does not decode plays as silence.
int32_t LoadMusic(const char* file, int32_t loopMs);
// Starts the music from its beginning in loop mode, even if it is already playing. Waits for
// its decoding to finish first.
void StartMusic(int32_t handle);
// Stops the music if `handle` is the one playing.
void StopMusic(int32_t handle);

// An integer from 0 to n inclusive, from the kit's one MT19937 generator.
int32_t Random(int32_t n);
// The seed the generator started from (the clock's milliseconds, unless the host fixed it).
uint32_t RandomSeed();

// Frames presented since InitKit: the number of the frame being computed.
int64_t PresentedFrames();
// Ends the session at the next pump, as a closed window would (a playback that has parted
// from its recording stops this way).
void RequestClose();

// One line on standard error, the running program's name first ("mipo: ..."): the one way the
// game and its tools warn. `format` is printf's, without the newline.
void Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Warns as Warn does and gives back `status`, the one way every program leaves on a failure:
// `return Fail(kExitCannotRun, "cannot ...")`.
int Fail(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));
