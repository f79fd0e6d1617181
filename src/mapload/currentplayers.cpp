#include "mapload/currentplayers.h"

#include <algorithm>
#include <array>
#include <vector>

#include "data/table.h"
#include "mapload/itemnames.h"
#include "mapload/memberitems.h"
#include "mapload/party.h"
#include "sim/groups.h"
#include "sim/players.h"
#include "sim/world.h"

namespace vellmark::mapload {

namespace {

constexpr std::array<PlayerPolicy, 2> kPolicies = {SlotPlayers, NoFreshPlayers};

bool emptyItem(const shopitem::ItemInstance& item) {
  return item == shopitem::ItemInstance{};
}

bool bareCode(const shopitem::ItemInstance& item) {
  shopitem::ItemInstance code_only;
  code_only.Code = item.Code;
  return item == code_only;
}

std::int32_t le16(const std::uint8_t* p) {
  return p[0] | p[1] << 8;
}

}  // namespace

Status NoFreshPlayers(sim::World&, const zmp::Map*) {
  return {};
}

Status SlotPlayers(sim::World& w, const zmp::Map* map) {
  const std::size_t records = map == nullptr ? 0 : map->Groups.size();
  std::vector<std::uint32_t> slots;
  for (std::size_t k = 1; k <= records; ++k) slots.push_back(static_cast<std::uint32_t>(k));
  for (const sim::Entity& e : w.entities) {
    if (std::find(slots.begin(), slots.end(), e.Owner) == slots.end()) slots.push_back(e.Owner);
  }
  std::sort(slots.begin(), slots.end());
  std::vector<sim::SavedGroupPlayer> players;
  std::vector<sim::PlayerParticipant> participants;
  for (std::size_t j = 0; j < slots.size(); ++j) {
    const auto id = static_cast<std::uint32_t>(j + 1);
    const std::uint32_t slot = slots[j];
    players.push_back({.ID = id, .Slot = slot});
    std::uint32_t value = slot == 1 ? 0 : 1;
    if (slot >= 1 && slot <= records) value = map->Groups[slot - 1].Participant;
    participants.push_back({.PlayerID = id, .Value = value});
  }
  return sim::RestoreCurrentPlayers(w, players, participants, true);
}

Status initializeCurrentPlayers(sim::World& w, const zmp::Map* map, const data::Table* table) {
  PlayerPolicy policy = SlotPlayers;
  if (table != nullptr && table->FreshPlayers && *table->FreshPlayers < kPolicies.size()) {
    policy = kPolicies[*table->FreshPlayers];
  }
  return policy(w, map);
}

WeaponSpell currentItemWeaponSpell(const data::Weapon* fallback, const data::Table* table,
                                   const shopitem::ItemInstance& item) {
  for (const shopitem::ItemEffect& e : item.Effects) {
    if (e.Kind != 41) continue;
    WeaponSpell s;
    s.Power = static_cast<std::int16_t>(e.Operand >> 16);
    const int spell = static_cast<int>(e.Operand & 0xFFFF);
    if (table != nullptr && table->Spells != nullptr && spell != 0 &&
        spell < table->Spells->Len()) {
      s.Name = table->Spells->EntryName(spell);
      std::replace(s.Name.begin(), s.Name.end(), ' ', '_');
    }
    return s;
  }
  if (fallback != nullptr && bareCode(item) && fallback->Code.value == item.Code) {
    return {fallback->SpellName, fallback->SpellPower};
  }
  return {};
}

std::optional<data::Weapon> CurrentItemWeapon(const data::Table* table,
                                              const shopitem::ItemInstance& item) {
  if (emptyItem(item)) return std::nullopt;
  data::Weapon w;
  bool read = false;
  if (table != nullptr) {
    auto decoded = data::WeaponFromCode(data::ItemCode{item.Code}, table->Shapes, table->Materials,
                                        table->Weapons);
    if (decoded) {
      w = std::move(*decoded);
      read = true;
    }
  }
  const shopitem::SourceEquipment& r = item.SourceEquipment;
  if (r.Class == 1) {
    if (!r.Definition.Present) return std::nullopt;
    w.Row = r.DefinitionRow;
    w.ToHit = le16(r.Attack.data());
    w.DamageBase = r.Attack[14];
    w.DamageSpread = r.Attack[15];
    w.Defence = le16(r.Defence.data());
    w.Range = r.OwnKind;
    w.AttackType = r.Definition.AttackType;
    w.ChargeTime = r.Definition.Charge;
    w.RelaxTime = r.Definition.Relax;
  } else if (r.Class != 0 || !read) {
    return std::nullopt;
  }
  w.Code = data::ItemCode{item.Code};
  if (item.WeightPresent) w.Weight = item.Weight;
  const WeaponSpell spell = currentItemWeaponSpell(nullptr, table, item);
  w.SpellName = spell.Name;
  w.SpellPower = spell.Power;
  return w;
}

std::optional<data::Weapon> currentWeapon(const data::Weapon* own, bool materialized,
                                          const data::Table* table,
                                          const shopitem::ItemInstance& worn) {
  if (emptyItem(worn)) {
    if (materialized || own == nullptr) return std::nullopt;
    return *own;
  }
  auto w = CurrentItemWeapon(table, worn);
  if (!w) return w;
  const WeaponSpell spell = currentItemWeaponSpell(own, table, worn);
  w->SpellName = spell.Name;
  w->SpellPower = spell.Power;
  ItemSubject subject{.Code = worn.Code, .Form = 1};
  if (own != nullptr && own->Code.value == worn.Code) subject.Saved = own->Name;
  w->Name = ItemDisplayName(table, subject);
  return w;
}

std::optional<data::Weapon> MemberWeapon(const data::Table* table, const PartyMember& member) {
  return currentWeapon(member.Weapon ? &*member.Weapon : nullptr, member.WeaponMaterialized, table,
                       MemberItemEquipment(table, member)[0]);
}

}  // namespace vellmark::mapload
