#include "sim/sourceequip.h"

#include <algorithm>

#include "exact/exact.h"
#include "sim/items_registry.h"
#include "sim/leform.h"
#include "sim/source.h"
#include "sim/spells.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

template <class Equipment, class F>
void eachEquipmentField(Equipment& s, F& f) {
  f(s.Class);
  f(s.DefinitionRow);
  f(s.OwnKind);
  for (auto& b : s.Attack) f(b);
  for (auto& b : s.Defence) f(b);
  f(s.Definition.Present);
  f(s.Definition.AttackType);
  f(s.Definition.Hands);
  f(s.Definition.Charge);
  f(s.Definition.Relax);
  f(s.Definition.Suitable);
  f(s.Spell.Present);
  f(s.Spell.ID);
  f(s.Spell.Range);
  f(s.Spell.Defensive);
  f(s.Spell.ManaCost);
  f(s.EffectsUnsupported);
}

template <std::size_t N>
std::int64_t wordAt(const std::array<std::uint8_t, N>& b, std::size_t k) {
  return std::int64_t{b[k]} | (std::int64_t{b[k + 1]} << 8);
}

std::uint8_t addByte(std::uint8_t v, std::int32_t d, std::int64_t by) {
  return exact::wrapUint8(std::int64_t{v} + d * by);
}

std::uint16_t addWord(std::uint16_t v, std::int32_t d, std::int64_t by) {
  return exact::wrapUint16(std::int64_t{v} + d * by);
}

void markProfileChanged(Entity& e) {
  if (e.CurrentProfileBasis == 1) e.CurrentProfileBasis = 2;
}

// The load band a derivation depends on; without a capacity limit the load itself.
std::int32_t loadBand(std::int32_t load, std::int32_t capacity) {
  return capacity == -1 ? load : load / capacity;
}

}  // namespace

std::optional<Error> Validate(const SourceEquipment& s) {
  const bool weapon = s.Class == 1;
  if (s.Class > 3 || (s.Class == 0 && s != SourceEquipment{})) {
    return Error("sim: invalid source equipment class/residue");
  }
  const bool attack = std::ranges::any_of(s.Attack, [](std::uint8_t b) { return b != 0; });
  if ((!weapon && attack) || (s.Class == 3 && s.OwnKind != 0)) {
    return Error("sim: source equipment has another class's members");
  }
  const SourceWeaponDefinition& d = s.Definition;
  const bool definition_values =
      d.AttackType != 0 || d.Hands != 0 || d.Charge != 0 || d.Relax != 0 || d.Suitable != 0;
  if ((!weapon && (d.Present || definition_values)) || (!d.Present && definition_values)) {
    return Error("sim: invalid source equipment definition residue");
  }
  const SourceItemSpell& sp = s.Spell;
  const bool spell_values = sp.ID != 0 || sp.Range != 0 || sp.Defensive != 0 || sp.ManaCost != 0;
  if ((!weapon && (sp.Present || spell_values)) || (!sp.Present && spell_values)) {
    return Error("sim: invalid source equipment Spell residue");
  }
  return std::nullopt;
}

void putSourceEquipment(std::span<std::uint8_t> dst, const SourceEquipment& s) {
  detail::PutLE p{dst};
  eachEquipmentField(s, p);
}

SourceEquipment getSourceEquipment(std::span<const std::uint8_t> src) {
  SourceEquipment s;
  detail::GetLE g{src};
  eachEquipmentField(s, g);
  return s;
}

SourceSlotChoice sourceEquipmentSlot(const ItemInstance& item, const SourceActor& record) {
  const SourceEquipment& s = item.SourceEquipment;
  if (Empty(item) || !item.WeightPresent || s.EffectsUnsupported || Validate(s)) return {};
  switch (s.Class) {
    case 1: {
      const auto type = static_cast<std::uint32_t>(s.Definition.AttackType);
      const bool usable = type <= 5 || type == 11 || type == 12;
      return {1, record.EquipmentRuntimePresent && s.Definition.Present && usable};
    }
    case 2:
      return {s.OwnKind, record.Class == 2 && s.OwnKind >= 3 && s.OwnKind <= 12};
    case 3:
      return {2, s.DefinitionRow != 0};
    default:
      return {};
  }
}

bool sourceNeedsBothHands(const ItemInstance& item) {
  const SourceEquipment& s = item.SourceEquipment;
  const bool one_hand = s.Class == 1 && s.Definition.Present && s.Definition.AttackType < 10 &&
                        s.Definition.Hands != 2;
  return !one_hand;
}

