// Stepping an idle mission world: 500 standing units of three friendly players on a 64 x 64
// map, both games, 1,024 steps. What the tick costs around its passes when nobody acts.
#include <benchmark/benchmark.h>

#include <vector>

#include "sim/tick.h"
#include "testkit/simworld.h"

namespace {

using namespace vellmark;

constexpr int kSteps = 1024;

sim::World idleWorld(int game, int units) {
  std::vector<sim::Entity> list;
  for (int i = 0; i < units; ++i) {
    list.push_back(testkit::simUnit(static_cast<sim::EntityID>(i + 1), (i % 60) + 2,
                                    (i / 60) * 2 + 2, static_cast<std::uint32_t>(1 + i % 3)));
  }
  return testkit::simWorld(list, game == 1 ? testkit::dialectScript(1) : nullptr, 64, 64, 7);
}

void BM_IdleSteps(benchmark::State& state) {
  const int game = static_cast<int>(state.range(0));
  const std::vector<sim::Command> none;
  for (auto _ : state) {
    state.PauseTiming();
    sim::World w = idleWorld(game, 500);
    state.ResumeTiming();
    for (int i = 0; i < kSteps; ++i) {
      auto st = sim::stepWorld(w, none, nullptr, nullptr, nullptr);
      if (!st) {
        state.SkipWithError(st.error().message().c_str());
        return;
      }
    }
    benchmark::DoNotOptimize(w.tick);
  }
  state.counters["ticks_per_s"] =
      benchmark::Counter(static_cast<double>(kSteps) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.SetLabel(game == 0 ? "game 1" : "game 2");
}

BENCHMARK(BM_IdleSteps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
