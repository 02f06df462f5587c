// The kit on SDL2, SDL2_image, SDL2_mixer, SDL2_ttf and fontconfig.
//
// Every frame is composed in one 400 x 300 software surface that persists between frames (the
// title menu never clears it). The window, when there is one, only ever shows a copy of it, so
// the game and the headless simulator draw exactly the same pixels.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/asset_file.h"
#include "platform/gamepad.h"
#include "platform/host.h"
#include "platform/music_loop.h"
#include "platform/platform.h"
#include "platform/ramp.h"
#include "platform/scale.h"

namespace {

constexpr int32_t kMaxSheets = 32;
constexpr int32_t kMaxImages = 64;
constexpr int32_t kMaxFonts = 4;
constexpr int32_t kMaxMusic = 4;
constexpr int32_t kMaxEffects = 16;
constexpr int32_t kMaxPath = 1024;
constexpr int32_t kMaxGlyphs = 160;      // per size: printable ASCII and a few more
constexpr int32_t kMaxTextGlyphs = 512;  // one DrawText
constexpr int64_t kFrameNanoseconds = 1'000'000'000 / 60;
// Desktops match the window to the installed desktop entry by this (X11 class, Wayland app id).
const char* const kAppId = "io.github.mipogame.Mipo";

struct Image {
  int32_t sheet;
  SDL_Rect source;
};

// One character as SDL_ttf draws it alone, with what is needed to put it in a line.
struct Glyph {
  uint32_t codepoint;
  SDL_Surface* surface;  // 8-bit, colour-keyed; null when the character draws nothing
  int32_t left;          // ink's left edge right of the pen
  int32_t top;           // ink's top above the baseline
  int32_t advance;
  int32_t penX;  // where the pen and the line's top sit in `surface`
  int32_t lineY;
};

struct Font {
  int32_t size;
  TTF_Font* font;
  int32_t ascent;
  bool composes;      // glyphs put side by side give exactly SDL_ttf's whole-string pixels
  uint32_t inkColor;  // the colour the glyph surfaces hold
  Glyph glyphs[kMaxGlyphs];
  int32_t glyphCount;
};

struct Music {
  char file[kMaxPath];
  Mix_Chunk* chunk;  // null until decoded, and if the file would not decode
  int32_t loopMs;
};

// What the music hook plays: the music asked for, and the one it replaced while that one
// ramps down. Guarded by Kit::musicLock.
struct MusicMix {
  LoopedPcm playing;
  bool on;
  LoopedPcm fading;
  int32_t fadeDone;  // frames of its stop ramp played
  bool fadingOn;
};

// Effects take turns on a few mixer channels, so the ones being replaced ramp down on their
// own channels while the new one starts at once on a silent one, even when several are asked
// for within one mixer buffer.
constexpr int32_t kEffectChannels = 4;

struct Kit {
  HostConfig config;
  bool initialised = false;
  bool drawing = true;

  SDL_Window* window = nullptr;
  SDL_Surface* screen = nullptr;
  char caption[64] = {};
  bool fullscreen = false;
  bool muted = false;
  // The window pixels the borders were last cleared in; SDL replaces them on a resize.
  SDL_Surface* cleared = nullptr;
  int32_t clearedW = 0;
  int32_t clearedH = 0;
  bool reshow = false;  // the window was exposed or resized while the game held still
  Pads pads = {};

  SDL_Surface* sheets[kMaxSheets] = {};
  int32_t sheetKeyed[kMaxSheets] = {};
  int32_t sheetCount = 0;
  Image images[kMaxImages] = {};
  int32_t imageCount = 0;

  bool fontSearched = false;
  SDL_Thread* fontSearch = nullptr;  // looking for the font file
  char fontPath[1024] = {};
  char fontNote[256] = {};  // the warning for a stand-in face, printed once the search is done
  Font fonts[kMaxFonts] = {};
  int32_t fontCount = 0;
  int32_t fontSize = 16;

  bool closing = false;
  bool closedByPlayer = false;  // the window or the player asked, not the frame limit
  bool focused = true;
  bool minimised = false;
  uint32_t pressed = 0;  // Key bits pressed since the driver last asked
  uint32_t seed = 0;

  int64_t lastPresent = 0;  // CLOCK_MONOTONIC, ns
  int64_t presented = 0;

  bool audioOpen = false;
  Uint16 audioFormat = AUDIO_S16SYS;
  int audioRate = 44100;
  int audioChannels = 2;
  Mix_Chunk* effect = nullptr;  // the effect PlayEffect started last (one of effectChunks)
  int32_t effectChannel = 0;    // the channel it was started on
  char effectFiles[kMaxEffects][kMaxPath] = {};
  Mix_Chunk* effectChunks[kMaxEffects] = {};
  int32_t effectFileCount = 0;
  Music music[kMaxMusic] = {};
  int32_t musicCount = 0;
  SDL_Thread* musicDecoder = nullptr;  // decoding music[musicCount - 1]
  int32_t musicPlaying = -1;           // handle of the music the mixer is playing
  SDL_mutex* musicLock = nullptr;
  MusicMix mix = {};

  FrameEvents events = {};
  char effectNames[kMaxFrameEvents][64] = {};