bool sourceWeaponFields(World& w, std::size_t row, std::int32_t d, const ItemInstance& item) {
  Entity& e = w.entities[row];
  SourceActor r = SourceNow(e);
  const auto& a = item.SourceEquipment.Attack;
  const auto& def = item.SourceEquipment.Defence;
  const std::int32_t type = item.SourceEquipment.Definition.AttackType;
  const bool on = d > 0;
  data::HumanAttack& ma = r.Modifier.Attack;
  if (type < 10) {
    ma.DamageBase = addByte(ma.DamageBase, d, a[14]);
    ma.DamageSpread = addByte(ma.DamageSpread, d, a[15]);
    r.Modifier.Defence.Defence = addWord(r.Modifier.Defence.Defence, d, wordAt(def, 0));
    ma.ElementalBase = on ? a[19] : 0;
    ma.ElementalSpread = on ? a[20] : 0;
    ma.ElementalKind = on ? a[21] : 0;
    ma.ToHit = addWord(ma.ToHit, d, wordAt(a, 0));
    r.Attack.Active = on ? exact::wrapUint8(type) : 0;
  } else {
    // Elemental weapons deal their damage as the elemental pair and hit with the bare skill.
    ma.ElementalBase = addByte(ma.ElementalBase, d, a[14]);
    ma.ElementalSpread = addByte(ma.ElementalSpread, d, a[15]);
    ma.ElementalKind = on ? exact::wrapUint8(std::int64_t{type} - 10) : 0;
    ma.ToHit = on ? r.Attack.Skill[0] : addWord(ma.ToHit, d, wordAt(a, 0));
    r.Attack.Active = 0;
  }
  markProfileChanged(e);
  publishSource(w, row, r);
  return deriveSource(w, row);
}

void sourceWeaponWorn(World& w, std::size_t row, const ItemInstance& item) {
  Entity& e = w.entities[row];
  const SourceWeaponDefinition& d = item.SourceEquipment.Definition;
  if (e.ActorLoad.Source.Class == 2) {
    if (d.Charge != -1) e.AttackCharge = d.Charge & 0xFF;
    if (d.Relax != -1) e.AttackRelax = d.Relax & 0xFF;
  }
  e.Reach = exact::wrapUint8(std::int64_t{e.Reach} + item.SourceEquipment.OwnKind - 1);
  e.ActorLoad.Source = SourceNow(e);
}

void sourceWeaponRemoved(World& w, std::size_t row, const ItemInstance& item) {
  Entity& e = w.entities[row];
  e.Reach = exact::wrapUint8(std::int64_t{e.Reach} - (item.SourceEquipment.OwnKind - 1));
  e.AttackCharge = 8;
  e.AttackRelax = 4;
  e.ActorLoad.Source = SourceNow(e);
}

void sourceEquipmentDefence(World& w, std::size_t row, std::int32_t d, const ItemInstance& item) {
  Entity& e = w.entities[row];
  SourceActor r = SourceNow(e);
  const auto& def = item.SourceEquipment.Defence;
  const auto apply = [&](data::HumanDefence& x) {
    x.Defence = addWord(x.Defence, d, wordAt(def, 0));
    x.Absorption = addWord(x.Absorption, d, wordAt(def, 2));
    for (std::size_t i = 0; i < x.Protection.size(); ++i) {
      x.Protection[i] = addWord(x.Protection[i], d, wordAt(def, 4 + 2 * i));
    }
    for (std::size_t i = 0; i < x.Resistance.size(); ++i) {
      x.Resistance[i] = addByte(x.Resistance[i], d, def[16 + i]);
    }
  };
  apply(r.Defence);
  apply(r.Modifier.Defence);
  markProfileChanged(e);
  publishSource(w, row, r);
}

bool sourceEquipmentLoad(World& w, std::size_t row, std::int32_t delta) {
  const bool ok = [&] {
    Entity& e = w.entities[row];
    if (e.Capacity == 0) return false;
    const std::int32_t old_load = e.Load;
    e.ActorLoad.OwnWeight = exact::wrapInt16(std::int64_t{e.ActorLoad.OwnWeight} + delta);
    const std::int32_t load = CurrentLoad(e.ActorLoad);
    e.Load = load;
    e.HumanMovement.Load = load;
    e.ActorLoad.Source = SourceNow(e);
    if (loadBand(old_load, e.Capacity) == loadBand(load, e.Capacity)) return true;
    return deriveSource(w, row);
  }();
  // The registry's pack follows the unit whatever the outcome; a registry left inconsistent is
  // caught by the validation every move runs before it commits.
  (void)syncSavedPack(w, row);
  return ok;
}

ItemInstance CloneSplitItemValue(std::span<const SpellRule> spells, const ItemInstance& item) {
  ItemInstance out = item;
  out.ObjectID = 0;
  SourceItemSpell& sp = out.SourceEquipment.Spell;
  if (!sp.Present) return out;
  sp = {.Present = true, .ID = sp.ID};
  const auto rule = std::ranges::find_if(spells, [&](const SpellRule& s) { return s.ID == sp.ID; });
  if (rule != spells.end()) {
    sp.ID = static_cast<std::uint8_t>(rule->ID & 0xFF);
    sp.Range = rule->MaxRange;
    sp.Defensive = rule->Defensive ? 1 : 0;
    sp.ManaCost = exact::wrapUint16(rule->ManaCost);
  }
  return out;
}

}  // namespace vellmark::sim
