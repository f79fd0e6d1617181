// What a landing spell hands to the spell effects: a delivery that travels to its target, an
// effect attached to a unit and a one-time change of a unit's values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "errs/errs.h"
#include "sim/castrefusal.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct SpellRule;
struct CastObservation;
struct CellPoint;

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

// Why an area spell may not land at the cell at that power; the empty refusal lets it land.
// Only area rules are ever refused.
Result<CastRefusal> areaLandingRefusal(const World& w, std::int32_t power, std::int32_t x,
                                       std::int32_t y, const SpellRule& rule);

// Lands an area spell at the cell, aimed from (from_x, from_y); true when it landed.
Result<bool> landArea(World& w, std::int32_t power, EntityID caster, bool has_caster,
                      std::int32_t from_x, std::int32_t from_y, std::int32_t x, std::int32_t y,
                      CastObservation* observer, const SpellRule& rule);
// Lands an area spell cast at a unit, aimed at (aim_x, aim_y) from the caster's cell and facing.
Result<bool> landAreaAimed(World& w, EntityID target, std::int32_t power, EntityID caster,
                           std::int32_t from_x, std::int32_t from_y, std::int32_t aim_x,
                           std::int32_t aim_y, std::uint8_t facing, CastObservation* observer,
                           const SpellRule& rule);
// Fires prismatic rays from the caster through the target; the cells of the units hit.
Result<std::vector<CellPoint>> applyPrismaticItem(World& w, std::size_t caster, std::size_t target,
                                                  std::int32_t power, bool weapon,
                                                  const SpellRule& rule);

}  // namespace vellmark::sim
