// Creature casts: a unit with creature spells that is ordered to attack draws one of them, aims
// it, and starts it at once, arms it to start once a strike ends or the caster is in range, or
// falls back to the mage logic or a plain attack.
#include "sim/creaturecasts.h"

#include "sim/bookcasts.h"
#include "sim/castadmission.h"
#include "sim/casting.h"
#include "sim/creatureaim.h"
#include "sim/grouppass.h"
#include "sim/lifestate.h"
#include "sim/players.h"
#include "sim/spellarms.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

bool victimAbsent(const World& w, const Entity& victim) {
  return w.game.creatureAim.absent == 1 && victim.OffMap;
}

}  // namespace

bool knowsBookSpell(const Entity& e, std::uint32_t spell) {
  return e.Book.State != 1 && spell < 32 && (e.KnownSpells >> spell & 1U) != 0;
}

std::uint32_t creatureSpellPick(World& w, const Entity& caster) {
  std::uint32_t pick = 0;
  for (const CreatureSpell& s : caster.CreatureSpells) {
    if (s.ID == 0) continue;
    const std::int32_t r = w.rng.raw();
    if (r < static_cast<std::int32_t>(s.Threshold)) pick = s.ID;
  }
  return pick;
}

bool creatureKeepsPick(const World& w, std::size_t caster, EntityID victim, std::uint32_t spell) {
  if (spell == 0) return false;
  const std::int64_t v = indexOfEntity(w.entities, victim);
  if (v < 0) return true;
  switch (creatureAim(w, spell)) {
    case 2: {
      const std::uint16_t arm = SpellArmOf(w, spell);
      return autoCastArmAdmits(w, arm, w.entities[caster]);
    }
    case 5: {
      const Entity& c = w.entities[caster];
      const Entity& t = w.entities[static_cast<std::size_t>(v)];
      const std::int64_t d =
          std::max(std::llabs(std::int64_t{c.X} - t.X), std::llabs(std::int64_t{c.Y} - t.Y));
      return d > w.game.creatureAim.scanBeyond;
    }
    default:
      return true;
  }
}

Result<bool> creatureEngageCast(World& w, std::size_t unit, EntityID victim) {
  {
    const Entity& e = w.entities[unit];
    if (e.Owner == 0) return false;
    if (playerControlledSlot(w, e.Owner) && e.MaxMana >= 1 && e.Reach < 2) return false;
    if (!Alive(e)) return false;
    if (!hasCreatureSpells(e)) return mageEngageCast(w, unit, victim);
  }
  const std::int64_t v = indexOfEntity(w.entities, victim);
  if (v >= 0 && victimAbsent(w, w.entities[static_cast<std::size_t>(v)])) return true;
  w.engageDrew.push_back(w.entities[unit].ID);
  std::uint32_t pick = creatureSpellPick(w, w.entities[unit]);
  if (!creatureKeepsPick(w, unit, victim, pick)) pick = 0;
  CastRequest request{.Kind = castByCreature,
                      .Caster = static_cast<std::int64_t>(unit),
                      .Spell = static_cast<std::uint16_t>(pick),
                      .Victim = victim};
  VM_TRY(const bool owned, castOwned(w, request));
  if (owned) return false;
  if (pick == 0) {
    VM_CHECK(dropCastApproach(w, unit));
    return mageEngageCast(w, unit, victim);
  }
  if (!knowsBookSpell(w.entities[unit], pick) || creatureAim(w, pick) == 0) return true;
  const CastAim aim = creatureAimOperands(w, unit, victim, pick);
  if (!aim.Ok) return indexOfEntity(w.entities, victim) >= 0;
  VM_CHECK(dropCastApproach(w, unit));
  request.Target = aim.Target;
  request.X = aim.X;
  request.Y = aim.Y;
  request.AtCell = aim.AtCell;
  VM_TRY(const CastRefusal refusal, castRefusal(w, false, request));
  if (refusal.Admits()) {
    return startEngageCast(w, unit, victim, aim.Target, aim.X, aim.Y, aim.AtCell, request.Spell);
  }
  if (castStrikeWaits(w, refusal, request)) {
    return armCreatureCast(w, unit, victim, aim.Target, aim.X, aim.Y, aim.AtCell, request.Spell);
  }
  if (refusal.Kind != CastRefusalKind::TargetOutOfRange &&
      refusal.Kind != CastRefusalKind::CellOutOfRange) {
    return false;
  }
  VM_TRY(const CastRefusal released, castRefusal(w, true, request));
  if (!released.Admits()) return false;
  return armCreatureCast(w, unit, victim, aim.Target, aim.X, aim.Y, aim.AtCell, request.Spell);
}

Result<bool> startEngageCast(World& w, std::size_t caster, EntityID victim, EntityID target,
                             std::int32_t x, std::int32_t y, bool at_cell, std::uint16_t spell) {
  if (w.entities[caster].Transit != 0) {
    return armCreatureCast(w, caster, victim, target, x, y, at_cell, spell);
  }
  standForCreatureCast(w, caster);
  if (at_cell) return beginBookSpellAtMode(w, caster, x, y, spell, true);
  return beginBookSpellMode(w, caster, target, spell, true);
}

Result<bool> armCreatureCast(World& w, std::size_t caster, EntityID victim, EntityID target,
                             std::int32_t x, std::int32_t y, bool at_cell, std::uint16_t spell) {
  const BookCast cast{.Caster = w.entities[caster].ID,
                      .Target = target,
                      .Spell = spell,
                      .X = x,
                      .Y = y,
                      .AtCell = at_cell,
                      .Retained = true};
  // The approach is armed on the queued cast; a refused approach takes it off again.
  if (!queueBookCast(w, cast)) return false;
  VM_TRY(const bool armed, armCastApproach(w, caster, victim, true));
  if (!armed) {
    removeBookCast(w, cast.Caster);
    return false;
  }
  return true;
}

}  // namespace vellmark::sim
