#include "mapload/originalhuman.h"

#include "data/table.h"
#include "errs/errs.h"
#include "exact/exact.h"
#include "mapload/currentplayers.h"
#include "mapload/memberitems.h"
#include "mapload/partyload.h"
#include "mapload/sourceactors.h"
#include "sim/items.h"
#include "sim/speedword.h"

namespace vellmark::mapload {

namespace {

constexpr std::uint32_t kRecordVersion = 1;
constexpr std::uint8_t kHumanSource = 2;

// The carried items as a record keeps them: absent when the member carries nothing.
std::optional<std::vector<ItemInstance>> carriedRecord(const PartyMember& member) {
  std::vector<ItemInstance> carried = MemberCarriedItems(nullptr, member);
  if (carried.empty()) return std::nullopt;
  return carried;
}

std::int32_t signed16(std::uint16_t v) {
  return static_cast<std::int16_t>(v);
}

SpawnValues spawnFrom(const data::HumanState& state, const data::Table* table,
                      const PartyMember& member) {
  const std::optional<data::Weapon> weapon = MemberWeapon(table, member);
  SpawnValues out;
  out.Derived = state.Derived(weapon ? &*weapon : nullptr, state.MoverSpeed);
  currentHumanWeaponSpell(&out.Derived, table, member);
  out.Derived.SpeedModifier = 0;
  out.Health = signed16(state.Health);
  out.Mana = signed16(state.Mana);
  return out;
}

}  // namespace

OriginalHuman BindOriginalHuman(const PartyMember& member, const data::HumanState& state) {
  OriginalHuman record;
  record.Version = kRecordVersion;
  record.PartyID = member.ID;
  record.State = state;
  record.Equipment = MemberItemEquipment(nullptr, member);
  record.Inventory = carriedRecord(member);
  record.Weapon = member.Weapon;
  return record;
}

std::optional<data::HumanState> OriginalHumanState(const PartyMember& member) {
  if (!member.OriginalHuman) return std::nullopt;
  const OriginalHuman& record = *member.OriginalHuman;
  const data::HumanState& state = record.State;
  if (record.Retired || record.Version != kRecordVersion || record.PartyID != member.ID) {
    return std::nullopt;
  }
  if (member.Mage == state.Fighter || member.Hired() || member.PotionEffect) return std::nullopt;
  if (state.Hero() != member.Hero) return std::nullopt;
  if (!member.Carry || !member.Saved || record.Weapon != member.Weapon) return std::nullopt;
  if (record.Equipment != MemberItemEquipment(nullptr, member) ||
      record.Inventory != carriedRecord(member)) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < state.SkillXP.size(); ++i) {
    if (static_cast<std::uint32_t>(member.Carry->SkillXP[i]) != state.SkillXP[i]) {
      return std::nullopt;
    }
  }
  const Saved& saved = *member.Saved;
  if (saved.HP != signed16(state.Health) || saved.MaxHP != signed16(state.HealthMax) ||
      saved.Mana != signed16(state.Mana) || saved.MaxMana != signed16(state.ManaMax) ||
      saved.HealthRegenPeriod != state.HealthPeriod || saved.ManaRegenPeriod != state.ManaPeriod) {
    return std::nullopt;
  }
  return state;
}

void RetireOriginalHuman(PartyMember* member) {
  if (!member->OriginalHuman || member->OriginalHuman->Retired) return;
  member->OriginalHuman->Retired = true;
}

void setSavedPools(Saved& saved, const data::HumanState& state) {
  saved.HP = signed16(state.Health);
  saved.MaxHP = signed16(state.HealthMax);
  saved.Mana = signed16(state.Mana);
  saved.MaxMana = signed16(state.ManaMax);
}

Status ApplyOriginalHuman(PartyMember* member, const data::HumanState& state) {
  if (!member->Carry || !member->Saved) {
    return errs::fail("mapload: a human record needs the member's carry and saved record");
  }
  member->Hero = state.Hero();
  for (std::size_t i = 0; i < member->Carry->SkillXP.size(); ++i) {
    member->Carry->SkillXP[i] = exact::wrapInt32(state.SkillXP[i]);
  }
  setSavedPools(*member->Saved, state);
  member->OriginalHuman = BindOriginalHuman(*member, state);
  applyHumanLoad(member, state);
  return {};
}

Result<std::optional<SpawnValues>> originalHumanSpawn(const data::Table* table,
                                                      const PartyMember& member) {
  if (member.Carry && member.Carry->LiveLoad &&
      member.Carry->LiveLoad->Inventory.Source.Class == kHumanSource) {
    // The live record is newer than any kept one: its load and speed are the member's as it
    // left the last mission.
    const sim::ActorLoadSnapshot& live = *member.Carry->LiveLoad;
    const sim::SourceActor& source = live.Inventory.Source;
    data::HumanState state = SourceHumanState(live.Inventory.Accumulator, source);
    state.Weight = exact::wrapUint16(live.Inventory.OwnWeight);
    state.Load = exact::wrapUint16(live.Load);
    state.Capacity = exact::wrapUint16(live.Capacity);
    state.Speed = exact::wrapUint16(live.Movement.RawSpeed);
    SpawnValues out = spawnFrom(state, table, member);
    if (source.EquipmentRuntimePresent) {
      out.Derived.Combat.Reach = source.Reach;
      out.Derived.Combat.AttackChargeTime = source.AttackCharge;
      out.Derived.Combat.AttackRelaxTime = source.AttackRelax;
    }
    return out;
  }
  if (const auto state = OriginalHumanState(member)) return spawnFrom(*state, table, member);
  return std::optional<SpawnValues>{};
}

void currentHumanWeaponSpell(data::Derived* derived, const data::Table* table,
                             const PartyMember& member) {
  const WeaponSpell spell = currentItemWeaponSpell(member.Weapon ? &*member.Weapon : nullptr, table,
                                                   MemberItemEquipment(table, member)[0]);
  derived->Combat.SpellName = spell.Name;
  derived->Combat.SpellPower = spell.Power;
}

Status initializeOriginalHumanMovement(sim::World& w, std::span<const PartyMember> party,
                                       const Start& start) {
  sim::BindSourceDerive(
      w, [](std::int32_t accumulator, const rules::Rules& rules, const sim::SourceActor& record) {
        return deriveSourceActor(record, accumulator, rules);
      });
  for (std::size_t i = 0; i < party.size() && i < start.IDs.size(); ++i) {
    const PartyMember& m = party[i];
    const sim::EntityID id = start.IDs[i];
    if (const auto state = OriginalHumanState(m)) {
      sim::SetHumanMovement(w, static_cast<std::uint32_t>(id), exact::wrapInt16(state->Speed),
                            exact::wrapInt16(state->Load));
    }
    if (m.Carry && m.Carry->LiveLoad) VM_CHECK(sim::RestoreActorLoad(w, id, *m.Carry->LiveLoad));
  }
  return {};
}

}  // namespace vellmark::mapload