  std::mt19937 random;
};

Kit kit;
// Read by the mixer's thread: the music's volume, zero while muted.
std::atomic<int> musicVolume{kMusicVolume};
// Frames of each effect channel's stop ramp played so far; advanced by the mixer's thread.
std::atomic<int32_t> effectFade[kEffectChannels];

bool Headless() { return kit.config.headless; }

void RecordEffect(const char* file) {
  if (kit.events.effectCount >= kMaxFrameEvents) return;
  const char* name = std::strrchr(file, '/');
  name = name ? name + 1 : file;
  char* slot = kit.effectNames[kit.events.effectCount];
  std::snprintf(slot, sizeof kit.effectNames[0], "%s", name);
  kit.events.effects[kit.events.effectCount++] = slot;
}

void RecordMusic(const char* command) {
  if (kit.events.musicCount >= kMaxFrameEvents) return;
  kit.events.music[kit.events.musicCount++] = command;
}

// The caption tells whether the sound is off: the picture itself stays exactly the game's.
void ShowCaption() {
  if (!kit.window) return;
  char title[96];
  std::snprintf(title, sizeof title, kit.muted ? "%s (muted)" : "%s", kit.caption);
  SDL_SetWindowTitle(kit.window, title);
}

// Desktop fullscreen keeps the screen's mode, so nothing flickers or resizes behind the game.
void ToggleFullscreen() {
  if (!kit.window) return;
  const bool on = !kit.fullscreen;
  if (SDL_SetWindowFullscreen(kit.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  kit.fullscreen = on;
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
}

// Every sound request is still made and recorded; only what reaches the speakers changes.
void ApplyMute() {
  musicVolume = kit.muted ? 0 : kMusicVolume;
  if (kit.audioOpen) Mix_Volume(-1, kit.muted ? 0 : MIX_MAX_VOLUME);
  ShowCaption();
}

// Keys that work the window rather than the game: none of them is one of the game's keys.
bool HandleWindowKey(const SDL_Keysym& key) {
  const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
  if (key.scancode == SDL_SCANCODE_F11 || (enter && (key.mod & KMOD_ALT) != 0)) {
    ToggleFullscreen();
    return true;
  }
  if (key.scancode == SDL_SCANCODE_M) {
    kit.muted = !kit.muted;
    ApplyMute();
    return true;
  }
  return false;
}

void OnHangUp(int) { raise(SIGTERM); }

// SDL turns SIGTERM and SIGINT into a quit, which saves the session on the way out; a closed
// terminal sends SIGHUP, which would kill the game with the session unsaved. Passed on as
// SIGTERM only while SDL is the one catching that, and unless SIGHUP was set aside (nohup).
void HangUpLikeTerminate() {
  struct sigaction terminate {};
  struct sigaction hangUp {};
  if (sigaction(SIGTERM, nullptr, &terminate) != 0 || terminate.sa_handler == SIG_DFL ||
      terminate.sa_handler == SIG_IGN || sigaction(SIGHUP, nullptr, &hangUp) != 0 ||
      hangUp.sa_handler != SIG_DFL) {
    return;
  }
  hangUp.sa_handler = OnHangUp;
  sigemptyset(&hangUp.sa_mask);
  hangUp.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &hangUp, nullptr);
}

bool IsInvisibleDriver(const char* driver) {
  return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

bool OpenWindow(const char* caption) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool onX11 = display && *display;
  if (!onX11 && !(wayland && *wayland)) {
    // Checked first: SDL's own probing would print its complaints before ours.
    Warn("cannot open a window: DISPLAY is not set");
    return false;
  }
  // Read when the video subsystem starts; a class the player set still wins.
  setenv("SDL_VIDEO_X11_WMCLASS", kAppId, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", kAppId, 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Warn("cannot open a window: %s", SDL_GetError());
    return false;
  }
  HangUpLikeTerminate();
  // SDL quietly falls back to invisible drivers when the display does not answer; a game nobody
  // can see is no use, so ask once more for the display itself and report why it failed.
  if (IsInvisibleDriver(SDL_GetCurrentVideoDriver())) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Overriding: a plain hint loses to SDL_VIDEODRIVER, which would bring the same driver back.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, onX11 ? "x11" : "wayland", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      Warn("cannot open a window on %s: %s", onX11 ? display : wayland, SDL_GetError());
      return false;
    }
    if (IsInvisibleDriver(SDL_GetCurrentVideoDriver())) {
      Warn("cannot open a window on %s: only an invisible driver started",
           onX11 ? display : wayland);
      return false;
    }
  }
  // The picture is composed in software, so it goes straight into the window's own pixels
  // (shared memory on X11). SDL would otherwise back the window with OpenGL, which without a
  // GPU is a software rasteriser: two more threads, most of the game's memory and a slow
  // start, all for one copy a frame. SDL_FRAMEBUFFER_ACCELERATION=1 in the environment still
  // asks for GL. Frames are paced by our own clock, never by vsync, which would run a 120 Hz
  // display twice as fast.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  int32_t scale = kit.config.scale;
  SDL_Rect usable;
  if (scale <= 0) {
    scale = SDL_GetDisplayUsableBounds(0, &usable) == 0
                ? StartScale(usable.w, usable.h, kScreenWidth, kScreenHeight)
                : 1;
  }
  std::snprintf(kit.caption, sizeof kit.caption, "%s", caption);
  kit.window = SDL_CreateWindow(
      caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * scale,
      kScreenHeight * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!kit.window) {
    Warn("cannot open a window: %s", SDL_GetError());
    return false;
  }
  SDL_Surface* pixels = SDL_GetWindowSurface(kit.window);
  if (!pixels) {
    Warn("cannot draw in the window: %s", SDL_GetError());
    return false;
  }
  SDL_SetWindowMinimumSize(kit.window, kScreenWidth, kScreenHeight);
  SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  if (arrow) SDL_SetCursor(arrow);
  SDL_FillRect(pixels, nullptr, SDL_MapRGB(pixels->format, 0, 0, 0));
  SDL_UpdateWindowSurface(kit.window);
  ShowCaption();
  SDL_ShowWindow(kit.window);
  if (kit.config.fullscreen) ToggleFullscreen();
  // Pads are optional: without the subsystem the keyboard still plays.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  const Uint32 flags = SDL_GetWindowFlags(kit.window);
  kit.focused = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
  kit.minimised = (flags & SDL_WINDOW_MINIMIZED) != 0;
  return true;
}

