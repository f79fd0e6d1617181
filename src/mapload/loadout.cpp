#include "mapload/loadout.h"

#include "data/table.h"

namespace vellmark::mapload {

rules::Rules TableRules(const data::Table* table) {
  rules::Rules r;
  if (table == nullptr) return r;
  if (table->SchoolPoolExperience) r = r.WithSchoolPoolExperience();
  if (table->ClassStatCaps) r = r.WithClassStatCaps();
  return r;
}

ResolvedLoadout ResolveEquipmentLoadout(const std::optional<data::Weapon>& weapon,
                                        bool materialized, const data::Table* table,
                                        const data::Equipment& equipment) {
  ResolvedLoadout out;
  const data::ItemCode code = equipment.slots[0];
  if (code.value != 0) {
    if (weapon && weapon->Code == code) {
      out.Loadout.Weapon = weapon;
    } else {
      if (table == nullptr) return {};
      auto made = data::WeaponFromCode(code, table->Shapes, table->Materials, table->Weapons);
      if (!made) return {};
      out.Loadout.Weapon = std::move(*made);
    }
  } else if (!materialized) {
    out.Loadout.Weapon = weapon;
  }
  if (table != nullptr && table->Shapes != nullptr && table->Materials != nullptr) {
    out.Loadout.Mod =
        data::FoldWear(table->Shapes, table->Materials, table->Shields, table->Armors, equipment);
  }
  out.Loadout.Rules = TableRules(table);
  out.Ok = true;
  return out;
}

}  // namespace vellmark::mapload
