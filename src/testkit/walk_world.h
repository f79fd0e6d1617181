// A synthetic mission world for walking: a square map of corridors with scattered blocks and
// units of three players sent to far goals. Header-only so that testkit itself does not link
// the simulation; the sim tests and the tick benchmark include it.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/occupancy.h"
#include "sim/script.h"
#include "sim/turn.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::testkit {

struct CorridorSpec {
  std::int32_t side = 256;
  int units = 500;
  std::uint8_t game = 0;
  std::uint64_t seed = 1;
};

namespace detail {

inline std::uint64_t corridorMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

inline bool corridorWall(std::int32_t x, std::int32_t y, std::uint64_t seed) {
  // Walls every 10 rows and columns with doorways, plus about 8 in 100 scattered blocks.
  if (y % 10 == 5 && x % 16 > 2) return true;
  if (x % 10 == 5 && (y + 8) % 16 > 2) return true;
  std::uint64_t s = seed ^ (static_cast<std::uint64_t>(x) << 32 | static_cast<std::uint32_t>(y));
  return corridorMix(s) % 100 < 8;
}

}  // namespace detail

// The share of blocked cells, in percent.
inline double blockedPercent(const sim::World& w) {
  std::size_t blocked = 0;
  for (std::uint8_t g : w.grid) blocked += (g & 0x01) != 0;
  return w.grid.empty() ? 0.0 : 100.0 * static_cast<double>(blocked) / w.grid.size();
}

// The world, built by the world's constructor; the relations make the three players hostile.
inline Result<sim::World> corridorWorld(const CorridorSpec& spec) {
  struct Planes {
    std::vector<std::uint8_t> grid, cost, height;
  } w;
  std::vector<sim::Entity> units;
  const auto cells = static_cast<std::size_t>(spec.side) * static_cast<std::size_t>(spec.side);
  w.grid.assign(cells, 0);
  w.cost.assign(cells, 8);
  w.height.assign(cells, 0);
  std::uint64_t rng = spec.seed;
  for (std::int32_t y = 0; y < spec.side; ++y) {
    for (std::int32_t x = 0; x < spec.side; ++x) {
      const auto i = static_cast<std::size_t>(y) * spec.side + x;
      if (detail::corridorWall(x, y, spec.seed)) w.grid[i] = 0x01;
      w.cost[i] = static_cast<std::uint8_t>(6 + detail::corridorMix(rng) % 5);
      w.height[i] = static_cast<std::uint8_t>((x / 8 + y / 8) % 7);
    }
  }
  std::vector<std::uint8_t> taken(cells, 0);
  auto openAt = [&](std::int32_t x, std::int32_t y) {
    const auto i = static_cast<std::size_t>(y) * spec.side + x;
    return w.grid[i] == 0 && taken[i] == 0;
  };
  const std::int32_t third = spec.side / 3;
  for (int i = 0; i < spec.units; ++i) {
    const int player = i % 3;
    // Player 0 starts on the left and walks right, player 1 the reverse, player 2 walks from
    // the top band to the bottom one.
    auto pick = [&](std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
      for (;;) {
        const auto x = static_cast<std::int32_t>(x0 + detail::corridorMix(rng) % (x1 - x0));
        const auto y = static_cast<std::int32_t>(y0 + detail::corridorMix(rng) % (y1 - y0));
        if (openAt(x, y)) return sim::Cell{x, y};
      }
    };
    sim::Cell start, goal;
    if (player == 0) {
      start = pick(0, third, 0, spec.side);
      goal = pick(spec.side - third, spec.side, 0, spec.side);
    } else if (player == 1) {
      start = pick(spec.side - third, spec.side, 0, spec.side);
      goal = pick(0, third, 0, spec.side);
    } else {
      start = pick(third, spec.side - third, 0, third);
      goal = pick(third, spec.side - third, spec.side - third, spec.side);
    }
    taken[static_cast<std::size_t>(start.Y) * spec.side + start.X] = 1;
    sim::Entity e;
    e.ID = static_cast<sim::EntityID>(i + 1);
    e.X = start.X;
    e.Y = start.Y;
    e.HP = 20;
    e.MaxHP = 20;
    e.Owner = static_cast<std::uint32_t>(2 + player);
    e.ActorState = 11;  // guard: the state units stand in between orders
    e.Reach = 1;
    e.Speed = static_cast<std::int32_t>(16 + detail::corridorMix(rng) % 25);
    e.RotationSpeed = 16;
    e.Facing = static_cast<std::uint8_t>(detail::corridorMix(rng));
    e.DesiredFacing = e.Facing;
    e.TargetX = goal.X;
    e.TargetY = goal.Y;
    e.HasTarget = true;
    units.push_back(e);
  }
  sim::WorldSetup setup;
  setup.Terrain.Block = std::move(w.grid);
  setup.Terrain.Cost = std::move(w.cost);
  setup.Terrain.Height = std::move(w.height);
  setup.Relations.assign(sim::kRelationBytes, 0);
  for (int a = 2; a <= 4; ++a) {
    for (int b = 2; b <= 4; ++b) {
      if (a != b) setup.Relations[static_cast<std::size_t>(a * sim::kPlayerSlots + b)] = 1;
    }
  }
  // The game follows the mission script's dialect.
  sim::ScriptRef script;
  if (spec.game == 1) script = *sim::NewKES2Script({}, {}, {});
  return sim::NewStructuredWorld(spec.seed, spec.side, spec.side, 0, units, std::move(script),
                                 std::move(setup));
}

// What the walking units' part of a tick does: turns, then the movement pass.
inline Status walkingTick(sim::World& w) {
  w.turnSteps.clear();
  w.turnStepScope = true;
  sim::ScratchHandle s = sim::tickRouteScratch(w);
  sim::advanceTurns(w);
  Status moved = sim::movementPass(w, *s);
  sim::releaseRouteScratch(std::move(s));
  w.turnStepScope = false;
  ++w.tick;
  return moved;
}

}  // namespace vellmark::testkit
