#include "mapload/partypotions.h"

#include "data/table.h"
#include "gofmt/gofmt.h"
#include "mapload/loadout.h"
#include "mapload/potions.h"
#include "mapload/siege.h"
#include "mapload/spawn.h"
#include "sim/items_ops.h"

namespace vellmark::mapload {

namespace {

constexpr std::uint8_t kHumanSource = 2;

bool liveHumanSource(const PartyMember& m) {
  return m.Carry && m.Carry->LiveLoad && m.Carry->LiveLoad->Inventory.Source.Class == kHumanSource;
}

// What a siege hire shows: its spawn block's values, with the member's own body.
SpawnValues siegeDisplay(const PartyMember& member, const SpawnBlock& b) {
  SpawnValues out;
  data::Derived& d = out.Derived;
  d.Stats = {
      .Body = member.Hero.Stats.Body, .Reaction = b.Reaction, .Mind = b.Mind, .Spirit = b.Spirit};
  d.HealthMax = b.MaxHP;
  d.ManaMax = b.MaxMana;
  d.Combat = b.Combat;
  d.Protections.Protection = b.Protection;
  for (std::size_t i = 0; i < b.Resistance.size(); ++i) {
    d.Protections.Resistance[i] = b.Resistance[i];
  }
  d.Speed = b.Speed;
  d.Sight = b.ScanRange;
  d.HealthRegeneration = b.HealthRegeneration;
  d.ManaRegeneration = b.ManaRegeneration;
  d.RotationSpeed = b.RotationSpeed;
  d.SecondaryDamage = b.SecondaryDamage;
  out.Health = b.MaxHP;
  out.Mana = b.Mana;
  return out;
}

// The absorption and regeneration a lingering potion effect gives, projected onto a scratch
// unit holding the values shown so far.
void projectPotion(const sim::AttachedEffect& fx, SpawnValues& shown) {
  data::Derived& d = shown.Derived;
  sim::Entity scratch;
  scratch.HP = shown.Health;
  scratch.MaxHP = d.HealthMax;
  scratch.Mana = shown.Mana;
  scratch.MaxMana = d.ManaMax;
  scratch.Absorption = d.Combat.Values.Absorption;
  scratch.HealthRegeneration = d.HealthRegeneration;
  scratch.ManaRegeneration = d.ManaRegeneration;
  const auto [projected, landed] = sim::ProjectPotionEffect(fx, scratch);
  if (!landed) return;
  d.Combat.Values.Absorption = projected.Absorption;
  d.HealthRegeneration = projected.HealthRegeneration;
  d.ManaRegeneration = projected.ManaRegeneration;
}

}  // namespace

Result<SpawnValues> PartyDisplayWithTable(const data::Table* table, const PartyMember& member) {
  SpawnValues shown;
  // A unit member whose definition fails shows as any other member.
  std::optional<SiegeDefinition> siege;
  if (member.UnitMember()) {
    if (auto made = siegeDefinition(table, member)) siege = std::move(*made);
  }
  if (siege) {
    shown = siegeDisplay(member, siege->Block);
  } else {
    auto spawned = PartySpawnWithTable(table, member);
    if (!spawned) return spawned;
    shown = std::move(*spawned);
  }
  if (member.Saved) {
    auto original = originalHumanSpawn(table, member);
    if (!original) return std::unexpected(original.error());
    if (!*original) {
      shown.Health = member.Saved->HP;
      shown.Derived.HealthMax = member.Saved->MaxHP;
      shown.Mana = member.Saved->Mana;
      shown.Derived.ManaMax = member.Saved->MaxMana;
    }
  }
  if (member.PotionEffect && !liveHumanSource(member)) projectPotion(*member.PotionEffect, shown);
  return shown;
}

Status initializePotions(sim::World& w, std::span<const PartyMember> party,
                         const data::Table* table, const Start& start,
                         std::vector<std::string>* passed_over) {
  const rules::Rules rules = table != nullptr ? TableRules(table) : rules::Rules{};
  for (std::size_t i = 0; i < party.size() && i < start.IDs.size(); ++i) {
    const PartyMember& m = party[i];
    const sim::EntityID id = start.IDs[i];
    auto spawned = PartySpawnWithTable(table, m);
    if (!spawned) return std::unexpected(spawned.error());
    sim::SetPotionHeadroom(w, id, PotionHeadroom(m.Profile, m.Hero, spawned->Derived, rules));
    if (!m.PotionEffect) continue;
    // Whether the effect comes back is the world's business; its answer only goes on record.
    Result<bool> restored = false;
    if (liveHumanSource(m)) {
      restored = sim::RestoreAppliedPotionEffect(w, id, *m.PotionEffect);
    } else if (m.Carry && m.Carry->NativeHistory) {
      restored = sim::RestoreCarriedPotionEffect(w, id, *m.PotionEffect);
    } else {
      restored = sim::RestorePotionEffect(w, id, *m.PotionEffect);
    }
    if (passed_over == nullptr || (restored && *restored)) continue;
    std::string note = gofmt::sprintf("member %d (unit %d): potion effect not restored", i, id);
    if (!restored) note += ": " + restored.error().message();
    passed_over->push_back(std::move(note));
  }
  return {};
}

Status dropTownPotionRecords(sim::World& w, std::span<const PartyMember> party,
                             const Start& start) {
  for (std::size_t i = 0; i < party.size() && i < start.IDs.size(); ++i) {
    if (!party[i].PotionEffect) continue;
    auto dropped = sim::DropPotionEffect(w, start.IDs[i]);
    if (!dropped) return std::unexpected(dropped.error());
  }
  return {};
}

}  // namespace vellmark::mapload
