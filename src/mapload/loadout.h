// What a person has in hand and on for its derivation: the weapon, the bonuses its worn
// shield and armour fold into, and the table's rules.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "data/equipment.h"
#include "data/heroes.h"
#include "mapload/gear.h"
#include "rules/rules.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

struct PartyMember;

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

// The loadout of twelve worn items: the weapon the weapon-slot item makes (with an empty slot,
// the given weapon unless it is materialized), and the wear of the items' codes. It holds when
// the weapon slot is empty or its item makes a weapon; Mod and Rules are filled either way.
ResolvedLoadout ResolveItemLoadout(const std::optional<data::Weapon>& weapon, bool materialized,
                                   const data::Table* table, const WornList& worn);

// The turning speed a member starts from: a hired member keeps its own speed when it has one,
// else takes the speed of the first Humans row of its type; everyone else turns at the default.
inline constexpr std::int32_t kDefaultRotationSpeed = 16;
std::int32_t RotationSpeedBase(bool hired, std::int32_t kept, std::int32_t human_type,
                               const data::Table* table);

// Folds carried items worn as extra figure layers into the loadout's modifiers, each as a worn
// piece would add its protection. Nothing happens without the item scale tables.
void AddLayers(data::Loadout& loadout, std::span<const std::uint16_t> codes,
               const data::Table* table);

// The worn item codes of a member: those of its carry when it has one, else its own; a list
// that holds no instance gives its codes, one that holds any gives its instances' codes.
data::Equipment EquipmentFromParty(const PartyMember& member);

// A member's loadout: its worn items with a forbidden shield pushed out, the layers it still
// carries, and its turning speed.
data::Loadout PartyLoadout(const data::Table* table, const PartyMember& member);

// The member's layer codes that its carried items back, one carried item each, in the order
// of its layers.
std::vector<std::uint16_t> MemberLayers(const data::Table* table, const PartyMember& member);

// The equipment slot (1 to 12) an item code is worn in; 0 when it is not wearable.
int EquipTarget(std::uint16_t code, const data::Table* table);

}  // namespace vellmark::mapload
