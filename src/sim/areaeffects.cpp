#include "sim/areaeffects.h"

#include <algorithm>
#include <set>

#include "gofmt/gofmt.h"
#include "sim/areadrivers.h"
#include "sim/blow.h"
#include "sim/castevents.h"
#include "sim/cellentry.h"
#include "sim/cells.h"
#include "sim/combat.h"
#include "sim/effectorder.h"
#include "sim/effectpass.h"
#include "sim/fireball.h"
#include "sim/heading.h"
#include "sim/motions.h"
#include "sim/notyet.h"
#include "sim/savedcells.h"
#include "sim/scripts.h"
#include "sim/spellarms.h"
#include "sim/spelldeliveries.h"
#include "sim/spelleffect.h"
#include "sim/spellformula.h"
#include "sim/structures.h"
#include "sim/tables.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint16_t kFireWallArm = 3;

bool holds(const CellKeys& cells, std::uint16_t key) {
  return std::find(cells.begin(), cells.end(), key) != cells.end();
}

std::uint16_t armOf(const World& w, std::uint16_t spell) {
  return SpellArmOf(w, spell);
}

int layerOfArm(std::uint16_t arm) {
  const auto& layers = packageTables().areaLayerSlots;
  for (std::size_t l = 0; l < layers.size(); ++l) {
    if (layers[l] == arm) return static_cast<int>(l);
  }
  return -1;
}

// The damage pair of a hit at a power, reduced to low bytes unless whole values are allowed.
SpellDamage hitDamage(const World& w, const SpellRule& rule, std::int32_t power) {
  const SpellRow& row = worldSpellRow(w);
  SpellDamage d = damageUnder(row, w.rules, rule, power);
  if (!(row.wholeColumns && (rule.DamageMin > 255 || rule.DamageMax > 255))) {
    d.Base &= 0xFF;
    d.Spread &= 0xFF;
  }
  return d;
}

// The sacrifice of a staged fire program: the caster's health and mana become the pair.
void drainSacrifice(World& w, CellEffect& fx, std::int32_t power) {
  const std::int64_t c = indexOfEntity(w.entities, fx.Caster);
  if (!fx.HasCaster || c < 0) return;
  Entity& e = w.entities[static_cast<std::size_t>(c)];
  const std::int64_t s = std::int64_t{static_cast<std::int16_t>(e.HP)} +
                         std::int64_t{static_cast<std::int16_t>(e.Mana)};
  const std::int64_t lo = std::min<std::int64_t>(s, 255);
  fx.DamageMin = static_cast<std::int32_t>(lo);
  fx.DamageMax = static_cast<std::int32_t>(
      lo + std::min<std::int64_t>(std::min<std::int64_t>(s + power, 512) - lo, 255));
  const std::int32_t before = e.HP;
  e.HP = 1;
  if (e.ActorLoad.Source.Class != 0) e.ActorLoad.Source.Stats[8] = 1;
  observeLoss(w, static_cast<std::size_t>(c), before);
  Entity& again = w.entities[static_cast<std::size_t>(c)];
  again.Mana = 0;
  if (again.ActorLoad.Source.Class != 0) again.ActorLoad.Source.Stats[11] = 0;
}

// Stage k of a staged area: painted on the record, recorded and hit.
Status paintStage(World& w, CellEffect& fx, std::int32_t k, const SpellRule& rule,
                  CastObservation* observer) {
  const CellKeys cells = ringStageCells(w, k, fx);
  fx.Cells = canonicalCells(cells);
  recordPaint(w, observer, cells, fx);
  return applyAreaCells(w, cells, fx, rule);
}

std::uint16_t areaLife(const World& w, const SpellRule& rule, std::int32_t power) {
  return spellDurationOf(worldSpellRow(w), w.rules, rule, power, kAreaLifeDuration);
}

}  // namespace

