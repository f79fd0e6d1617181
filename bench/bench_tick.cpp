// Stepping a mission world of walking units: a 256 x 256 map of corridors with scattered
// blocks, units of three players walking to far goals, both games. Reports ticks a second
// (mean over 1,024 ticks after a warm-up), the slowest tick, the route searches made and the
// world's final hash, which must be the same on every run.
//
// The grouped load steps the whole world instead: the same units, ordered by group move
// commands in groups of ten marching in formation, so that every 16th tick runs the group pass
// over the game-form group table; its slowest tick is that pass's spike.
//
// The autocast load steps a second-game world of 200 mages facing each other, the player's and a
// computer's, every other one at half health and each with a bolt as its automatic spell, so
// that automatic bolts, the player's heals and the computer's support casts all find targets;
// it reports the casts released as well.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

#include "sim/byteform.h"
#include "sim/route.h"
#include "sim/tick.h"
#include "testkit/simworld.h"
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

// The corridor world both loads step; a failure to build it ends the run with its message.
std::optional<sim::World> corridor(benchmark::State& state, std::uint8_t game, int units) {
  auto built = testkit::corridorWorld({.side = 256, .units = units, .game = game, .seed = 7});
  if (!built) {
    state.SkipWithError(built.error().message().c_str());
    return std::nullopt;
  }
  return std::move(*built);
}

// The run's label: the game and the final world's hash, which must not change between runs.
void labelRun(benchmark::State& state, std::uint8_t game, const sim::World& w) {
  char digest[32];
  std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(sim::Hash(w)));
  state.SetLabel(std::string("game ") + (game == 0 ? "1" : "2") + " hash " + digest);
}

