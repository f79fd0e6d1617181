#include "mapload/loadout.h"

#include <algorithm>
#include <map>

#include "data/table.h"
#include "data/wear.h"
#include "mapload/currentplayers.h"
#include "mapload/memberitems.h"
#include "mapload/party.h"
#include "mapload/partystock.h"

namespace vellmark::mapload {
namespace {

data::Equipment wornCodes(const WornList& worn) {
  data::Equipment e;
  for (std::size_t i = 0; i < worn.size(); ++i) e.slots[i] = {worn[i].Code};
  return e;
}

}  // namespace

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

ResolvedLoadout ResolveItemLoadout(const std::optional<data::Weapon>& weapon, bool materialized,
                                   const data::Table* table, const WornList& worn) {
  ResolvedLoadout out;
  const ItemInstance& hand = worn[0];
  out.Loadout.Weapon = currentWeapon(weapon ? &*weapon : nullptr, materialized, table, hand);
  if (table != nullptr && table->Shapes != nullptr && table->Materials != nullptr) {
    out.Loadout.Mod = data::FoldWear(table->Shapes, table->Materials, table->Shields, table->Armors,
                                     wornCodes(worn));
  }
  out.Loadout.Rules = TableRules(table);
  out.Ok = hand == ItemInstance{} || out.Loadout.Weapon.has_value();
  return out;
}

std::int32_t RotationSpeedBase(bool hired, std::int32_t kept, std::int32_t human_type,
                               const data::Table* table) {
  constexpr std::size_t kTypeParam = 16;
  if (!hired) return kDefaultRotationSpeed;
  if (kept > 0) return kept;
  if (table == nullptr || table->Humans == nullptr) return kDefaultRotationSpeed;
  const data::Collection& humans = *table->Humans;
  for (int row = 1; row < humans.Len(); ++row) {
    const std::vector<std::int32_t> p = humans.EntryParams(row);
    if (p.size() <= kTypeParam || p[kTypeParam] != human_type) continue;
    auto def = data::NewHumanDef(humans.EntryName(row), p);
    return def ? def->RotationSpeed : kDefaultRotationSpeed;
  }
  return kDefaultRotationSpeed;
}

void AddLayers(data::Loadout& loadout, std::span<const std::uint16_t> codes,
               const data::Table* table) {
  if (codes.empty() || table == nullptr || table->Shapes == nullptr ||
      table->Materials == nullptr) {
    return;
  }
  for (const std::uint16_t code : codes) {
    data::foldPiece(table->Shapes, table->Materials, table->Shields, table->Armors,
                    data::ItemCode{code}, loadout.Mod);
  }
}

data::Equipment EquipmentFromParty(const PartyMember& member) {
  const auto from = [](const WornCodes& worn) {
    data::Equipment e;
    for (std::size_t i = 0; i < worn.size(); ++i) e.slots[i] = {worn[i]};
    return e;
  };
  if (member.Carry) {
    return noWornItems(member.Carry->EquippedItems) ? from(member.Carry->Equipped)
                                                    : wornCodes(member.Carry->EquippedItems);
  }
  return noWornItems(member.WornItems) ? from(member.Worn) : wornCodes(member.WornItems);
}

data::Loadout PartyLoadout(const data::Table* table, const PartyMember& member) {
  WornList worn = MemberItemEquipment(table, member);
  std::vector<ItemInstance> carried = MemberCarriedItems(table, member);
  NormalizeShieldLoadout(&worn, &carried, table);
  data::Loadout l =
      ResolveItemLoadout(member.Weapon, member.WeaponMaterialized, table, worn).Loadout;
  AddLayers(l, MemberLayers(table, member), table);
  l.RotationSpeed =
      RotationSpeedBase(member.Hired(), member.HiredRotationSpeed, member.Class, table);
  return l;
}

std::vector<std::uint16_t> MemberLayers(const data::Table* table, const PartyMember& member) {
  std::vector<std::uint16_t> out;
  if (member.Layers.empty()) return out;
  std::map<std::uint16_t, std::int64_t> counts;
  for (const ItemInstance& item : MemberCarriedItems(table, member)) ++counts[item.Code];
  for (const std::uint16_t code : member.Layers) {
    auto it = counts.find(code);
    if (it == counts.end() || it->second <= 0) continue;
    --it->second;
    out.push_back(code);
  }
  return out;
}

int EquipTarget(std::uint16_t code, const data::Table* table) {
  if (table == nullptr || table->Shapes == nullptr || table->Materials == nullptr ||
      table->Weapons == nullptr || table->Armors == nullptr) {
    return 0;
  }
  const data::ItemCode c{code};
  const bool weapon =
      data::WeaponFromCode(c, table->Shapes, table->Materials, table->Weapons).has_value();
  const bool shield =
      !weapon && table->Shields != nullptr &&
      data::ShieldFromCode(c, table->Shapes, table->Materials, table->Shields).has_value();
  if (weapon || shield) return c.B();
  if (auto armor = data::ArmorFromCode(c, table->Shapes, table->Materials, table->Armors)) {
    return armor->Slot;
  }
  return 0;
}

}  // namespace vellmark::mapload
