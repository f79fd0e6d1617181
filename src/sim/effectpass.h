// Spell effects, flights and area costs as the tick uses them.
#pragma once

#include <cstddef>
#include <optional>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;
struct CastObservation;
struct SpellRule;

Status stepSavedWorldEffects(World& w, CastObservation* observer);
// The walk in which every area effect acts once, in creation order.
Status stepWorldSpellEffects(World& w, CastObservation* observer);
// Whether an area hit of the rule counts as a blow of its caster, by the world's game.
bool areaHitCountsAsBlow(const World& w, const SpellRule& rule);
// Whether the game-form world-effect drivers hold together; none when the world has none.
std::optional<Error> savedWorldEffectsFault(const World& w);
Status stepAttachedEffects(World& w);
Status prepareFlightRuns(World& w);
Status produceFlights(World& w, CastObservation* observer);
Status observeAdmissionFans(World& w, CastObservation* observer);
Status reclassAfterEquipment(World& w, std::size_t index);
// The cost window of the tick's area costs: opened before the casts, settled after the passes.
Status openCostWindow(World& w);
Status settleCostWindow(World& w);
Status syncAreaCosts(World& w);
// Whether releasing the unit's weapon spell at the victim would hit an area it must not hit
// without an order.
Result<bool> unsafeUnorderedArea(const World& w, std::size_t unit, std::size_t victim,
                                 const SpellRule& rule);

}  // namespace vellmark::sim
