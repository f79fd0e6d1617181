// Script casts: spells cast from a cell at a unit or a cell at a fixed power, with no caster.
// The queue is resolved once a tick.
#include <utility>

#include "sim/cellentry.h"
#include "sim/script.h"
#include "sim/scripts.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kTravellingDelivery = 2;

const SpellRule* ruleOf(const World& w, std::uint16_t id) {
  return firstSpellRow(w.spells, id);
}

// The target of a cast at a unit, when it exists and the rule can target it.
Result<std::optional<std::size_t>> targetOf(const World& w, const detail::ScriptCast& c,
                                            const SpellRule& rule) {
  const std::int64_t i = indexOfEntity(w.entities, c.Target);
  if (i < 0) return std::optional<std::size_t>{};
  VM_TRY(const bool targetable, spellTargetable(w, static_cast<std::size_t>(i), rule));
  if (!targetable) return std::optional<std::size_t>{};
  return std::optional<std::size_t>{static_cast<std::size_t>(i)};
}

}  // namespace

Status resolveScriptCast(World& w, const detail::ScriptCast& c, CastObservation* observer) {
  // 1.
  if (isCellTeleport(w, c)) return relocateOnCellEvent(w, observer, c);
  // 2: the cast-ownership check never claims a script cast. 3.
  const SpellRule* found = ruleOf(w, c.Spell);
  if (found == nullptr) return {};
  const SpellRule rule = *found;
  ScriptCastEvent event{.Spell = rule.ID, .FromX = c.FromX, .FromY = c.FromY};
  if (rule.Area) {
    // 4: at a unit the area lands on its cell now, not where it stood when queued.
    std::int32_t x = c.ToX;
    std::int32_t y = c.ToY;
    if (c.AtUnit) {
      VM_TRY(const std::optional<std::size_t> t, targetOf(w, c, rule));
      if (!t) return {};
      x = w.entities[*t].X;
      y = w.entities[*t].Y;
    }
    VM_TRY(const bool landed, landScriptArea(w, rule, c, x, y, observer));
    if (!landed) return {};
    event.ToX = x;
    event.ToY = y;
  } else {
    // 5: a point spell acts only at a unit.
    if (!c.AtUnit) return {};
    VM_TRY(const std::optional<std::size_t> t, targetOf(w, c, rule));
    if (!t) return {};
    event.ToX = w.entities[*t].X;
    event.ToY = w.entities[*t].Y;
    VM_TRY(const auto victims, landScriptPoint(w, rule, c, *t));
    if (!victims) return {};
    for (const ScriptCastVictim& v : *victims) event.Victims.emplace_back(v.X, v.Y);
    if (rule.Delivery != kTravellingDelivery) {
      Entity& e = w.entities[*t];
      e.SpellFX = 4;
      e.SpellFXSpell = rule.ID >= 256 ? 0 : static_cast<std::uint8_t>(rule.ID);
    }
  }
  if (observer) observer->scriptCasts.push_back(std::move(event));
  return {};
}

std::vector<ScriptCast> ScriptCasts(const World& w) {
  std::vector<ScriptCast> out;
  out.reserve(w.casts.size());
  for (const detail::ScriptCast& c : w.casts) {
    out.push_back({c.FromX, c.FromY, c.ToX, c.ToY, c.Spell, c.Power, c.Target, c.AtUnit});
  }
  return out;
}

Status stepScriptCasts(World& w, CastObservation* observer) {
  if (w.casts.empty()) return {};
  const std::vector<detail::ScriptCast> queue = std::exchange(w.casts, {});
  for (const detail::ScriptCast& c : queue) VM_CHECK(resolveScriptCast(w, c, observer));
  return {};
}

}  // namespace vellmark::sim
