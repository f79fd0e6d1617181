// The gear a unit or human row names in its text cells: item cells read into the game's
// equipment with their item instances, where each item is worn, what is carried instead,
// which weapon the unit fights with, how far it reaches and whether it may hold a weapon.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/weapons.h"
#include "data/wear.h"
#include "errs/errs.h"
#include "shopitem/instance.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

using shopitem::ItemInstance;
// Entry i holds the item of equipment slot i + 1.
using WornList = std::array<ItemInstance, 12>;

struct WeaponCell {
  data::Weapon Weapon;
  ItemInstance Item;
};
struct ShieldCell {
  data::Shield Shield;
  ItemInstance Item;
};
struct ArmorCell {
  data::Armor Armor;
  ItemInstance Item;
};
Result<WeaponCell> resolveWeaponCell(std::string_view cell, const data::Table* table);
Result<ShieldCell> resolveShieldCell(std::string_view cell, const data::Table* table);
Result<ArmorCell> resolveArmorCell(std::string_view cell, const data::Table* table);

struct RowGear {
  WornList Worn{};
  std::vector<ItemInstance> Carried;
  std::optional<data::Weapon> Weapon;
};
// The gear of a row's cells: 0 the weapon, 1 the shield, 2 to 9 armour. A cell with a brace
// that does not read fails the reading, with what was placed before it.
struct RowGearRead {
  RowGear Gear;
  std::optional<Error> Fault;
};
RowGearRead wearRowItems(std::span<const std::string> cells, const data::Table* table);
// A human row's gear; slot 1 is emptied when its weapon cannot be held.
Result<RowGear> HumanRowEquipment(std::span<const std::string> cells, const data::Table* table);
// The gear of a generated character: the row's first ten cells with the weapon cell replaced,
// read as far as they read; slot 1 is emptied when the weapon cannot be held.
struct GeneratedGear {
  WornList Worn{};
  std::vector<ItemInstance> Carried;
};
GeneratedGear GeneratedWornItems(std::span<const std::string> cells, std::string_view weapon_cell,
                                 const data::Table* table);
// A row's gear by item codes, read as far as it reads.
struct RowCodes {
  std::vector<std::uint16_t> Carried;
  std::optional<data::Weapon> Weapon;
  std::array<std::uint16_t, 12> Worn{};
};
RowCodes wearRow(std::span<const std::string> cells, const data::Table* table);
// The worn item codes of a Humans row by slot; zeros for a row outside the table.
std::array<std::uint16_t, 12> RowOutfit(std::int64_t row, const data::Table* table);
// A list holding only the item, in its slot.
WornList wornFromWeaponItem(const ItemInstance& item);

std::optional<std::int32_t> weaponHands(const data::Weapon& weapon, const data::Table* table);
bool WeaponAllowsShield(std::uint16_t code, const data::Table* table);
bool carriable(const data::Weapon* weapon, const data::Table* table);
std::int32_t unitReach(std::span<const std::string> cells, const data::Table* table);
struct UnitWeapon {
  std::optional<data::Weapon> Weapon;
  ItemInstance Item;
};
// The first weapon among a creature row's cells.
Result<UnitWeapon> unitWeaponItem(std::span<const std::string> cells, const data::Table* table);

}  // namespace vellmark::mapload
