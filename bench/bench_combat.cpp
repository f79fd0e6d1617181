// Two armies meeting: 250 units of each of two hostile players in facing blocks on a 64 x 64
// map, both games. Each tick the units with no victim choose one among the enemies next to
// them (ranking 0) or walk toward the enemy's side, then the world steps: the attack cycle,
// blows, felling, decay, removal and kill credit. Reports ticks a second over 1,024 ticks, the
// units left standing and the world's final hash, which must be the same on every run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "sim/attack.h"
#include "sim/byteform.h"
#include "sim/targets.h"
#include "sim/tick.h"
#include "sim/walk.h"
#include "testkit/simworld.h"

namespace {

using namespace vellmark;

constexpr int kTicks = 1024;
constexpr std::int32_t kSide = 64;

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

sim::World armies(int game) {
  std::vector<sim::Entity> list;
  sim::EntityID id = 1;
  for (std::int32_t row = 0; row < 25; ++row) {
    for (std::int32_t col = 0; col < 10; ++col) {
      for (std::uint32_t side : {2u, 3u}) {
        const std::int32_t x = side == 2 ? 21 - col : 22 + col;
        sim::Entity e = testkit::simUnit(id++, x, 10 + row, side);
        e.HP = e.MaxHP = 30;
        e.Reach = 1;
        e.DamageBase = 2;
        e.DamageSpread = 3;
        e.ToHit = 100;
        e.Defence = 40;
        e.AttackCharge = 4;
        e.AttackRelax = 2;
        e.Speed = 32;
        e.RotationSpeed = 16;
        e.Mind = 20;
        e.Facing = side == 2 ? 64 : 192;
        e.DesiredFacing = e.Facing;
        list.push_back(e);
      }
    }
  }
  sim::World w =
      testkit::simWorld(list, game == 1 ? testkit::dialectScript(1) : nullptr, kSide, kSide, 7);
  w.relations.cells.assign(sim::kRelationBytes, 0);
  w.relations.Set(2, 3, sim::kRelationHostile);
  w.relations.Set(3, 2, sim::kRelationHostile);
  return w;
}

// Units with no victim take one of the enemies beside them, or walk toward the other side.
void engage(sim::World& w, std::vector<std::int32_t>& at, std::vector<std::size_t>& near) {
  at.assign(static_cast<std::size_t>(kSide * kSide), -1);
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const sim::Entity& e = w.entities[i];
    if (sim::Alive(e))
      at[static_cast<std::size_t>(e.Y * kSide + e.X)] = static_cast<std::int32_t>(i);
  }
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const sim::Entity& e = w.entities[i];
    if (!sim::Alive(e) || e.HasAttackTarget) continue;
    near.clear();
    for (std::int32_t dy = -1; dy <= 1; ++dy) {
      for (std::int32_t dx = -1; dx <= 1; ++dx) {
        const std::int32_t x = e.X + dx, y = e.Y + dy;
        if (x < 0 || y < 0 || x >= kSide || y >= kSide) continue;
        const std::int32_t j = at[static_cast<std::size_t>(y * kSide + x)];
        if (j >= 0 && w.entities[static_cast<std::size_t>(j)].Owner != e.Owner) {
          near.push_back(static_cast<std::size_t>(j));
        }
      }
    }
    if (!near.empty()) {
      auto pick = sim::chooseTarget(w, i, near, 3, 0);
      if (pick && *pick >= 0) {
        sim::attachAttack(w, i, w.entities[static_cast<std::size_t>(*pick)].ID, 0, false);
      }
      continue;
    }
    if (!e.HasTarget) sim::attachMoveOrder(w, i, e.Owner == 2 ? 40 : 3, e.Y, false);
  }
}

void BM_Armies(benchmark::State& state) {
  const int game = static_cast<int>(state.range(0));
  const std::vector<sim::Command> none;
  std::vector<std::int32_t> at;
  std::vector<std::size_t> near;
  for (auto _ : state) {
    state.PauseTiming();
    sim::World w = armies(game);
    state.ResumeTiming();
    double slowest = 0;
    const double start = threadSeconds();
    for (int t = 0; t < kTicks; ++t) {
      const double t0 = threadSeconds();
      engage(w, at, near);
      auto st = sim::stepWorld(w, none, nullptr, nullptr, nullptr);
      if (!st) {
        state.SkipWithError(st.error().message().c_str());
        return;
      }
      slowest = std::max(slowest, threadSeconds() - t0);
    }
    const double total = threadSeconds() - start;
    state.PauseTiming();
    std::size_t standing = 0;
    for (const sim::Entity& e : w.entities) standing += sim::Alive(e);
    state.counters["ticks_per_s"] = kTicks / total;
    state.counters["slowest_tick_us"] = slowest * 1e6;
    state.counters["standing"] = static_cast<double>(standing);
    state.counters["units_left"] = static_cast<double>(w.entities.size());
    char digest[32];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(sim::Hash(w)));
    state.SetLabel(std::string("game ") + (game == 0 ? "1" : "2") + " hash " + digest);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_Armies)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
