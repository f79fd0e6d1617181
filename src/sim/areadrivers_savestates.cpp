// The world's live areas in the game's area save form, with what the game's record cannot hold
// kept beside it, and the world's saved spell effects as the save side reads and replaces them.
#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "sim/areadrivers.h"
#include "sim/areaeffects.h"
#include "sim/effectpayload.h"
#include "sim/spellarms.h"
#include "sim/spelldeliveries.h"
#include "sim/spells.h"
#include "sim/tables.h"
#include "sim/world.h"

namespace vellmark::sim {

SavedEffect areaSavePayload(const World& w, const CellEffect& a, const SpellRule& r) {
  if (a.DamageMin != 0 || a.DamageMax != 0) {
    return directDamagePayload(a.Spell, a.DamageMin, std::int64_t{a.DamageMax} - a.DamageMin,
                               r.School);
  }
  if (!r.Damaging && areaArmOrEmpty(SpellArmOf(w, a.Spell)).harmless) {
    return SavedEffect{.Class = kPlainEffectClass, .E0C = exact::wrapUint8(a.Spell)};
  }
  SavedEffect p = preparedSpellPayload(w, a.Power, -1, r);
  p.E0C = exact::wrapUint8(a.Spell);
  return p;
}

Result<std::vector<AreaSaveState>> NativeAreaSaveStates(const World& w) {
  std::vector<AreaSaveState> out;
  out.reserve(w.effects.size());
  for (const CellEffect& a : w.effects) {
    const SpellRule* r = firstSpellRow(w.spells, a.Spell);
    if (r == nullptr) {
      return errs::fail(gofmt::errorf("sim: current area %d has no spell rule", a.Spell));
    }
    AreaSaveState s{.Key = a.Key,
                    .Spell = a.Spell,
                    .Remaining = a.Remaining,
                    .Mode = a.Mode,
                    .Radius = r->Radius,
                    .Direction = a.Direction,
                    .Cells = a.Cells,
                    .Payload = areaSavePayload(w, a, *r),
                    .Policy = {.DerivedPayload = !a.Current,
                               .Power = a.Power,
                               .Caster = a.Caster,
                               .HasCaster = a.HasCaster}};
    if (a.Mode == kAreaLasting) s.Policy.CloudPhase = a.Phase;
    if (a.Mode == kAreaStaged) {
      s.Policy.RingLife = a.Remaining;
      const AreaArmRow& row = areaArmOrEmpty(SpellArmOf(w, a.Spell));
      if (row.savesCells) s.Policy.RingCells = a.Cells;
      // The ticks since the stage before the next one, in the game's 16 bits.
      const std::uint16_t c = exact::wrapUint16(std::int64_t{a.Phase} - row.stageDelay + 3);
      s.Stage = exact::wrapUint8(c / 3);
      s.Remaining = static_cast<std::uint16_t>(2 - c % 3);
    }
    if (a.Current) {
      s.Payload = a.Current->Payload;
      s.Radius = a.Current->Radius;
      s.Stopped = a.Current->Stopped;
    }
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<SavedSpellEffect> SavedSpellEffects(const World& w) {
  return w.savedSpellEffects;
}

void SetSavedSpellEffects(World& w, const std::vector<SavedSpellEffect>& effects) {
  w.savedSpellEffects = effects;
}

}  // namespace vellmark::sim