int32_t FrameBytes() { return kit.audioChannels * static_cast<int32_t>(sizeof(int16_t)); }

// The device is opened for 16-bit samples and SDL_mixer may not change that, so the ramps can
// work on int16_t.
bool RampBytes(Uint8* bytes, int32_t count, int32_t& done) {
  return RampDown(reinterpret_cast<int16_t*>(bytes), count / FrameBytes(), kit.audioChannels, done);
}

void MusicHook(void* context, Uint8* stream, int length) {
  MusicMix& mix = *static_cast<MusicMix*>(context);
  alignas(int16_t) Uint8 buffer[4096];
  const int32_t chunk = static_cast<int32_t>(sizeof buffer) / FrameBytes() * FrameBytes();
  SDL_LockMutex(kit.musicLock);
  while (length > 0 && (mix.on || mix.fadingOn)) {
    const uint32_t count = static_cast<uint32_t>(length < chunk ? length : chunk);
    if (mix.on) {
      FillLooped(mix.playing, buffer, count);
      SDL_MixAudioFormat(stream, buffer, kit.audioFormat, count, musicVolume);
    }
    if (mix.fadingOn) {
      FillLooped(mix.fading, buffer, count);
      mix.fadingOn = !RampBytes(buffer, static_cast<int32_t>(count), mix.fadeDone);
      SDL_MixAudioFormat(stream, buffer, kit.audioFormat, count, musicVolume);
    }
    stream += count;
    length -= static_cast<int>(count);
  }
  SDL_UnlockMutex(kit.musicLock);
}

// Registered on an effect's channel when the next effect replaces it.
void FadeEffect(int channel, void* stream, int length, void*) {
  int32_t done = effectFade[channel];
  RampBytes(static_cast<Uint8*>(stream), length, done);
  effectFade[channel] = done;
}

// Moves the playing music, if any, to the ramp down. Called with musicLock held.
void FadeOutMusic() {
  if (!kit.mix.on) return;
  kit.mix.fading = kit.mix.playing;
  kit.mix.fadeDone = 0;
  kit.mix.fadingOn = true;
  kit.mix.on = false;
}

void OpenAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Warn("cannot open an audio device (%s): playing without sound", SDL_GetError());
    return;
  }
  // 512 frames (12 ms) per buffer: an effect starts within about a frame of being asked for.
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 512) != 0) {
    Warn("cannot open an audio device (%s): playing without sound", SDL_GetError());
    // No device: the game runs silent. The subsystem stays up until SDL_Quit at the end:
    // closing it here costs a tenth of a second of start-up on machines without sound.
    return;
  }
  kit.musicLock = SDL_CreateMutex();
  if (!kit.musicLock) {
    Mix_CloseAudio();
    return;
  }
  kit.audioOpen = true;
  Mix_QuerySpec(&kit.audioRate, &kit.audioFormat, &kit.audioChannels);
  Mix_AllocateChannels(kEffectChannels);
  kit.mix = {};
  Mix_HookMusic(MusicHook, &kit.mix);
}

void SeedRandom() {
  uint32_t seed = kit.config.seed;
  if (!kit.config.seeded) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    seed =
        static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  }
  kit.random.seed(seed);
  kit.seed = seed;
}

void HandleWindowEvent(const SDL_Event& event);
uint32_t ScancodeKeys(SDL_Scancode scancode);

// Every close that arrives as an event is the player's doing.
void HandleEvent(const SDL_Event& event) {
  const bool wasClosing = kit.closing;
  HandleWindowEvent(event);
  if (kit.closing && !wasClosing) kit.closedByPlayer = true;
}

void HandleWindowEvent(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    kit.closing = true;
  } else if (event.type == SDL_CONTROLLERDEVICEADDED || event.type == SDL_CONTROLLERDEVICEREMOVED) {
    HandlePadEvent(kit.pads, event);
  } else if (event.type == SDL_KEYDOWN && event.key.repeat == 0 &&
             HandleWindowKey(event.key.keysym)) {
    // Fullscreen or mute: taken by the window, never seen as a game key.
  } else if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
    kit.pressed |= ScancodeKeys(event.key.keysym.scancode);
  } else if (event.type == SDL_CONTROLLERBUTTONDOWN) {
    kit.pressed |= ButtonKeys(static_cast<SDL_GameControllerButton>(event.cbutton.button));
  } else if (event.type == SDL_WINDOWEVENT) {
    switch (event.window.event) {
      case SDL_WINDOWEVENT_CLOSE:
        kit.closing = true;
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        kit.focused = true;
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        kit.focused = false;
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
        kit.minimised = true;
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_SHOWN:
        kit.minimised = false;
        kit.reshow = true;
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        kit.reshow = true;
        break;
      default:
        break;
    }
  }
}

// The game's keys on the keyboard.
constexpr struct {
  SDL_Scancode scancode;
  Key key;
} kKeyboard[] = {
    {SDL_SCANCODE_ESCAPE, kKeyEscape}, {SDL_SCANCODE_Z, kKeyZ},
    {SDL_SCANCODE_X, kKeyX},           {SDL_SCANCODE_SPACE, kKeySpace},
    {SDL_SCANCODE_UP, kKeyUp},         {SDL_SCANCODE_DOWN, kKeyDown},
    {SDL_SCANCODE_LEFT, kKeyLeft},     {SDL_SCANCODE_RIGHT, kKeyRight},
};

uint32_t ScancodeKeys(SDL_Scancode scancode) {
  uint32_t keys = 0;
  for (const auto& entry : kKeyboard) keys |= entry.scancode == scancode ? entry.key : 0u;
  return keys;
}

// The keyboard as SDL last saw it, in the game's key bits.
uint32_t KeyboardKeys() {
  const Uint8* state = SDL_GetKeyboardState(nullptr);
  uint32_t keys = 0;
  for (const auto& entry : kKeyboard) keys |= state[entry.scancode] ? entry.key : 0u;
  return keys;
}

