// Reads the committed deta/ files back the way the game does and checks what the game relies
// on: sizes, the pure-black colour key, light areas under black text, sound lengths, and the
// music loop seam.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <queue>
#include <string>
#include <tuple>
#include <vector>

#include "analysis.h"
#include "game/manifest.h"
#include "game/playfield.h"
#include "music.h"
#include "pictures.h"
#include "platform/core/ramp.h"
#include "platform/core/volume.h"
#include "platform/sdl/asset_file.h"
#include "platform/sdl/music_loop.h"
#include "sounds.h"

namespace {

std::string DetaPath(const std::string& name) {
  return (std::filesystem::path(MIPO_SOURCE_DIR) / kDataFolder / name).string();
}

struct Pixel {
  int r, g, b;
  bool key() const { return r == 0 && g == 0 && b == 0; }
  double luma() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};

// A loaded picture, converted to plain RGB for inspection.
class Image {
 public:
  explicit Image(const std::string& name) {
    const std::string path = DetaPath(name);
    const bool bmp = path.ends_with(".bmp");
    SDL_Surface* loaded = bmp ? SDL_LoadBMP(path.c_str()) : IMG_Load(path.c_str());
    if (loaded == nullptr) {
      ADD_FAILURE() << name << ": " << SDL_GetError();
      return;
    }
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    width_ = rgb->w;
    height_ = rgb->h;
    for (int y = 0; y < height_; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch;
      for (int x = 0; x < width_; ++x)
        pixels_.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
    }
    SDL_FreeSurface(rgb);
  }
  int width() const { return width_; }
  int height() const { return height_; }
  Pixel at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Pixel> pixels_;
};

struct Rect {
  int x, y, w, h;
};

struct Stats {
  double minLuma = 255, meanLuma = 0, stddevLuma = 0;
};

Stats LumaStats(const Image& image, Rect r) {
  Stats s;
  double sum = 0, sumSq = 0;
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) {
      const double l = image.at(x, y).luma();
      s.minLuma = std::min(s.minLuma, l);
      sum += l;
      sumSq += l * l;
    }
  }
  const double n = static_cast<double>(r.w) * r.h;
  s.meanLuma = sum / n;
  s.stddevLuma = std::sqrt(std::max(0.0, sumSq / n - s.meanLuma * s.meanLuma));
  return s;
}

// Key-coloured pixels the game skips. Any that can't be reached from the frame's edge through
// other key pixels would show as a see-through hole in the sprite.
int EnclosedKeyPixels(const Image& image, Rect frame) {
  std::vector<char> seen(static_cast<std::size_t>(frame.w) * frame.h, 0);
  std::queue<std::pair<int, int>> open;
  auto visit = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= frame.w || y >= frame.h) return;
    char& s = seen[static_cast<std::size_t>(y) * frame.w + x];
    if (s || !image.at(frame.x + x, frame.y + y).key()) return;
    s = 1;
    open.push({x, y});
  };
  for (int x = 0; x < frame.w; ++x) visit(x, 0), visit(x, frame.h - 1);
  for (int y = 0; y < frame.h; ++y) visit(0, y), visit(frame.w - 1, y);
  while (!open.empty()) {
    const auto [x, y] = open.front();
    open.pop();
    visit(x + 1, y), visit(x - 1, y), visit(x, y + 1), visit(x, y - 1);
  }
  int enclosed = 0;
  for (int y = 0; y < frame.h; ++y) {
    for (int x = 0; x < frame.w; ++x) {
      enclosed += image.at(frame.x + x, frame.y + y).key() && !seen[y * frame.w + x];
    }
  }
  return enclosed;
}

// Rows holding at least one drawn (non-key) pixel: first and last.
std::pair<int, int> DrawnRows(const Image& image, Rect frame) {
  int top = -1, bottom = -1;
  for (int y = 0; y < frame.h; ++y) {
    for (int x = 0; x < frame.w; ++x) {
      if (!image.at(frame.x + x, frame.y + y).key()) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
    }
  }
  return {top, bottom};
}

