#include "sprites.h"

#include <cmath>

namespace assetgen {

namespace {

using namespace colour;

const Palette& MipoPalette() {
  static const Palette palette = {
      {'o', kInk},           {'E', kInk},          {'B', kBody},           {'S', kBodyShade},
      {'L', kBodyLight},     {'W', kWhite},        {'P', kCheek},          {'I', {246, 156, 164}},
      {'F', {214, 104, 56}}, {'G', {168, 80, 52}}, {'d', {236, 228, 214}}, {'D', {200, 190, 176}},
  };
  return palette;
}

// Pixel maps are kept one row per line so they can be read as pictures.
// clang-format off
// The round body, seen from the side and facing right. Ears are separate so they can
// stand up or stream back.
const PixelMap kBodyMap = {
    "...oooooooooooooo...",
    "..oBBBBBBBBBBBBBBo..",
    ".oBLLBBBBBBBBBBBBBo.",
    ".oBLBBBBBBBBBBBBBBo.",
    "oBLBBBBBBBBBBBWEBBBo",
    "oBBBBBBBBBBBBBEEBBBo",
    "oSBBBBBBBBBBBPPBBBEo",
    "oSBBBBBBBBBBLLLLLBBo",
    ".oSBBBBBBBBLLLLLLBo.",
    ".oSSBBBBBBLLLLLLLBo.",
    "..oSSSBBBBBBLLLBBo..",
    "...ooSSSSSSSSSSoo...",
    ".....oooooooooo.....",
};

const PixelMap kEarsUp = {
    "......oo....oo......",
    ".....oIBo..oIBo.....",
    ".....oIBo..oIBo.....",
    ".....oIBo..oIBo.....",
};

const PixelMap kEarsBack = {
    "....................",
    "..oooo...oooo.......",
    ".oIIBBoooIIBBoo.....",
    "..ooBBBB.ooBBBBo....",
};

const PixelMap kTail = {
    ".oo.",
    "oBBo",
    "oSBo",
    ".oo.",
};

const PixelMap kFootNear = {
    ".oooo.",
    "oLLLLo",
    "oLLLFo",
    ".oooo.",
};

const PixelMap kFootFar = {
    ".oooo.",
    "oFFFFo",
    "oFFFGo",
    ".oooo.",
};

// A foot smeared by speed.
const PixelMap kFootDash = {
    ".oooooo.",
    "oGFFFFFo",
    ".oooooo.",
};

const PixelMap kSlideMap = {
    "..oooo...oooo...........",
    ".oIIBBoooIIBBoo.........",
    "..ooBBBBoooBBBBoooooo...",
    "....oBBBBBBBBBBBBBBBBoo.",
    "...oBLLBBBBBBBBBBBBWEBBo",
    "..oBLBBBBBBBBBBBBBBEEBBo",
    "..oSBBBBBBBBBBBBBBPPBBEo",
    "..oSSBBBBBBBBBBBLLLLLBBo",
    "...ooSSSSSSSSSSSSSSSSoo.",
    ".....oooooooooooooooo...",
};

const PixelMap kDust = {
    "..dd..",
    ".dDDd.",
    "dDddDd",
};
// clang-format on

constexpr int kBodyTop = 3;  // rows of ear above the body map

struct Pose {
  int bodyY;  // top of the ears
  bool earsBack;
  int nearX, nearY;  // top-left of each foot
  int farX, farY;
};

constexpr int kBodyX = 5;
constexpr int kGroundFootY = kFrameHeight - 4;

// Feet go round an ellipse half a turn apart; whichever foot is on its lower arc is planted.
Pose RunPose(int frame) {
  const double pi = std::acos(-1.0);
  const double angle = 2.0 * pi * frame / kRunPoses;
  auto footX = [](double a) { return 12 + static_cast<int>(std::lround(-5.0 * std::cos(a))); };
  auto footY = [](double a) {
    const double lift = std::sin(a) > 0 ? 3.0 * std::sin(a) : 0.0;
    return kGroundFootY - static_cast<int>(std::lround(lift));
  };
  static constexpr int kBob[kRunPoses] = {1, 0, 0, 1, 0};
  return {kBob[frame], false, footX(angle), footY(angle), footX(angle + pi), footY(angle + pi)};
}

void DrawMipo(Canvas& c, int x, int y, bool earsBack) {
  c.DrawMap(x + 1, y + kBodyTop + 7, kTail, MipoPalette());
  c.DrawMap(x + 2, y + kBodyTop, kBodyMap, MipoPalette());
  c.DrawMap(x + 2, y, earsBack ? kEarsBack : kEarsUp, MipoPalette());
}

Canvas DrawPose(const Pose& pose) {
  Canvas c(kFrameWidth, kFrameHeight);
  c.DrawMap(pose.farX, pose.farY, kFootFar, MipoPalette());
  DrawMipo(c, kBodyX - 2, pose.bodyY, pose.earsBack);
  c.DrawMap(pose.nearX, pose.nearY, kFootNear, MipoPalette());
  return c;
}

// Leans a frame forward by sliding upper rows right.
Canvas Lean(const Canvas& src, double slope) {
  Canvas out(src.width(), src.height());
  for (int y = 0; y < src.height(); ++y) {
    const int shift = static_cast<int>(std::lround((src.height() - 1 - y) * slope));
    for (int x = 0; x < src.width(); ++x) {
      const Rgb p = src.Get(x, y);
      if (p != kKey) out.Set(x + shift, y, p);
    }
  }
  return out;
}

void SpeedLine(Canvas& c, int x, int y, int length) {
  for (int i = 0; i < length; ++i) {
    // Bright at the head, fading to orange at the tail.
    const double t = static_cast<double>(i) / std::max(1, length - 1);
    c.Set(x + i, y, Mix(kAmberDark, kAmber, t));
  }
}

Canvas BuildSheet(int frames, const auto& drawFrame) {
  Canvas sheet(kFrameWidth * frames, kFrameHeight);
  for (int i = 0; i < frames; ++i) sheet.Stamp(i * kFrameWidth, 0, drawFrame(i));
  return sheet;
}

}  // namespace

Canvas RunnerSheet() {
  return BuildSheet(kRunPoses + 1, [](int i) {
    if (i < kRunPoses) return DrawPose(RunPose(i));
    // Airborne: both feet off the floor, the near one reaching forward.
    return DrawPose({0, false, 17, 15, 6, 14});
  });
}

Canvas TurboSheet() {
  return BuildSheet(kTurboFrames, [](int i) {
    Canvas body(kFrameWidth, kFrameHeight);
    DrawMipo(body, kBodyX - 1, 1, true);
    Canvas c = Lean(body, 0.18);
    c.DrawMap(i == 0 ? 6 : 9, kFrameHeight - 3, kFootDash, MipoPalette());
    c.DrawMap(i == 0 ? 16 : 14, kGroundFootY, kFootNear, MipoPalette());
    static constexpr int kLines[2][3][2] = {{{5, 6}, {10, 4}, {14, 5}}, {{4, 5}, {9, 6}, {15, 3}}};
    for (const auto& [y, length] : kLines[i]) SpeedLine(c, 1 + (i * 2 + y) % 3, y, length);
    return c;
  });
}

Canvas SlideSprite() {
  Canvas c(kFrameWidth, kFrameHeight);
  c.DrawMap(1, kFrameHeight - 3, kDust, MipoPalette());
  c.DrawMap(2, kFrameHeight - 10, kSlideMap, MipoPalette());
  c.DrawMap(23, kFrameHeight - 4, kFootNear, MipoPalette());
  return c;
}

Canvas LifeItem() {
  Canvas c(kItemSize, kItemSize);
  Mask heart(kItemSize, kItemSize);
  for (int y = 0; y < kItemSize; ++y) {
    for (int x = 0; x < kItemSize; ++x) {
      // The classic implicit heart curve, fitted to the icon with a one-pixel margin.
      const double u = (x + 0.5 - kItemSize / 2.0) / 7.2;
      const double v = -(y + 0.5 - kItemSize / 2.0 - 0.6) / 7.0;
      const double a = u * u + v * v - 1.0;
      if (a * a * a - u * u * v * v * v <= 0.0) heart.Set(x, y);
    }
  }
  PaintMask(c, heart.Dilated(1), 0, 0, [](int, int) { return kInk; });
  // Shade the lower-right rim, as if lit from the top left.
  PaintMask(c, heart, 0, 0,
            [&heart](int x, int y) { return heart.Get(x + 2, y + 2) ? kCoral : kCoralDark; });
  // clang-format off
  static const PixelMap kShine = {
      ".WW",
      "WW.",
      "W..",
  };
  // clang-format on
  c.DrawMap(3, 4, kShine, {{'W', kCoralLight}});
  return c;
}

Canvas TurboItem() {
  Canvas c(kItemSize, kItemSize);
  c.FillEllipse(8.5, 8.5, 8.5, 8.5, kInk);
  c.FillEllipse(8.5, 8.5, 7.5, 7.5, kTealDark);
  c.FillEllipse(8.0, 8.0, 6.5, 6.5, kTeal);
  // clang-format off
  static const PixelMap kBolt = {
      "......ooo",
      ".....oYYo",
      "....oYYo.",
      "...oYYo..",
      "..oYYYooo",
      ".oYYYYYYo",
      ".oooYYYo.",
      "...oYYo..",
      "..oYYo...",
      "..oYo....",
      "..oo.....",
  };
  // clang-format on
  c.DrawMap(4, 3, kBolt, {{'o', kInk}, {'Y', kAmber}});
  c.Set(4, 5, kTealLight);
  c.Set(5, 4, kTealLight);
  return c;
}

Canvas DizzyMipo() {
  constexpr int kBodyY = 1;
  Canvas c = DrawPose({kBodyY, true, 13, kGroundFootY, 5, kGroundFootY});
  // clang-format off
  static const PixelMap kCrossEye = {
      "E.E",
      ".E.",
      "E.E",
  };
  // clang-format on
  // Cover the open eye (map column 14, row 4) with body colour, then cross it out.
  const int eyeX = kBodyX + 13;
  const int eyeY = kBodyY + kBodyTop + 3;
  c.FillRect(eyeX, eyeY, 3, 3, kBody);
  c.DrawMap(eyeX, eyeY, kCrossEye, MipoPalette());
  return c;
}

}  // namespace assetgen
