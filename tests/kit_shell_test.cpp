// The kit's side of the shell's pause, settings and controls screens: keys through the player's
// bindings, the volumes and the pause as the speakers get them, the overlay that leaves the
// game's picture alone, and the filled window's placement.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/bindings.h"
#include "platform/core/ramp.h"
#include "platform/sdl/keyboard.h"
#include "platform/sdl/scale.h"
#include "tests/support.h"

namespace {

SDL_Keysym KeyOf(SDL_Scancode scancode, uint16_t mod = KMOD_NONE) {
  SDL_Keysym key = {};
  key.scancode = scancode;
  key.mod = mod;
  return key;
}

TEST(Keyboard, PressesGoThroughTheBindingsBesideTheWindowsOwnKeys) {
  const Bindings defaults = DefaultBindings();
  Bindings rebound = defaults;
  ASSERT_TRUE(Bind(rebound, Device::Keyboard, 1, 0, SDL_SCANCODE_P));  // P jumps now
  ASSERT_TRUE(Bind(rebound, Device::Keyboard, 0, 1, SDL_SCANCODE_F1));
  struct Case {
    const char* name;
    const Bindings& bindings;
    int32_t scancode;
    uint32_t presses;
  };
  const Case cases[] = {
      {"Z", defaults, SDL_SCANCODE_Z, kKeyZ},
      {"Return", defaults, SDL_SCANCODE_RETURN, kKeyZ},
      {"keypad Enter as Return", defaults, SDL_SCANCODE_KP_ENTER, kKeyZ},
      {"Escape", defaults, SDL_SCANCODE_ESCAPE, kKeyEscape},
      {"P pauses", defaults, SDL_SCANCODE_P, kPressPause},
      {"Pause pauses", defaults, SDL_SCANCODE_PAUSE, kPressPause},
      {"F1 asks for help", defaults, SDL_SCANCODE_F1, kPressHelp},
      {"Q is nothing", defaults, SDL_SCANCODE_Q, 0u},
      {"P bound to jump", rebound, SDL_SCANCODE_P, kKeyZ},
      {"F1 bound to Escape", rebound, SDL_SCANCODE_F1, kKeyEscape},
      {"Z no longer jumps", rebound, SDL_SCANCODE_Z, 0u},
      {"Pause still pauses", rebound, SDL_SCANCODE_PAUSE, kPressPause},
      {"unknown", defaults, SDL_SCANCODE_UNKNOWN, 0u},
      {"forged, negative", defaults, -5, 0u},
      {"forged, past the table", defaults, SDL_NUM_SCANCODES + 3, 0u},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyPresses(c.bindings, c.scancode), c.presses) << c.name;

  // The window's keys, which the window loop takes before any press.
  EXPECT_EQ(WindowKeyOf(KeyOf(SDL_SCANCODE_F11)), WindowKey::Fullscreen);
  EXPECT_EQ(WindowKeyOf(KeyOf(SDL_SCANCODE_RETURN, KMOD_LALT)), WindowKey::Fullscreen);
  EXPECT_EQ(WindowKeyOf(KeyOf(SDL_SCANCODE_KP_ENTER, KMOD_RALT)), WindowKey::Fullscreen);
  EXPECT_EQ(WindowKeyOf(KeyOf(SDL_SCANCODE_M)), WindowKey::Mute);
  EXPECT_EQ(WindowKeyOf(KeyOf(SDL_SCANCODE_RETURN)), WindowKey::None);
  EXPECT_EQ(WindowKeyOf(KeyOf(SDL_SCANCODE_RETURN, KMOD_CTRL)), WindowKey::None);
}

// Held with Alt down, Return is the fullscreen key's, not jump's; other keys and Return without
// Alt are read as bound.
TEST(Keyboard, AltReturnHoldsNothingOfTheGames) {
  const Bindings defaults = DefaultBindings();
  uint8_t state[SDL_NUM_SCANCODES] = {};
  state[SDL_SCANCODE_RETURN] = 1;
  EXPECT_EQ(KeyboardHeld(defaults, state, SDL_NUM_SCANCODES, KMOD_NONE), kKeyZ);
  EXPECT_EQ(KeyboardHeld(defaults, state, SDL_NUM_SCANCODES, KMOD_LALT), 0u);
  state[SDL_SCANCODE_RETURN] = 0;
  state[SDL_SCANCODE_KP_ENTER] = 1;
  EXPECT_EQ(KeyboardHeld(defaults, state, SDL_NUM_SCANCODES, KMOD_RALT), 0u);
  state[SDL_SCANCODE_KP_ENTER] = 0;
  state[SDL_SCANCODE_Z] = 1;
  state[SDL_SCANCODE_LEFT] = 1;
  state[SDL_SCANCODE_RETURN] = 1;
  EXPECT_EQ(KeyboardHeld(defaults, state, SDL_NUM_SCANCODES, KMOD_ALT), kKeyZ | kKeyLeft);
  // A state shorter than the scancodes (a forged count) reads only what it holds.
  EXPECT_EQ(KeyboardHeld(defaults, state, SDL_SCANCODE_Z, KMOD_ALT), 0u);
  EXPECT_EQ(KeyboardHeld(defaults, state, 0, KMOD_ALT), 0u);
  EXPECT_EQ(KeyboardHeld(defaults, state, -4, KMOD_NONE), 0u);
}

TEST(Window, FillingTakesTheLargestPictureOfTheRightShape) {
  struct Case {
    int32_t windowW, windowH;
    FilledPlacement placed;
  };
  const Case cases[] = {
      {400, 300, {400, 300, 0, 0, 1, true}},
      {800, 600, {800, 600, 0, 0, 2, true}},
      {1280, 800, {1066, 800, 107, 0, 3, false}},
      {1920, 1080, {1440, 1080, 240, 0, 4, false}},
      {1366, 768, {1024, 768, 171, 0, 3, false}},
      {1000, 700, {933, 700, 33, 0, 3, false}},
      {1200, 1600, {1200, 900, 0, 350, 3, true}},
      {801, 600, {800, 600, 0, 0, 2, true}},
      {3840, 2160, {2880, 2160, 480, 0, 8, false}},
      {300, 200, {266, 200, 17, 0, 1, false}},
      {1, 1, {1, 1, 0, 0, 1, false}},
      {0, -5, {1, 1, 0, -3, 1, false}},
      {401, 100000, {401, 300, 0, 49850, 2, false}},
  };
  for (const Case& c : cases) {
    const FilledPlacement at = PlaceFilled(c.windowW, c.windowH, 400, 300);
    SCOPED_TRACE(std::to_string(c.windowW) + "x" + std::to_string(c.windowH));
    EXPECT_EQ(at.width, c.placed.width);
    EXPECT_EQ(at.height, c.placed.height);
    EXPECT_EQ(at.x, c.placed.x);
    EXPECT_EQ(at.y, c.placed.y);
    EXPECT_EQ(at.upscale, c.placed.upscale);
    EXPECT_EQ(at.whole, c.placed.whole);
    // Never larger than the window, never smaller than what the smooth step shrinks from.
    if (c.windowW > 0 && c.windowH > 0) {
      EXPECT_LE(at.width, c.windowW);
      EXPECT_LE(at.height, c.windowH);
    }
    EXPECT_GE(400 * at.upscale, at.width);
    EXPECT_GE(300 * at.upscale, at.height);
  }
}

// One pass through the taps gives what SDL gives for the whole multiple shrunk linearly, to
// within SDL's rounding, on a picture of random colours (every seam a different blend). SDL
// weighs in 128ths and steps in truncated 65536ths of a pixel (drifting by up to 0.02 px across
// 1440), each worth up to 2 or 3 levels at a seam between far-apart colours, along both axes:
// 8 levels at most. A tap off by a pixel would be off by 85 levels on average.
TEST(Window, FillingShrinksTheWholeMultipleAsSdlWould) {
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormat(0, 400, 300, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(source, nullptr);
  uint32_t seed = 12345;
  for (int y = 0; y < 300; ++y) {
    auto* row =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(source->pixels) + y * source->pitch);
    for (int x = 0; x < 400; ++x) {
      seed = seed * 1664525u + 1013904223u;
      row[x] = 0xFF000000u | (seed >> 8);
    }
  }
  const int32_t windows[][2] = {{1280, 800}, {1920, 1080}, {1000, 700},
                                {300, 200},  {401, 5000},  {1366, 768}};
  for (const auto& window : windows) {
    const FilledPlacement at = PlaceFilled(window[0], window[1], 400, 300);
    SCOPED_TRACE(std::to_string(at.width) + "x" + std::to_string(at.height));
    SDL_Surface* big = SDL_CreateRGBSurfaceWithFormat(0, 400 * at.upscale, 300 * at.upscale, 32,
                                                      SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* sdl =
        SDL_CreateRGBSurfaceWithFormat(0, at.width, at.height, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(big && sdl);
    ScalePixels(static_cast<const uint32_t*>(source->pixels), source->pitch, 400, 300, at.upscale,
                static_cast<uint32_t*>(big->pixels), big->pitch);
    ASSERT_EQ(SDL_SoftStretchLinear(big, nullptr, sdl, nullptr), 0) << SDL_GetError();
    std::vector<FillTap> across(at.width), down(at.height);
    FillTaps(400, at.upscale, at.width, across.data());
    FillTaps(300, at.upscale, at.height, down.data());
    const int32_t stride = at.width + 3;  // spare pixels, which must stay untouched
    std::vector<uint32_t> ours(static_cast<size_t>(stride) * at.height, 0x12345678u);
    ScaleSmooth(static_cast<const uint32_t*>(source->pixels), source->pitch, 400, 300,
                across.data(), at.width, down.data(), at.height, ours.data(), stride * 4);
    int worst = 0;
    for (int y = 0; y < at.height; ++y) {
      const auto* theirs =
          reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(sdl->pixels) + y * sdl->pitch);
      for (int x = 0; x < at.width; ++x) {
        for (int shift : {0, 8, 16}) {
          const int a = static_cast<int>((ours[y * stride + x] >> shift) & 0xFF);
          const int b = static_cast<int>((theirs[x] >> shift) & 0xFF);
          worst = std::max(worst, std::abs(a - b));
        }
      }
      for (int x = at.width; x < stride; ++x) ASSERT_EQ(ours[y * stride + x], 0x12345678u);
    }
    EXPECT_LE(worst, 8);
    SDL_FreeSurface(big);
    SDL_FreeSurface(sdl);
  }
  SDL_FreeSurface(source);
}

std::vector<uint32_t> GamePicture() {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) pixels.push_back(ScreenPixel(x, y));
  }
  return pixels;
}