std::uint32_t payloadOwner(const SavedActorCell& c, std::size_t layer) {
  const std::size_t at = 20 + 4 * layer;
  return std::uint32_t{c.Payload[at]} | std::uint32_t{c.Payload[at + 1]} << 8 |
         std::uint32_t{c.Payload[at + 2]} << 16 | std::uint32_t{c.Payload[at + 3]} << 24;
}

// The game-form block list follows the dynamic plane: every blocked cell inside the margin.
void refreshSavedBlocks(World& w) {
  if (!w.savedCellPlanes || !w.savedMotion) return;
  std::vector<SavedActorBlock> blocks;
  blocks.reserve(w.savedMotion->Blocks.size());
  for (std::size_t k = 2055; k <= 60909; ++k) {
    const std::uint8_t dyn = w.savedCellPlanes->Dynamic[k];
    if (dyn > 15) {
      blocks.push_back({.Cell = static_cast<std::uint16_t>(k),
                        .Dyn = dyn,
                        .Static = w.savedCellPlanes->Static[k]});
    }
  }
  w.savedMotion->Blocks = std::move(blocks);
}

const SavedCellRecord* cellRecordOf(const World& w, std::uint16_t key) {
  const auto& list = w.savedCellRecords;
  const auto it =
      std::lower_bound(list.begin(), list.end(), key,
                       [](const SavedCellRecord& r, std::uint16_t k) { return r.Cell < k; });
  return it != list.end() && it->Cell == key ? &*it : nullptr;
}

std::uint8_t areaKindOf(const SpellRule& rule) {
  if (rule.Distribution == 5) return kAreaStaged;
  return rule.AreaDuration <= 0 ? kAreaBlast : kAreaLasting;
}

const AreaArmRow& areaArmOfSpell(const World& w, std::uint16_t spell) {
  return areaArmOrEmpty(armOf(w, spell));
}

std::uint8_t areaDirection(const World& w, const AreaLanding& a) {
  if (w.game.areaHeading == 0 && a.fixedFacing) {
    return static_cast<std::uint8_t>(((a.facing + 16) >> 5) & 7);
  }
  const std::int32_t h = headingOf(std::int64_t{a.x} - a.fromX, std::int64_t{a.y} - a.fromY);
  return static_cast<std::uint8_t>((h >> 5) & 7);
}

std::string areaLandingText(const World& w, std::int32_t power, std::int32_t x, std::int32_t y,
                            const SpellRule& rule) {
  if (!rule.Area) return {};
  const std::uint8_t kind = areaKindOf(rule);
  if (kind == kAreaBlast) return areaPaintIssue(w, x, y, rule);
  if (kind == kAreaStaged && areaArmOrEmpty(ArmID(rule)).stages == 0) {
    return "row selects a staged program its spell id has none of";
  }
  if (areaLife(w, rule, power) == 0) return "area lifetime is zero";
  return areaPaintIssue(w, x, y, rule);
}

Result<CastRefusal> areaLandingRefusal(const World& w, std::int32_t power, std::int32_t x,
                                       std::int32_t y, const SpellRule& rule) {
  const std::string text = areaLandingText(w, power, x, y, rule);
  if (text.empty()) return CastRefusal{};
  return castRefusal(text);
}

