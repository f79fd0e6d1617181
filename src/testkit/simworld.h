// Small mission worlds for simulation tests: open ground, a few standing units, and the game
// chosen the way a mission chooses it, by the dialect of its script.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/world.h"

namespace vellmark::testkit {

// A script that carries only a dialect: 1 makes a world of the second game.
sim::ScriptRef dialectScript(sim::ScriptDialect dialect);

// A standing unit of `owner` at (x, y) with 10 of 10 health and nothing else.
sim::Entity simUnit(sim::EntityID id, std::int32_t x, std::int32_t y, std::uint32_t owner = 1);

// A world of open ground holding the units (sorted by identity), with the profile of the
// script's dialect (the first game's without a script) and its script state, its clock started, its
// identity floor reserved and a SplitMix generator from `seed`.
sim::World simWorld(std::vector<sim::Entity> units, sim::ScriptRef script = nullptr,
                    std::int32_t width = 16, std::int32_t height = 16, std::uint64_t seed = 1);

// Gives a hand-built world the game-form group table a built world has: constructed from its
// units, native when the world keeps no session clock.
void buildGroupTable(sim::World& w);

}  // namespace vellmark::testkit
