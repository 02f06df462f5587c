// Plain RGB drawing surface for the generated pictures and sprites.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace assetgen {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Pure black is the colour key the game skips when drawing.
inline constexpr Rgb kKey{0, 0, 0};

// Linear mix: t = 0 gives a, t = 1 gives b.
Rgb Mix(Rgb a, Rgb b, double t);

// A pixel map is written as rows of characters; each character picks a palette entry.
using PixelMap = std::vector<std::string_view>;

struct PaletteEntry {
  char symbol;
  Rgb colour;
};
using Palette = std::vector<PaletteEntry>;

class Canvas {
 public:
  Canvas(int width, int height, Rgb fill = kKey);

  int width() const { return width_; }
  int height() const { return height_; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  Rgb Get(int x, int y) const { return pixels_[Index(x, y)]; }
  // Writes outside the canvas are dropped so shapes can hang over the edges.
  void Set(int x, int y, Rgb c);
  void Blend(int x, int y, Rgb c, double alpha);

  void FillRect(int x, int y, int w, int h, Rgb c);
  void FillEllipse(double cx, double cy, double rx, double ry, Rgb c);
  void FillRoundRect(int x, int y, int w, int h, int radius, Rgb c);
  void VerticalGradient(int y0, int y1, Rgb top, Rgb bottom);

  // '.' and ' ' are transparent; unknown symbols are a bug in the map and throw.
  void DrawMap(int x, int y, const PixelMap& map, const Palette& palette, int scale = 1);
  // Copies every non-key pixel of src.
  void Stamp(int x, int y, const Canvas& src);
  // Nearest-neighbour enlargement, for showing pixel art big.
  Canvas Scaled(int factor) const;

  const std::vector<Rgb>& pixels() const { return pixels_; }

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x);
  }
  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

// A boolean coverage mask, used to build outlined and shadowed shapes.
class Mask {
 public:
  Mask(int width, int height) : width_(width), height_(height), bits_(width * height, 0) {}
  int width() const { return width_; }
  int height() const { return height_; }
  bool Get(int x, int y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_ && bits_[y * width_ + x];
  }
  void Set(int x, int y, bool on = true) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) bits_[y * width_ + x] = on;
  }
  // Grows the mask by a disc of the given radius.
  Mask Dilated(int radius) const;

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> bits_;
};

// Paints every mask pixel with colour(x, y).
void PaintMask(Canvas& canvas, const Mask& mask, int dx, int dy,
               const std::function<Rgb(int, int)>& colour);

bool SaveBmp(const Canvas& canvas, const std::string& path);
bool SaveJpg(const Canvas& canvas, const std::string& path, int quality);
bool SavePng(const Canvas& canvas, const std::string& path);

}  // namespace assetgen
