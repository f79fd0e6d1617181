// Where an engaged creature aims a spell: at its victim, at itself, at the victim's cell, one
// cell toward the victim, or at a free cell next to a far victim.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "sim/ids.h"
#include "sim/profile.h"

namespace vellmark::sim {

struct World;
struct Entity;

// A cast's aim: a unit, or a cell when `AtCell`; not `Ok` when there is none.
struct CastAim {
  EntityID Target = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool AtCell = false;
  bool Ok = false;
  friend bool operator==(const CastAim&, const CastAim&) = default;
};

// Aim kinds: 0 none, 1 the victim, 2 the caster, 3 the victim's cell, 4 a step toward the victim,
// 5 a free cell next to a far victim.
CreatureAim creatureAim(const World& w, std::uint32_t spell);
CastAim creatureAimOperands(const World& w, std::size_t caster, EntityID victim,
                            std::uint32_t spell);
// The cell one step from the caster toward the victim, kept on the map by the game's edge rule.
std::pair<std::int32_t, std::int32_t> creatureStepCell(const World& w, std::size_t caster,
                                                       std::size_t victim);
// The first cell around the victim where the caster's body fits; not `Ok` when none or too near.
CastAim creatureScanCell(const World& w, std::size_t caster, std::size_t victim);
CastAim victimAimOperands(const World& w, EntityID victim);

}  // namespace vellmark::sim