struct BmpHeader {
  int bitsPerPixel;
  int compression;
};

BmpHeader ReadBmpHeader(const std::string& name) {
  std::ifstream in(DetaPath(name), std::ios::binary);
  std::array<unsigned char, 34> h{};
  in.read(reinterpret_cast<char*>(h.data()), h.size());
  return {h[28] | h[29] << 8, h[30] | h[31] << 8 | h[32] << 16 | h[33] << 24};
}

TEST(AssetsImages, SizesAndFormats) {
  for (const PictureFile& file : kPictureFiles) {
    SCOPED_TRACE(file.name);
    const Image image(file.name);
    EXPECT_EQ(image.width(), file.frameWidth * file.frames);
    EXPECT_EQ(image.height(), file.frameHeight);
    if (std::string(file.name).ends_with(".bmp")) {
      const BmpHeader h = ReadBmpHeader(file.name);
      EXPECT_TRUE(h.bitsPerPixel == 24 || h.bitsPerPixel == 32) << h.bitsPerPixel;
      // 0 is BI_RGB, 3 is BI_BITFIELDS; both are uncompressed.
      EXPECT_TRUE(h.compression == 0 || h.compression == 3) << h.compression;
    }
  }
}

struct Sheet {
  const char* name;
  int frameWidth;
  int frames;
};
// The pictures drawn with their black pixels keyed out.
constexpr Sheet kSheets[] = {
    {PictureOf(Picture::RunSheet).name, kSpriteWidth, kRunFrames},
    {PictureOf(Picture::TurboSheet).name, kSpriteWidth, kTurboFrames},
    {PictureOf(Picture::Slide).name, kSpriteWidth, 1},
    {PictureOf(Picture::LifeIcon).name, kIconSize, 1},
    {PictureOf(Picture::TurboIcon).name, kIconSize, 1},
};

TEST(AssetsSprites, KeyColourOnlyAroundTheFigure) {
  for (const Sheet& sheet : kSheets) {
    const Image image(sheet.name);
    for (int f = 0; f < sheet.frames; ++f) {
      SCOPED_TRACE(std::string(sheet.name) + " frame " + std::to_string(f));
      const Rect frame{f * sheet.frameWidth, 0, sheet.frameWidth, image.height()};
      EXPECT_EQ(EnclosedKeyPixels(image, frame), 0);
      // The corners must be keyed or the sprite is drawn as a box.
      for (auto [x, y] : {std::pair{0, 0}, {frame.w - 1, 0}, {0, frame.h - 1}}) {
        EXPECT_TRUE(image.at(frame.x + x, frame.y + y).key()) << x << "," << y;
      }
      EXPECT_NE(DrawnRows(image, frame).first, -1) << "empty frame";
    }
  }
}

TEST(AssetsSprites, FramesStayInsideTheirCells) {
  // A pixel in a frame's first or last column is almost always a figure cut off by its
  // neighbour.
  for (const Sheet& sheet : kSheets) {
    if (sheet.frameWidth != 30) continue;
    const Image image(sheet.name);
    for (int f = 0; f < sheet.frames; ++f) {
      for (int y = 0; y < image.height(); ++y) {
        EXPECT_TRUE(image.at(f * 30, y).key()) << sheet.name << " frame " << f << " y " << y;
        EXPECT_TRUE(image.at(f * 30 + 29, y).key()) << sheet.name << " frame " << f << " y " << y;
      }
    }
  }
}

TEST(AssetsSprites, FeetMeetTheFloor) {
  // The game stands the 20-pixel frame on the floor, so a planted foot is on the last row.
  const Image run(PictureOf(Picture::RunSheet).name);
  for (int f = 0; f < kRunFrames; ++f) {
    const int bottom = DrawnRows(run, {f * kSpriteWidth, 0, kSpriteWidth, kSpriteHeight}).second;
    if (f < kRunFrames - 1) {
      EXPECT_EQ(bottom, 19) << "running frame " << f;
    } else {
      EXPECT_LT(bottom, 19) << "airborne frame should be off the floor";
    }
  }
  const Image turbo(PictureOf(Picture::TurboSheet).name);
  for (int f = 0; f < kTurboFrames; ++f)
    EXPECT_EQ(DrawnRows(turbo, {f * kSpriteWidth, 0, kSpriteWidth, kSpriteHeight}).second, 19);
  const Image slide(PictureOf(Picture::Slide).name);
  EXPECT_EQ(DrawnRows(slide, {0, 0, kSpriteWidth, kSpriteHeight}).second, 19);
}