// Everything the shell draws between BeginOverlay and EndOverlay lands on the overlay, which
// starts as the game's picture dimmed; the game's picture and its screenshot stay as they were.
TEST(Overlay, DrawsOverTheGameWithoutTouchingItsPicture) {
  const fs::path dir = FreshDir("overlay");
  WriteBmp(dir / "block.bmp", 4, 4, [](int, int) -> uint32_t { return 0x3060C0; });
  HeadlessHost kit;
  ASSERT_TRUE(kit.Start(false, /*draw=*/true));
  const int32_t block = LoadImage((dir / "block.bmp").c_str());
  FillRect(0, 0, kScreenWidth, kScreenHeight, MakeColor(200, 100, 50));
  FillRect(10, 10, 20, 20, MakeColor(255, 255, 255));
  ASSERT_TRUE(SaveScreenshot((dir / "before.png").c_str()));
  const std::vector<uint32_t> before = GamePicture();

  BeginOverlay(128);
  EXPECT_EQ(ShownPixel(0, 0), MakeColor(100, 50, 25));
  EXPECT_EQ(ShownPixel(15, 15), MakeColor(127, 127, 127));
  FillRect(100, 100, 110, 110, MakeColor(0, 255, 0));
  DrawImage(200, 200, block, false);
  SetFontSize(15);
  DrawText(50, 50, kBlack, "Paused");
  EXPECT_EQ(ShownPixel(105, 105), MakeColor(0, 255, 0));
  EXPECT_EQ(ShownPixel(201, 201), 0x3060C0u);
  EXPECT_EQ(GamePicture(), before);
  ASSERT_TRUE(SaveScreenshot((dir / "during.png").c_str()));
  ClearScreen();
  EXPECT_EQ(ShownPixel(0, 0), 0u);
  // Begun again (a screen over a screen), it starts afresh from the game's picture.
  BeginOverlay(256);
  EXPECT_EQ(ShownPixel(105, 105), MakeColor(200, 100, 50));
  BeginOverlay(-40);  // out of range: clamped, fully dark
  EXPECT_EQ(ShownPixel(15, 15), 0u);
  BeginOverlay(1000);
  EXPECT_EQ(ShownPixel(15, 15), 0xFFFFFFu);
  EndOverlay();
  EndOverlay();  // twice is harmless

  EXPECT_EQ(GamePicture(), before);
  EXPECT_EQ(ShownPixel(15, 15), 0xFFFFFFu);
  EXPECT_EQ(ReadFile(dir / "during.png"), ReadFile(dir / "before.png"));
  // Drawing reaches the game's picture again.
  FillRect(0, 0, 1, 1, MakeColor(1, 2, 3));
  EXPECT_EQ(ScreenPixel(0, 0), MakeColor(1, 2, 3));
  fs::remove_all(dir);
}