int64_t MonotonicNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// An absolute deadline on the monotonic clock: the kernel wakes us within a fraction of a
// millisecond, and errors in one sleep do not carry into the next. No spinning.
void WaitForNextFrame() {
  const int64_t target = kit.lastPresent + kFrameNanoseconds;
  const timespec deadline = {static_cast<time_t>(target / 1'000'000'000),
                             static_cast<long>(target % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
  const int64_t now = MonotonicNow();
  // Late by more than a frame (a stall, a debugger): start afresh rather than racing to catch up.
  kit.lastPresent = now - target > kFrameNanoseconds ? now : target;
}

// Copies the picture into the window at the largest whole multiple that fits, centred on
// black, and shows it. The window's pixels are fetched every time: SDL replaces them when the
// window changes size, and only then are the borders cleared.
void ShowScreen() {
  // Uncovered parts of the window hold whatever covered them: resend all of it, borders too.
  const bool exposed = kit.reshow;
  kit.reshow = false;
  SDL_Surface* window = SDL_GetWindowSurface(kit.window);
  if (!window) return;
  const Placement at = PlacePicture(window->w, window->h, kScreenWidth, kScreenHeight);
  const bool cleared =
      window != kit.cleared || window->w != kit.clearedW || window->h != kit.clearedH;
  if (cleared) {
    SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 0, 0, 0));
    kit.cleared = window;
    kit.clearedW = window->w;
    kit.clearedH = window->h;
  }
  const Uint32 format = window->format->format;
  if ((format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) && at.x >= 0 &&
      at.y >= 0 && !SDL_MUSTLOCK(window)) {
    auto* origin = static_cast<uint8_t*>(window->pixels) +
                   static_cast<std::ptrdiff_t>(at.y) * window->pitch + at.x * 4;
    ScalePixels(static_cast<const uint32_t*>(kit.screen->pixels), kit.screen->pitch, kScreenWidth,
                kScreenHeight, at.scale, reinterpret_cast<uint32_t*>(origin), window->pitch);
  } else {
    // Any other layout, or a window too small for the picture: SDL converts and clips.
    SDL_Rect target = {at.x, at.y, kScreenWidth * at.scale, kScreenHeight * at.scale};
    SDL_BlitScaled(kit.screen, nullptr, window, &target);
  }
  // Unchanged borders need not be sent again: fullscreen, they are most of the screen.
  SDL_Rect shown = {at.x, at.y, kScreenWidth * at.scale, kScreenHeight * at.scale};
  if (cleared || exposed || at.x < 0 || at.y < 0) {
    SDL_UpdateWindowSurface(kit.window);
  } else {
    SDL_UpdateWindowSurfaceRects(kit.window, &shown, 1);
  }
}

SDL_Color ToSdlColor(uint32_t color) {
  return SDL_Color{static_cast<Uint8>(color >> 16), static_cast<Uint8>(color >> 8),
                   static_cast<Uint8>(color), 255};
}

// The next character of UTF-8 text, or 0xFFFFFFFF for a malformed sequence.
uint32_t NextCodepoint(const char*& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const uint8_t lead = bytes[0];
  const int32_t length = lead < 0x80         ? 1
                         : (lead >> 5) == 6  ? 2
                         : (lead >> 4) == 14 ? 3
                         : (lead >> 3) == 30 ? 4
                                             : 0;
  if (length == 0) return 0xFFFFFFFFu;
  uint32_t codepoint = length == 1 ? lead : lead & (0x7Fu >> length);
  for (int32_t i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return 0xFFFFFFFFu;
    codepoint = (codepoint << 6) | (bytes[i] & 0x3Fu);
  }
  text += length;
  return codepoint;
}

Glyph* FindGlyph(Font& font, uint32_t codepoint) {
  for (int32_t i = 0; i < font.glyphCount; ++i) {
    if (font.glyphs[i].codepoint == codepoint) return &font.glyphs[i];
  }
  if (font.glyphCount >= kMaxGlyphs) return nullptr;
  int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
  if (TTF_GlyphMetrics32(font.font, codepoint, &minX, &maxX, &minY, &maxY, &advance) != 0) {
    return nullptr;
  }
  Glyph& glyph = font.glyphs[font.glyphCount++];
  glyph = Glyph{codepoint,
                nullptr,
                minX,
                maxY,
                advance,
                minX < 0 ? -minX : 0,
                maxY > font.ascent ? maxY - font.ascent : 0};
  // Null for a character of zero width, which draws nothing.
  glyph.surface = TTF_RenderGlyph32_Solid(font.font, codepoint, ToSdlColor(font.inkColor));
  return &glyph;
}

// Draws UTF-8 text as SDL_ttf lays out a whole line, from glyphs drawn once: the line starts
// far enough right and down for the ink that reaches left of the pen or above the ascent.
// False, having drawn nothing, when a character cannot be had.
bool DrawGlyphs(Font& font, SDL_Surface* target, int32_t x, int32_t y, uint32_t color,
                const char* text) {
  Glyph* line[kMaxTextGlyphs];
  int32_t pens[kMaxTextGlyphs];
  int32_t count = 0, pen = 0, left = 0, rise = 0;
  while (*text) {
    const uint32_t codepoint = NextCodepoint(text);
    Glyph* glyph =
        codepoint == 0xFFFFFFFFu || count >= kMaxTextGlyphs ? nullptr : FindGlyph(font, codepoint);
    if (!glyph) return false;
    line[count] = glyph;
    pens[count++] = pen;
    if (pen + glyph->left < left) left = pen + glyph->left;
    if (glyph->top - font.ascent > rise) rise = glyph->top - font.ascent;
    pen += glyph->advance;
  }
  if (color != font.inkColor) {
    // Rare (the game draws only black): every glyph's two-colour palette takes the new ink.
    for (int32_t i = 0; i < font.glyphCount; ++i) {
      SDL_Surface* surface = font.glyphs[i].surface;
      if (surface && surface->format->palette) {
        const SDL_Color ink = ToSdlColor(color);
        SDL_SetPaletteColors(surface->format->palette, &ink, 1, 1);
      }
    }
    font.inkColor = color;
  }
  for (int32_t i = 0; i < count; ++i) {
    const Glyph& glyph = *line[i];
    if (!glyph.surface) continue;
    SDL_Rect place = {x - left + pens[i] - glyph.penX, y + rise - glyph.lineY, glyph.surface->w,
                      glyph.surface->h};
    SDL_BlitSurface(glyph.surface, nullptr, target, &place);
  }
  return true;
}

// SDL_ttf's own rendering of the whole line; allocates a surface every time.
void DrawWhole(Font& font, SDL_Surface* target, int32_t x, int32_t y, uint32_t color,
               const char* text) {
  SDL_Surface* surface = TTF_RenderUTF8_Solid(font.font, text, ToSdlColor(color));
  if (!surface) return;
  SDL_Rect place = {x, y, surface->w, surface->h};
  SDL_BlitSurface(surface, nullptr, target, &place);
  SDL_FreeSurface(surface);
}

// Whether glyphs put side by side match SDL_ttf's whole lines for this face and size. They do
// for a fixed-pitch face without kerning, which the game's layout needs anyway; the sample has
// pairs that kern in faces that kern, ink below the baseline and above the ascent, and the
// blank full-width space. The tests compare the game's own lines too.
bool GlyphsMatchLines(Font& font) {
  const char* const sample = "AVTo Wg0!\u3000\u25CF";
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font.font, sample, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* composed = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  bool same = false;
  if (whole && composed) {
    SDL_FillRect(whole, nullptr, 0xFFFFFFFFu);
    SDL_FillRect(composed, nullptr, 0xFFFFFFFFu);
    DrawWhole(font, whole, 0, 0, kBlack, sample);
    same = DrawGlyphs(font, composed, 0, 0, kBlack, sample) &&
           std::memcmp(whole->pixels, composed->pixels, static_cast<size_t>(whole->pitch) * h) == 0;
  }
  if (whole) SDL_FreeSurface(whole);
  if (composed) SDL_FreeSurface(composed);
  return same;
}

// Whether a font fits step `step` of the search. fontconfig always answers with some font, so
// a missing IPAGothic would otherwise quietly become a proportional face and the menu would no
// longer line up. `font` is the font's own pattern, not a match filled in from the request.
bool FontFits(FcPattern* font, int32_t step) {
  if (step == 0) {
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
      if (FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>("IPAGothic")) == 0) {
        return true;
      }
    }
    return false;
  }
  // Dual-width (IPAGothic's own) counts as fixed pitch: its half-width cells are all alike.
  int spacing = FC_PROPORTIONAL;
  if (FcPatternGetInteger(font, FC_SPACING, 0, &spacing) != FcResultMatch || spacing < FC_DUAL) {
    return false;
  }
  FcLangSet* languages = nullptr;
  return step == 2 || (FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
                       FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) !=
                           FcLangDifferentLang);
}