Result<bool> landAreaWith(World& w, const AreaLanding& a, CastObservation* observer,
                          const SpellRule& in) {
  if (in.Delivery == 2) {
    if (!areaLandingText(w, a.power, a.x, a.y, in).empty()) return false;
    queueSpellDelivery(w, SpellDelivery{.Caster = a.caster,
                                        .HasCaster = a.hasCaster,
                                        .FromX = a.fromX,
                                        .FromY = a.fromY,
                                        .X = a.x,
                                        .Y = a.y,
                                        .Rule = in,
                                        .Power = a.power,
                                        .AtCell = true,
                                        .Facing = a.facing,
                                        .FixedFacing = a.fixedFacing,
                                        .aim = {.Target = a.target, .Has = a.hasTarget}});
    return true;
  }
  SpellRule rule = in;
  std::uint8_t kind = areaKindOf(rule);
  const std::optional<AreaSaveState>& state = a.state;
  if (state) {
    kind = state->Mode;
    rule.Radius = state->Radius;
    // Saved areas are keyed, blasts, staged or lasting; anything else has no landing.
    if (kind > kAreaLasting) return false;
  } else if (!areaLandingText(w, a.power, a.x, a.y, rule).empty()) {
    return false;
  }
  const std::uint16_t arm = ArmID(rule);
  const AreaArmRow& row = areaArmOrEmpty(arm);
  CellEffect fx{.Key = cellKey(a.x, a.y),
                .Spell = rule.ID,
                .Caster = a.caster,
                .HasCaster = a.hasCaster,
                .Power = static_cast<std::uint16_t>(a.power),
                .Mode = kind,
                .Direction = state ? state->Direction : areaDirection(w, a)};
  if (state) {
    fx.Current = CurrentAreaPayload{.Radius = state->Radius,
                                    .Payload = state->Payload.value_or(SavedEffect{})};
  }
  if (row.sacrifice) drainSacrifice(w, fx, a.power);
  if (kind == kAreaStaged) {
    fx.Remaining = areaLife(w, rule, a.power);
    if (row.stageDelay == 0) {
      VM_CHECK(paintStage(w, fx, 0, rule, observer));
    }
    return addAreaEffect(w, std::move(fx));
  }
  if (kind == kAreaLasting || kind == kAreaKeyed) {
    fx.Remaining =
        state ? state->Remaining : static_cast<std::uint16_t>(areaLife(w, rule, a.power) - 1);
    fx.Cells = lastingAreaCells(w, a.x, a.y, fx.Direction, rule, rule.Radius);
    resolveLayerConflicts(w, fx);
    scorchCells(w, arm, fx.Cells);
    return addAreaEffect(w, std::move(fx));
  }
  // A blast lands at once and is never kept.
  const CellKeys blast = blastCellsInMap(w, a.x, a.y, rule.Radius);
  fx.Cells = canonicalCells(blast);
  resolveLayerConflicts(w, fx);
  {
    HeldWindow hold(w);
    for (std::uint16_t k : fx.Cells) {
      VM_CHECK(recomputeSavedCell(w, k));
      VM_TRY(const bool gone, deleteEmptyAreaCell(w, k));
      (void)gone;
    }
  }
  refreshSavedBlocks(w);
  VM_CHECK(applyAreaCells(w, blast, fx, rule));
  if (armRowOf(rule).burst) {
    const std::int64_t c = indexOfEntity(w.entities, a.caster);
    const std::uint32_t owner =
        a.hasCaster && c >= 0 ? w.entities[static_cast<std::size_t>(c)].Owner : 0;
    VM_CHECK(releaseFireBallBursts(w, a.x, a.y, rule.Radius, owner));
  }
  return true;
}

HeldWindow::HeldWindow(World& w) : w_(w), held_(w.savedCellPlanes.has_value()) {
  if (held_) ++w_.costWindow.hold;
}

HeldWindow::~HeldWindow() {
  if (held_) --w_.costWindow.hold;
}

CellKeys lastingAreaCells(const World& w, std::int32_t x, std::int32_t y, std::uint8_t direction,
                          const SpellRule& rule, std::int32_t radius) {
  if (rule.Distribution != 4) return diamondCells(w, x, y, radius);
  CellKeys cells = wallCells(w, x, y, direction);
  if (areaArmOrEmpty(ArmID(rule)).blocking) skipOccupiedGround(w, cells);
  return cells;
}

