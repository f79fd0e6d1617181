// What a person has in hand and on for its derivation: the weapon, the bonuses its worn
// shield and armour fold into, and the table's rules.
#pragma once

#include <optional>

#include "data/equipment.h"
#include "data/heroes.h"
#include "rules/rules.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

// The table's rules with its school-pool experience and class stat-cap switches.
rules::Rules TableRules(const data::Table* table);

struct ResolvedLoadout {
  data::Loadout Loadout;
  bool Ok = false;
};
// The loadout of a weapon (a materialized one is dropped with an empty weapon slot) and twelve
// worn codes. A weapon-slot code the weapon does not carry is resolved anew; one that resolves
// to nothing, or any without a table, gives a zero loadout and no answer.
ResolvedLoadout ResolveEquipmentLoadout(const std::optional<data::Weapon>& weapon,
                                        bool materialized, const data::Table* table,
                                        const data::Equipment& equipment);

}  // namespace vellmark::mapload
