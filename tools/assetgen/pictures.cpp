#include "pictures.h"

#include <array>
#include <cmath>
#include <initializer_list>

#include "lettering.h"
#include "sprites.h"

namespace assetgen {

namespace {

using namespace colour;

constexpr double kPi = 3.14159265358979323846;

constexpr Rgb kSkyTop{166, 214, 246};
constexpr Rgb kSkyLow{230, 245, 250};
constexpr Rgb kCloud{255, 255, 255};
constexpr Rgb kCloudShade{218, 232, 244};
constexpr Rgb kFarHill{186, 224, 214};
constexpr Rgb kNearHill{160, 212, 150};
constexpr Rgb kNearHillRim{196, 234, 174};
constexpr Rgb kTree{132, 194, 128};
constexpr Rgb kGrass{124, 190, 104};
constexpr Rgb kGrassLight{160, 214, 126};
constexpr Rgb kGrassDeep{64, 112, 70};
constexpr Rgb kDaySky{150, 206, 242};
constexpr Rgb kHaze{250, 238, 214};
constexpr Rgb kSun{255, 246, 214};
// The title is keyed on pure black, and JPEG smears; nothing on it may come near black.
constexpr Rgb kTitleInk{56, 44, 66};
constexpr Rgb kPaper{252, 248, 238};

// A wave that repeats exactly every screen width, so the background tiles when it scrolls.
double Ridge(double x, double base, std::initializer_list<std::array<double, 3>> waves) {
  double y = base;
  for (const auto& [cycles, amplitude, phase] : waves) {
    y -= amplitude * std::sin(2.0 * kPi * cycles * x / kScreenWidth + phase);
  }
  return y;
}

void Hills(Canvas& c, double farBase, double nearBase) {
  for (int x = 0; x < c.width(); ++x) {
    const double far = Ridge(x, farBase, {{2, 14, 0.5}, {5, 6, 1.3}});
    const double near = Ridge(x, nearBase, {{3, 10, 2.0}, {7, 4, 0.2}});
    for (int y = 0; y < c.height(); ++y) {
      if (y >= near) {
        c.Set(x, y, y < near + 2 ? kNearHillRim : kNearHill);
      } else if (y >= far) {
        c.Set(x, y, kFarHill);
      }
    }
  }
}

// A cloud is a row of overlapping puffs with a flat base and a shaded underside.
void Cloud(Canvas& c, int cx, int baseY, int scale) {
  struct Puff {
    double dx, dy, r;
  };
  static constexpr Puff kPuffs[] = {
      {-2.2, -0.6, 0.9}, {-0.9, -1.2, 1.3}, {0.6, -1.5, 1.5}, {1.9, -0.8, 1.0}, {2.8, -0.4, 0.6}};
  Mask shape(c.width(), c.height());
  for (int wrap = -1; wrap <= 1; ++wrap) {
    for (const Puff& p : kPuffs) {
      const double px = cx + wrap * c.width() + p.dx * scale;
      const double py = baseY + p.dy * scale;
      const double r = p.r * scale;
      for (int y = static_cast<int>(py - r); y <= baseY; ++y) {
        for (int x = static_cast<int>(px - r); x <= static_cast<int>(px + r); ++x) {
          const double dx = x + 0.5 - px;
          const double dy = y + 0.5 - py;
          if (dx * dx + dy * dy <= r * r) shape.Set(x, y);
        }
      }
    }
  }
  PaintMask(c, shape.Dilated(1), 0, 0, [](int, int) { return kCloudShade; });
  PaintMask(c, shape, 0, 0,
            [&](int, int y) { return y > baseY - scale * 0.45 ? kCloudShade : kCloud; });
}

// A low bush of three puffs, its foot hidden later by the grass.
void Bush(Canvas& c, int x, int groundY, int size) {
  static constexpr double kPuffs[3][3] = {{-0.9, 0.2, 0.7}, {0.0, 0.0, 1.0}, {0.9, 0.25, 0.75}};
  for (int wrap = -1; wrap <= 1; ++wrap) {
    const double cx = x + wrap * c.width();
    for (const auto& [dx, dy, r] : kPuffs) {
      c.FillEllipse(cx + dx * size, groundY + dy * size, r * size + 1, r * size + 1,
                    Mix(kTree, kGrass, 0.6));
    }
    for (const auto& [dx, dy, r] : kPuffs) {
      c.FillEllipse(cx + dx * size, groundY + dy * size, r * size, r * size, kTree);
      c.FillEllipse(cx + dx * size - r * size * 0.3, groundY + dy * size - r * size * 0.4,
                    r * size * 0.35, r * size * 0.3, Mix(kTree, kNearHillRim, 0.6));
    }
  }
}

void GrassStrip(Canvas& c, int top) {
  c.FillRect(0, top, c.width(), c.height() - top, kGrass);
  for (int x = 0; x < c.width(); ++x) {
    // Tufts repeat every 8 pixels, which divides the width, so the strip tiles too.
    static constexpr int kTuft[8] = {0, 2, 3, 1, 0, 1, 3, 2};
    for (int y = top - kTuft[x % 8]; y < top + 2; ++y) c.Set(x, y, kGrassLight);
  }
}

// A four-pointed twinkle.
void Sparkle(Canvas& c, int x, int y, bool big, Rgb arms, int scale) {
  // clang-format off
  static const PixelMap kSmall = {
      ".a.",
      "aWa",
      ".a.",
  };
  static const PixelMap kBig = {
      "...a...",
      "...a...",
      "..aWa..",
      "aaWWWaa",
      "..aWa..",
      "...a...",
      "...a...",
  };
  // clang-format on
  c.DrawMap(x, y, big ? kBig : kSmall, {{'a', arms}, {'W', kWhite}}, scale);
}

Canvas Recoloured(Canvas c, Rgb from, Rgb to) {
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      if (c.Get(x, y) == from) c.Set(x, y, to);
    }
  }
  return c;
}

