// A spell's payload landing on one unit: healing, drain, damage, teleport, raising, summoning or
// a point effect; the point effect of a rule, and the refusals asked before a cast is paid.
#pragma once

#include <cstddef>
#include <cstdint>

#include "errs/errs.h"
#include "sim/castrefusal.h"

namespace vellmark::sim {

struct World;
struct SpellRule;

struct PointEffect {
  std::uint8_t Kind = 0;
  std::int32_t Magnitude = 0;
  std::uint16_t Duration = 0;
  std::uint8_t Mode = 0;
  friend bool operator==(const PointEffect&, const PointEffect&) = default;
};

// Casters are unit indices, -1 (or any index outside the list) for none.
Result<bool> ordinaryEffect(World& w, std::int64_t caster, std::int64_t target, std::int32_t power,
                            const SpellRule& rule);
Result<bool> ordinaryAreaEffect(World& w, std::int64_t caster, std::int64_t target,
                                std::int32_t power, const SpellRule& rule);
Result<bool> ordinaryEffectPayload(World& w, std::int64_t caster, std::int64_t target,
                                   std::int32_t power, bool area, const SpellRule& rule);
PointEffect pointEffect(const World& w, std::int64_t target, std::int32_t power,
                        const SpellRule& rule);
CastRefusal pointEffectRefusal(const World& w, std::int64_t caster, std::int64_t target,
                               std::int32_t power, const SpellRule& rule);
Status applySpellDamage(World& w, std::int64_t caster, std::size_t target, std::int32_t power,
                        const SpellRule& rule);
Status applySpellHealing(World& w, std::size_t target, std::int32_t power, const SpellRule& rule);
// Spell-damage experience for the caster, for hurting a computer-controlled unit.
Status awardSpellDamage(World& w, std::int64_t caster, std::size_t victim, std::int64_t damage,
                        const SpellRule& rule);

// Kill credit with the spell on the victim, for a point hit and for an area hit.
Status pointAttribution(World& w, std::int64_t caster, std::int64_t target, const SpellRule& rule);
Status areaAttribution(World& w, std::int64_t caster, std::int64_t target, const SpellRule& rule);

}  // namespace vellmark::sim