// Headless, the window's settings are plain state or nothing, and nothing is pressed.
TEST(Headless, TheWindowsSettingsAreHarmless) {
  HeadlessHost kit;
  ASSERT_TRUE(kit.Start());
  SetWindowScale(3);
  SetFillScreen(true);
  SetBorderNote("a note");
  SetBorderNote(nullptr);
  SetFullscreen(true);
  EXPECT_TRUE(Fullscreen());
  SetFullscreen(false);
  EXPECT_FALSE(Fullscreen());
  SetBindings(DefaultBindings());
  EXPECT_FALSE(PadConnected());
  const RawPress raw = TakeRawPress();
  EXPECT_EQ(raw.device, 0);
  EXPECT_EQ(raw.code, 0);
  SetVolumes(-3, 99);  // no device: kept, clamped, silent
  HoldSound(true);
  PreviewEffect(0);
  PreviewMusic(0);
  HoldSound(false);
  SetVolumes(10, 10);
  ShowFrame();
}

// --- Sound, as SDL's disk driver writes what reaches the speakers. ---

// A mono 16-bit WAV at 44.1 kHz whose sample i is sample(i).
void WriteTone(const fs::path& file, int32_t frames,
               const std::function<int16_t(int32_t)>& sample) {
  std::string bytes = WavHeader(static_cast<uint32_t>(frames) * 2);
  for (int32_t i = 0; i < frames; ++i) PutLe(bytes, static_cast<uint16_t>(sample(i)), 2);
  WriteFile(file, bytes);
}

