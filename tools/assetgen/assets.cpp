/*
 * Ties each asset's file name to the function that makes its contents, and writes them all into a
 * folder. The helpers Bmp, Jpg, Mp3 and Icon wrap a drawing or rendering function in a closure,
 * and Assets collects these in one ordered list. AssetNames and WriteAssets both walk that list,
 * so the names reported and the files written agree. The desktop icons go their own way through
 * WriteIcons and are not in the list.
 */
#include <SDL.h>

#include <fstream>
#include <functional>
#include <stdexcept>

#include "assetgen.h"
#include "canvas.h"
#include "game/manifest.h"
#include "glyphs.h"
#include "icon.h"
#include "mp3.h"
#include "music.h"
#include "pictures.h"
#include "sounds.h"
#include "sprites.h"

namespace assetgen {

namespace {

// Pixel art has hard edges everywhere; anything less than full quality rings around them.
constexpr int kJpegQuality = 100;
constexpr int kEffectKbps = 160;
// Mono at 96 kbps is plenty for square waves and keeps the loop near 400 KB.
constexpr int kMusicKbps = 96;
// Effects stand about 7 dB over the music under them: heard, without a jump a second drowning
// the tune (at 0.46 they stood 11 dB over).
constexpr double kEffectPeak = 0.285;
constexpr double kMusicPeak = 0.5;

// One file to generate. The name is relative to the output folder, while `write` receives the
// joined path and does the work only when called.
struct Asset {
  std::string name;
  std::function<void(const std::string& path)> write;
};

// Replaces any existing file. A failed open leaves the stream in a failed state, so the check
// after the write catches that too.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Holds on to the function rather than a finished canvas, so building the list or asking for names
// draws nothing.
Asset Bmp(std::string name, Canvas (*draw)()) {
  return {std::move(name), [draw](const std::string& path) {
            if (!SaveBmp(draw(), path)) throw std::runtime_error(path + ": " + SDL_GetError());
          }};
}

Asset Jpg(std::string name, Canvas (*draw)()) {
  return {std::move(name), [draw](const std::string& path) {
            if (!SaveJpg(draw(), path, kJpegQuality)) {
              throw std::runtime_error(path + ": " + SDL_GetError());
            }
          }};
}

// The closure copies the function pointer, peak and bit rate, since it outlives this call. When
// run, it renders the signal, converts it to 16-bit samples using `peak`, encodes those and writes
// the bytes.
Asset Mp3(std::string name, Signal (*render)(), double peak, int kbps) {
  return {std::move(name), [=](const std::string& path) {
            WriteBytes(path, EncodeMp3(ToPcm16(render(), peak), kbps));
          }};
}

Asset Icon(std::string name, int size) {
  return {std::move(name), [size](const std::string& path) { SaveIconPng(size, path); }};
}

// Built on the first call and shared from then on. File names come from the game's manifest, so
// renaming one there renames the generated file too. The order here is the order of writing.
const std::vector<Asset>& Assets() {
  static const std::vector<Asset> assets = {
      Bmp(PictureOf(Picture::RunSheet).name, RunnerSheet),
      Bmp(PictureOf(Picture::TurboSheet).name, TurboSheet),
      Bmp(PictureOf(Picture::Slide).name, SlideSprite),
      Bmp(PictureOf(Picture::LifeIcon).name, LifeItem),
      Bmp(PictureOf(Picture::TurboIcon).name, TurboItem),
      Bmp(PictureOf(Picture::GameOver).name, GameOverPicture),
      Jpg(PictureOf(Picture::Title).name, TitlePicture),
      Jpg(PictureOf(Picture::Background).name, RunBackground),
      Mp3(SfxFile(Sfx::Jump), JumpSound, kEffectPeak, kEffectKbps),
      Mp3(SfxFile(Sfx::Land), LandSound, kEffectPeak, kEffectKbps),
      Mp3(SfxFile(Sfx::Slide), SlideSound, kEffectPeak, kEffectKbps),
      Mp3(SfxFile(Sfx::Turbo), TurboSound, kEffectPeak, kEffectKbps),
      Mp3(SfxFile(Sfx::Pickup), PickupSound, kEffectPeak, kEffectKbps),
      Mp3(SfxFile(Sfx::Hit), HitSound, kEffectPeak, kEffectKbps),
      Mp3(SfxFile(Sfx::Cursor), CursorSound, kEffectPeak, kEffectKbps),
      Mp3(SfxFile(Sfx::Decide), DecideSound, kEffectPeak, kEffectKbps),
      Mp3(kMusicFile, MusicTrack, kMusicPeak, kMusicKbps),
      Icon(kWindowIconFile, kWindowIconSize),
      // Last: the kit it is drawn with ends SDL when done.
      {kGlyphAtlasFile, [](const std::string& path) { WriteBytes(path, GlyphAtlas()); }},
  };
  return assets;
}

}  // namespace

std::vector<std::string> AssetNames() {
  std::vector<std::string> names;
  for (const Asset& a : Assets()) names.push_back(a.name);
  return names;
}

// An exception from one asset ends the loop, leaving the files before it written and those after
// it untouched.
void WriteAssets(const std::filesystem::path& dir) {
  for (const Asset& a : Assets()) a.write((dir / a.name).string());
}

std::string IconFileName(int size) { return "mipo-" + std::to_string(size) + ".png"; }

// Takes its names from IconFileName, so a size of 48 would go to mipo-48.png.
void WriteIcons(const std::filesystem::path& dir) {
  for (const int size : kIconSizes) SaveIconPng(size, (dir / IconFileName(size)).string());
}

}  // namespace assetgen
