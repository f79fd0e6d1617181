// An idle mission world: 500 standing units of three friendly players on a 64 x 64 map, both
// games. Stepping it 1,024 times (what the tick costs around its passes when nobody acts), and
// writing and reading its byte form after 64 steps.
#include <benchmark/benchmark.h>

#include <vector>

#include "sim/byteform.h"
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

// The idle world after 64 steps, as a running mission's snapshot would find it.
sim::World steppedWorld(int game) {
  sim::World w = idleWorld(game, 500);
  for (int i = 0; i < 64; ++i) {
    if (!sim::stepWorld(w, {}, nullptr, nullptr, nullptr)) break;
  }
  return w;
}

// Writing the form into a buffer kept from the last write, as the session snapshot does.
void BM_Encode(benchmark::State& state) {
  const int game = static_cast<int>(state.range(0));
  const sim::World w = steppedWorld(game);
  sim::Bytes buffer;
  for (auto _ : state) {
    auto form = sim::MarshalBinaryInto(w, std::move(buffer));
    if (!form) {
      state.SkipWithError(form.error().message().c_str());
      return;
    }
    state.counters["bytes"] = static_cast<double>(form->size());
    buffer = std::move(*form);
  }
  state.SetLabel(game == 0 ? "game 1" : "game 2");
}

// Reading it into an empty world. A form with sections is proven after its first read, so the
// figure is that of a snapshot read again (the form's sections skip their re-encoding).
void BM_Decode(benchmark::State& state) {
  const int game = static_cast<int>(state.range(0));
  auto form = sim::MarshalBinary(steppedWorld(game));
  if (!form) {
    state.SkipWithError(form.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    sim::World w;
    auto st = sim::UnmarshalBinary(w, *form);
    if (!st) {
      state.SkipWithError(st.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(w.entities.data());
  }
  state.counters["sections"] = (*form)[0] == sim::kCoreVersion ? 0 : 1;
  state.SetLabel(game == 0 ? "game 1" : "game 2");
}

BENCHMARK(BM_Encode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
