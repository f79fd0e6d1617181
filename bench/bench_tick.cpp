// Stepping a mission world of walking units: a 256 x 256 map of corridors with scattered
// blocks, units of three players walking to far goals, both games. Reports ticks a second
// (mean over 1,024 ticks after a warm-up), the slowest tick, the route searches made and the
// world's final hash, which must be the same on every run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "sim/byteform.h"
#include "sim/route.h"
#include "testkit/walk_world.h"

namespace {

using namespace vellmark;

constexpr int kWarmUp = 64;

// The thread's processor time in seconds: one core's work, whatever else the machine runs.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
constexpr int kMeasured = 1024;

void BM_WalkingTick(benchmark::State& state) {
  const auto game = static_cast<std::uint8_t>(state.range(0));
  const int units = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    auto built = testkit::corridorWorld({.side = 256, .units = units, .game = game, .seed = 7});
    if (!built) {
      state.SkipWithError(built.error().message().c_str());
      return;
    }
    sim::World w = std::move(*built);
    for (int i = 0; i < kWarmUp; ++i) {
      if (Status moved = testkit::walkingTick(w); !moved) {
        state.SkipWithError(moved.error().message().c_str());
        return;
      }
    }
    const std::uint64_t searches_before = sim::routeSearchCount();
    state.ResumeTiming();
    double slowest = 0;
    const double start = threadSeconds();
    for (int i = 0; i < kMeasured; ++i) {
      const double t0 = threadSeconds();
      if (Status moved = testkit::walkingTick(w); !moved) {
        state.SkipWithError(moved.error().message().c_str());
        return;
      }
      slowest = std::max(slowest, threadSeconds() - t0);
    }
    const double total = threadSeconds() - start;
    state.PauseTiming();
    state.counters["ticks_per_s"] = kMeasured / total;
    state.counters["slowest_tick_us"] = slowest * 1e6;
    state.counters["searches"] = static_cast<double>(sim::routeSearchCount() - searches_before);
    state.counters["blocked_pct"] = testkit::blockedPercent(w);
    char digest[32];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(sim::Hash(w)));
    state.SetLabel(std::string("game ") + (game == 0 ? "1" : "2") + " hash " + digest);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_WalkingTick)
    ->ArgsProduct({{0, 1}, {100, 500, 2000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
