// Prismatic rays: a prismatic spell strikes its target and the nearest hostile units its
// caster's side can see, preferring those closest to the line of the cast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct SpellRule;

// A prismatic cast at a body lands on the body alone.
bool prismaticBodyPrimary(const Entity& unit, const SpellRule& rule);
// 0..128: how far the caster turns from the heading to face the other unit.
std::int32_t prismaticTurnCost(const World& w, std::int32_t heading, std::size_t caster,
                               std::size_t other);
struct PrismaticGroup {
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::vector<std::size_t> members;
};
PrismaticGroup prismaticGroup(const World& w, std::size_t unit);
// The victims of the rays, primary target first.
std::vector<std::size_t> prismaticVictims(World& w, std::int64_t caster, std::size_t target,
                                          std::int32_t power, const SpellRule& rule);

}  // namespace vellmark::sim
