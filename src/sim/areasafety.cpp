// Whether an area spell a unit casts on its own initiative would catch its own side.
#include "sim/areaeffects.h"
#include "sim/cellentry.h"
#include "sim/effectpass.h"
#include "sim/facing.h"
#include "sim/players.h"
#include "sim/scripts.h"
#include "sim/spellformula.h"
#include "sim/tables.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

// The cells the area would cover landing on the target's cell, as its landing lays them out.
CellKeys unorderedAreaCells(const World& w, std::size_t caster, std::size_t target,
                            const SpellRule& rule) {
  const Entity& t = w.entities[target];
  const std::uint16_t arm = ArmID(rule);
  const AreaArmRow& row = areaArmOrEmpty(arm);
  const std::uint8_t kind = areaKindOf(rule);
  const auto heading = static_cast<std::uint32_t>(headingBetween(w, caster, target)) & 0xFF;
  CellEffect fx{.Key = cellKey(t.X, t.Y),
                .Spell = rule.ID,
                .Mode = kind,
                .Direction = static_cast<std::uint8_t>((heading + 16) / 32 % 8)};
  if (kind == kAreaBlast) return blastCellsInMap(w, t.X, t.Y, rule.Radius);
  if (kind == kAreaStaged) {
    if (row.savesCells) {
      std::vector<CellStep> offsets;
      for (std::int32_t dx = -2; dx <= 3; ++dx) {
        for (std::int32_t dy = -2; dy <= 3; ++dy) offsets.push_back({dx, dy});
      }
      return ringCellsAtOffsets(w, offsets, fx);
    }
    // Laid out on a copy of the stream: asking never draws.
    Rng rng = w.rng;
    CellKeys out;
    for (std::int32_t k = 0; k < row.stages; ++k) {
      const CellKeys stage = ringStageCellsWith(w, rng, k, fx);
      out.insert(out.end(), stage.begin(), stage.end());
    }
    return out;
  }
  CellKeys cells;
  if (rule.Distribution == 4) {
    cells = wallCells(w, t.X, t.Y, fx.Direction);
    if (row.blocking) skipOccupiedGround(w, cells);
  } else {
    cells = diamondCells(w, t.X, t.Y, rule.Radius);
  }
  return cloudPulseCellsWithPaint(w, fx.Key, arm, rule.Radius, cells);
}

// A unit the caster must not hit: itself, its own owner's, or a side locked with its owner.
bool concern(const World& w, const Entity& caster, const Entity& e) {
  if (e.ID == caster.ID || e.Owner == caster.Owner) return true;
  if (caster.Owner < 1 || caster.Owner > 49 || e.Owner < 1 || e.Owner > 49) return false;
  return w.relations.Locked(caster.Owner, e.Owner);
}

}  // namespace

Result<bool> unsafeUnorderedArea(const World& w, std::size_t unit, std::size_t victim,
                                 const SpellRule& rule) {
  if (unit >= w.entities.size() || victim >= w.entities.size()) return false;
  const Entity& c = w.entities[unit];
  if (!rule.Area || c.MaxMana < 1 || w.game.noHealArmReach || !playerControlledSlot(w, c.Owner)) {
    return false;
  }
  const bool attacking = (c.HasAttackTarget && c.AttackTargetKind == 0) ||
                         (c.HasPendingAttackTarget && c.PendingAttackTargetKind == 0);
  if (c.Owner == 1 && c.ActorState == 3 && attacking) return false;
  const bool lasting = areaKindOf(rule) == kAreaLasting;
  const bool wall = areaArmOrEmpty(ArmID(rule)).blocking;
  const auto caster = static_cast<std::int64_t>(unit);
  for (std::uint16_t k : unorderedAreaCells(w, unit, victim, rule)) {
    auto [ground, air] = cellLayerOccupants(w, keyX(k), keyY(k));
    if (!lasting) ground.insert(ground.end(), air.begin(), air.end());
    for (std::size_t v : ground) {
      if (v >= w.entities.size() || !concern(w, c, w.entities[v]) || wall) continue;
      VM_TRY(const bool targetable, spellTargetable(w, v, rule));
      if (targetable && areaHitAllowed(w, caster, w.entities[v], rule)) return true;
    }
  }
  return false;
}

}  // namespace vellmark::sim
