// The single order in which the world's effects act each tick: graph roots, game-form area
// drivers, cell effects and spell deliveries, in order of creation.
#pragma once

#include <optional>
#include <vector>

#include "errs/errs.h"
#include "sim/effects.h"

namespace vellmark::sim {

struct World;

// The canonical order: the kinds grouped, each in its list's order.
std::vector<WorldEffectRef> currentEffectPopulation(const World& w);
// The kept order, or the canonical one when none is kept.
std::vector<WorldEffectRef> CurrentWorldEffectOrder(const World& w);
// Drops the kept order when it equals the canonical one.
void compactEffectOrder(World& w);
// A kept order must hold every effect exactly as often as the canonical order does.
std::optional<Error> worldEffectOrderFault(const World& w);
// Records a new effect of the kind, appended at `index`, in the kept order. Call it before the
// effect is added, so the order kept from now on starts from the population without it.
void keepEffectOrderBeforeAdding(World& w);
void noteAddedEffect(World& w, std::uint8_t kind, std::size_t index);

}  // namespace vellmark::sim