Result<bool> landArea(World& w, std::int32_t power, EntityID caster, bool has_caster,
                      std::int32_t from_x, std::int32_t from_y, std::int32_t x, std::int32_t y,
                      CastObservation* observer, const SpellRule& rule) {
  const AreaLanding a{.power = power,
                      .caster = caster,
                      .hasCaster = has_caster,
                      .fromX = from_x,
                      .fromY = from_y,
                      .x = x,
                      .y = y};
  return landAreaWith(w, a, observer, rule);
}

Result<bool> landAreaAimed(World& w, EntityID target, std::int32_t power, EntityID caster,
                           std::int32_t from_x, std::int32_t from_y, std::int32_t aim_x,
                           std::int32_t aim_y, std::uint8_t facing, CastObservation* observer,
                           const SpellRule& rule) {
  const AreaLanding a{.target = target,
                      .hasTarget = true,
                      .power = power,
                      .caster = caster,
                      .hasCaster = indexOfEntity(w.entities, caster) >= 0,
                      .fromX = from_x,
                      .fromY = from_y,
                      .x = aim_x,
                      .y = aim_y,
                      .facing = facing,
                      .fixedFacing = true};
  return landAreaWith(w, a, observer, rule);
}

Result<bool> addAreaEffect(World& w, CellEffect fx) {
  if (fx.Spell == 0 || (fx.Remaining == 0 && fx.Mode != kAreaLasting)) return false;
  const bool live =
      w.effectOrder.has_value() || w.savedSpellGraph.has_value() || !w.deliveries.empty();
  if (live) keepEffectOrderBeforeAdding(w);
  const bool wall = areaArmOfSpell(w, fx.Spell).blocking;
  w.effects.push_back(std::move(fx));
  if (live) noteAddedEffect(w, 3, w.effects.size() - 1);
  const CellEffect& added = w.effects.back();
  if (added.Mode == kAreaLasting) {
    {
      HeldWindow hold(w);
      for (std::uint16_t k : added.Cells) {
        if (!w.savedCellPlanes) continue;
        VM_CHECK(createSavedCell(w, k));
        VM_CHECK(recomputeSavedCell(w, k));
      }
    }
    refreshSavedBlocks(w);
  }
  if (wall) setWallCells(w, w.effects.back().Cells, true);
  return true;
}

Status clearAreaCells(World& w, const CellEffect& fx) {
  if (fx.Mode != kAreaLasting) return {};
  {
    HeldWindow hold(w);
    if (areaArmOfSpell(w, fx.Spell).blocking) setWallCells(w, fx.Cells, false);
    for (std::uint16_t k : fx.Cells) {
      VM_CHECK(recomputeSavedCell(w, k));
      VM_TRY(const bool gone, deleteEmptyAreaCell(w, k));
      (void)gone;
    }
  }
  refreshSavedBlocks(w);
  return {};
}

Result<bool> tickCellEffect(World& w, std::size_t index, CastObservation* observer) {
  CellEffect fx = w.effects[index];
  const bool ends = (fx.Current && fx.Current->Stopped) ||
                    (fx.Mode == kAreaLasting ? fx.Remaining == 0 : fx.Remaining <= 1);
  if (ends) {
    w.effects[index].Cells.clear();
    VM_CHECK(clearAreaCells(w, fx));
    return false;
  }
  --fx.Remaining;
  const SpellRule* found = firstSpellRow(w.spells, fx.Spell);
  if (found == nullptr) {
    w.effects[index] = std::move(fx);
    return true;
  }
  SpellRule rule = *found;
  if (fx.Current) rule.Radius = fx.Current->Radius;
  const std::uint16_t arm = ArmID(rule);
  const AreaArmRow& row = areaArmOrEmpty(arm);
  if (fx.Mode == kAreaStaged) {
    ++fx.Phase;
    const std::int32_t d = std::int32_t{fx.Phase} - row.stageDelay;
    if (d >= 0 && d % 3 == 0) {
      const std::int32_t k = d / 3;
      VM_CHECK(paintStage(w, fx, k, rule, observer));
      if (k + 1 >= row.stages) {
        w.effects[index] = fx;
        VM_CHECK(clearAreaCells(w, fx));
        return false;
      }
    }
  } else if (fx.Mode == kAreaLasting) {
    ++fx.Phase;
    if ((fx.Remaining & 15) == 0) {
      const CellKeys cells = cloudPulseCellsWithPaint(w, fx.Key, arm, rule.Radius, {});
      VM_CHECK(applyAreaCells(w, cells, fx, rule));
    }
  }
  w.effects[index] = std::move(fx);
  return true;
}

