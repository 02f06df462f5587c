// A build tool of the page, built for the build's own machine (not for the browser): the title's
// JPEGs decoded as the desktop decodes them (SDL_image, platform/sdl/asset_file.cpp) and written
// as 24-bit BMPs, which the kit reads itself, so the page shows the desktop's very pixels and its
// first frame waits for no decoding in the browser.
//   title_pixels IN.JPG OUT.bmp
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: title_pixels IN.JPG OUT.bmp\n");
    return 2;
  }
  SDL_RWops* in = SDL_RWFromFile(argv[1], "rb");
  SDL_Surface* picture = in ? IMG_LoadJPG_RW(in) : nullptr;
  if (in) SDL_RWclose(in);
  // The desktop's sheets are 32-bit: its pixels as they are there, then written as 24 bits (the
  // JPEGs are opaque).
  SDL_Surface* pixels =
      picture ? SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_BGR24, 0) : nullptr;
  if (!pixels || SDL_SaveBMP(pixels, argv[2]) != 0) {
    std::fprintf(stderr, "title_pixels: %s: %s\n", argv[1], SDL_GetError());
    return 1;
  }
  SDL_FreeSurface(pixels);
  SDL_FreeSurface(picture);
  return 0;
}
