// mipo-reference: the least a program showing our picture can cost, for the session bench to
// measure beside the game. A 400 x 300 streaming texture, rewritten and presented 60 times a
// second on an absolute clock, through SDL's software renderer on the window surface (no GL).
#include <SDL.h>
#include <time.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr long kFrameNs = 1'000'000'000 / 60;

void Advance(timespec& t) {
  t.tv_nsec += kFrameNs;
  if (t.tv_nsec >= 1'000'000'000) {
    t.tv_nsec -= 1'000'000'000;
    t.tv_sec += 1;
  }
}

}  // namespace

int main() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "mipo-reference: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("mipo-reference", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                      SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                                  : nullptr;
  if (!texture) {
    std::fprintf(stderr, "mipo-reference: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  bool running = true;
  for (uint32_t frame = 0; running; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) running = running && event.type != SDL_QUIT;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
      for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < kWidth; ++x) row[x] = (x + frame) * 0x010203u ^ y;
      }
      SDL_UnlockTexture(texture);
    }
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    Advance(next);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    SDL_RenderPresent(renderer);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