void setCellEffectTime(World& w, std::int32_t x, std::int32_t y, std::uint16_t spell,
                       std::uint16_t value) {
  const std::uint16_t key = cellKey(x, y);
  for (std::size_t i = w.effects.size(); i-- > 0;) {
    CellEffect& fx = w.effects[i];
    if (fx.Spell != spell) continue;
    if (fx.Mode == kAreaKeyed && fx.Key == key) fx.Remaining = value;
    if (fx.Mode == kAreaLasting && holds(fx.Cells, key)) {
      fx.Remaining = value;
      return;
    }
  }
}

std::vector<CellEffectView> CellEffects(const World& w) {
  std::vector<CellEffectView> out;
  for (const CellEffect& fx : w.effects) {
    CellEffectView v{.X = keyX(fx.Key),
                     .Y = keyY(fx.Key),
                     .Spell = fx.Spell,
                     .Remaining = fx.Remaining,
                     .Power = fx.Power,
                     .Mode = fx.Mode,
                     .Phase = fx.Phase,
                     .Caster = fx.Caster,
                     .HasCaster = fx.HasCaster};
    for (std::uint16_t k : fx.Cells) v.Cells.emplace_back(keyX(k), keyY(k));
    out.push_back(std::move(v));
  }
  return out;
}

std::int32_t FireWallCount(const World& w, std::int32_t x, std::int32_t y) {
  return areaLayerPresent(w, cellKey(x, y), kFireWallArm) ? 1 : 0;
}

bool areaHitAllowed(const World& w, std::int64_t caster, const Entity& v, const SpellRule& rule) {
  if (rule.AreaHits == 0 || caster < 0 || static_cast<std::size_t>(caster) >= w.entities.size()) {
    return true;
  }
  const Entity& c = w.entities[static_cast<std::size_t>(caster)];
  if (v.ID == c.ID || (v.Owner != 0 && v.Owner == c.Owner)) return false;
  if (rule.AreaHits != 2) return true;
  if (c.Owner < 1 || c.Owner > 49 || v.Owner < 1 || v.Owner > 49) return false;
  return w.relations.Hostile(c.Owner, v.Owner);
}