Canvas Frame(const Canvas& sheet, int index) {
  Canvas out(kFrameWidth, kFrameHeight);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) out.Set(x, y, sheet.Get(index * kFrameWidth + x, y));
  }
  return out;
}

}  // namespace

// The game fills everything from y 240 down with black for the floor and draws obstacles as
// black boxes. So the scene is a light, hazy backdrop whose meadow ends exactly on row 239:
// the black floor reads as the near ground in shadow, and blocks and bars as silhouettes in
// front of the sky. The top left, under the heads-up text, is open sky.
Canvas RunBackground() {
  Canvas c(kScreenWidth, kScreenHeight);
  constexpr int kGround = 240;
  c.VerticalGradient(0, kGround, kDaySky, kHaze);
  // A low sun on the right, away from the heads-up text and the round banners' middle.
  for (int y = 100; y < kGround; ++y) {
    for (int x = 220; x < c.width(); ++x) {
      const double d = std::hypot(x - 318.0, y - 182.0);
      if (d < 22) {
        c.Set(x, y, kSun);
      } else if (d < 70) {
        c.Blend(x, y, kSun, 0.5 * (1.0 - (d - 22) / 48) * (1.0 - (d - 22) / 48));
      }
    }
  }
  Cloud(c, 300, 70, 12);
  Cloud(c, 215, 148, 8);
  Cloud(c, 380, 128, 7);
  Cloud(c, 120, 150, 9);
  // Far hills fade into the haze; near hills are a little stronger.
  for (int x = 0; x < c.width(); ++x) {
    const double far = Ridge(x, 206, {{2, 12, 0.5}, {5, 5, 1.3}});
    const double near = Ridge(x, 222, {{3, 8, 2.0}, {7, 3, 0.2}});
    for (int y = static_cast<int>(far); y < kGround; ++y) {
      if (y >= near) {
        c.Set(x, y, y < near + 2 ? kNearHillRim : kNearHill);
      } else {
        c.Set(x, y, kFarHill);
      }
    }
  }
  for (int x : {30, 110, 215, 290, 370}) Bush(c, x, 231, 7 + x % 4);
  // The meadow: a band of grass whose lit top is tufted, ending on row 239 where the floor
  // begins. Below that nothing shows.
  c.FillRect(0, 230, c.width(), kGround - 230, kGrass);
  for (int x = 0; x < c.width(); ++x) {
    // Tufts repeat every 8 pixels, which divides the width, so the strip tiles.
    static constexpr int kTuft[8] = {0, 2, 3, 1, 0, 1, 3, 2};
    for (int y = 230 - kTuft[x % 8]; y < 232; ++y) c.Set(x, y, kGrassLight);
    // Blades along the floor's edge, so the meadow meets it with a lit fringe.
    if (x % 3 != 1) c.Set(x, kGround - 2, kGrassLight);
    c.Set(x, kGround - 1, kGrassLight);
  }
  c.FillRect(0, kGround, c.width(), c.height() - kGround, kGrassDeep);
  return c;
}

