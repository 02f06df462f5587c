// mipo-bench: how long one frame of the game takes headless. "draw:0" is how mipo-sim runs
// without --shots (rules only); "draw:1" also composes the 400 x 300 picture, text included.
// PlayEffect and the heads-up text are timed on their own, as they cost the frame they are in.
// Run it from the repository root (or any folder holding the game's deta/), as the game.
//
// Under bench/session.sh it runs with the probe preloaded, which counts heap allocations: the
// "allocs" column is then allocations per iteration (absent without the probe).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "platform/host.h"
#include "platform/platform.h"
#include "run/rules.h"
#include "run/run_loop.h"
#include "shell/game.h"
#include "shell/session/launch.h"

namespace {

// The headless kit with the game's pictures loaded, for the length of one benchmark.
struct Bench {
  Game game{};
  bool ready = false;
  bool jumping = false;  // Z held 12 frames out of every 40: jumps, landings, now and then a hit

  Bench(bool draw, bool jump, bool audio = false) : jumping(jump) {
    HostConfig config = HeadlessConfig(1, draw);
    config.audio = audio;
    config.keySource = [](void* self, int64_t frame) -> uint32_t {
      return static_cast<Bench*>(self)->jumping && frame % 40 < 12 ? kKeyZ : 0u;
    };
    config.keyContext = this;
    ConfigureHost(config);
    ready = InitKit("mipo");
    if (!ready) return;
    LoadAssets(game.assets);
    ResetRun(game.run, game.course);
    // Off the clock: open the banner and heads-up sizes and meet every character once.
    for (int32_t size : {30, 15}) {
      SetFontSize(size);
      DrawText(0, 0, kBlack, "%s",
               "0123456789 !?ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    }
  }
  ~Bench() {
    EndKit();
    ConfigureHost(HostConfig{});
  }

  void StartRun() {
    ResetRun(game.run, game.course);
    game.run.difficulty = 2;
    ::StartRun(game.run, game.course);
  }
};

// Heap allocations so far, from the probe when it is preloaded; 0 without it.
uint64_t Allocations() {
  using Counter = uint64_t (*)();
  static const auto counter =
      reinterpret_cast<Counter>(dlsym(RTLD_DEFAULT, "MipoProbeAllocations"));
  return counter ? counter() : 0;
}

// Reports the allocations made since `before`, per iteration.
void CountAllocations(benchmark::State& state, uint64_t before) {
  if (dlsym(RTLD_DEFAULT, "MipoProbeAllocations") == nullptr) return;
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(Allocations() - before),
                                                benchmark::Counter::kAvgIterations);
}

void RunFrameBench(benchmark::State& state) {
  Bench bench(state.range(0) != 0, true);
  if (!bench.ready) {
    state.SkipWithError("the kit did not start");
    return;
  }
  bench.StartRun();
  const uint64_t before = Allocations();
  for (auto _ : state) {
    if (RunFrame(bench.game.run, bench.game.course, bench.game.assets, SampleInput()) !=
        FrameResult::Continue) {
      // Game over: a fresh run, off the clock.
      state.PauseTiming();
      bench.StartRun();
      state.ResumeTiming();
    }
  }
  CountAllocations(state, before);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RunFrameBench)
    ->Name("RunFrame")
    ->ArgName("draw")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

void TitleFrameBench(benchmark::State& state) {
  // No keys: the menu stays on its page, as while the player reads it.
  Bench bench(state.range(0) != 0, false);
  if (!bench.ready) {
    state.SkipWithError("the kit did not start");
    return;
  }
  for (auto _ : state) {
    MenuFrame(bench.game.menu, bench.game.run, bench.game.assets, SampleInput());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TitleFrameBench)->Name("TitleFrame")->ArgName("draw")->Arg(0)->Arg(1);

// One effect as the frame asks for it, with an audio device open: the jump, the landing and a
// hit in turn, each stopping the one before.
void PlayEffectBench(benchmark::State& state) {
  Bench bench(false, false, true);
  if (!bench.ready) {
    state.SkipWithError("the kit did not start");
    return;
  }
  const Sfx order[] = {Sfx::Jump, Sfx::Land, Sfx::Hit};
  int32_t next = 0;
  const uint64_t before = Allocations();
  for (auto _ : state) {
    PlayEffect(order[next]);
    next = (next + 1) % 3;
    PresentFrame();  // the kit keeps the frame's requests until a present
  }
  CountAllocations(state, before);
}
BENCHMARK(PlayEffectBench)->Name("PlayEffect")->Unit(benchmark::kMicrosecond);

// The heads-up text of a run frame: three lines, the score changing every frame.
void HeadsUpTextBench(benchmark::State& state) {
  Bench bench(true, false);
  if (!bench.ready) {
    state.SkipWithError("the kit did not start");
    return;
  }
  int32_t score = 0;
  const uint64_t before = Allocations();
  for (auto _ : state) {
    DrawText(0, 40, kBlack, "Score %d", score);
    DrawText(0, 60, kBlack, "HighScore %d", 123456);
    DrawText(0, 80, kBlack, "Round %d", 3);
    ++score;
  }
  CountAllocations(state, before);
}
BENCHMARK(HeadsUpTextBench)->Name("HeadsUpText")->Unit(benchmark::kMicrosecond);

// The state check a replay records every 600 frames, and playback repeats, in a run under way.
void StateHashBench(benchmark::State& state) {
  Bench bench(false, true);
  if (!bench.ready) {
    state.SkipWithError("the kit did not start");
    return;
  }
  bench.StartRun();
  for (int32_t i = 0; i < 300; ++i)
    RunFrame(bench.game.run, bench.game.course, bench.game.assets, SampleInput());
  for (auto _ : state) benchmark::DoNotOptimize(StateHash(bench.game));
}
BENCHMARK(StateHashBench)->Name("StateHash")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Like the game, it reads deta/ in the folder it is started from.
  struct stat data;
  if (stat("deta", &data) != 0 || !S_ISDIR(data.st_mode)) {
    std::fprintf(stderr, "mipo-bench: no deta/ folder here: run it from the repository root\n");
    return 1;
  }
  // No sound card is needed to time the effects: SDL's dummy device plays them into nothing.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
