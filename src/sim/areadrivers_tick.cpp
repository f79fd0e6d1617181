// Game-form area drivers acting each tick: a blast lands once, a staged area paints a ring
// stage every third tick, a lasting area pulses on the game-form cell layers; each applies its
// effect payload to the units in its cells and retires when done.
#include <algorithm>

#include "sim/areadrivers.h"
#include "sim/areaeffects.h"
#include "sim/areashapes.h"
#include "sim/blow.h"
#include "sim/castevents.h"
#include "sim/cellentry.h"
#include "sim/cells.h"
#include "sim/death.h"
#include "sim/effectpass.h"
#include "sim/effectpayload.h"
#include "sim/fireball.h"
#include "sim/savedcells.h"
#include "sim/scripts.h"
#include "sim/spellarms.h"
#include "sim/spelldeliveries.h"
#include "sim/spellformula.h"
#include "sim/spellgraph.h"
#include "sim/tables.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

// A lasting area pulses each time its countdown reaches a multiple of this.
constexpr std::uint16_t kPulseEvery = 16;
// A staged area paints a stage every this many ticks.
constexpr std::uint16_t kStageTicks = 3;
// The game-form area layers of a cell.
constexpr std::uint8_t kLayers = 6;

}  // namespace

Status applySavedAreaPayload(World& w, const CellKeys& cells, std::optional<EntityID> caster,
                             const CellEffect& area, const SavedSpellEffect& effect) {
  if (areaArmOrEmpty(SpellArmOf(w, area.Spell)).harmless) return {};
  const std::optional<SavedEffect>& payload = effect.AE44;
  if (payload && payload->Class == kDirectDamageClass && SavedAreaPayloadSupported(payload)) {
    const SpellRule* found = firstSpellRow(w.spells, area.Spell);
    if (found == nullptr) return {};
    SpellRule rule = *found;
    rule.Damaging = true;
    rule.Restorative = false;
    rule.DamageMin = payload->DirectDamage[19];
    rule.DamageMax = std::int32_t{payload->DirectDamage[19]} + payload->DirectDamage[20];
    rule.School = payload->DirectDamage[21];
    CellEffect fx{.Key = area.Key, .Spell = area.Spell, .Mode = area.Mode};
    if (caster) {
      fx.Caster = *caster;
      fx.HasCaster = true;
    }
    return applyAreaCells(w, cells, fx, rule);
  }
  const PayloadEffect effect_kind = savedAreaPayload(payload);
  if (!effect_kind.Ok) return {};
  const SpellRule* found = firstSpellRow(w.spells, payload->E0C);
  if (found == nullptr) return {};
  const SpellRule rule = *found;
  const std::int64_t by = caster ? indexOfEntity(w.entities, *caster) : -1;
  const bool blows = caster && by >= 0 && areaHitCountsAsBlow(w, rule);
  for (std::uint16_t k : cells) {
    auto [units, air] = cellLayerOccupants(w, keyX(k), keyY(k));
    if (area.Mode != kAreaLasting) units.insert(units.end(), air.begin(), air.end());
    for (std::size_t v : units) {
      if (v >= w.entities.size()) continue;
      VM_TRY(const bool targetable, spellTargetable(w, v, rule));
      if (!targetable || (caster && !areaHitAllowed(w, by, w.entities[v], rule))) continue;
      bool landed = false;
      if (effect_kind.Mode != 0) {
        VM_TRY(landed, attachEffect(
                           w, w.entities[v].ID, caster ? *caster : 0xFFFFFFFFu, effect_kind.Kind,
                           static_cast<std::int16_t>(payload->E40 & 0xFFFF),
                           static_cast<std::uint16_t>(payload->E40 >> 16), effect_kind.Mode, rule));
      } else {
        VM_TRY(landed, landEffectDelta(w, v, effect_kind.Kind,
                                       static_cast<std::int32_t>(payload->E40), rule));
        if (landed) VM_CHECK(clearFelled(w, v));
      }
      if (!landed || v >= w.entities.size()) continue;
      Entity& e = w.entities[v];
      e.SpellFX = 4;
      e.SpellFXSpell = rule.ID <= 255 ? static_cast<std::uint8_t>(rule.ID) : 0;
      if (blows) {
        flipOnBlowWith(w, static_cast<std::size_t>(by), v, 1,
                       w.game.blowRelation == 1 ? reverseHostileOnAreaGate : reverseHostileOnBlow);
      }
    }
  }
  return {};
}