// Runs `play` in a headless kit with audio and returns the left channel of what was mixed.
std::vector<int16_t> Capture(const fs::path& file, HeadlessHost& kit,
                             const std::function<void()>& play) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  const bool started = kit.Start(/*audio=*/true);
  if (started) play();
  // The player's volumes outlive the kit: the next test starts from full.
  SetVolumes(10, 10);
  EndKit();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_TRUE(started);
  const std::string raw = ReadFile(file);
  std::vector<int16_t> left(raw.size() / 4);
  for (size_t i = 0; i < left.size(); ++i) std::memcpy(&left[i], raw.data() + 4 * i, 2);
  return left;
}

// The values held for at least `frames` samples on end, in order, silence at either end left
// out: the levels the sound went through.
std::vector<int32_t> Plateaus(const std::vector<int16_t>& pcm, size_t frames) {
  std::vector<int32_t> levels;
  for (size_t start = 0, end = 0; start < pcm.size(); start = end) {
    while (end < pcm.size() && pcm[end] == pcm[start]) ++end;
    if (end - start >= frames && (levels.empty() || levels.back() != pcm[start])) {
      levels.push_back(pcm[start]);
    }
  }
  while (!levels.empty() && levels.back() == 0) levels.pop_back();
  if (!levels.empty() && levels.front() == 0) levels.erase(levels.begin());
  return levels;
}

constexpr int32_t kSteady = 12800;
constexpr size_t kPlateau = 2000;  // 45 ms: far longer than a mixer buffer (512 frames)

