/*
 * Draws pictures pixel by pixel in memory and writes them out as BMP, JPEG or PNG. Shapes,
 * gradients, pixel maps, stamps and painted masks end in Canvas::Set, which drops points outside
 * the picture, so callers may draw over the edges. Scaling a canvas and dilating a mask return new
 * objects and leave the source as it was. The BMP and PNG savers first copy the canvas into an SDL
 * surface, while the JPEG saver feeds rows to libjpeg itself. Savers report failure by returning
 * false; a pixel map with an unknown symbol throws instead.
 */
#include "canvas.h"

#include <SDL.h>
#include <SDL_image.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace assetgen {

namespace {

// Rounds before clamping, so 12.5 gives 13, -3 gives 0 and 300 gives 255. The limits are long
// because lround returns long and std::clamp needs one common type.
std::uint8_t Channel(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

SurfacePtr ToSurface(const Canvas& canvas) {
  // RGB24 without alpha makes SDL_SaveBMP write a plain 24-bit BI_RGB file.
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, canvas.width(), canvas.height(), 24,
                                                    SDL_PIXELFORMAT_RGB24));
  // Null is passed on; the savers test for it before they touch the surface.
  if (!surface) return nullptr;
  auto* base = static_cast<std::uint8_t*>(surface->pixels);
  for (int y = 0; y < canvas.height(); ++y) {
    // Rows are found through pitch, since SDL may pad them: 5 pixels take 15 bytes but a row may
    // span 16. Stepping by width * 3 would skew the picture.
    std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * surface->pitch;
    for (int x = 0; x < canvas.width(); ++x) {
      const Rgb c = canvas.Get(x, y);
      row[x * 3 + 0] = c.r;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.b;
    }
  }
  return surface;
}

}  // namespace

// A t of 0 gives a and 1 gives b; values beyond that range extrapolate until Channel clamps them.
Rgb Mix(Rgb a, Rgb b, double t) {
  return {Channel(a.r + (b.r - a.r) * t), Channel(a.g + (b.g - a.g) * t),
          Channel(a.b + (b.b - a.b) * t)};
}

Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

void Canvas::Set(int x, int y, Rgb c) {
  // The bounds test must come before Index, whose result is only used for points inside the
  // picture.
  if (Contains(x, y)) pixels_[Index(x, y)] = c;
}

void Canvas::Blend(int x, int y, Rgb c, double alpha) {
  if (Contains(x, y)) pixels_[Index(x, y)] = Mix(pixels_[Index(x, y)], c, alpha);
}

void Canvas::FillRect(int x, int y, int w, int h, Rgb c) {
  for (int yy = y; yy < y + h; ++yy) {
    for (int xx = x; xx < x + w; ++xx) Set(xx, yy, c);
  }
}

void Canvas::FillEllipse(double cx, double cy, double rx, double ry, Rgb c) {
  for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry));
       ++y) {
    for (int x = static_cast<int>(std::floor(cx - rx)); x <= static_cast<int>(std::ceil(cx + rx));
         ++x) {
      // Tests the pixel's centre, hence the 0.5: with cx = 2 and rx = 2, column 0 gives nx =
      // -0.75. The loop bounds are rounded outwards so that no edge pixel is missed.
      const double nx = (x + 0.5 - cx) / rx;
      const double ny = (y + 0.5 - cy) / ry;
      if (nx * nx + ny * ny <= 1.0) Set(x, y, c);
    }
  }
}

void Canvas::FillRoundRect(int x, int y, int w, int h, int radius, Rgb c) {
  for (int yy = 0; yy < h; ++yy) {
    for (int xx = 0; xx < w; ++xx) {
      // Distance from the nearest corner centre decides whether a corner pixel is inside.
      const double qx = std::max({0.0, radius - (xx + 0.5), (xx + 0.5) - (w - radius)});
      // Both distances are 0 away from the corners, so those pixels always pass. With w = h = 10
      // and radius 3, pixel (0, 0) gives 2.5 and 2.5, and 12.5 > 9 leaves it out; pixel (1, 0)
      // gives 8.5 and is painted.
      const double qy = std::max({0.0, radius - (yy + 0.5), (yy + 0.5) - (h - radius)});
      if (qx * qx + qy * qy <= radius * radius) Set(x + xx, y + yy, c);
    }
  }
}

void Canvas::VerticalGradient(int y0, int y1, Rgb top, Rgb bottom) {
  for (int y = y0; y < y1; ++y) {
    // Dividing by the row count less one makes the last row exactly bottom: five rows get 0, 0.25,
    // 0.5, 0.75 and 1. A single row takes top, which also avoids dividing by zero.
    const double t = y1 - y0 > 1 ? static_cast<double>(y - y0) / (y1 - y0 - 1) : 0.0;
    FillRect(0, y, width_, 1, Mix(top, bottom, t));
  }
}

