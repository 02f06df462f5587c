// The browser kit's own checks, run under node (tests/web_sim.sh): the glyph atlas read whole or
// refused whole whatever its bytes, lines composed from it, and pictures clipped at the edges.
// Its side is this file: glyph bytes and a picture set by each check.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/platform.h"
#include "platform/web/web_parts.h"

namespace {

std::vector<uint8_t> glyphs;
int failures = 0;

void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::printf("FAIL %s\n", what.c_str());
    ++failures;
  }
}

std::vector<uint8_t> ReadAll(const char* file) {
  std::vector<uint8_t> bytes;
  if (FILE* in = std::fopen(file, "rb")) {
    int c = 0;
    while ((c = std::fgetc(in)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(in);
  }
  return bytes;
}

// Starts the kit drawing with `bytes` as the atlas; whether text is drawn from it.
bool Start(const std::vector<uint8_t>& bytes) {
  glyphs = bytes;
  EndKit();
  ConfigureHost(HeadlessConfig(1, true));
  InitKit("kit_test");
  SetFontSize(15);
  return TextFromGlyphs();
}

int32_t InkPixels() {
  int32_t ink = 0;
  for (int32_t y = 0; y < kScreenHeight; ++y) {
    for (int32_t x = 0; x < kScreenWidth; ++x) ink += ScreenPixel(x, y) == 0x123456 ? 1 : 0;
  }
  return ink;
}

void SetU16(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

bool SideOpen() { return true; }
void SideClose() {}
void SidePump() {}
uint32_t SideHeld() { return 0; }
uint32_t SideSample() { return 0; }
uint32_t SideTakePressed() { return 0; }
bool SideActive() { return true; }
bool SideHasWindow() { return false; }
void SideShow(const uint32_t*) {}
// A 3 x 2 picture: black (the colour key) on the left, red and green beside it.
bool SidePicture(const char*, int32_t& w, int32_t& h, uint32_t* pixels) {
  w = 3;
  h = 2;
  const uint32_t picture[] = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u,
                              0xFF000000u, 0xFFFF0000u, 0xFF00FF00u};
  if (pixels) std::memcpy(pixels, picture, sizeof picture);
  return true;
}
const uint8_t* SideGlyphs(int32_t& size) {
  size = static_cast<int32_t>(glyphs.size());
  return glyphs.empty() ? nullptr : glyphs.data();
}
void SideEffect(const char*) {}
void SideMusic(const char*, int32_t, bool) {}
void SideMute(bool) {}

int main(int argc, char** argv) {
  SetProgramName("kit_test");
  const std::vector<uint8_t> atlas = ReadAll(argc > 1 ? argv[1] : "deta/glyphs.dat");
  Check(atlas.size() > 100, "the committed atlas reads");

  // Whole: every character the game writes has ink, and a line is as wide as its cells.
  Check(Start(atlas), "the committed atlas gives text");
  DrawText(10, 10, 0x123456, "Score %d", 123);
  const int32_t line = InkPixels();
  Check(line > 50, "a line has ink");
  ClearScreen();
  DrawText(10, 10, 0x123456, "\u3000Starts");
  Check(InkPixels() > 20, "the menu's ideographic space and letters draw");
  ClearScreen();
  DrawText(10, 10, 0x123456, "Score \xFF");
  Check(InkPixels() == 0, "a line with a malformed character draws nothing");
  ClearScreen();
  DrawText(395, 295, 0x123456, "WWWWWWWW");
  DrawText(-40, -20, 0x123456, "WWWWWWWW");
  Check(InkPixels() > 0, "lines reaching past the edges are clipped, not dropped");
  SetFontSize(16);
  Check(!TextFromGlyphs(), "a size the atlas lacks draws no text");

  // Forged and broken atlases are refused whole: every prefix, a wrong tag, a byte too many,
  // sizes out of range; none leaves text half-read.
  for (size_t cut = 0; cut < atlas.size(); cut += cut < 64 ? 1 : 97) {
    const std::vector<uint8_t> prefix(atlas.begin(), atlas.begin() + static_cast<long>(cut));
    if (Start(prefix)) Check(false, "an atlas cut to " + std::to_string(cut) + " bytes is taken");
  }
  std::vector<uint8_t> forged = atlas;
  forged[0] = 'X';
  Check(!Start(forged), "a wrong tag is refused");
  forged = atlas;
  forged.push_back(0);
  Check(!Start(forged), "a byte past the end is refused");
  for (const int32_t count : {-1, 5, 0x7FFF}) {
    forged = atlas;
    SetU16(forged, 4, count);
    Check(!Start(forged), "a font count of " + std::to_string(count) + " is refused");
  }
  for (const int32_t count : {-1, 161}) {
    forged = atlas;
    SetU16(forged, 8, count);
    Check(!Start(forged), "a glyph count of " + std::to_string(count) + " is refused");
  }
  // The first glyph's width and height: 4 + 2 + 4 bytes in, then 4 + 2 * 5.
  for (const int32_t side : {-1, 257, 0x7FFF}) {
    forged = atlas;
    SetU16(forged, 24, side);
    Check(!Start(forged), "a glyph width of " + std::to_string(side) + " is refused");
    forged = atlas;
    SetU16(forged, 26, side);
    Check(!Start(forged), "a glyph height of " + std::to_string(side) + " is refused");
  }

  // Pictures: the colour key skips black only when asked, and the edges clip.
  Start(atlas);
  const int32_t image = LoadImage("any");
  FillRect(0, 0, kScreenWidth, kScreenHeight, 0x0000FF);
  DrawImage(-1, -1, image, true);
  DrawImage(10, 10, image, true);
  Check(ScreenPixel(0, 0) == 0xFF0000 && ScreenPixel(1, 0) == 0x00FF00 &&
            ScreenPixel(0, 1) == 0x0000FF && ScreenPixel(10, 10) == 0x0000FF &&
            ScreenPixel(11, 10) == 0xFF0000,
        "a keyed picture skips its black and is clipped at the top left");
  DrawImage(kScreenWidth - 1, kScreenHeight - 1, image, false);
  Check(ScreenPixel(kScreenWidth - 1, kScreenHeight - 1) == 0x000000,
        "an unkeyed picture clipped at the bottom right keeps its black");
  DrawImage(5000, -5000, image, false);
  DrawImage(0, 0, 99, false);
  FillRect(-2147483647, -5, 2147483647, 1, 0xABCDEF);
  Check(ScreenPixel(0, 0) == 0xABCDEF && ScreenPixel(399, 0) == 0xABCDEF &&
            ScreenPixel(0, 1) != 0xABCDEF,
        "a huge box fills only the screen");
  EndKit();
  std::printf("%s\n", failures ? "kit checks failed" : "kit checks passed");
  return failures ? 1 : 0;
}