// Runs on its own thread from InitKit: reading fontconfig's set-up takes longer than anything
// else before the first frame, and nothing needs the font until then.
int FindFontFile(void*) {
  FcInit();
  // A fixed-pitch Japanese face; the whole menu and HUD are laid out on its 8/15 px cells.
  // Each step takes the closest font that really fits, in fontconfig's order of preference.
  const char* const wanted[] = {"IPAGothic", ":lang=ja:spacing=mono", "monospace"};
  for (int32_t step = 0; step < 3 && !kit.fontPath[0]; ++step) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(wanted[step]));
    if (!pattern) continue;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    for (int i = 0; fonts && i < fonts->nfont && !kit.fontPath[0]; ++i) {
      FcPattern* font = fonts->fonts[i];
      FcChar8* file = nullptr;
      FcChar8* family = nullptr;
      if (!FontFits(font, step) || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
        continue;
      }
      std::snprintf(kit.fontPath, sizeof kit.fontPath, "%s", reinterpret_cast<char*>(file));
      if (step > 0) {
        const bool named = FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch;
        std::snprintf(kit.fontNote, sizeof kit.fontNote,
                      "mipo: IPAGothic is not installed (fonts-ipafont-gothic): the text uses %s "
                      "and may not line up\n",
                      named ? reinterpret_cast<char*>(family) : reinterpret_cast<char*>(file));
      }
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcPatternDestroy(pattern);
  }
  return 0;
}

void StartFontSearch() {
  kit.fontSearched = true;
  kit.fontSearch = SDL_CreateThread(FindFontFile, "mipo fonts", nullptr);
  if (!kit.fontSearch) FindFontFile(nullptr);
}

// Waits for the font search; kit.fontPath is set or empty afterwards.
void FinishFontSearch() {
  if (!kit.fontSearch) return;
  SDL_WaitThread(kit.fontSearch, nullptr);
  kit.fontSearch = nullptr;
}

Font* CurrentFont() {
  for (int32_t i = 0; i < kit.fontCount; ++i) {
    if (kit.fonts[i].size == kit.fontSize) return &kit.fonts[i];
  }
  if (!kit.fontSearched) StartFontSearch();
  FinishFontSearch();
  if (!kit.fontPath[0] || kit.fontCount >= kMaxFonts) return nullptr;
  TTF_Font* opened = TTF_OpenFont(kit.fontPath, kit.fontSize);
  if (!opened) return nullptr;
  Font& font = kit.fonts[kit.fontCount++];
  font.size = kit.fontSize;
  font.font = opened;
  font.ascent = TTF_FontAscent(opened);
  font.inkColor = kBlack;
  font.glyphCount = 0;
  // Any other face is drawn a whole line at a time, as SDL_ttf renders it.
  font.composes = GlyphsMatchLines(font);
  return &font;
}