void BM_WalkingTick(benchmark::State& state) {
  const auto game = static_cast<std::uint8_t>(state.range(0));
  const int units = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<sim::World> made = corridor(state, game, units);
    if (!made) return;
    sim::World& w = *made;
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
    labelRun(state, game, w);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_WalkingTick)
    ->ArgsProduct({{0, 1}, {100, 500, 2000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Every ten units of a player form one group, sent by a group move to the first one's goal.
std::vector<sim::Command> groupMoves(const sim::World& w) {
  std::vector<sim::Command> commands;
  std::uint32_t counts[3] = {};
  for (const sim::Entity& e : w.entities) {
    const std::uint32_t player = e.Owner - 2;
    const std::uint32_t tag = player * 1000 + counts[player]++ / 10;
    commands.push_back({.Kind = 3, .Entity = e.ID, .X = e.TargetX, .Y = e.TargetY, .Group = tag});
  }
  // A group move takes the cell of the group's first command.
  for (sim::Command& c : commands) {
    const auto first = std::find_if(commands.begin(), commands.end(),
                                    [&](const sim::Command& o) { return o.Group == c.Group; });
    c.X = first->X;
    c.Y = first->Y;
  }
  return commands;
}

void BM_GroupedTick(benchmark::State& state) {
  const auto game = static_cast<std::uint8_t>(state.range(0));
  const int units = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<sim::World> made = corridor(state, game, units);
    if (!made) return;
    sim::World& w = *made;
    for (std::uint32_t slot : {2u, 3u, 4u}) w.formations[slot] = 1;
    std::vector<sim::Command> commands = groupMoves(w);
    for (int i = 0; i < kWarmUp; ++i) {
      if (Status st = sim::stepWorld(w, commands, nullptr, nullptr, nullptr); !st) {
        state.SkipWithError(st.error().message().c_str());
        return;
      }
      commands.clear();
    }
    state.ResumeTiming();
    double slowest = 0, slowest_pass = 0, pass_total = 0;
    int passes = 0;
    const double start = threadSeconds();
    for (int i = 0; i < kMeasured; ++i) {
      // The group pass runs in the step that begins at tick 16n + 6.
      const bool group_pass = w.tick % 16 == 6;
      const double t0 = threadSeconds();
      if (Status st = sim::stepWorld(w, {}, nullptr, nullptr, nullptr); !st) {
        state.SkipWithError(st.error().message().c_str());
        return;
      }
      const double took = threadSeconds() - t0;
      slowest = std::max(slowest, took);
      if (group_pass) {
        slowest_pass = std::max(slowest_pass, took);
        pass_total += took;
        ++passes;
      }
    }
    const double total = threadSeconds() - start;
    state.PauseTiming();
    state.counters["ticks_per_s"] = kMeasured / total;
    state.counters["slowest_tick_us"] = slowest * 1e6;
    state.counters["slowest_pass_tick_us"] = slowest_pass * 1e6;
    state.counters["mean_pass_tick_us"] = passes ? pass_total / passes * 1e6 : 0;
    state.counters["mean_tick_us"] = total / kMeasured * 1e6;
    state.counters["groups"] = static_cast<double>(w.savedGroups->Groups.size());
    labelRun(state, game, w);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_GroupedTick)
    ->ArgsProduct({{0, 1}, {100, 500}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A bolt and a heal, both in reach across the gap between the two sides.
constexpr std::uint16_t kBolt = 1;
constexpr std::uint16_t kHeal = 6;

// 100 mages of the player (owner 1) in a 10 x 10 block and 100 of a computer (owner 2) in
// another, five cells apart on a 64 x 64 second-game map; the owners hold each other hostile.
sim::World mageWorld() {
  std::vector<sim::Entity> units;
  sim::EntityID id = 1;
  for (std::uint32_t owner : {1u, 2u}) {
    const std::int32_t x0 = owner == 1 ? 17 : 32;
    for (std::int32_t y = 0; y < 10; ++y) {
      for (std::int32_t x = 0; x < 10; ++x) {
        sim::Entity e = testkit::simUnit(id, x0 + x, 27 + y, owner);
        e.MaxHP = 40;
        e.HP = id % 2 == 0 ? 20 : 40;
        e.MaxMana = e.Mana = 60;
        e.ManaRegeneration = 2;
        e.ScanRange = 10;
        e.KnownSpells = 1U << kBolt | 1U << kHeal;
        e.AutoSpell = kBolt;
        units.push_back(e);
        ++id;
      }
    }
  }
  sim::World w = testkit::simWorld(units, testkit::dialectScript(1), 64, 64, 11);
  w.spells = {{.ID = kBolt,
               .ManaCost = 5,
               .DamageMin = 3,
               .School = 1,
               .MaxRange = 8,
               .TargetsUnit = true,
               .Damaging = true},
              {.ID = kHeal,
               .ManaCost = 3,
               .DamageMin = 4,
               .MaxRange = 8,
               .TargetsUnit = true,
               .Restorative = true}};
  w.relations.Set(1, 2, 1);
  w.relations.Set(2, 1, 1);
  return w;
}

void BM_AutocastTick(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    sim::World w = mageWorld();
    for (int i = 0; i < kWarmUp; ++i) {
      if (Status st = sim::stepWorld(w, {}, nullptr, nullptr, nullptr); !st) {
        state.SkipWithError(st.error().message().c_str());
        return;
      }
    }
    state.ResumeTiming();
    sim::CastObservation seen;
    double slowest = 0;
    const double start = threadSeconds();
    for (int i = 0; i < kMeasured; ++i) {
      const double t0 = threadSeconds();
      if (Status st = sim::stepWorld(w, {}, nullptr, &seen, nullptr); !st) {
        state.SkipWithError(st.error().message().c_str());
        return;
      }
      slowest = std::max(slowest, threadSeconds() - t0);
    }
    const double total = threadSeconds() - start;
    state.PauseTiming();
    std::size_t heals = 0;
    for (const sim::CastEvent& c : seen.casts) heals += c.Spell == kHeal ? 1 : 0;
    std::size_t alive = 0;
    for (const sim::Entity& e : w.entities) alive += e.HP > 0 ? 1 : 0;
    state.counters["ticks_per_s"] = kMeasured / total;
    state.counters["slowest_tick_us"] = slowest * 1e6;
    state.counters["casts"] = static_cast<double>(seen.casts.size());
    state.counters["heals"] = static_cast<double>(heals);
    state.counters["alive"] = static_cast<double>(alive);
    labelRun(state, 1, w);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_AutocastTick)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
