// Kill credit and experience: who is credited with a unit's death and what it pays, and the
// skill awards that turn experience into levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;
struct Entity;

// Notes the attacker as the one to credit with the victim's death (`slot`: the attacker's
// school when it counts as a caster).
void resolveDamageAttribution(World& w, std::size_t attacker, std::size_t victim,
                              std::int32_t slot);
// A unit counts as a mage by its game-form class, its native class or its mana.
bool countsAsMage(const Entity& e);

// Awards `amount` experience in school `school` to the unit for a blow on or the death of
// `victim`; true when a level rose.
Result<bool> awardSkill(World& w, std::size_t unit, std::int32_t school, std::int64_t amount,
                        std::optional<std::size_t> victim);

}  // namespace vellmark::sim
