// What a landing spell hands to the spell effects: a delivery that travels to its target, an
// effect attached to a unit and a one-time change of a unit's values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct SpellRule;

// Queues a delivery toward a targetable unit; true when it queued.
Result<bool> queuePointDelivery(World& w, std::int64_t caster, std::size_t target,
                                std::int32_t power, const SpellRule& rule);
// Attaches a lasting effect; true when it attached (a zero duration never does).
Result<bool> attachEffect(World& w, EntityID target, EntityID caster, std::uint8_t kind,
                          std::int32_t magnitude, std::uint16_t duration, std::uint8_t mode,
                          const SpellRule& rule);
// Applies a one-time change of kind and magnitude; true when it applied.
Result<bool> applyEffectDelta(World& w, std::size_t unit, std::uint8_t kind, std::int32_t magnitude,
                              const SpellRule& rule);

}  // namespace vellmark::sim
