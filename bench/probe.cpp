// libmipo-probe.so: loaded with LD_PRELOAD into the game (or the reference program) under the
// session bench. It wraps SDL's present calls, the audio callback and the C allocator, and
// measures from outside what the program does, without the program knowing:
//
//   MIPO_PROBE_OUT   file the figures are written to (key=value lines)
//   MIPO_PROBE_T0    CLOCK_REALTIME in ns just before exec: gives exec -> first frame
//   MIPO_PROBE_FIRST which present shows the first frame (1; the game shows its window black
//                    before it loads anything, so its first frame is the second present)
//   SIGUSR1          start of the measured stretch; SIGUSR2 its end (figures written then)
//
// Work is only done on the presenting thread (in the present wrapper), never in the handlers.
#include <SDL.h>
#include <dlfcn.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
}

namespace {

constexpr int kMaxPresents = 1 << 18;  // over an hour at 60 per second

int64_t Now(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct Probe {
  std::atomic<int> startAsked{0};
  std::atomic<int> stopAsked{0};
  bool measuring = false;
  int seen = 0;  // presents so far

  int64_t presentAt[kMaxPresents];  // CLOCK_MONOTONIC at entry of each measured present
  int64_t presentCost[kMaxPresents];
  int presents = 0;

  int64_t wall0 = 0;
  int64_t cpu0 = 0;
  uint64_t allocations0 = 0;

  // The audio device, as opened.
  SDL_AudioCallback callback = nullptr;
  void* userdata = nullptr;
  int bufferFrames = 0;
  int rate = 0;
  int64_t lastCallbackEnd = 0;
  int64_t t0 = 0;  // MIPO_PROBE_T0: the launch, CLOCK_REALTIME
  std::atomic<int> underruns{0};
  std::atomic<int> callbacks{0};
};

Probe probe;
std::atomic<uint64_t> allocations{0};

void Ask(int signal) {
  if (signal == SIGUSR1) probe.startAsked = 1;
  if (signal == SIGUSR2) probe.stopAsked = 1;
}

__attribute__((constructor)) void InstallHandlers() {
  struct sigaction action = {};
  action.sa_handler = Ask;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &action, nullptr);
  sigaction(SIGUSR2, &action, nullptr);
}

void Write(const char* text) {
  const char* file = std::getenv("MIPO_PROBE_OUT");
  if (!file) return;
  FILE* out = std::fopen(file, "a");
  if (!out) return;
  std::fputs(text, out);
  std::fclose(out);
}

// Peak resident set of the whole process, in kB.
long PeakRssKb() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
  }
  std::fclose(status);
  return kb;
}

double Percentile(int64_t* sorted, int count, double p) {
  if (count == 0) return 0;
  int index = static_cast<int>(p * (count - 1) + 0.5);
  return static_cast<double>(sorted[std::min(index, count - 1)]) / 1e6;
}

void Report() {
  const int64_t wall = Now(CLOCK_MONOTONIC) - probe.wall0;
  const int64_t cpu = Now(CLOCK_PROCESS_CPUTIME_ID) - probe.cpu0;
  const uint64_t allocated = allocations.load() - probe.allocations0;
  static int64_t intervals[kMaxPresents];
  const int count = probe.presents > 1 ? probe.presents - 1 : 0;
  for (int i = 0; i < count; ++i) intervals[i] = probe.presentAt[i + 1] - probe.presentAt[i];
  std::sort(intervals, intervals + count);
  int late = 0;
  for (int i = 0; i < count; ++i) late += intervals[i] > 25'000'000 ? 1 : 0;
  // The interval histogram: 0.25 ms buckets from 15.5 ms to 18.5 ms, the rest at either end.
  char histogram[512] = "";
  int low = 0, high = 0, buckets[12] = {};
  for (int i = 0; i < count; ++i) {
    const int64_t us = intervals[i] / 1000;
    if (us < 15500) {
      ++low;
    } else if (us >= 18500) {
      ++high;
    } else {
      ++buckets[(us - 15500) / 250];
    }
  }
  int used = std::snprintf(histogram, sizeof histogram, "%d", low);
  for (int b : buckets) used += std::snprintf(histogram + used, sizeof histogram - used, ",%d", b);
  std::snprintf(histogram + used, sizeof histogram - used, ",%d", high);
  std::sort(probe.presentCost, probe.presentCost + probe.presents);
  const double span =
      count > 0 ? static_cast<double>(probe.presentAt[count] - probe.presentAt[0]) / 1e9 : 0;
  char text[2048];
  std::snprintf(text, sizeof text,
                "seconds=%.3f\ncpu_percent=%.3f\npeak_rss_mb=%.2f\nframes=%d\n"
                "steps_per_s=%.4f\ninterval_p50_ms=%.3f\ninterval_p99_ms=%.3f\n"
                "interval_max_ms=%.3f\nintervals_over_25ms=%d\nhistogram=%s\n"
                "present_p50_ms=%.3f\npresent_max_ms=%.3f\nallocs_per_frame=%.3f\n"
                "audio_buffer_frames=%d\naudio_callbacks=%d\nunderruns=%d\n",
                static_cast<double>(wall) / 1e9,
                100.0 * static_cast<double>(cpu) / static_cast<double>(wall),
                static_cast<double>(PeakRssKb()) / 1024.0, probe.presents,
                span > 0 ? count / span : 0.0, Percentile(intervals, count, 0.5),
                Percentile(intervals, count, 0.99), Percentile(intervals, count, 1.0), late,
                histogram, Percentile(probe.presentCost, probe.presents, 0.5),
                Percentile(probe.presentCost, probe.presents, 1.0),
                probe.presents > 0 ? static_cast<double>(allocated) / probe.presents : 0.0,
                probe.bufferFrames, probe.callbacks.load(), probe.underruns.load());
  Write(text);
}

