#include "icon.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <stdexcept>

#include "sprites.h"

namespace assetgen {

namespace {

using namespace colour;

struct Ellipse {
  double cx, cy, rx, ry;
  bool Holds(double x, double y, double grow = 0.0) const {
    const double dx = (x - cx) / (rx + grow);
    const double dy = (y - cy) / (ry + grow);
    return dx * dx + dy * dy <= 1.0;
  }
};

// In units of the icon's side, y down. A round face with the sprite's standing ears, seen
// from the front so it reads at 16 pixels.
constexpr Ellipse kHead{0.5, 0.6, 0.38, 0.33};
constexpr Ellipse kEars[] = {{0.33, 0.25, 0.085, 0.2}, {0.67, 0.25, 0.085, 0.2}};
constexpr Ellipse kInnerEars[] = {{0.33, 0.27, 0.04, 0.13}, {0.67, 0.27, 0.04, 0.13}};
constexpr Ellipse kMuzzle{0.5, 0.74, 0.2, 0.13};
constexpr Ellipse kEyes[] = {{0.38, 0.56, 0.05, 0.08}, {0.62, 0.56, 0.05, 0.08}};
constexpr Ellipse kGlints[] = {{0.395, 0.535, 0.018, 0.025}, {0.635, 0.535, 0.018, 0.025}};
constexpr Ellipse kCheeks[] = {{0.25, 0.69, 0.06, 0.04}, {0.75, 0.69, 0.06, 0.04}};
constexpr Ellipse kNose{0.5, 0.68, 0.03, 0.02};
constexpr double kOutline = 0.035;

constexpr Rgb kInnerEar{246, 156, 164};

// The colour at one point, or nothing (transparent) outside the face.
bool ColourAt(double x, double y, Rgb& colour) {
  const bool head = kHead.Holds(x, y);
  const bool ear = kEars[0].Holds(x, y) || kEars[1].Holds(x, y);
  if (!head && !ear) {
    const bool outline = kHead.Holds(x, y, kOutline) || kEars[0].Holds(x, y, kOutline) ||
                         kEars[1].Holds(x, y, kOutline);
    if (!outline) return false;
    colour = kInk;
    return true;
  }
  colour = kBody;
  if (!head) {
    if (kInnerEars[0].Holds(x, y) || kInnerEars[1].Holds(x, y)) colour = kInnerEar;
    return true;
  }
  // A shade along the bottom of the face, a light muzzle, then the features on top.
  if (!kHead.Holds(x, y + 0.05)) colour = kBodyShade;
  if (kMuzzle.Holds(x, y)) colour = kBodyLight;
  if (kCheeks[0].Holds(x, y) || kCheeks[1].Holds(x, y)) colour = kCheek;
  if (kNose.Holds(x, y)) colour = kInk;
  if (kEyes[0].Holds(x, y) || kEyes[1].Holds(x, y)) colour = kInk;
  if (kGlints[0].Holds(x, y) || kGlints[1].Holds(x, y)) colour = kWhite;
  return true;
}

}  // namespace

std::vector<std::uint32_t> DrawIcon(int size) {
  constexpr int kSamples = 8;  // per side: smooth edges at every size
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0;
      int covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double x = (px + (sx + 0.5) / kSamples) / size;
          const double y = (py + (sy + 0.5) / kSamples) / size;
          Rgb c;
          if (!ColourAt(x, y, c)) continue;
          r += c.r;
          g += c.g;
          b += c.b;
          ++covered;
        }
      }
      if (covered == 0) continue;
      auto channel = [covered](double sum) {
        return static_cast<std::uint32_t>(std::lround(sum / covered));
      };
      const auto alpha =
          static_cast<std::uint32_t>(std::lround(255.0 * covered / (kSamples * kSamples)));
      pixels[static_cast<std::size_t>(py) * size + px] =
          (alpha << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
    }
  }
  return pixels;
}

void SaveIconPng(int size, const std::string& path) {
  std::vector<std::uint32_t> pixels = DrawIcon(size);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), size, size, 32, size * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
  const bool saved = surface && IMG_SavePNG(surface, path.c_str()) == 0;
  if (surface) SDL_FreeSurface(surface);
  if (!saved) throw std::runtime_error(path + ": " + SDL_GetError());
}

}  // namespace assetgen
