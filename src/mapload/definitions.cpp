#include "mapload/definitions.h"

#include <algorithm>

#include "data/equipment.h"
#include "data/table.h"
#include "mapload/sourceitems.h"
#include "mapload/spellbooks.h"
#include "mapload/unitrows.h"

namespace vellmark::mapload {

Result<UnitRowDefinition> unitRowDefinition(const data::Table* table, int row,
                                            std::int64_t difficulty) {
  const data::Collection* units = table == nullptr ? nullptr : table->Units;
  const std::string name = units == nullptr ? std::string() : units->EntryName(row);
  const std::vector<std::int32_t> params =
      units == nullptr ? std::vector<std::int32_t>() : units->EntryParams(row);
  VM_TRY(data::UnitDef def, data::NewUnitDef(name, params));
  const std::int32_t own_to_hit = def.Combat.Values.ToHit;
  const data::CreatureDifficulty record = CreatureDifficultyOf(table);
  if (record.ByteDamage) def = def.ByteStoredDamage();
  VM_TRY(def, Adjust(record, difficulty, def));
  const std::vector<std::string> cells =
      units == nullptr ? std::vector<std::string>() : units->EntryStrings(row);
  VM_TRY(UnitWeapon weapon, unitWeaponItem(cells, table));
  if (weapon.Weapon) {
    const data::Combat folded = data::FoldWeapon(&*weapon.Weapon, own_to_hit, def.Combat);
    data::Combat& c = def.Combat;
    c.Values.DamageBase = folded.Values.DamageBase;
    c.Values.DamageSpread = folded.Values.DamageSpread;
    c.SecondaryDamage = folded.SecondaryDamage;
    c.Values.ToHit = folded.Values.ToHit;
    c.Values.Defence = folded.Values.Defence;
    c.AttackChargeTime = folded.AttackChargeTime;
    c.AttackRelaxTime = folded.AttackRelaxTime;
    c.SkillSlot = folded.SkillSlot;
    c.SpellName = folded.SpellName;
    c.SpellPower = folded.SpellPower;
  }
  def.Combat.Reach = unitReach(cells, table);
  UnitRowDefinition out{def, {}};
  if (weapon.Item != ItemInstance{}) {
    ItemInstance item = sourceWeaponItem(table, std::move(weapon.Item), *weapon.Weapon);
    // The item spell needs the mission's spell rules; only a weapon that casts asks for them.
    const bool casts = std::any_of(item.Effects.begin(), item.Effects.end(),
                                   [](const shopitem::ItemEffect& e) { return e.Kind == 41; });
    std::vector<sim::SpellRule> rules;
    if (casts && item.SourceEquipment.Class == 1 && !item.SourceEquipment.Spell.Present) {
      rules = SpellRules(table);
    }
    out.Worn = wornFromWeaponItem(SourceEquippedItem(table, std::move(item), rules));
  }
  return out;
}

Result<std::optional<UnitRowDefinition>> definitionFor(const data::Table* table,
                                                       std::int64_t difficulty,
                                                       const zmp::Unit& unit) {
  const Resolution r = Resolve(table, unit);
  if (r.Arm != kUnitsArm || !r.Found()) return std::optional<UnitRowDefinition>();
  VM_TRY(UnitRowDefinition d, unitRowDefinition(table, r.Index, difficulty));
  return std::optional<UnitRowDefinition>(std::move(d));
}

Result<std::optional<HumanRowDefinition>> definitionForHuman(const data::Table* table,
                                                             const Resolution* resolution,
                                                             const zmp::Unit& unit) {
  const Resolution r = resolution != nullptr ? *resolution : Resolve(table, unit);
  if (r.Arm == kUnitsArm || r.Index == 0 || table == nullptr || table->Humans == nullptr) {
    return std::optional<HumanRowDefinition>();
  }
  VM_TRY(data::HumanDef def,
         data::NewHumanDef(table->Humans->EntryName(r.Index), table->Humans->EntryParams(r.Index)));
  HumanRowDefinition out{def, {}, {}, std::nullopt};
  if (unit.Tail.SkipGear && (r.Arm == kServerIDArm || r.Arm == kHumansArm)) {
    return std::optional<HumanRowDefinition>(std::move(out));
  }
  VM_TRY(RowGear gear, HumanRowEquipment(table->Humans->EntryStrings(r.Index), table));
  out.Worn = std::move(gear.Worn);
  out.Carried = std::move(gear.Carried);
  out.Weapon = std::move(gear.Weapon);
  return std::optional<HumanRowDefinition>(std::move(out));
}

std::string personRowName(const data::Table* table, const zmp::Unit& unit) {
  const Resolution r = Resolve(table, unit);
  if (r.Arm == kUnitsArm || !r.Found() || table == nullptr || table->Humans == nullptr) return {};
  return table->Humans->EntryName(r.Index);
}

}  // namespace vellmark::mapload
