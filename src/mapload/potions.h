// Potions at mission start: how far potions may still raise each of a member's four stats.
#pragma once

#include <array>
#include <cstdint>

#include "data/heroes.h"
#include "rules/rules.h"

namespace vellmark::mapload {

// The headroom of Body, Reaction, Mind and Spirit (0 to 100 each): the class cap less the
// hero's stat, at most 100 less the derived stat with equipment. Potion gains the caller
// tracks are already in the hero's stats.
std::array<std::int32_t, 4> PotionHeadroom(const data::Profile& profile, const data::Hero& hero,
                                           const data::Derived& derived, const rules::Rules& rules);

}  // namespace vellmark::mapload