void retireSavedArea(World& w, std::size_t index) {
  if (!w.savedWorldEffects || index >= w.savedWorldEffects->Areas.size()) return;
  auto& areas = w.savedWorldEffects->Areas;
  if (savedAreaCellsFault(w, areas[index])) return;
  const SavedAreaDriver d = areas[index];
  // The graph keeps each live area's state in its node; this one's node retires at the end.
  if (w.savedSpellGraph && w.savedSpellGraph->Nodes) {
    auto& nodes = *w.savedSpellGraph->Nodes;
    for (const SavedAreaDriver& a : areas) {
      // A live driver naming no node has no state to keep there.
      if (a.Root < 0 || a.ID == 0 || a.ID > nodes.size()) continue;
      if (static_cast<std::size_t>(a.Root) < w.savedSpellEffects.size()) {
        nodes[a.ID - 1].Value = w.savedSpellEffects[static_cast<std::size_t>(a.Root)];
      }
    }
  }
  // The effect before anything is removed.
  const std::optional<SavedSpellEffect> e = [&]() -> std::optional<SavedSpellEffect> {
    const SavedSpellEffect* found = savedAreaEffect(w, d);
    return found ? std::optional(*found) : std::nullopt;
  }();
  if (d.Root >= 0 && static_cast<std::size_t>(d.Root) < w.savedSpellEffects.size()) {
    w.savedSpellEffects.erase(w.savedSpellEffects.begin() + d.Root);
    for (SavedAreaDriver& other : areas) {
      if (other.Root > d.Root) --other.Root;
    }
  }
  if (d.Mode == kAreaLasting) {
    for (std::uint16_t cell : d.Cells) {
      if (!inRadiusSquare(d, e ? &*e : nullptr, cell)) continue;
      clearSavedAreaLayer(w, cell, d.Layer);
      (void)deleteEmptyAreaCell(w, cell);
    }
    refreshSavedBlocks(w);
  }
  areas[index].Root = -1;
  areas[index].Cells.clear();
  if (w.savedSpellGraph) {
    retireSavedSpellNode(w, d.ID);
    refreshSavedSpellGraph(w);
  }
}

void paintSavedArea(World& w, std::size_t index) {
  if (!w.savedWorldEffects || index >= w.savedWorldEffects->Areas.size()) return;
  HeldWindow hold(w);
  const SavedAreaDriver d = w.savedWorldEffects->Areas[index];
  const SavedSpellEffect* found = savedAreaEffect(w, d);
  // The driver checks keep a lasting area's layer below the layer count.
  if (found == nullptr || d.Mode != kAreaLasting || found->AE48[0] != 0 || d.Layer >= kLayers) {
    return;
  }
  const SavedSpellEffect effect = *found;
  const SpellRule* rule = firstSpellRow(w.spells, d.Spell);
  if (rule == nullptr) return;
  const std::uint16_t arm = ArmID(*rule);
  CellEffect fx{.Key = d.Key,
                .Spell = d.Spell,
                .Mode = kAreaLasting,
                .Direction = static_cast<std::uint8_t>(effect.AE48[2] >> 5)};
  fx.Cells = lastingAreaCells(w, keyX(d.Key), keyY(d.Key), fx.Direction, *rule, effect.AE48[1]);
  resolveLayerConflicts(w, fx);
  // A cell whose game-form cell is refused takes no part in the area, so the driver's cells
  // keep agreeing with the cell records that name it.
  CellKeys painted;
  for (std::uint16_t k : canonicalCells(fx.Cells)) {
    if (!createSavedCell(w, k)) continue;
    auto it =
        std::lower_bound(w.savedCellRecords.begin(), w.savedCellRecords.end(), k,
                         [](const SavedCellRecord& r, std::uint16_t key) { return r.Cell < key; });
    if (it == w.savedCellRecords.end() || it->Cell != k) {
      it = w.savedCellRecords.insert(it, SavedCellRecord{.Cell = k});
    }
    it->SpellEffects[d.Layer] = d.Identity;
    it->LayerCount = static_cast<std::uint8_t>(std::count_if(
        it->SpellEffects.begin(), it->SpellEffects.end(), [](std::uint32_t o) { return o != 0; }));
    for (SavedActorCell& c : w.cellRecords) {
      if (c.Cell != k) continue;
      c.Payload[2] = it->LayerCount;
      for (std::size_t b = 0; b < 4; ++b) {
        c.Payload[20 + 4 * d.Layer + b] = static_cast<std::uint8_t>(d.Identity >> (8 * b));
      }
    }
    (void)recomputeSavedCell(w, k);
    painted.push_back(k);
  }
  w.savedWorldEffects->Areas[index].Cells = painted;
  scorchCells(w, arm, fx.Cells);
  if (areaArmOrEmpty(arm).blocking) setWallCells(w, painted, true);
  refreshSavedBlocks(w);
  if (d.Root >= 0 && static_cast<std::size_t>(d.Root) < w.savedSpellEffects.size()) {
    w.savedSpellEffects[static_cast<std::size_t>(d.Root)].AE48[0] = 1;
  }
  if (w.savedSpellGraph) {
    if (w.savedSpellGraph->Nodes && d.ID >= 1 && d.ID <= w.savedSpellGraph->Nodes->size()) {
      (*w.savedSpellGraph->Nodes)[d.ID - 1].Value.AE48[0] = 1;
    }
    refreshSavedSpellGraph(w);
  }
}

