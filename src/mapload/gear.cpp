#include "mapload/gear.h"

#include <algorithm>

#include "data/table.h"
#include "data/wearrule.h"
#include "mapload/iteminstance.h"
#include "mapload/sourceitems.h"

namespace vellmark::mapload {

namespace {

constexpr std::size_t kRowCells = 10;
constexpr std::size_t kRangeParam = 11, kHandsParam = 14, kHoldParam = 15;

int slotOf(std::uint16_t code) {
  return code >> 8 & 15;
}
bool wornSlot(int slot) {
  return slot >= 1 && slot <= 12;
}
bool explicitCell(std::string_view cell) {
  return cell.find('{') != std::string_view::npos;
}

// A shield (record class 3) or armour piece (class 2) read from a cell: the record holds the
// code's row, the kind and the defence and absorption as 16-bit words.
ItemInstance wearItem(const data::ItemCode code, std::span<const ItemEffect> effects,
                      std::uint8_t cls, std::int32_t own_kind, std::int32_t defence,
                      std::int32_t absorption, std::int32_t weight, const data::Table& table) {
  ItemInstance item = detail::equipmentInstance(code.value, effects, table);
  shopitem::SourceEquipment& r = item.SourceEquipment;
  r = {};
  r.Class = cls;
  r.DefinitionRow = static_cast<std::uint8_t>(code.D());
  r.OwnKind = static_cast<std::uint8_t>(own_kind);
  r.Defence[0] = static_cast<std::uint8_t>(defence);
  r.Defence[1] = static_cast<std::uint8_t>(defence >> 8);
  r.Defence[2] = static_cast<std::uint8_t>(absorption);
  r.Defence[3] = static_cast<std::uint8_t>(absorption >> 8);
  item.Weight = static_cast<std::int16_t>(weight);
  item.WeightPresent = true;
  item.Kind = 1;
  return item;
}

bool haveItemTables(const data::Table* t, const data::DataBinTable* kind) {
  return t != nullptr && t->Shapes != nullptr && t->Materials != nullptr && kind != nullptr;
}

}  // namespace

Result<WeaponCell> resolveWeaponCell(std::string_view cell, const data::Table* table) {
  const ItemCell read = ParseItemCell(cell, table);
  if (read.Fault) return errs::fail(*read.Fault);
  if (!haveItemTables(table, table == nullptr ? nullptr : table->Weapons)) {
    return errs::fail("item table is incomplete");
  }
  VM_TRY(data::Weapon weapon,
         data::ResolveWeapon(read.Name, table->Shapes, table->Materials, table->Weapons));
  for (const ItemEffect& e : read.Effects) {
    if (e.Kind != 41) continue;
    const int spell = static_cast<int>(e.Operand & 0xFFFF);
    if (spell != 0 && table->Spells != nullptr && spell < table->Spells->Len()) {
      weapon.SpellName = table->Spells->EntryName(spell);
      std::replace(weapon.SpellName.begin(), weapon.SpellName.end(), ' ', '_');
      weapon.SpellPower = static_cast<std::int32_t>(e.Operand >> 16);
    }
    break;
  }
  ItemInstance item = detail::equipmentInstance(weapon.Code.value, read.Effects, *table);
  item = sourceWeaponItem(table, std::move(item), weapon);
  return WeaponCell{std::move(weapon), std::move(item)};
}

Result<ShieldCell> resolveShieldCell(std::string_view cell, const data::Table* table) {
  const ItemCell read = ParseItemCell(cell, table);
  if (read.Fault) return errs::fail(*read.Fault);
  if (!haveItemTables(table, table == nullptr ? nullptr : table->Shields)) {
    return errs::fail("shield table is incomplete");
  }
  VM_TRY(data::Shield shield,
         data::ResolveShield(read.Name, table->Shapes, table->Materials, table->Shields));
  ItemInstance item = wearItem(shield.Code, read.Effects, 3, 0, shield.Defence, shield.Absorption,
                               shield.Weight, *table);
  return ShieldCell{std::move(shield), std::move(item)};
}

Result<ArmorCell> resolveArmorCell(std::string_view cell, const data::Table* table) {
  const ItemCell read = ParseItemCell(cell, table);
  if (read.Fault) return errs::fail(*read.Fault);
  if (!haveItemTables(table, table == nullptr ? nullptr : table->Armors)) {
    return errs::fail("armor table is incomplete");
  }
  VM_TRY(data::Armor armor,
         data::ResolveArmor(read.Name, table->Shapes, table->Materials, table->Armors));
  ItemInstance item = wearItem(armor.Code, read.Effects, 2, armor.Slot, armor.Defence,
                               armor.Absorption, armor.Weight, *table);
  return ArmorCell{std::move(armor), std::move(item)};
}

std::optional<std::int32_t> weaponHands(const data::Weapon& weapon, const data::Table* table) {
  if (!haveItemTables(table, table == nullptr ? nullptr : table->Weapons)) return std::nullopt;
  if (weapon.Row < 0 || weapon.Row >= table->Weapons->Len()) return std::nullopt;
  const std::vector<std::int32_t> p = table->Weapons->EntryParams(weapon.Row);
  if (p.size() <= kHandsParam) return std::nullopt;
  return p[kHandsParam];
}

bool WeaponAllowsShield(std::uint16_t code, const data::Table* table) {
  if (!haveItemTables(table, table == nullptr ? nullptr : table->Weapons)) return true;
  auto weapon =
      data::WeaponFromCode(data::ItemCode{code}, table->Shapes, table->Materials, table->Weapons);
  if (!weapon || weapon->AttackType >= 10) return false;
  const auto hands = weaponHands(*weapon, table);
  return hands && *hands != 2;
}

bool carriable(const data::Weapon* weapon, const data::Table* table) {
  if (weapon == nullptr || !haveItemTables(table, table == nullptr ? nullptr : table->Weapons)) {
    return false;
  }
  if (weapon->Row < 0 || weapon->Row >= table->Weapons->Len()) return true;
  const std::vector<std::int32_t> p = table->Weapons->EntryParams(weapon->Row);
  return p.size() <= kHoldParam || p[kHoldParam] != 0;
}

RowGearRead wearRowItems(std::span<const std::string> cells, const data::Table* table) {
  RowGearRead out;
  RowGear& g = out.Gear;
  const auto cell = [&](std::size_t i) -> std::string_view {
    return i < cells.size() ? std::string_view(cells[i]) : std::string_view();
  };
  const auto stop = [&](Error err) {
    out.Fault = std::move(err);
    g.Carried.clear();
    return out;
  };
  if (!cell(0).empty() && haveItemTables(table, table == nullptr ? nullptr : table->Weapons)) {
    auto w = resolveWeaponCell(cell(0), table);
    if (!w) {
      if (explicitCell(cell(0))) return stop(w.error());
    } else {
      g.Weapon = w->Weapon;
      const int slot = slotOf(w->Item.Code);
      if (wornSlot(slot)) g.Worn[static_cast<std::size_t>(slot - 1)] = w->Item;
    }
  }
  if (!cell(1).empty() && haveItemTables(table, table == nullptr ? nullptr : table->Shields)) {
    auto s = resolveShieldCell(cell(1), table);
    if (!s) {
      if (explicitCell(cell(1))) return stop(s.error());
    } else if (const int slot = slotOf(s->Item.Code); wornSlot(slot)) {
      const ItemInstance& hand = g.Worn[0];
      if (hand == ItemInstance{} || WeaponAllowsShield(hand.Code, table)) {
        g.Worn[static_cast<std::size_t>(slot - 1)] = s->Item;
      } else {
        g.Carried.insert(g.Carried.begin(), s->Item);
      }
    }
  }
  for (std::size_t i = 2; i < std::min(cells.size(), kRowCells); ++i) {
    if (cell(i).empty() || !haveItemTables(table, table == nullptr ? nullptr : table->Armors)) {
      continue;
    }
    auto a = resolveArmorCell(cell(i), table);
    if (!a) {
      if (explicitCell(cell(i))) return stop(a.error());
      continue;
    }
    const int slot = slotOf(a->Item.Code);
    if (wornSlot(slot)) {
      g.Worn[static_cast<std::size_t>(slot - 1)] = a->Item;
    } else {
      g.Carried.push_back(a->Item);
    }
  }
  return out;
}

Result<RowGear> HumanRowEquipment(std::span<const std::string> cells, const data::Table* table) {
  RowGearRead read = wearRowItems(cells, table);
  if (read.Fault) return errs::fail(*read.Fault);
  RowGear g = std::move(read.Gear);
  if (!carriable(g.Weapon ? &*g.Weapon : nullptr, table)) g.Worn[0] = {};
  return g;
}

std::array<std::uint16_t, 12> RowOutfit(std::int64_t row, const data::Table* table) {
  std::array<std::uint16_t, 12> codes{};
  if (table == nullptr || table->Humans == nullptr || row < 1 || row >= table->Humans->Len()) {
    return codes;
  }
  const RowCodes read = wearRow(table->Humans->EntryStrings(static_cast<int>(row)), table);
  codes = read.Worn;
  if (!carriable(read.Weapon ? &*read.Weapon : nullptr, table)) codes[0] = 0;
  return codes;
}

RowCodes wearRow(std::span<const std::string> cells, const data::Table* table) {
  const RowGear g = wearRowItems(cells, table).Gear;
  RowCodes out;
  out.Weapon = g.Weapon;
  for (std::size_t i = 0; i < out.Worn.size(); ++i) out.Worn[i] = g.Worn[i].Code;
  for (const ItemInstance& item : g.Carried) out.Carried.push_back(item.Code);
  return out;
}

GeneratedGear GeneratedWornItems(std::span<const std::string> cells, std::string_view weapon_cell,
                                 const data::Table* table) {
  std::vector<std::string> row(kRowCells);
  std::copy_n(cells.begin(), std::min(cells.size(), kRowCells), row.begin());
  row[0] = weapon_cell;
  RowGear g = wearRowItems(row, table).Gear;
  if (!carriable(g.Weapon ? &*g.Weapon : nullptr, table)) g.Worn[0] = {};
  return {std::move(g.Worn), std::move(g.Carried)};
}

WornList wornFromWeaponItem(const ItemInstance& item) {
  WornList worn{};
  const int slot = slotOf(item.Code);
  if (wornSlot(slot)) worn[static_cast<std::size_t>(slot - 1)] = item;
  return worn;
}

std::int32_t unitReach(std::span<const std::string> cells, const data::Table* table) {
  if (!haveItemTables(table, table == nullptr ? nullptr : table->Weapons)) return 1;
  std::int32_t reach = 1;
  for (const std::string& c : cells) {
    if (c.empty()) continue;
    if (const auto range = data::WeaponRange(c, table->Shapes, table->Materials, table->Weapons)) {
      reach += *range - 1;
    }
  }
  return reach;
}

Result<UnitWeapon> unitWeaponItem(std::span<const std::string> cells, const data::Table* table) {
  if (!haveItemTables(table, table == nullptr ? nullptr : table->Weapons)) return UnitWeapon{};
  for (const std::string& c : cells) {
    if (c.empty()) continue;
    auto w = resolveWeaponCell(c, table);
    if (w) return UnitWeapon{w->Weapon, w->Item};
    if (explicitCell(c)) return errs::fail(w.error());
  }
  return UnitWeapon{};
}

}  // namespace vellmark::mapload
