#include "mapload/memberitems.h"

#include <algorithm>

#include "mapload/iteminstance.h"
#include "mapload/party.h"

namespace vellmark::mapload {
namespace {

constexpr std::uint8_t kWeaponSpellEffect = 41;

ItemInstance bare(std::uint16_t code) {
  ItemInstance item;
  item.Code = code;
  return item;
}

}  // namespace

bool noWornItems(const WornList& worn) {
  return std::all_of(worn.begin(), worn.end(),
                     [](const ItemInstance& i) { return i == ItemInstance{}; });
}

WornList memberItemEquipment(const PartyMember& member) {
  return member.Carry ? member.Carry->EquippedItems : member.WornItems;
}

WornList MemberItemEquipment(const data::Table* table, const PartyMember& member) {
  WornList worn = memberItemEquipment(member);
  if (!noWornItems(worn)) return worn;
  if (member.Carry) {
    for (std::size_t i = 0; i < worn.size(); ++i) worn[i] = bare(member.Carry->Equipped[i]);
    return worn;
  }
  for (std::size_t i = 0; i < worn.size(); ++i) {
    worn[i] = ItemInstanceFromCode(member.Worn[i], table);
  }
  ItemInstance& hand = worn[0];
  if (!member.Weapon || hand.Code == 0 || member.Weapon->SpellName.empty()) return worn;
  const auto spell = SpellIDByToken(table, member.Weapon->SpellName);
  if (!spell) return worn;
  const auto power = static_cast<std::uint32_t>(member.Weapon->SpellPower) & 0xFFFF;
  const auto id = static_cast<std::uint32_t>(*spell) & 0xFFFF;
  hand.Effects.push_back({.Kind = kWeaponSpellEffect, .Mode = 0, .Operand = power << 16 | id});
  hand.Price = RepriceItemInstance(table, hand);
  return worn;
}

std::vector<ItemInstance> MemberCarriedItems(const data::Table* table, const PartyMember& member) {
  std::vector<ItemInstance> out;
  if (member.Carry) {
    if (!member.Carry->ItemInstances.empty()) return member.Carry->ItemInstances;
    out.reserve(member.Carry->Items.size());
    for (const std::uint16_t code : member.Carry->Items) out.push_back(bare(code));
    return out;
  }
  if (!member.CarriedItems.empty()) return member.CarriedItems;
  out.reserve(member.Carried.size());
  for (const std::uint16_t code : member.Carried) out.push_back(ItemInstanceFromCode(code, table));
  return out;
}

}  // namespace vellmark::mapload