Status applyAreaCells(World& w, const CellKeys& cells, const CellEffect& fx, const SpellRule& in) {
  if (fx.Current) {
    // A restored area hits with the payload it was saved with, not the formula.
    const std::optional<EntityID> by =
        fx.HasCaster ? std::optional<EntityID>(fx.Caster) : std::nullopt;
    return applySavedAreaPayload(
        w, cells, by, fx, SavedSpellEffect{.Class = kAreaEffectClass, .AE44 = fx.Current->Payload});
  }
  const std::uint16_t arm = ArmID(in);
  const AreaArmRow& row = areaArmOrEmpty(arm);
  scorchCells(w, arm, cells);
  SpellRule rule = in;
  std::int32_t power = fx.Power;
  if (fx.DamageMin != 0 || fx.DamageMax != 0) {
    rule.DamageMin = fx.DamageMin;
    rule.DamageMax = fx.DamageMax;
    rule.Damaging = true;
    power = 0;
  }
  const std::int64_t caster = fx.HasCaster ? indexOfEntity(w.entities, fx.Caster) : -1;
  const bool blows = caster >= 0 && areaHitCountsAsBlow(w, rule);
  for (std::uint16_t k : cells) {
    auto [ground, air] = cellLayerOccupants(w, keyX(k), keyY(k));
    if (fx.Mode != kAreaLasting) ground.insert(ground.end(), air.begin(), air.end());
    for (std::size_t v : ground) {
      if (v >= w.entities.size()) continue;
      VM_TRY(const bool targetable, spellTargetable(w, v, rule));
      if (!targetable || !areaHitAllowed(w, caster, w.entities[v], rule)) continue;
      if (row.blocking) continue;
      SpellRule hit = rule;
      std::int32_t hit_power = power;
      if (row.sizeScaled) {
        const SpellDamage d = hitDamage(w, rule, power);
        const std::int64_t s = std::max<std::int64_t>(w.entities[v].TokenSize, 1);
        hit.DamageMin = static_cast<std::int32_t>(d.Base / (s * s));
        hit.DamageMax = static_cast<std::int32_t>(d.Base / (s * s) + d.Spread / (s * s));
        hit_power = 0;
      }
      VM_TRY(const bool landed,
             ordinaryAreaEffect(w, caster, static_cast<std::int64_t>(v), hit_power, hit));
      if (!landed || v >= w.entities.size()) continue;
      Entity& e = w.entities[v];
      e.SpellFX = 4;
      e.SpellFXSpell = rule.ID <= 255 ? static_cast<std::uint8_t>(rule.ID) : 0;
      if (blows) {
        flipOnBlowWith(w, static_cast<std::size_t>(caster), v, 1,
                       w.game.blowRelation == 1 ? reverseHostileOnAreaGate : reverseHostileOnBlow);
      }
    }
    if (fx.Mode != kAreaLasting && !row.harmless && rule.Damaging) {
      VM_TRY(const bool struck, applyStructureSpellAt(w, keyX(k), keyY(k), power, rule));
      (void)struck;
    }
  }
  return {};
}

Result<bool> applyStructureSpellAt(World& w, std::int32_t x, std::int32_t y, std::int32_t power,
                                   const SpellRule& rule) {
  const std::int64_t at = structureSlotOf(w, cellKey(x, y));
  if (at < 0 || static_cast<std::size_t>(at) >= w.structures.size()) return false;
  const SpellDamage d = hitDamage(w, rule, power);
  Structure& s = w.structures[static_cast<std::size_t>(at)];
  std::int64_t damage = 0;
  if (s.MaxHealth != 0 && d.Spread != 0) {
    damage = std::max<std::int64_t>(
        std::int64_t{w.rng.uniform(static_cast<std::int32_t>(d.Spread))} + d.Base - 5, 0);
  }
  if (!w.buildingCasters.empty() && s.MaxHealth != 0 && damage >= s.Field42) {
    const std::uint16_t cell = cellKey(s.Col, s.Row);
    std::erase_if(w.buildingCasters, [&](const BuildingCaster& b) { return b.Cell == cell; });
  }
  s.Field42 =
      static_cast<std::uint16_t>(std::max<std::int64_t>(std::int64_t{s.Field42} - damage, 0));
  return true;
}

void resolveLayerConflicts(World& w, CellEffect& fx) {
  const AreaArmRow& row = areaArmOfSpell(w, fx.Spell);
  if (!row.replacesAny()) return;
  if (row.blockedBy != 0) {
    std::erase_if(fx.Cells, [&](std::uint16_t k) { return areaLayerPresent(w, k, row.blockedBy); });
  }
  for (CellEffect& other : w.effects) {
    if (other.Mode != kAreaLasting || !row.displaces(armOf(w, other.Spell))) continue;
    std::erase_if(other.Cells, [&](std::uint16_t k) { return holds(fx.Cells, k); });
  }
  const auto& layers = packageTables().areaLayerSlots;
  for (std::uint16_t k : fx.Cells) {
    for (std::size_t l = 0; l < layers.size(); ++l) {
      if (row.displaces(layers[l])) clearSavedAreaLayer(w, k, l);
    }
  }
}

