// The kit's own BMP reader (platform/core/bmp.cpp, the browser kit's): the game's pictures read
// to the pixels SDL gives the desktop, and every file outside what it reads refused, forged
// headers among them.
#include "platform/core/bmp.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support.h"

namespace {

constexpr int32_t kSide = 2048;

const uint8_t* Bytes(const std::string& file) {
  return reinterpret_cast<const uint8_t*>(file.data());
}

// The pixels as the desktop's kit has them: SDL_image's BMP reader, then ARGB8888.
std::vector<uint32_t> SdlPixels(const std::string& file, int& w, int& h) {
  SDL_RWops* stream = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
  SDL_Surface* loaded = IMG_LoadBMP_RW(stream);
  SDL_RWclose(stream);
  if (!loaded) return {};
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  w = surface->w;
  h = surface->h;
  std::vector<uint32_t> pixels;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
    pixels.insert(pixels.end(), row, row + w);
  }
  SDL_FreeSurface(surface);
  return pixels;
}

std::vector<uint32_t> OurPixels(const std::string& file, BmpLayout& layout) {
  if (!ReadBmpLayout(Bytes(file), file.size(), kSide, layout)) return {};
  std::vector<uint32_t> pixels(static_cast<size_t>(layout.width) * layout.height, 0);
  DecodeBmp(Bytes(file), layout, pixels.data());
  return pixels;
}

void ExpectSameAsSdl(const std::string& file, const std::string& what) {
  int w = 0, h = 0;
  const std::vector<uint32_t> sdl = SdlPixels(file, w, h);
  ASSERT_FALSE(sdl.empty()) << what;
  BmpLayout layout{};
  const std::vector<uint32_t> ours = OurPixels(file, layout);
  ASSERT_EQ(layout.width, w) << what;
  ASSERT_EQ(layout.height, h) << what;
  size_t differing = 0;
  for (size_t i = 0; i < sdl.size(); ++i) {
    if (ours[i] != (0xFF000000u | (sdl[i] & 0xFFFFFFu))) ++differing;
  }
  EXPECT_EQ(differing, 0u) << what << ": of " << sdl.size() << " pixels";
}

// A game's picture turned top-down (a negative height, rows reversed) or to 32 bits a pixel.
std::string TopDown(const std::string& file) {
  BmpLayout layout{};
  EXPECT_TRUE(ReadBmpLayout(Bytes(file), file.size(), kSide, layout));
  std::string out = file.substr(0, layout.start);
  const int32_t negative = -layout.height;
  std::memcpy(out.data() + 22, &negative, 4);
  for (int32_t row = layout.height - 1; row >= 0; --row) {
    out += file.substr(layout.start + row * layout.stride, layout.stride);
  }
  return out;
}

std::string ThirtyTwoBits(const std::string& file) {
  BmpLayout layout{};
  EXPECT_TRUE(ReadBmpLayout(Bytes(file), file.size(), kSide, layout));
  std::string out = file.substr(0, layout.start);
  out[28] = 32;
  for (int32_t row = 0; row < layout.height; ++row) {
    for (int32_t x = 0; x < layout.width; ++x) {
      out += file.substr(layout.start + row * layout.stride + x * 3, 3);
      out.push_back('\x7F');  // what SDL makes of a fourth byte is no matter: the kit is opaque
    }
  }
  return out;
}

TEST(Bmp, ReadsTheGamesPicturesToTheDesktopsPixels) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(MIPO_SOURCE_DIR) / "deta")) {
    if (entry.path().extension() != ".bmp") continue;
    const std::string file = ReadFile(entry.path());
    const std::string name = entry.path().filename().string();
    ExpectSameAsSdl(file, name);
    ExpectSameAsSdl(TopDown(file), name + " top-down");
    ExpectSameAsSdl(ThirtyTwoBits(file), name + " at 32 bits");
    ++count;
  }
  EXPECT_GE(count, 6);
}

// A 3 x 2 picture: rows of 9 bytes padded to 12, bottom row first.
std::string Small() {
  const fs::path file = fs::path(::testing::TempDir()) / ("mipo-bmp-" + std::to_string(getpid()));
  WriteBmp(file, 3, 2,
           [](int x, int y) { return static_cast<uint32_t>(0x102030 * (1 + x + 3 * y)); });
  const std::string bytes = ReadFile(file);
  fs::remove(file);
  return bytes;
}

std::string With(std::string file, size_t at, uint32_t value, int width = 4) {
  for (int i = 0; i < width; ++i) file[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return file;
}

TEST(Bmp, RefusesWhatItDoesNotRead) {
  const std::string good = Small();
  BmpLayout layout{};
  const std::vector<uint32_t> pixels = OurPixels(good, layout);
  ASSERT_EQ(pixels.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(pixels[i], 0xFF000000u | ((0x102030u * (1 + i)) & 0xFFFFFFu)) << "pixel " << i;
  }
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"shorter than a header", good.substr(0, 53)},
      {"not a BMP", With(good, 0, 'P' | ('K' << 8), 2)},
      {"its last row cut by a byte", good.substr(0, good.size() - 1)},
      {"its rows declared beyond the file", With(good, 22, 2048)},
      {"no width", With(good, 18, 0)},
      {"a negative width", With(good, 18, static_cast<uint32_t>(-3))},
      {"too wide", With(good, 18, kSide + 1)},
      {"no height", With(good, 22, 0)},
      {"the lowest height", With(good, 22, static_cast<uint32_t>(INT_MIN))},
      {"too high", With(good, 22, kSide + 1)},
      {"too high upside down", With(good, 22, static_cast<uint32_t>(-(kSide + 1)))},
      {"8 bits a pixel", With(good, 28, 8, 2)},
      {"16 bits a pixel", With(good, 28, 16, 2)},
      {"run-length coded", With(good, 30, 1)},
      {"bit fields", With(good, 30, 3)},
      {"two planes", With(good, 26, 2, 2)},
      {"the old 12-byte header", With(good, 14, 12)},
      {"a header longer than the file", With(good, 14, 0xFFFFFFFFu)},
      {"rows inside the header", With(good, 10, 20)},
      {"rows past the end", With(good, 10, 0xFFFFFFFFu)},
  };
  for (const Case& c : cases) {
    BmpLayout refused{};
    EXPECT_FALSE(ReadBmpLayout(Bytes(c.file), c.file.size(), kSide, refused)) << c.what;
  }
}

}  // namespace
