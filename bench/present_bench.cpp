// mipo-present-bench: what showing one 400 x 300 picture costs, at 1x in a 400 x 300 window and
// scaled 3x into a 1200 x 900 one, on the two paths SDL offers: the window's own pixels (the
// game's path: no GL) and a GL renderer with a streaming texture. Needs a display (the session
// bench runs it under its Xvfb).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/sdl/scale.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

std::vector<uint32_t> Picture() {
  std::vector<uint32_t> pixels(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) pixels[y * kWidth + x] = 0xFF000000u | ((x * 0x0101u) ^ y);
  }
  return pixels;
}

void WindowPixels(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window = SDL_CreateWindow("present", 0, 0, kWidth * scale, kHeight * scale, 0);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface) {
    state.SkipWithError(SDL_GetError());
    if (window) SDL_DestroyWindow(window);
    return;
  }
  const std::vector<uint32_t> picture = Picture();
  for (auto _ : state) {
    surface = SDL_GetWindowSurface(window);
    ScalePixels(picture.data(), kWidth * 4, kWidth, kHeight, scale,
                static_cast<uint32_t*>(surface->pixels), surface->pitch);
    SDL_UpdateWindowSurface(window);
  }
  SDL_DestroyWindow(window);
}
BENCHMARK(WindowPixels)
    ->Name("window-pixels")
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond);

void GlTexture(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  SDL_Window* window = SDL_CreateWindow("present", 0, 0, kWidth * scale, kHeight * scale, 0);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                      SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                                  : nullptr;
  if (!texture) {
    state.SkipWithError(SDL_GetError());
  } else {
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    const std::vector<uint32_t> picture = Picture();
    for (auto _ : state) {
      SDL_UpdateTexture(texture, nullptr, picture.data(), kWidth * 4);
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, texture, nullptr, nullptr);
      SDL_RenderPresent(renderer);
    }
  }
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
}
BENCHMARK(GlTexture)
    ->Name("gl-texture")
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    SDL_Log("mipo-present-bench: %s", SDL_GetError());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SDL_Quit();
  return 0;
}