bool retainedAreaLayerPresent(const World& w, std::uint16_t key, std::uint16_t arm) {
  const int l = layerOfArm(arm);
  if (l < 0) return false;
  const SavedCellRecord* r = cellRecordOf(w, key);
  return r != nullptr && r->SpellEffects[static_cast<std::size_t>(l)] != 0;
}

bool areaLayerPresent(const World& w, std::uint16_t key, std::uint16_t arm) {
  for (const CellEffect& fx : w.effects) {
    if (fx.Mode == kAreaLasting && armOf(w, fx.Spell) == arm && holds(fx.Cells, key)) return true;
  }
  return retainedAreaLayerPresent(w, key, arm);
}

bool nativeAreaCellPresent(const World& w, std::uint16_t key) {
  for (std::uint16_t arm : packageTables().areaLayerSlots) {
    for (const CellEffect& fx : w.effects) {
      if (fx.Mode == kAreaLasting && armOf(w, fx.Spell) == arm && holds(fx.Cells, key)) return true;
    }
  }
  return false;
}

CellKeys cloudPulseCellsWithPaint(const World& w, std::uint16_t key, std::uint16_t arm,
                                  std::int32_t r, const CellKeys& extra) {
  CellKeys out;
  const std::int64_t kx = keyX(key);
  const std::int64_t ky = keyY(key);
  const std::int64_t x_end = std::min<std::int64_t>(kx + r, std::min(w.bounds.Width - 1, 255));
  const std::int64_t y_end = std::min<std::int64_t>(ky + r, std::min(w.bounds.Height - 1, 255));
  for (std::int64_t x = std::max<std::int64_t>(kx - r, 0); x <= x_end; ++x) {
    for (std::int64_t y = std::max<std::int64_t>(ky - r, 0); y <= y_end; ++y) {
      const std::uint16_t k = cellKey(x, y);
      if (holds(extra, k) || areaLayerPresent(w, k, arm)) out.push_back(k);
    }
  }
  return out;
}

std::string areaPaintIssue(const World& w, std::int32_t x, std::int32_t y, const SpellRule& rule) {
  if (!areaArmOrEmpty(ArmID(rule)).replacesAny()) return {};
  if (auto fault = savedWorldEffectsFault(w)) return fault->message();
  std::int64_t r = rule.Radius;
  if (rule.Distribution == 4) r = std::max<std::int64_t>(r, 2);
  const std::int64_t x_end = std::min<std::int64_t>(x + r, std::min(w.bounds.Width - 1, 255));
  const std::int64_t y_end = std::min<std::int64_t>(y + r, std::min(w.bounds.Height - 1, 255));
  for (std::int64_t cx = std::max<std::int64_t>(x - r, 0); cx <= x_end; ++cx) {
    for (std::int64_t cy = std::max<std::int64_t>(y - r, 0); cy <= y_end; ++cy) {
      const std::uint16_t k = cellKey(cx, cy);
      const SavedCellRecord* rec = cellRecordOf(w, k);
      const SavedActorCell* cell = motionCell(w, k);
      if (rec != nullptr && std::any_of(rec->SpellEffects.begin(), rec->SpellEffects.end(),
                                        [](std::uint32_t o) { return o != 0; })) {
        if (cell == nullptr) return "area layer lacks its current Cell payload";
        if (cell->Payload[2] != rec->LayerCount) return "area current layer count owners differ";
        for (std::size_t l = 0; l < 6; ++l) {
          if (payloadOwner(*cell, l) != rec->SpellEffects[l]) {
            return "area current layer payload owners differ";
          }
        }
      }
      if (cell != nullptr) {
        std::string issue = savedCellRecomputeIssue(w, k);
        if (!issue.empty()) return issue;
        if (w.savedCellPlanes && w.savedCellPlanes->CostKnown[k] == 0) {
          return "new area cell construction lacks known current cost";
        }
      }
      if (!w.savedCellPlanes) {
        for (std::uint16_t arm : packageTables().areaLayerSlots) {
          if (!areaLayerPresent(w, k, arm)) continue;
          const bool own =
              std::any_of(w.effects.begin(), w.effects.end(), [&](const CellEffect& fx) {
                return fx.Mode == kAreaLasting && armOf(w, fx.Spell) == arm && holds(fx.Cells, k);
              });
          if (!own) return "area layer lacks saved current cell authority";
        }
      }
    }
  }
  return {};
}