Status tickSavedArea(World& w, std::size_t index, CastObservation* observer) {
  if (!w.savedWorldEffects || index >= w.savedWorldEffects->Areas.size()) return {};
  const SavedAreaDriver d = w.savedWorldEffects->Areas[index];
  if (d.Root < 0 || static_cast<std::size_t>(d.Root) >= w.savedSpellEffects.size()) return {};
  SavedSpellEffect& live = w.savedSpellEffects[static_cast<std::size_t>(d.Root)];
  if (live.SE40 != 0) {
    retireSavedArea(w, index);
    return {};
  }
  const std::uint16_t arm = SpellArmOf(w, d.Spell);
  const CellEffect area{.Key = d.Key,
                        .Spell = d.Spell,
                        .Mode = d.Mode,
                        .Direction = static_cast<std::uint8_t>(live.AE48[2] >> 5)};
  switch (d.Mode) {
    case kAreaBlast: {
      const SavedSpellEffect effect = live;
      const std::int32_t radius = effect.AE48[1];
      const CellKeys cells = blastCellsInMap(w, keyX(d.Key), keyY(d.Key), radius);
      VM_CHECK(applySavedAreaPayload(w, cells, std::nullopt, area, effect));
      retireSavedArea(w, index);
      if (armRow(arm).burst) {
        VM_CHECK(releaseFireBallBursts(w, keyX(d.Key), keyY(d.Key), radius, 0));
      }
      return {};
    }
    case kAreaStaged: {
      if (live.AE4C != 0) {
        --live.AE4C;
        return {};
      }
      live.AE4C = kStageTicks - 1;
      const SavedSpellEffect effect = live;
      const CellKeys cells = ringStageCells(w, effect.AE48[3], area);
      recordPaint(w, observer, cells, area);
      VM_CHECK(applySavedAreaPayload(w, cells, std::nullopt, area, effect));
      // The payload may have reshaped the list; find the effect again.
      if (d.Root >= static_cast<std::int32_t>(w.savedSpellEffects.size())) return {};
      SavedSpellEffect& again = w.savedSpellEffects[static_cast<std::size_t>(d.Root)];
      ++again.AE48[3];
      if (again.AE48[3] >= areaArmOrEmpty(arm).stages) retireSavedArea(w, index);
      return {};
    }
    case kAreaLasting: {
      if (live.AE48[0] == 0) {
        paintSavedArea(w, index);
        return {};
      }
      if (live.AE4C == 0) {
        retireSavedArea(w, index);
        return {};
      }
      --live.AE4C;
      if (live.AE4C % kPulseEvery != 0) return {};
      const SavedSpellEffect effect = live;
      const CellKeys cells = cloudPulseCellsWithPaint(w, d.Key, arm, effect.AE48[1], {});
      return applySavedAreaPayload(w, cells, std::nullopt, area, effect);
    }
    default:
      return {};
  }
}

}  // namespace vellmark::sim
