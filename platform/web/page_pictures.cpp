// The page's pictures: the BMPs read by the kit itself from the bytes loader.js put in the file
// system (it checked them by the same rules, to name a bad one before the game starts), the
// JPEGs decoded by the browser meanwhile. A JPEG's size is its header's, so the game sets up
// while the browser decodes it; its pixels go into the sheet once the page has them, and the
// first frame waits for that (WhenPicturesDecoded).
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core/bmp.h"
#include "platform/core/picture_header.h"
#include "platform/web/web_parts.h"

namespace {

// The desktop's largest side (platform/sdl/asset_file.h).
constexpr int32_t kMaxPictureSide = 2048;

// A sheet whose pixels the page has not decoded yet.
struct Pending {
  char file[kMaxPath];
  uint32_t* pixels;
  int32_t w;
  int32_t h;
};

struct Pictures {
  std::vector<uint8_t> bytes;  // the last file read, kept for its pixels (LoadSheet reads twice)
  char read[kMaxPath] = "";
  Pending pending[kMaxSheets];
  int32_t pendingCount = 0;
  void (*then)() = nullptr;
};

Pictures pictures;

// The page's decoded picture as the canvas gave it (R, G, B, A) into `pixels`: 1 when done, 0
// while it is still decoding, -1 when it is not the size its header said.
EM_JS(int, JsPicturePixels, (const char* file, uint32_t* pixels, int32_t w, int32_t h), {
  const picture = Module.mipo.pictures[UTF8ToString(file)];
  if (!picture) return 0;
  if (picture.width != w || picture.height != h) return -1;
  HEAPU8.set(picture.data, pixels);
  return 1;
});
EM_JS(void, JsPictureUnreadable, (const char* file),
      { Module.mipo.unreadable(UTF8ToString(file)); });

int32_t Fill(const char* file, uint32_t* pixels, int32_t w, int32_t h) {
  const int32_t done = JsPicturePixels(file, pixels, w, h);
  if (done <= 0) return done;
  // R, G, B, A in memory is 0xAABBGGRR: R and B change places, and it is opaque.
  for (int64_t i = 0, n = int64_t{w} * h; i < n; ++i) {
    const uint32_t p = pixels[i];
    pixels[i] = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
  }
  return 1;
}

}  // namespace

bool ReadWholeFile(const char* file, std::vector<uint8_t>& bytes) {
  bytes.clear();
  FILE* in = std::fopen(file, "rb");
  if (!in) return false;
  // In memory (MEMFS): its size is known, and one read takes it all.
  const bool sized = std::fseek(in, 0, SEEK_END) == 0;
  const long size = sized ? std::ftell(in) : -1;
  bool read = size >= 0 && std::fseek(in, 0, SEEK_SET) == 0;
  if (read) {
    bytes.resize(static_cast<size_t>(size));
    read = std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
  }
  std::fclose(in);
  if (!read) bytes.clear();
  return read;
}

namespace {

// The file's bytes in pictures.bytes (kept from the last read when it is the same file).
bool ReadPicture(const char* file) {
  if (std::strlen(file) >= static_cast<size_t>(kMaxPath)) return false;
  if (std::strcmp(file, pictures.read) != 0) {
    pictures.read[0] = '\0';
    if (!ReadWholeFile(file, pictures.bytes)) return false;
    std::snprintf(pictures.read, sizeof pictures.read, "%s", file);
  }
  return true;
}

}  // namespace

bool SidePictureAnyTime(const char* file) {
  BmpLayout bmp;
  return ReadPicture(file) &&
         ReadBmpLayout(pictures.bytes.data(), pictures.bytes.size(), kMaxPictureSide, bmp);
}

bool SidePicture(const char* file, int32_t& w, int32_t& h, uint32_t* pixels) {
  if (!ReadPicture(file)) return false;
  const std::vector<uint8_t>& bytes = pictures.bytes;
  BmpLayout bmp;
  if (ReadBmpLayout(bytes.data(), bytes.size(), kMaxPictureSide, bmp)) {
    w = bmp.width;
    h = bmp.height;
    if (pixels) DecodeBmp(bytes.data(), bmp, pixels);
    return true;
  }
  const PictureHeader header = ReadPictureHeader(bytes.data(), bytes.size());
  if (header.type == PictureType::Unknown || header.width < 1 || header.height < 1 ||
      header.width > kMaxPictureSide || header.height > kMaxPictureSide) {
    return false;
  }
  w = static_cast<int32_t>(header.width);
  h = static_cast<int32_t>(header.height);
  if (!pixels) return true;
  const int32_t done = Fill(file, pixels, w, h);
  if (done < 0) return false;
  if (done == 0) {
    if (pictures.pendingCount >= kMaxSheets) return false;
    Pending& later = pictures.pending[pictures.pendingCount++];
    std::snprintf(later.file, sizeof later.file, "%s", file);
    later.pixels = pixels;
    later.w = w;
    later.h = h;
  }
  return true;
}

void WhenPicturesDecoded(void (*then)()) {
  if (pictures.pendingCount == 0) {
    then();
  } else {
    pictures.then = then;
  }
}

void ForgetPendingPictures() {
  pictures.pendingCount = 0;
  pictures.then = nullptr;
}

// loader.js: every picture of the page is decoded. The sheets that waited take their pixels,
// and what waited for them goes on; a picture not the size its header said is named instead.
extern "C" EMSCRIPTEN_KEEPALIVE void mipo_pictures_decoded() {
  for (int32_t i = 0; i < pictures.pendingCount; ++i) {
    const Pending& later = pictures.pending[i];
    if (Fill(later.file, later.pixels, later.w, later.h) != 1) {
      JsPictureUnreadable(later.file);
      ForgetPendingPictures();
      return;
    }
  }
  void (*then)() = pictures.then;
  ForgetPendingPictures();
  if (then) then();
}