// Level 3 of 10 is three tenths of full: for the music exactly (its hook scales 100/128 of the
// level by 30 or 100), for effects as SDL's mixing volumes allow (38 or 128 of 128). Each value
// passes through two integer truncations (SDL's 16-bit conversion and the volume) of under one
// step each, on levels near 10000: the ratios may be off by 2/3000, taken as 0.001. Muting
// gives silence, and unmuting brings back the chosen volume.
TEST(Sound, VolumesScaleMusicAndEffectsAndMuteSilencesBoth) {
  const fs::path dir = FreshDir("volumes");
  WriteTone(dir / "steady.wav", 44100 * 3, [](int32_t) { return static_cast<int16_t>(kSteady); });
  const std::string file = (dir / "steady.wav").string();
  struct Case {
    const char* name;
    bool music;
    double ratio;
  };
  const Case cases[] = {
      {"music", true, 30.0 / 100.0},
      {"effects", false, (SDL_MIX_MAXVOLUME * 3 / 10) / double{SDL_MIX_MAXVOLUME}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessHost kit;
    const auto level = [&](int32_t v) { c.music ? SetVolumes(v, 10) : SetVolumes(10, v); };
    const std::vector<int16_t> pcm = Capture(dir / (std::string(c.name) + ".raw"), kit, [&] {
      const char* files[] = {file.c_str()};
      SetEffectFiles(files, 1);
      const int32_t tune = LoadMusic(file.c_str(), 0);
      level(10);
      c.music ? StartMusic(tune) : PlayEffect(0);
      usleep(250000);
      level(3);
      usleep(250000);
      SetMuted(true);
      usleep(250000);
      SetMuted(false);
      usleep(250000);
    });
    const std::vector<int32_t> levels = Plateaus(pcm, kPlateau);
    ASSERT_EQ(levels.size(), 4u) << ::testing::PrintToString(levels);
    EXPECT_GT(levels[0], kSteady / 2);
    EXPECT_NEAR(levels[1] / double(levels[0]), c.ratio, 0.001);
    EXPECT_EQ(levels[2], 0);
    EXPECT_EQ(levels[3], levels[1]);
  }
  fs::remove_all(dir);
}

// Held, music and effects fade out over the pause's ramp and, let go, fade back in from the very
// sample they stopped at: the sound rises one step in four samples, so a hold that let it run on
// would come back higher than the ramps account for, and a cut would jump.
TEST(Sound, HoldingStopsMusicAndEffectsWhereTheyAre) {
  const fs::path dir = FreshDir("hold");
  WriteTone(dir / "rise.wav", 120000, [](int32_t i) { return static_cast<int16_t>(1000 + i / 4); });
  const std::string file = (dir / "rise.wav").string();
  for (const bool music : {true, false}) {
    SCOPED_TRACE(music ? "music" : "effect");
    HeadlessHost kit;
    const std::vector<int16_t> pcm = Capture(dir / "capture.raw", kit, [&] {
      const char* files[] = {file.c_str()};
      SetEffectFiles(files, 1);
      const int32_t tune = LoadMusic(file.c_str(), 0);
      music ? StartMusic(tune) : PlayEffect(0);
      usleep(250000);
      HoldSound(true);
      usleep(300000);
      HoldSound(false);
      usleep(250000);
    });
    const auto first = std::find_if(pcm.begin(), pcm.end(), [](int16_t s) { return s != 0; });
    ASSERT_NE(first, pcm.end()) << "nothing was played";
    const auto gap = std::find(first, pcm.end(), int16_t{0});
    ASSERT_NE(gap, pcm.end()) << "never silent";
    const auto after = std::find_if(gap, pcm.end(), [](int16_t s) { return s != 0; });
    ASSERT_NE(after, pcm.end()) << "never went on";
    EXPECT_GE(after - gap, 44100 / 10) << "silent too briefly for the hold";
    // At full level just before the fade out and just after the fade in: the two ramps' frames
    // played between them, and nothing of the pause.
    // It rises as much across them as over as many frames of plain playing before.
    const int32_t ramp = kStopRampFrames;
    const int32_t span = 2 * ramp + 4;
    ASSERT_GT(gap - first, ramp + 2 + span);
    ASSERT_GT(pcm.end() - after, ramp + 2);
    const auto before = gap - ramp - 2;
    const int rise = *(after + ramp + 2) - *before;
    EXPECT_NEAR(rise, *before - *(before - span), 3) << "went on from elsewhere";
    // No step larger than a ramp's at the loudest yet, before, through and after the pause
    // (give or take the tone's own rise and the rounding of the ramp and of the mix).
    int loudest = 0;
    for (auto it = first + 1; it != after + ramp + 2; ++it) {
      loudest = std::max(loudest, std::abs(*(it - 1)));
      ASSERT_LE(std::abs(*it - *(it - 1)), loudest / kStopRampFrames + 3) << (it - first);
    }
  }
  fs::remove_all(dir);
}

// A preview sounds even while the game's sound is held, and the game's records never show it.
TEST(Sound, PreviewsSoundWhileHeldAndAreNeverRecorded) {
  const fs::path dir = FreshDir("preview");
  WriteTone(dir / "steady.wav", 44100, [](int32_t) { return static_cast<int16_t>(kSteady); });
  const std::string file = (dir / "steady.wav").string();
  for (const bool music : {true, false}) {
    SCOPED_TRACE(music ? "music" : "effect");
    HeadlessHost kit;
    const std::vector<int16_t> pcm = Capture(dir / "capture.raw", kit, [&] {
      const char* files[] = {file.c_str()};
      SetEffectFiles(files, 1);
      const int32_t tune = LoadMusic(file.c_str(), 0);
      HoldSound(true);
      usleep(100000);
      music ? PreviewMusic(tune) : PreviewEffect(0);
      PreviewMusic(tune + 5);  // no such music
      PreviewEffect(-1);
      PreviewEffect(7);
      usleep(300000);
      PresentFrame();
      EXPECT_TRUE(kit.effects[0].empty());
      EXPECT_TRUE(kit.music[0].empty());
      EXPECT_EQ(PlayingMusic(), -1);
    });
    EXPECT_GT(*std::max_element(pcm.begin(), pcm.end()), kSteady / 2) << "not heard";
  }
  fs::remove_all(dir);
}

}  // namespace