// The menu: the game writes up to four lines at x 100, y 220 + 20 i in black 15-pixel text
// (the last ends near y 296) and the cursor in the first cell. They sit on a pale tab that
// rises from the bottom edge: framed on three sides with room around the longest page, and
// meeting the edge with flared feet, so the edge is its base rather than a cut. The two-line
// page sits in its upper half like the first entries of a list.
void MenuTab(Canvas& c) {
  constexpr int kLeft = 84, kRight = 212, kTop = 206, kRadius = 10, kFoot = 10;
  Mask tab(c.width(), c.height());
  for (int y = kTop; y < c.height(); ++y) {
    for (int x = kLeft - kFoot; x < kRight + kFoot; ++x) {
      // Rounded top corners.
      const double qx =
          std::max({0.0, kLeft + kRadius - (x + 0.5), (x + 0.5) - (kRight - kRadius)});
      const double qy = std::max(0.0, kTop + kRadius - (y + 0.5));
      const bool body = x >= kLeft && x < kRight && qx * qx + qy * qy <= kRadius * kRadius;
      // Feet: concave fillets where the sides meet the bottom edge.
      const int footTop = c.height() - kFoot;
      const double fx = x < kLeft ? x + 0.5 - (kLeft - kFoot) : (kRight + kFoot) - (x + 0.5);
      const double fy = y + 0.5 - footTop;
      const bool foot = (x < kLeft || x >= kRight) && y >= footTop &&
                        fx * fx + fy * fy >= kFoot * kFoot && fx < kFoot;
      if (body || foot) tab.Set(x, y);
    }
  }
  const Mask rim = tab.Dilated(2);
  PaintMask(c, rim, 3, 0, [&](int x, int y) { return Mix(c.Get(x, y), {40, 70, 60}, 0.35); });
  PaintMask(c, rim, 0, 0, [](int, int) { return kTitleInk; });
  PaintMask(c, tab, 0, 0, [](int, int y) {
    // A coral band under the top edge marks it as a tab; below it, even paper for the text.
    return y < kTop + 4 ? kCoral : (y < kTop + 5 ? kCoralLight : kPaper);
  });
}

Canvas TitlePicture() {
  Canvas c(kScreenWidth, kScreenHeight);
  c.VerticalGradient(0, 210, {150, 204, 244}, {246, 238, 224});
  c.FillRect(0, 210, c.width(), c.height() - 210, {246, 238, 224});
  // A soft halo behind the name.
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < c.width(); ++x) {
      const double dx = (x - 200) / 170.0;
      const double dy = (y - 70) / 80.0;
      const double d = dx * dx + dy * dy;
      if (d < 1.0) c.Blend(x, y, {255, 252, 240}, 0.55 * (1.0 - d) * (1.0 - d));
    }
  }
  Cloud(c, 40, 170, 10);
  Cloud(c, 360, 150, 12);
  Hills(c, 200, 218);
  GrassStrip(c, 232);

  const LetterStyle style{
      7, 3, {255, 206, 120}, kCoral, {255, 240, 200}, kTitleInk, {90, 70, 120}, 0.35};
  const int width = LetteringWidth("mipo", style.cell);
  DrawLettering(c, (kScreenWidth - width) / 2, 8, "mipo", style);
  for (const auto& [x, y, big] : {std::array{50, 26, 1}, {338, 18, 0}, {350, 84, 1}, {36, 96, 0}}) {
    Sparkle(c, x, y, big != 0, kAmber, 2);
  }

  // Mipo in mid-leap, shown big, with an item either side.
  const Canvas leap = Recoloured(Frame(RunnerSheet(), kRunPoses), kInk, kTitleInk);
  c.Stamp(140, 110, leap.Scaled(4));
  for (const auto& [x, y, length] : {std::array{104, 136, 28}, {96, 152, 36}, {110, 168, 22}}) {
    c.FillRect(x, y, length, 4, kAmberDark);
    c.FillRect(x + length / 3, y, length - length / 3, 4, kAmber);
  }
  c.Stamp(44, 150, Recoloured(LifeItem(), kInk, kTitleInk).Scaled(2));
  c.Stamp(296, 128, Recoloured(TurboItem(), kInk, kTitleInk).Scaled(2));

  MenuTab(c);
  return c;
}

Canvas GameOverPicture() {
  Canvas c(kScreenWidth, kScreenHeight);
  constexpr int kX = 70, kY = 84, kW = 260, kH = 132;
  c.FillRoundRect(kX + 5, kY + 6, kW, kH, 14, {44, 36, 56});
  c.FillRoundRect(kX, kY, kW, kH, 14, kInk);
  c.FillRoundRect(kX + 2, kY + 2, kW - 4, kH - 4, 12, kCoral);
  c.FillRoundRect(kX + 6, kY + 6, kW - 12, kH - 12, 9, {255, 246, 232});

  const LetterStyle style{3, 2, kCoral, kCoralDark, kCoralLight, kInk, {120, 96, 110}, 0.5};
  const int width = LetteringWidth("GAME OVER", style.cell);
  DrawLettering(c, (kScreenWidth - width) / 2, kY + 12, "GAME OVER", style);
  c.Stamp(kScreenWidth / 2 - kFrameWidth * 3 / 2, kY + 58, DizzyMipo().Scaled(3));
  // Dizzy stars over its head.
  for (const auto& [x, y, big] : {std::array{146, 136, 1}, {197, 134, 0}, {236, 134, 1}}) {
    Sparkle(c, x, y, big != 0, kAmberDark, 2);
  }
  return c;
}

}  // namespace assetgen
