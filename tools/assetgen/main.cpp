// mipo-assetgen OUTDIR [ICONDIR]: writes the game's pictures, sprites, sounds and music, and
// the desktop's icons when ICONDIR is given.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <exception>
#include <filesystem>

#include "assetgen.h"

int main(int argc, char** argv) {
  // An option would otherwise be taken for a folder name and written into.
  const bool option = argc > 1 && (argv[1][0] == '-' || (argc > 2 && argv[2][0] == '-'));
  if ((argc != 2 && argc != 3) || option) {
    std::fprintf(stderr, "usage: %s OUTDIR [ICONDIR]\n", argv[0]);
    return 2;
  }
  if ((IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG) & IMG_INIT_JPG) == 0) {
    std::fprintf(stderr, "JPEG support missing: %s\n", IMG_GetError());
    return 1;
  }
  int status = 0;
  try {
    std::filesystem::create_directories(argv[1]);
    assetgen::WriteAssets(argv[1]);
    if (argc == 3) {
      std::filesystem::create_directories(argv[2]);
      assetgen::WriteIcons(argv[2]);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mipo-assetgen: %s\n", e.what());
    status = 1;
  }
  IMG_Quit();
  return status;
}
