// The current players a mission started from a map begins with, by each game's policy; and
// the weapon a party member or an item stands for, with its weapon spell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "data/weapons.h"
#include "errs/errs.h"
#include "formats/zmp/map.h"
#include "shopitem/instance.h"

namespace vellmark::data {
class Table;
}
namespace vellmark::sim {
struct World;
}

namespace vellmark::mapload {

using PlayerPolicy = Status (*)(sim::World&, const zmp::Map*);
// One player per map player record and per unit owner, in slot order.
Status SlotPlayers(sim::World& w, const zmp::Map* map);
// Leaves the current players as they are.
Status NoFreshPlayers(sim::World& w, const zmp::Map* map);
// Runs the table's policy; the slot policy without a table or a policy.
Status initializeCurrentPlayers(sim::World& w, const zmp::Map* map, const data::Table* table);

// The weapon an item stands for: from its game-form equipment record when it has one, else
// from the item tables.
std::optional<data::Weapon> CurrentItemWeapon(const data::Table* table,
                                              const shopitem::ItemInstance& item);

struct WeaponSpell {
  std::string Name;  // the spell's name with its blanks as underscores
  std::int32_t Power = 0;
  friend bool operator==(const WeaponSpell&, const WeaponSpell&) = default;
};
WeaponSpell currentItemWeaponSpell(const data::Weapon* fallback, const data::Table* table,
                                   const shopitem::ItemInstance& item);
struct PartyMember;
// The member's current weapon: its own record, or what its first worn item stands for.
std::optional<data::Weapon> MemberWeapon(const data::Table* table, const PartyMember& member);
// A member's weapon: its own record, or what its first worn item stands for.
std::optional<data::Weapon> currentWeapon(const data::Weapon* own, bool materialized,
                                          const data::Table* table,
                                          const shopitem::ItemInstance& worn);

}  // namespace vellmark::mapload