// Runs around every present: launch time, the measured stretch and the per-present figures.
template <typename Call>
auto Present(Call call) {
  const char* first = std::getenv("MIPO_PROBE_FIRST");
  if (++probe.seen == (first ? std::atoi(first) : 1)) {
    const char* t0 = std::getenv("MIPO_PROBE_T0");
    if (t0) {
      char text[64];
      std::snprintf(text, sizeof text, "launch_ms=%.3f\n",
                    static_cast<double>(Now(CLOCK_REALTIME) - std::atoll(t0)) / 1e6);
      Write(text);
    }
  }
  if (probe.startAsked.exchange(0) && !probe.measuring) {
    probe.measuring = true;
    probe.presents = 0;
    probe.underruns = 0;
    probe.callbacks = 0;
    probe.wall0 = Now(CLOCK_MONOTONIC);
    probe.cpu0 = Now(CLOCK_PROCESS_CPUTIME_ID);
    probe.allocations0 = allocations.load();
  }
  if (probe.stopAsked.exchange(0) && probe.measuring) {
    probe.measuring = false;
    Report();
  }
  const int64_t start = Now(CLOCK_MONOTONIC);
  auto result = call();
  if (probe.measuring && probe.presents < kMaxPresents) {
    probe.presentAt[probe.presents] = start;
    probe.presentCost[probe.presents] = Now(CLOCK_MONOTONIC) - start;
    ++probe.presents;
  }
  return result;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The device is fed in time while each buffer follows the previous one within two buffer
// lengths (one playing, one queued); a later one means the device ran dry.
void TimedCallback(void*, Uint8* stream, int length) {
  probe.callback(probe.userdata, stream, length);
  const int64_t end = Now(CLOCK_MONOTONIC);
  if (probe.lastCallbackEnd != 0 && probe.rate > 0) {
    const int64_t period = static_cast<int64_t>(probe.bufferFrames) * 1'000'000'000 / probe.rate;
    if (end - probe.lastCallbackEnd > 2 * period) ++probe.underruns;
  }
  if (probe.lastCallbackEnd == 0) {
    // Launch to the first sound handed to the device.
    if (probe.t0 != 0) {
      char text[64];
      std::snprintf(text, sizeof text, "first_audio_ms=%.3f\n",
                    static_cast<double>(Now(CLOCK_REALTIME) - probe.t0) / 1e6);
      Write(text);
    }
  }
  probe.lastCallbackEnd = end;
  ++probe.callbacks;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void SDL_RenderPresent(SDL_Renderer* renderer) {
  static auto real = Next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  Present([&] {
    real(renderer);
    return 0;
  });
}

__attribute__((visibility("default"))) int SDL_UpdateWindowSurface(SDL_Window* window) {
  static auto real = Next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  return Present([&] { return real(window); });
}

__attribute__((visibility("default"))) int SDL_UpdateWindowSurfaceRects(SDL_Window* window,
                                                                        const SDL_Rect* rects,
                                                                        int count) {
  static auto real =
      Next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  return Present([&] { return real(window, rects, count); });
}

__attribute__((visibility("default"))) SDL_AudioDeviceID SDL_OpenAudioDevice(
    const char* device, int capture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
    int changes) {
  static auto real =
      Next<SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int)>(
          "SDL_OpenAudioDevice");
  if (capture || !desired || !desired->callback) {
    return real(device, capture, desired, obtained, changes);
  }
  SDL_AudioSpec wrapped = *desired;
  // Read here, on the opening thread: the callback's thread must not read the environment.
  const char* t0 = std::getenv("MIPO_PROBE_T0");
  probe.t0 = t0 ? std::atoll(t0) : 0;
  probe.callback = desired->callback;
  probe.userdata = desired->userdata;
  wrapped.callback = TimedCallback;
  wrapped.userdata = nullptr;
  SDL_AudioSpec got = {};
  const SDL_AudioDeviceID id = real(device, capture, &wrapped, &got, changes);
  if (id != 0) {
    probe.bufferFrames = got.samples;
    probe.rate = got.freq;
    char text[96];
    std::snprintf(text, sizeof text, "audio_buffer_frames=%d\n", got.samples);
    Write(text);
  }
  if (obtained) {
    *obtained = got;
    obtained->callback = desired->callback;
    obtained->userdata = desired->userdata;
  }
  return id;
}

// For mipo-bench: heap allocations so far, all threads.
__attribute__((visibility("default"))) uint64_t MipoProbeAllocations() {
  return allocations.load();
}

// Counted, then handed to the C library's own allocator.
__attribute__((visibility("default"))) void* malloc(size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}

__attribute__((visibility("default"))) void* calloc(size_t count, size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}

__attribute__((visibility("default"))) void* realloc(void* pointer, size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(pointer, size);
}
}
