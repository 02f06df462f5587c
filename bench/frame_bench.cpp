// mipo-bench: how long one frame of the game takes headless. "draw:0" is how mipo-sim runs
// without --shots (rules only); "draw:1" also composes the 400 x 300 picture, text included.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>

#include "platform/host.h"
#include "platform/platform.h"
#include "run/run_loop.h"
#include "shell/game.h"

namespace {

// The headless kit with the game's pictures loaded, for the length of one benchmark.
struct Bench {
  Game game{};
  bool ready = false;
  bool jumping = false;  // Z held 12 frames out of every 40: jumps, landings, now and then a hit

  Bench(bool draw, bool jump) : jumping(jump) {
    HostConfig config = HeadlessConfig(1, draw);
    config.keySource = [](void* self, int64_t frame) -> uint32_t {
      return static_cast<Bench*>(self)->jumping && frame % 40 < 12 ? kKeyZ : 0u;
    };
    config.keyContext = this;
    ConfigureHost(config);
    ready = InitKit("mipo");
    if (!ready) return;
    LoadAssets(game.assets);
    ResetRun(game.run, game.course);
    SetFontSize(15);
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

void RunFrameBench(benchmark::State& state) {
  Bench bench(state.range(0) != 0, true);
  if (!bench.ready) {
    state.SkipWithError("the kit did not start");
    return;
  }
  bench.StartRun();
  for (auto _ : state) {
    if (RunFrame(bench.game.run, bench.game.course, bench.game.assets, SampleInput()) !=
        FrameResult::Continue) {
      // Game over: a fresh run, off the clock.
      state.PauseTiming();
      bench.StartRun();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RunFrameBench)->Name("RunFrame")->ArgName("draw")->Arg(0)->Arg(1);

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

}  // namespace

int main(int argc, char** argv) {
  // The game finds its pictures in deta/ under the folder it starts in: the repository root.
  if (chdir(MIPO_SOURCE_DIR) != 0) {
    std::perror("mipo-bench: " MIPO_SOURCE_DIR);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