// Sheets hold the decoded pictures; images are rectangles of them (whole pictures or frames).
int32_t LoadImageSheet(const char* file) {
  if (kit.sheetCount >= kMaxSheets) return -1;
  SDL_Surface* loaded = LoadCheckedPicture(file);
  if (!loaded) return -1;
  SDL_Surface* sheet = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!sheet) return -1;
  // Alpha from the file must not blend: images are opaque apart from the colour key.
  SDL_SetSurfaceBlendMode(sheet, SDL_BLENDMODE_NONE);
  kit.sheetKeyed[kit.sheetCount] = 0;
  kit.sheets[kit.sheetCount] = sheet;
  return kit.sheetCount++;
}

const char* BaseName(const char* file) {
  const char* slash = std::strrchr(file, '/');
  return slash ? slash + 1 : file;
}

int DecodeMusic(void* music) {
  Music& decoded = *static_cast<Music*>(music);
  bool tooLong = false;
  decoded.chunk = LoadCheckedSound(decoded.file, kMaxMusicMilliseconds, tooLong);
  if (tooLong) {
    Warn("%s plays longer than %d minutes: the game plays without music", decoded.file,
         static_cast<int>(kMaxMusicMilliseconds / 60'000));
  }
  return 0;
}

// Waits for the music being decoded, if any; its chunk is set or null afterwards.
void FinishMusicDecode() {
  if (!kit.musicDecoder) return;
  SDL_WaitThread(kit.musicDecoder, nullptr);
  kit.musicDecoder = nullptr;
}

void FreeEffects() {
  if (kit.audioOpen) Mix_HaltChannel(-1);
  kit.effect = nullptr;
  for (Mix_Chunk*& chunk : kit.effectChunks) {
    if (chunk) Mix_FreeChunk(chunk);
    chunk = nullptr;
  }
}

int32_t AddImage(int32_t sheet, SDL_Rect source) {
  if (kit.imageCount >= kMaxImages) return -1;
  kit.images[kit.imageCount] = Image{sheet, source};
  return kit.imageCount++;
}

}  // namespace

void ConfigureHost(const HostConfig& config) { kit.config = config; }

bool InitKit(const char* caption) {
  if (kit.initialised) EndKit();
  const HostConfig config = kit.config;
  kit = Kit();
  kit.config = config;
  kit.muted = config.muted;
  kit.drawing = !Headless() || config.draw;

  if (!Headless()) {
    // With no session bus, the D-Bus library SDL uses would fork a bus launcher from a process
    // whose font search already runs, and a child forked beside a busy thread can hang, and the
    // game with it, before the window shows. The game needs no bus.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  }
  if (kit.drawing) StartFontSearch();  // meanwhile the window opens
  if (!Headless()) {
    if (!OpenWindow(caption)) {
      EndKit();
      return false;
    }
  }
  kit.screen =
      SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!kit.screen) {
    Warn("cannot make the drawing area: %s", SDL_GetError());
    EndKit();
    return false;
  }
  SDL_SetSurfaceBlendMode(kit.screen, SDL_BLENDMODE_NONE);
  SDL_FillRect(kit.screen, nullptr, SDL_MapRGB(kit.screen->format, 0, 0, 0));
  if (kit.drawing) {
    TTF_Init();
    if (!CurrentFont()) {
      Warn(
          "no usable font (IPAGothic, from fonts-ipafont-gothic, or another "
          "fixed-pitch one): the game plays without text");
    } else if (kit.fontNote[0]) {
      std::fputs(kit.fontNote, stderr);
    }
  }
  if (config.audio) OpenAudio();
  ApplyMute();
  SeedRandom();
  kit.lastPresent = MonotonicNow();
  kit.initialised = true;
  return true;
}

void EndKit() {
  FinishMusicDecode();
  if (kit.audioOpen) {
    Mix_HookMusic(nullptr, nullptr);
    Mix_HaltChannel(-1);
    FreeEffects();
    for (int32_t i = 0; i < kit.musicCount; ++i) {
      if (kit.music[i].chunk) Mix_FreeChunk(kit.music[i].chunk);
    }
    Mix_CloseAudio();
    SDL_DestroyMutex(kit.musicLock);
    kit.musicLock = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  kit.effect = nullptr;
  kit.musicCount = 0;
  kit.audioOpen = false;
  for (int32_t i = 0; i < kit.fontCount; ++i) {
    for (int32_t g = 0; g < kit.fonts[i].glyphCount; ++g) {
      if (kit.fonts[i].glyphs[g].surface) SDL_FreeSurface(kit.fonts[i].glyphs[g].surface);
    }
    TTF_CloseFont(kit.fonts[i].font);
  }
  kit.fontCount = 0;
  if (TTF_WasInit()) TTF_Quit();
  FinishFontSearch();
  if (kit.fontSearched) FcFini();
  kit.fontSearched = false;
  for (int32_t i = 0; i < kit.sheetCount; ++i) SDL_FreeSurface(kit.sheets[i]);
  kit.sheetCount = 0;
  kit.imageCount = 0;
  if (kit.screen) SDL_FreeSurface(kit.screen);
  kit.screen = nullptr;
  CloseAllPads(kit.pads);
  if (kit.window) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (kit.window) SDL_DestroyWindow(kit.window);
  if (kit.window) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  kit.window = nullptr;
  if (kit.initialised) SDL_Quit();
  kit.initialised = false;
}

bool PumpMessages() {
  if (kit.config.maxFrames >= 0 && kit.presented >= kit.config.maxFrames) kit.closing = true;
  if (Headless()) return !kit.closing;
  if (kit.closing) return false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  return !kit.closing;
}

namespace {

uint32_t SampleKeys() {
  if (Headless() || kit.config.keySource) {
    return kit.config.keySource ? kit.config.keySource(kit.config.keyContext, kit.presented) : 0u;
  }
  // Take in what happened since the last pump so the sample is fresh; a close seen here is
  // acted on at the frame's next pump, the one place the game listens for it.
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  return KeyboardKeys() | HeldOnPads(kit.pads);
}

}  // namespace

Input SampleInput() { return Input{SampleKeys()}; }

bool HasWindow() { return kit.window != nullptr; }

bool WindowActive() { return Headless() || (kit.focused && !kit.minimised); }

void WaitForEvents(int32_t milliseconds) {
  if (Headless() || kit.closing) return;
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, milliseconds)) HandleEvent(event);
  while (SDL_PollEvent(&event)) HandleEvent(event);
  if (kit.reshow && !kit.minimised) ShowScreen();  // resized or uncovered while holding still
}

