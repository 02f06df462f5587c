// mipo-reference: the least a program showing our picture and playing sound can cost, for the
// session bench to measure beside the game. A 400 x 300 streaming texture, rewritten and
// presented 60 times a second on an absolute clock, through SDL's software renderer on the
// window surface (no GL), in a window of --scale N times that; and the game's audio device,
// 44.1 kHz stereo in 512-frame buffers, filled with a quiet tone.
#include <SDL.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// A square wave at about 441 Hz, a hundredth of full scale.
void Tone(void* phase, Uint8* stream, int length) {
  auto* samples = reinterpret_cast<int16_t*>(stream);
  auto& at = *static_cast<uint32_t*>(phase);
  for (int i = 0; i < length / 4; ++i, ++at) {
    const int16_t value = (at / 50) % 2 ? 328 : -328;
    samples[2 * i] = value;
    samples[2 * i + 1] = value;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 1;
  if (argc == 3 && std::strcmp(argv[1], "--scale") == 0) scale = std::atoi(argv[2]);
  if (scale < 1 || scale > 8 || (argc != 1 && argc != 3)) {
    std::fprintf(stderr, "usage: mipo-reference [--scale N]\n");
    return 2;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "mipo-reference: %s\n", SDL_GetError());
    return 1;
  }
  // Sound as the game opens it; without a device the picture goes on alone, as the game's does.
  uint32_t phase = 0;
  SDL_AudioDeviceID audio = 0;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want = {};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = Tone;
    want.userdata = &phase;
    audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (audio != 0) SDL_PauseAudioDevice(audio, 0);
  }
  SDL_Window* window = SDL_CreateWindow("mipo-reference", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, kWidth * scale, kHeight * scale, 0);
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
  if (audio != 0) SDL_CloseAudioDevice(audio);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