TEST(AssetsSprites, SlideBodyFillsTheLowCollisionRows) {
  // While sliding only rows 15..17 collide, so the picture must sit down there too.
  const Image slide(PictureOf(Picture::Slide).name);
  EXPECT_GE(DrawnRows(slide, {0, 0, kSpriteWidth, kSpriteHeight}).first, 8);
  for (int y = kSlideBoxTop; y < kBoxBottom; ++y) {
    int drawn = 0;
    for (int x = 0; x < kSpriteWidth; ++x) drawn += !slide.at(x, y).key();
    EXPECT_GE(drawn, 18) << "row " << y;
  }
}

TEST(AssetsPictures, TitleAvoidsTheKey) {
  const Image title(PictureOf(Picture::Title).name);
  int darkest = 255;
  for (int y = 0; y < title.height(); ++y) {
    for (int x = 0; x < title.width(); ++x) {
      const Pixel p = title.at(x, y);
      darkest = std::min(darkest, std::max({p.r, p.g, p.b}));
    }
  }
  // The title is drawn keyed on pure black; anything near it risks a hole after JPEG.
  EXPECT_GE(darkest, 24);
}

// The menu's two pages as the game writes them: lines at x 100, y 220 + 20 i, in a fixed-pitch
// 15-pixel face (an ideographic space, 15 pixels, then half-width letters of about 8), the
// longest label on each page, and the room the text takes.
struct MenuPage {
  const char* name;
  int lines;
  int longestLabel;  // half-width letters after the leading space
};
constexpr MenuPage kMenuPages[] = {{"start", 2, 6}, {"difficulty", 4, 10}};

Rect MenuText(const MenuPage& page) {
  return {100, 220, 15 + 8 * page.longestLabel, 20 * (page.lines - 1) + 16};
}

// Walks from (x, y) by (dx, dy) until a frame pixel (much darker than the panel) and returns how
// many steps that took, or -1 if the picture's edge came first.
int StepsToFrame(const Image& image, int x, int y, int dx, int dy) {
  for (int steps = 0;; ++steps, x += dx, y += dy) {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return -1;
    if (image.at(x, y).luma() < 100) return steps;
  }
}

// Both menu pages sit on a calm, light panel that frames them with room to spare on the left,
// right and top, inside the picture, and that stands on the bottom edge with its frame running
// into it, as a tab does, instead of being cut off by it.
TEST(AssetsPictures, TitlePanelFramesBothMenuPages) {
  const Image title(PictureOf(Picture::Title).name);
  for (const MenuPage& page : kMenuPages) {
    SCOPED_TRACE(page.name);
    const Rect text = MenuText(page);
    const int bottom = std::min(title.height(), text.y + text.h + 4);
    const Stats calm = LumaStats(title, {text.x - 4, text.y - 4, text.w + 8, bottom - text.y + 4});
    EXPECT_GT(calm.minLuma, 200);
    EXPECT_LT(calm.stddevLuma, 6);
    const int midY = text.y + text.h / 2, midX = text.x + text.w / 2;
    const int left = StepsToFrame(title, text.x - 1, midY, -1, 0);
    const int right = StepsToFrame(title, text.x + text.w, midY, 1, 0);
    const int top = StepsToFrame(title, midX, text.y - 1, 0, -1);
    // Measured against the widest page, the panel is no bigger than its lines need.
    const Rect widest = MenuText(kMenuPages[1]);
    const int roomRight = right + text.x + text.w - (widest.x + widest.w);
    for (const auto& [side, steps, room] :
         {std::tuple{"left", left, left}, {"right", right, roomRight}, {"top", top, top}}) {
      EXPECT_GE(steps, 4) << side << " margin";
      EXPECT_LE(room, 30) << side << ": the panel is far bigger than its lines";
    }
    // The frame's sides reach the bottom row, left and right of the text.
    EXPECT_GE(StepsToFrame(title, text.x, title.height() - 1, -1, 0), 4);
    EXPECT_GE(StepsToFrame(title, text.x + text.w, title.height() - 1, 1, 0), 4);
  }
}