uint32_t TakePressedKeys() {
  const uint32_t pressed = kit.pressed;
  kit.pressed = 0;
  return pressed;
}

uint32_t HeldKeys() { return Headless() ? 0u : KeyboardKeys() | HeldOnPads(kit.pads); }

void PaceFrame() {
  if (!Headless()) WaitForNextFrame();
}

void ShowFrame() {
  if (kit.window) ShowScreen();
}

void ClearScreen() {
  if (!kit.drawing || !kit.screen) return;
  SDL_FillRect(kit.screen, nullptr, SDL_MapRGB(kit.screen->format, 0, 0, 0));
}

void PresentFrame() {
  if (!kit.initialised) return;
  const int64_t frame = kit.presented++;
  if (kit.config.onPresent) kit.config.onPresent(kit.config.presentContext, frame, kit.events);
  kit.events.effectCount = 0;
  kit.events.musicCount = 0;
}

int32_t LoadImage(const char* file) {
  const int32_t sheet = LoadImageSheet(file);
  if (sheet < 0) return -1;
  return AddImage(sheet, SDL_Rect{0, 0, kit.sheets[sheet]->w, kit.sheets[sheet]->h});
}

void LoadImageFrames(const char* file, int32_t count, int32_t across, int32_t w, int32_t h,
                     int32_t* handles) {
  for (int32_t i = 0; i < count; ++i) handles[i] = -1;
  if (count <= 0 || across <= 0 || w <= 0 || h <= 0) return;
  const int32_t sheet = LoadImageSheet(file);
  if (sheet < 0) return;
  const int32_t down = (count + across - 1) / across;
  if (kit.sheets[sheet]->w < across * w || kit.sheets[sheet]->h < down * h) return;
  for (int32_t i = 0; i < count; ++i) {
    handles[i] = AddImage(sheet, SDL_Rect{(i % across) * w, (i / across) * h, w, h});
  }
}

void DrawImage(int32_t x, int32_t y, int32_t handle, bool transparent) {
  if (!kit.drawing || handle < 0 || handle >= kit.imageCount) return;
  const Image& image = kit.images[handle];
  SDL_Surface* sheet = kit.sheets[image.sheet];
  const int32_t keyed = transparent ? 1 : 0;
  if (kit.sheetKeyed[image.sheet] != keyed) {
    SDL_SetColorKey(sheet, transparent ? SDL_TRUE : SDL_FALSE, SDL_MapRGB(sheet->format, 0, 0, 0));
    kit.sheetKeyed[image.sheet] = keyed;
  }
  SDL_Rect source = image.source;
  SDL_Rect target = {x, y, image.source.w, image.source.h};
  SDL_BlitSurface(sheet, &source, kit.screen, &target);
}