void Canvas::DrawMap(int x, int y, const PixelMap& map, const Palette& palette, int scale) {
  for (std::size_t row = 0; row < map.size(); ++row) {
    for (std::size_t col = 0; col < map[row].size(); ++col) {
      const char symbol = map[row][col];
      // Dots and spaces are see-through and skipped before the lookup, so a palette entry for
      // either has no effect.
      if (symbol == '.' || symbol == ' ') continue;
      const auto entry =
          std::find_if(palette.begin(), palette.end(),
                       [symbol](const PaletteEntry& e) { return e.symbol == symbol; });
      if (entry == palette.end()) {
        // Cells before the unknown symbol are already painted when this throws.
        throw std::runtime_error(std::string("pixel map symbol without colour: ") + symbol);
      }
      FillRect(x + static_cast<int>(col) * scale, y + static_cast<int>(row) * scale, scale, scale,
               entry->colour);
    }
  }
}

void Canvas::Stamp(int x, int y, const Canvas& src) {
  for (int yy = 0; yy < src.height(); ++yy) {
    for (int xx = 0; xx < src.width(); ++xx) {
      const Rgb c = src.Get(xx, yy);
      // Pixels equal to kKey count as transparent, so a stamp cannot paint that colour.
      if (c != kKey) Set(x + xx, y + yy, c);
    }
  }
}

Canvas Canvas::Scaled(int factor) const {
  Canvas out(width_ * factor, height_ * factor);
  for (int y = 0; y < out.height(); ++y) {
    // Integer division repeats each source pixel as a factor by factor block: with factor 3,
    // columns 0 to 2 all read column 0. No new colours arise.
    for (int x = 0; x < out.width(); ++x) out.Set(x, y, Get(x / factor, y / factor));
  }
  return out;
}

Mask Mask::Dilated(int radius) const {
  Mask out(width_, height_);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (!Get(x, y)) continue;
      for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
          // The added radius rounds out the disc. Radius 1 allows up to 2, so diagonals count and
          // a dot becomes a 3 by 3 block; radius 2 allows up to 6, keeping (2, 1) but not (2, 2).
          if (dx * dx + dy * dy <= radius * radius + radius) out.Set(x + dx, y + dy);
        }
      }
    }
  }
  return out;
}

void PaintMask(Canvas& canvas, const Mask& mask, int dx, int dy,
               const std::function<Rgb(int, int)>& colour) {
  for (int y = 0; y < mask.height(); ++y) {
    for (int x = 0; x < mask.width(); ++x) {
      // The callback gets canvas coordinates, not mask ones, and also runs for points that Set
      // then drops, so it must accept positions outside the canvas.
      if (mask.Get(x, y)) canvas.Set(x + dx, y + dy, colour(x + dx, y + dy));
    }
  }
}

bool SaveBmp(const Canvas& canvas, const std::string& path) {
  SurfacePtr surface = ToSurface(canvas);
  return surface && SDL_SaveBMP(surface.get(), path.c_str()) == 0;
}

namespace {

// libjpeg reports errors by calling error_exit, which must not return.
struct JpegError {
  // Must stay the first member: JpegFail casts the jpeg_error_mgr pointer held by libjpeg back to
  // JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

}  // namespace

// Written with libjpeg directly: SDL_image would halve the colour resolution (4:2:0), which
// smears every coloured edge of the pixel art. Here each pixel keeps its own colour (4:4:4).
bool SaveJpg(const Canvas& canvas, const std::string& path, int quality) {
  jpeg_compress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  // Set after jpeg_std_error, which fills in the default handlers and would overwrite it; the
  // default error_exit ends the process.
  error.manager.error_exit = JpegFail;
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  // Made before setjmp, so a jump back skips no destructor.
  std::vector<JSAMPLE> row(static_cast<std::size_t>(canvas.width()) * 3);
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    std::free(bytes);
    SDL_SetError("libjpeg could not write the picture");
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &bytes, &size);
  info.image_width = static_cast<JDIMENSION>(canvas.width());
  info.image_height = static_cast<JDIMENSION>(canvas.height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Needs in_color_space to be set already, and resets quality and sampling, so the settings below
  // must follow it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  for (int i = 0; i < info.num_components; ++i) {
    info.comp_info[i].h_samp_factor = 1;
    info.comp_info[i].v_samp_factor = 1;
  }
  info.optimize_coding = TRUE;
  info.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < canvas.width(); ++x) {
      const Rgb c = canvas.Get(x, y);
      row[x * 3 + 0] = c.r;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.b;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  // The file is opened only once compression has succeeded, so a libjpeg error leaves an existing
  // file untouched.
  bool written = out && std::fwrite(bytes, 1, size, out) == size;
  // Buffered data may reach the disk only at fclose, so its failure counts as a failed write.
  if (out && std::fclose(out) != 0) written = false;
  std::free(bytes);
  if (!written) SDL_SetError("cannot write %s", path.c_str());
  return written;
}

bool SavePng(const Canvas& canvas, const std::string& path) {
  SurfacePtr surface = ToSurface(canvas);
  return surface && IMG_SavePNG(surface.get(), path.c_str()) == 0;
}

}  // namespace assetgen
