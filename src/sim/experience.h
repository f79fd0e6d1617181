// Kill credit and experience: who is credited with a unit's death and what it pays, and the
// skill awards that turn experience into levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "errs/errs.h"
#include "sim/unitstate.h"

namespace vellmark::sim {

struct World;
struct Entity;

// Notes the attacker as the one to credit with the victim's death (`slot`: the attacker's
// school when it counts as a caster).
void resolveDamageAttribution(World& w, std::size_t attacker, std::size_t victim,
                              std::int32_t slot);
// Pays the killer of a unit that just died, and counts its victim's kind.
Status processKillCredit(World& w, std::size_t victim);
void countVictimKind(World& w, std::size_t killer, std::size_t victim);
// One kind of victim and how many further kills of it followed the first, as a save keeps it.
struct VictimKindCount {
  std::uint32_t Kind = 0;
  std::uint16_t Count = 0;
};
// A victim-kind list from saved counts, in their order; kinds above 65535 are left out.
Result<VictimKindList> victimKindListOf(std::span<const VictimKindCount> items);
// What a victim is worth: a fifth of its skill experience in hundreds for humans, else its
// experience value.
std::int64_t victimWorth(const Entity& e);
// A unit counts as a mage by its game-form class, its native class or its mana.
bool countsAsMage(const Entity& e);

}  // namespace vellmark::sim
