// Spell effects, flights and area costs as the tick uses them.
#pragma once

#include <cstddef>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;
struct CastObservation;
struct SpellRule;

Status stepSavedWorldEffects(World& w, CastObservation* observer);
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