void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) {
  if (!kit.drawing || x2 <= x1 || y2 <= y1) return;
  // Widen to 64 bits: course boxes can sit far outside the screen.
  const int64_t left = x1 < -1 ? -1 : x1;
  const int64_t top = y1 < -1 ? -1 : y1;
  const int64_t right = x2 > kScreenWidth + 1 ? kScreenWidth + 1 : x2;
  const int64_t bottom = y2 > kScreenHeight + 1 ? kScreenHeight + 1 : y2;
  if (right <= left || bottom <= top) return;
  SDL_Rect rect = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                   static_cast<int>(bottom - top)};
  SDL_FillRect(
      kit.screen, &rect,
      SDL_MapRGB(kit.screen->format, (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
}

void SetFontSize(int32_t size) { kit.fontSize = size; }

void DrawText(int32_t x, int32_t y, uint32_t color, const char* format, ...) {
  if (!kit.drawing) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (!text[0]) return;
  Font* font = CurrentFont();
  if (!font) return;
  if (font->composes && DrawGlyphs(*font, kit.screen, x, y, color, text)) return;
  DrawWhole(*font, kit.screen, x, y, color, text);
}

bool TextFromGlyphs() {
  Font* font = kit.drawing ? CurrentFont() : nullptr;
  return font && font->composes;
}

void DrawWholeText(int32_t x, int32_t y, uint32_t color, const char* text) {
  Font* font = kit.drawing && text[0] ? CurrentFont() : nullptr;
  if (font) DrawWhole(*font, kit.screen, x, y, color, text);
}

void SetEffectFiles(const char* const* files, int32_t count) {
  // The mixer's decoders are not to be used from two threads at once.
  FinishMusicDecode();
  FreeEffects();
  kit.effectFileCount = 0;
  int32_t tooLong = 0;
  const char* first = nullptr;
  for (int32_t i = 0; i < count && i < kMaxEffects; ++i) {
    std::snprintf(kit.effectFiles[i], sizeof kit.effectFiles[i], "%s", files[i]);
    bool refused = false;
    if (kit.audioOpen) {
      kit.effectChunks[i] = LoadCheckedSound(files[i], kMaxEffectMilliseconds, refused);
    }
    if (refused && tooLong++ == 0) first = files[i];
    kit.effectFileCount = i + 1;
  }
  if (tooLong == 1) {
    Warn("%s plays longer than %d seconds: that effect stays silent", first,
         static_cast<int>(kMaxEffectMilliseconds / 1000));
  } else if (tooLong > 1) {
    Warn(
        "%d sound effects (%s and others) play longer than %d seconds: they stay "
        "silent",
        tooLong, BaseName(first), static_cast<int>(kMaxEffectMilliseconds / 1000));
  }
}

void PlayEffect(int32_t effect) {
  const bool known = effect >= 0 && effect < kit.effectFileCount;
  const char* file = known ? kit.effectFiles[effect] : "";
  RecordEffect(file);
  if (!kit.audioOpen) return;
  // Only one effect sounds at a time: the previous one goes even if this file did not load,
  // over a ramp on its channel while this one starts on another, one that is already silent.
  const int32_t previous = kit.effectChannel;
  if (Mix_Playing(previous)) {
    effectFade[previous] = 0;
    Mix_RegisterEffect(previous, FadeEffect, nullptr, nullptr);
  }
  int32_t next = (previous + 1) % kEffectChannels;
  for (int32_t step = 1; step < kEffectChannels; ++step) {
    const int32_t channel = (previous + step) % kEffectChannels;
    if (!Mix_Playing(channel) || effectFade[channel] >= kStopRampFrames) {
      next = channel;
      break;
    }
  }
  Mix_HaltChannel(next);
  Mix_UnregisterAllEffects(next);
  kit.effect = known ? kit.effectChunks[effect] : nullptr;
  kit.effectChannel = next;
  if (kit.effect) Mix_PlayChannel(next, kit.effect, 0);
}

int32_t LoadMusic(const char* file, int32_t loopMs) {
  if (!kit.audioOpen || kit.musicCount >= kMaxMusic) return -1;
  FinishMusicDecode();
  Music& music = kit.music[kit.musicCount];
  std::snprintf(music.file, sizeof music.file, "%s", file);
  music.chunk = nullptr;
  music.loopMs = loopMs;
  // Half a minute of music takes 50 ms or more to decode, and the title plays none: decode it
  // beside the title instead of before it. StartMusic waits for it.
  kit.musicDecoder = SDL_CreateThread(DecodeMusic, "mipo music", &music);
  if (!kit.musicDecoder) DecodeMusic(&music);
  return kit.musicCount++;
}

void StartMusic(int32_t handle) {
  RecordMusic("start");
  if (!kit.audioOpen || handle < 0 || handle >= kit.musicCount) return;
  FinishMusicDecode();
  const Music& music = kit.music[handle];
  if (!music.chunk) return;  // the file would not decode: silence
  const int32_t frameBytes = FrameBytes();
  LoopedPcm loop;
  loop.data = music.chunk->abuf;
  loop.length = music.chunk->alen - music.chunk->alen % static_cast<uint32_t>(frameBytes);
  loop.loopStart = LoopStartBytes(music.loopMs, kit.audioRate, frameBytes, loop.length);
  loop.position = 0;
  SDL_LockMutex(kit.musicLock);
  FadeOutMusic();  // a restart ramps the old pass down under the new one's first sample
  kit.mix.playing = loop;
  kit.mix.on = true;
  SDL_UnlockMutex(kit.musicLock);
  kit.musicPlaying = handle;
}

void StopMusic(int32_t handle) {
  RecordMusic("stop");
  if (!kit.audioOpen || handle < 0 || handle != kit.musicPlaying) return;
  SDL_LockMutex(kit.musicLock);
  FadeOutMusic();
  SDL_UnlockMutex(kit.musicLock);
  kit.musicPlaying = -1;
}

int32_t Random(int32_t n) {
  if (kit.config.randomSource) return kit.config.randomSource(kit.config.randomContext, n);
  const uint64_t product =
      static_cast<uint64_t>(kit.random()) * static_cast<uint64_t>(static_cast<uint32_t>(n + 1));
  return static_cast<int32_t>(product >> 32);
}

uint32_t RandomSeed() { return kit.seed; }

int64_t PresentedFrames() { return kit.presented; }

void RequestClose() { kit.closing = true; }

bool ClosedByPlayer() { return kit.closedByPlayer; }

bool SaveScreenshot(const char* file) { return kit.screen && IMG_SavePNG(kit.screen, file) == 0; }

uint32_t ScreenPixel(int32_t x, int32_t y) {
  if (!kit.screen || x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
  const auto* row = static_cast<const uint8_t*>(kit.screen->pixels) + y * kit.screen->pitch;
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

bool EffectLoaded() { return kit.effect != nullptr; }

int32_t PlayingMusic() { return kit.musicPlaying; }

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

void SetWindowIcon(const char* file) {
  if (!kit.window) return;
  std::vector<uint8_t> bytes;
  if (!ReadAssetFile(file, bytes)) return;
  const PictureHeader header = ReadPictureHeader(bytes.data(), bytes.size());
  if (header.width > kMaxIconSide || header.height > kMaxIconSide) {
    Warn(
        "%s is %lld x %lld, larger than the %d x %d a window icon may be: the "
        "desktop's own icon is shown",
        file, static_cast<long long>(header.width), static_cast<long long>(header.height),
        kMaxIconSide, kMaxIconSide);
    return;
  }
  SDL_Surface* icon = DecodeCheckedPicture(bytes, kMaxIconSide);
  if (!icon) return;  // the desktop's own icon, then
  SDL_SetWindowIcon(kit.window, icon);
  SDL_FreeSurface(icon);
}