void clearSavedAreaLayer(World& w, std::uint16_t key, std::size_t layer) {
  auto it = std::lower_bound(w.savedCellRecords.begin(), w.savedCellRecords.end(), key,
                             [](const SavedCellRecord& r, std::uint16_t k) { return r.Cell < k; });
  if (it == w.savedCellRecords.end() || it->Cell != key || it->SpellEffects[layer] == 0) return;
  HeldWindow hold(w);
  const std::uint32_t owner = it->SpellEffects[layer];
  it->SpellEffects[layer] = 0;
  it->LayerCount = static_cast<std::uint8_t>(std::count_if(
      it->SpellEffects.begin(), it->SpellEffects.end(), [](std::uint32_t o) { return o != 0; }));
  const std::uint8_t count = it->LayerCount;
  for (SavedActorCell& c : w.cellRecords) {
    if (c.Cell != key) continue;
    for (std::size_t b = 0; b < 4; ++b) c.Payload[20 + 4 * layer + b] = 0;
    c.Payload[2] = count;
  }
  if (w.savedWorldEffects) {
    for (SavedAreaDriver& d : w.savedWorldEffects->Areas) {
      if (d.Layer == layer && d.Identity == owner) std::erase(d.Cells, key);
    }
  }
  (void)recomputeSavedCell(w, key);
}

Result<bool> deleteEmptyAreaCell(World& w, std::uint16_t key) {
  if (nativeAreaCellPresent(w, key) || !w.savedCellPlanes) return false;
  const std::uint8_t dyn = w.savedCellPlanes->Dynamic[key];
  VM_TRY(const bool deleted, deleteEmptySavedCell(w, key));
  if (!deleted) return false;
  w.savedCellPlanes->Dynamic[key] = dyn;
  std::erase_if(w.savedCellRecords, [&](const SavedCellRecord& r) { return r.Cell == key; });
  return true;
}

bool HasNativeAreaEffects(const World& w) {
  return !w.effects.empty();
}

std::optional<Error> areaOwnershipFault(const World& w) {
  std::set<std::pair<std::uint16_t, std::uint16_t>> seen;
  for (const CellEffect& fx : w.effects) {
    if (fx.Mode > 3 || fx.Direction > 7) return Error("sim: invalid area mode/direction");
    if (fx.Mode != kAreaLasting) continue;
    for (std::uint16_t k : fx.Cells) {
      if (!seen.insert({k, fx.Spell}).second || retainedAreaLayerPresent(w, k, fx.Spell)) {
        return gofmt::errorf("sim: duplicate current area layer owner at %04x spell %d", k,
                             fx.Spell);
      }
    }
  }
  return std::nullopt;
}

void scorchCells(World& w, std::uint16_t arm, const CellKeys& cells) {
  if (!areaArmOrEmpty(arm).scorches) return;
  for (std::uint16_t k : cells) {
    if (keyX(k) >= w.bounds.Width || keyY(k) >= w.bounds.Height) continue;
    auto it = std::lower_bound(w.scorchedCells.begin(), w.scorchedCells.end(), k);
    if (it == w.scorchedCells.end() || *it != k) w.scorchedCells.insert(it, k);
  }
}

std::optional<std::vector<std::uint16_t>> ScorchedCells(const World& w) {
  if (w.scorchedCells.empty()) return std::nullopt;
  return w.scorchedCells;
}

}  // namespace vellmark::sim