TEST(AssetsPictures, BackgroundLightWhereTextAndObstaclesGo) {
  const Image bg(PictureOf(Picture::Background).name);
  struct Area {
    const char* what;
    Rect rect;
    double minLuma;
  };
  const Area areas[] = {
      {"heads-up text", {0, 0, 200, 96}, 150},
      {"round banners", {100, 100, 240, 36}, 150},
      {"everything above the floor: black obstacles stand out", {0, 0, 400, kFloorTop}, 120},
  };
  for (const Area& a : areas) {
    EXPECT_GT(LumaStats(bg, a.rect).minLuma, a.minLuma) << a.what;
  }
  // The meadow runs right down to the floor the game draws from y 240 and ends in a lit edge
  // across the whole width, so the black floor reads as the ground's near side.
  for (int x = 0; x < bg.width(); ++x) {
    const Pixel edge = bg.at(x, kFloorTop - 1);
    EXPECT_TRUE(edge.g > edge.r + 20 && edge.g > edge.b + 20) << "grass at x " << x;
    EXPECT_GT(edge.luma(), bg.at(x, kFloorTop - 5).luma() + 10) << "lit edge at x " << x;
  }
  // The picture repeats across its width, so the seam of a scrolled copy must not show.
  double diff = 0;
  for (int y = 0; y < 240; ++y) {
    const Pixel l = bg.at(0, y), r = bg.at(399, y);
    diff += std::abs(l.r - r.r) + std::abs(l.g - r.g) + std::abs(l.b - r.b);
  }
  EXPECT_LT(diff / (240 * 3), 4.0);
}

// Distinct colours inside a rectangle: JPEG smear shows as hundreds of in-between shades
// around every edge of flat pixel art.
template <typename At>
std::size_t Colours(At at, Rect r) {
  std::vector<std::uint32_t> seen;
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) {
      const Pixel p = at(x, y);
      seen.push_back(static_cast<std::uint32_t>(p.r << 16 | p.g << 8 | p.b));
    }
  }
  std::sort(seen.begin(), seen.end());
  return static_cast<std::size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
}

// The JPEGs are written at full colour resolution and a quality that keeps the drawn edges:
// every pixel within a few levels of what the generator drew, and the mascot and the name
// close to their own few colours (a smeared edge adds hundreds of in-between shades).
TEST(AssetsPictures, JpegsKeepThePixelArtCrisp) {
  struct Crop {
    const char* what;
    Rect rect;
  };
  struct Case {
    Picture picture;
    assetgen::Canvas (*draw)();
    std::vector<Crop> crops;
  };
  const Case cases[] = {
      {Picture::Title,
       assetgen::TitlePicture,
       {{"mascot", {150, 118, 100, 60}}, {"name", {80, 10, 240, 60}}}},
      {Picture::Background, assetgen::RunBackground, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PictureOf(c.picture).name);
    const Image decoded(PictureOf(c.picture).name);
    const assetgen::Canvas source = c.draw();
    ASSERT_EQ(decoded.width(), source.width());
    int worst = 0;
    for (int y = 0; y < source.height(); ++y) {
      for (int x = 0; x < source.width(); ++x) {
        const Pixel d = decoded.at(x, y);
        const assetgen::Rgb s = source.Get(x, y);
        worst = std::max({worst, std::abs(d.r - s.r), std::abs(d.g - s.g), std::abs(d.b - s.b)});
      }
    }
    std::printf("%s: largest error per channel %d\n", PictureOf(c.picture).name, worst);
    EXPECT_LE(worst, 8);
    for (const Crop& crop : c.crops) {
      const std::size_t drawn = Colours(
          [&](int x, int y) {
            const assetgen::Rgb s = source.Get(x, y);
            return Pixel{s.r, s.g, s.b};
          },
          crop.rect);
      const std::size_t shown = Colours([&](int x, int y) { return decoded.at(x, y); }, crop.rect);
      std::printf("  %s: %zu colours drawn, %zu after JPEG\n", crop.what, drawn, shown);
      EXPECT_LE(shown, 2 * drawn) << crop.what;
    }
  }
}

