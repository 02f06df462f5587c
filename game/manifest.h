// Every file the game reads, by the name it has on disk, and what the game assumes of it. The
// game, the asset generator and the tests all take names and sizes from here.
#pragma once

#include <cstdint>
#include <iterator>

// Pictures, sounds and the high score live in this folder under the working directory.
inline constexpr const char* kDataFolder = "deta";
inline constexpr const char* kHighScoreName = "deta.dat";

// Sound effects, played by number: the romanised file names stay as they always were.
enum class Sfx : int32_t { Jump, Land, Slide, Turbo, Pickup, Hit, Cursor, Decide };
inline constexpr int32_t kSfxCount = static_cast<int32_t>(Sfx::Decide) + 1;
inline constexpr const char* kSfxFiles[] = {
    "zyanpu.mp3",        // Jump
    "tyakuti.mp3",       // Land (also the return after a hit)
    "suraidexingu.mp3",  // Slide
    "tabo.mp3",          // Turbo
    "UP.mp3",            // Pickup
    "yarare.mp3",        // Hit
    "kasoru.mp3",        // Cursor
    "kettei.mp3",        // Decide
};
static_assert(std::size(kSfxFiles) == kSfxCount, "one file for every effect, none more");
constexpr const char* SfxFile(Sfx sfx) { return kSfxFiles[static_cast<int32_t>(sfx)]; }

// A picture is `frames` frames of frameWidth x frameHeight side by side (one frame: the whole
// picture), loaded in this order.
struct PictureFile {
  const char* name;
  int32_t frameWidth;
  int32_t frameHeight;
  int32_t frames;
};
enum class Picture : int32_t {
  RunSheet,
  TurboSheet,
  Title,
  Background,
  Slide,
  TurboIcon,
  LifeIcon,
  GameOver,
};
inline constexpr int32_t kPictureCount = static_cast<int32_t>(Picture::GameOver) + 1;
// The run sheet: a cycle of running frames, then the one frame shown in the air.
inline constexpr int32_t kRunCycleFrames = 5;
inline constexpr int32_t kAirborneFrame = kRunCycleFrames;
inline constexpr int32_t kRunFrames = kRunCycleFrames + 1;
inline constexpr int32_t kTurboFrames = 2;
inline constexpr int32_t kSpriteWidth = 30;
inline constexpr int32_t kSpriteHeight = 20;
inline constexpr int32_t kIconSize = 17;
inline constexpr PictureFile kPictureFiles[] = {
    {"mipo tuzyo.bmp", kSpriteWidth, kSpriteHeight, kRunFrames},
    {"mipo tabo.bmp", kSpriteWidth, kSpriteHeight, kTurboFrames},
    {"taitoruda.JPG", 400, 300, 1},
    {"haikei.JPG", 400, 300, 1},
    {"mipo suraido.bmp", kSpriteWidth, kSpriteHeight, 1},
    {"ktabo.bmp", kIconSize, kIconSize, 1},
    {"kraihu.bmp", kIconSize, kIconSize, 1},
    {"gemuoba.bmp", 400, 300, 1},
};
static_assert(std::size(kPictureFiles) == kPictureCount, "one file for every picture, none more");
constexpr const PictureFile& PictureOf(Picture picture) {
  return kPictureFiles[static_cast<int32_t>(picture)];
}

// The window's icon (the desktop's own icons are installed separately).
inline constexpr const char* kWindowIconFile = "mipo.png";
inline constexpr int32_t kWindowIconSize = 64;

// The music: after its first pass it loops from this point on.
inline constexpr const char* kMusicFile = "mipoda.mp3";
inline constexpr int32_t kMusicLoopMs = 245;

// The text's glyphs as the desktop kit draws them, for the browser build, which has no fonts.
inline constexpr const char* kGlyphAtlasFile = "glyphs.dat";