TEST(AssetsPictures, GameOverLetsTheGameShowThrough) {
  const Image over(PictureOf(Picture::GameOver).name);
  const Rect whole{0, 0, over.width(), over.height()};
  int keyed = 0;
  for (int y = 0; y < over.height(); ++y) {
    for (int x = 0; x < over.width(); ++x) keyed += over.at(x, y).key();
  }
  EXPECT_GT(keyed, over.width() * over.height() / 2);
  EXPECT_EQ(EnclosedKeyPixels(over, whole), 0);
  EXPECT_FALSE(over.at(200, 150).key()) << "panel centre";
}

class AssetsSound : public ::testing::Test {
 protected:
  // Decoded interleaved stereo at 44.1 kHz, as the game's mixer plays it.
  static std::vector<std::int16_t> Decode(const std::string& name) {
    Sound sound;
    bool tooLong = false;
    if (!LoadCheckedSound(DetaPath(name).c_str(), kMaxMusicMilliseconds, 44100, 2, sound,
                          tooLong)) {
      ADD_FAILURE() << name << ": does not decode";
    }
    return sound.samples;
  }
};

int Peak(const std::vector<std::int16_t>& s) {
  int peak = 0;
  for (std::int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
  return peak;
}

TEST_F(AssetsSound, EffectsAreShortCleanAndTrimmed) {
  struct Case {
    const char* name;
    assetgen::Signal (*render)();
  };
  const Case cases[] = {
      {SfxFile(Sfx::Jump), assetgen::JumpSound},     {SfxFile(Sfx::Land), assetgen::LandSound},
      {SfxFile(Sfx::Slide), assetgen::SlideSound},   {SfxFile(Sfx::Turbo), assetgen::TurboSound},
      {SfxFile(Sfx::Pickup), assetgen::PickupSound}, {SfxFile(Sfx::Hit), assetgen::HitSound},
      {SfxFile(Sfx::Cursor), assetgen::CursorSound}, {SfxFile(Sfx::Decide), assetgen::DecideSound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::int16_t> pcm = Decode(c.name);
    const long frames = static_cast<long>(pcm.size() / 2);
    const long rendered = static_cast<long>(c.render().size());
    RecordProperty(c.name, std::to_string(frames));
    EXPECT_LE(frames, 0.4 * 44100);
    // The encoder delay and padding must be trimmed, or every effect starts late.
    EXPECT_NEAR(frames, rendered, 8);
    const int peak = Peak(pcm);
    EXPECT_GT(peak, 8000) << "too quiet";
    EXPECT_LT(peak, 32767) << "clipped";
    // Faded in, and faded out to silence: nothing over 0.01 in the last 2 ms, so no tick
    // where it ends.
    ASSERT_GT(frames, 88);
    EXPECT_LT(std::abs(pcm.front()), 1500);
    const std::vector<std::int16_t> tail(pcm.end() - 2 * 88, pcm.end());
    EXPECT_LE(Peak(tail), 327) << "still sounding as it ends";
  }
}

// The step between two samples, against the 90th percentile of steps between neighbours in
// the 2048 frames either side of the join.
struct Join {
  int step;
  int typical;
};
template <typename At>
Join MeasureJoin(At at, long frames, long loopStart) {
  std::vector<int> steps;
  for (long i = 0; i < 2048; ++i) {
    steps.push_back(std::abs(at(frames - 2049 + i + 1) - at(frames - 2049 + i)));
    steps.push_back(std::abs(at(loopStart + i + 1) - at(loopStart + i)));
  }
  std::sort(steps.begin(), steps.end());
  return {std::abs(at(frames - 1) - at(loopStart)), steps[steps.size() * 9 / 10]};
}

TEST_F(AssetsSound, MusicLoopsSeamlesslyFromItsPickup) {
  const std::vector<std::int16_t> pcm = Decode(kMusicFile);
  const long frames = static_cast<long>(pcm.size() / 2);
  RecordProperty("frames", std::to_string(frames));
  ASSERT_NEAR(frames, assetgen::kMusicFrames, 8);
  EXPECT_GE(frames, 60 * 44100);
  EXPECT_LE(frames, 90 * 44100);
  EXPECT_LT(Peak(pcm), 32767) << "clipped";

  // The game plays on from the whole frame at its loop point after the last frame.
  const long loopStart = static_cast<long>(std::floor(kMusicLoopMs / 1000.0 * 44100));
  ASSERT_EQ(loopStart, assetgen::kMusicIntroFrames);
  for (int channel = 0; channel < 2; ++channel) {
    const Join join = MeasureJoin(
        [&](long frame) { return static_cast<int>(pcm[2 * frame + channel]); }, frames, loopStart);
    RecordProperty("seam_step_ch" + std::to_string(channel), std::to_string(join.step));
    RecordProperty("p90_step_ch" + std::to_string(channel), std::to_string(join.typical));
    EXPECT_LE(join.step, join.typical);
  }
}

TEST_F(AssetsSound, MusicDecodesInStepWithTheScore) {
  // A single sample step can pass by luck, so also check that the decoded file lines up
  // sample for sample with the rendered score on both sides of the join, and that the score
  // itself joins up.
  const std::vector<std::int16_t> pcm = Decode(kMusicFile);
  const assetgen::Signal score = assetgen::MusicTrack();
  ASSERT_EQ(static_cast<long>(score.size()), assetgen::kMusicFrames);
  ASSERT_GE(pcm.size() / 2, score.size());

  const Join scoreJoin =
      MeasureJoin([&](long i) { return static_cast<int>(std::lround(score[i] * 32767)); },
                  static_cast<long>(score.size()), assetgen::kMusicIntroFrames);
  EXPECT_LE(scoreJoin.step, scoreJoin.typical);

  auto correlation = [&](long start, long lag) {
    double xy = 0, xx = 0, yy = 0;
    for (long i = start; i < start + 2048; ++i) {
      const double x = pcm[2 * i];
      const double y = score[i + lag];
      xy += x * y;
      xx += x * x;
      yy += y * y;
    }
    return xy / std::sqrt(xx * yy);
  };
  const long windows[] = {2048, assetgen::kMusicIntroFrames, assetgen::kMusicFrames - 2049};
  for (long start : windows) {
    SCOPED_TRACE("window at " + std::to_string(start));
    const double aligned = correlation(start, 0);
    EXPECT_GT(aligned, 0.98);
    EXPECT_GT(aligned, correlation(start, 1));
    EXPECT_GT(aligned, correlation(start, -1));
  }
}

// Where the kit stops a sound (the music at a run's end, an effect when the next starts) it
// ramps it down. Stopped at its loudest sample or at its sharpest edge, no sound may step
// further between two samples than it does on its own; a cut there would step by its whole
// value.
TEST_F(AssetsSound, StopsRampDownWithoutAClick) {
  static_assert(kStopRampFrames <= 441, "a stop takes at most 10 ms");
  std::vector<std::string> names(std::begin(kSfxFiles), std::end(kSfxFiles));
  names.push_back(kMusicFile);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::vector<std::int16_t> pcm = Decode(name);
    const long frames = static_cast<long>(pcm.size() / 2);
    ASSERT_GT(frames, 2 * kStopRampFrames);
    long loudest = 1, sharpest = 1;
    int ownStep = 0;
    for (long i = 1; i < frames - kStopRampFrames; ++i) {
      if (std::abs(pcm[2 * i]) > std::abs(pcm[2 * loudest])) loudest = i;
      const int step = std::abs(pcm[2 * i] - pcm[2 * i - 2]);
      if (step > ownStep) ownStep = step, sharpest = i;
    }
    for (long stop : {loudest, sharpest, std::max(1L, sharpest - kStopRampFrames / 2)}) {
      // The ramp runs over two mixer buffers here, as it may in the game.
      std::vector<std::int16_t> tail(pcm.begin() + 2 * stop,
                                     pcm.begin() + 2 * (stop + kStopRampFrames + 40));
      int32_t done = 0;
      EXPECT_FALSE(RampDown(tail.data(), 57, 2, done));
      EXPECT_TRUE(RampDown(tail.data() + 2 * 57, kStopRampFrames + 40 - 57, 2, done));
      int step = std::abs(tail[0] - pcm[2 * stop - 2]);
      for (std::size_t i = 2; i < tail.size(); ++i)
        step = std::max(step, std::abs(tail[i] - tail[i - 2]));
      // Scaling a sound down while it moves adds at most one ramp step of full scale.
      EXPECT_LE(step, ownStep + 32767 / kStopRampFrames) << "stopped at frame " << stop;
      for (long i = kStopRampFrames - 1; i < kStopRampFrames + 40; ++i) {
        EXPECT_EQ(tail[2 * i], 0) << "still sounding after the ramp, frame " << i;
      }
    }
  }
}

// Every effect is heard over the music without drowning it: in the octave band where it is
// strongest, its level while it sounds stands at least 5 dB over the music's loud moments (the
// level the music stays under nine tenths of the time) at the volume the kit plays the music,
// the effects' median between 6 and 8 dB. And an effect at its peak over the music at its peak
// stays under -1 dBFS, so nothing clips.
TEST_F(AssetsSound, EffectsCutThroughTheMusic) {
  const std::vector<std::int16_t> musicPcm = Decode(kMusicFile);
  const long musicFrames = static_cast<long>(musicPcm.size() / 2);
  std::vector<double> music = assetgen::Channel(musicPcm.data(), musicFrames, 2, 0);
  for (double& v : music) v *= kMusicVolume / 128.0;
  const auto musicLoud =
      assetgen::BandPercentile(assetgen::BandPowerWindows(music, 0, musicFrames), 0.9);
  const double musicPeak = Peak(musicPcm) * kMusicVolume / 128.0;
  std::vector<double> overs;
  for (const char* name : kSfxFiles) {
    SCOPED_TRACE(name);
    const std::vector<std::int16_t> pcm = Decode(name);
    const long frames = static_cast<long>(pcm.size() / 2);
    const std::vector<double> effect = assetgen::Channel(pcm.data(), frames, 2, 0);
    const assetgen::Span sounding = assetgen::Sounding(effect, 20.0);
    const auto power = assetgen::BandPower(effect, sounding.begin, sounding.end);
    const int band = assetgen::MainBand(power);
    const double over = assetgen::Decibels(power[band]) - assetgen::Decibels(musicLoud[band]);
    RecordProperty(std::string(name) + "_band_hz", std::to_string(assetgen::BandCentre(band)));
    RecordProperty(std::string(name) + "_over_music_db", std::to_string(over));
    std::printf("%-18s %6.0f Hz %+6.1f dB over the music, peak with it %.2f dBFS\n", name,
                assetgen::BandCentre(band), over,
                20 * std::log10((Peak(pcm) + musicPeak) / 32768.0));
    EXPECT_GE(over, 5.0) << "in the " << assetgen::BandCentre(band) << " Hz band";
    EXPECT_LE(Peak(pcm) + musicPeak, 0.891 * 32768) << "would clip over the music";
    overs.push_back(over);
  }
  std::sort(overs.begin(), overs.end());
  const double median = (overs[(overs.size() - 1) / 2] + overs[overs.size() / 2]) / 2;
  EXPECT_GE(median, 6.0) << "the effects are lost in the music";
  EXPECT_LE(median, 8.0) << "the effects drown the music";
}

}  // namespace
