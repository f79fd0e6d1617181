#include "mapload/rearm.h"

#include <algorithm>

#include "data/table.h"
#include "exact/exact.h"
#include "mapload/actordef.h"
#include "mapload/currentplayers.h"
#include "mapload/identity.h"
#include "mapload/itemeffects.h"
#include "mapload/iteminstance.h"
#include "mapload/loadout.h"
#include "mapload/placed.h"
#include "mapload/potions.h"
#include "mapload/unitblocks.h"
#include "sim/actordefinition.h"
#include "sim/items_ops.h"
#include "sim/world.h"

namespace vellmark::mapload {
namespace {

// Sources 2 and 3 keep the unit's own weapon spell; 3 marks a weapon that brought one.
constexpr sim::WeaponSpellSource kKeptSpell = 2, kWeaponSpell = 3;

const sim::Entity* entityOf(const sim::World& w, sim::EntityID id) {
  const std::int64_t row = sim::indexOfEntity(w.entities, id);
  return row < 0 ? nullptr : &w.entities[static_cast<std::size_t>(row)];
}

bool carriesSource(const sim::Entity* e) {
  return e != nullptr && e->ActorLoad.Source.Class != 0;
}

}  // namespace

sim::DerivedBlock DerivedBlock(std::uint16_t spell, sim::WeaponSpellSource source,
                               const data::Derived& d) {
  const data::Combat& c = d.Combat;
  sim::DerivedBlock b;
  b.Combat.DamageBase = c.Values.DamageBase;
  b.Combat.DamageSpread = c.Values.DamageSpread;
  b.Combat.SecondBase = c.SecondBase;
  b.Combat.SecondSpread = c.SecondSpread;
  b.Combat.ToHit = c.Values.ToHit;
  b.Combat.Defence = c.Values.Defence;
  b.Combat.Absorption = c.Values.Absorption;
  b.Combat.AlwaysHits = c.AlwaysHits;
  b.Combat.AttackCharge = c.AttackChargeTime;
  b.Combat.AttackRelax = c.AttackRelaxTime;
  b.Combat.Reach = static_cast<std::uint8_t>(std::clamp(c.Reach, 0, 255));
  b.Combat.XPSlot = c.SkillSlot >= 1 && c.SkillSlot <= 5 ? static_cast<std::uint8_t>(c.SkillSlot)
                                                         : std::uint8_t{0};
  b.Combat.WeaponSpell = spell;
  b.Combat.WeaponSpellLevel = c.SpellPower;
  b.Combat.WeaponSpellSource = spell == 0 && c.SpellPower == 0 ? 0 : source;
  b.Combat.Protection = d.Protections.Protection;
  for (std::size_t i = 0; i < b.Combat.Resistance.size(); ++i) {
    b.Combat.Resistance[i] = exact::wrapUint8(d.Protections.Resistance[i]);
  }
  b.Combat.SecondaryDamage = {.Base = d.SecondaryDamage.Base,
                              .Spread = d.SecondaryDamage.Spread,
                              .Selector = d.SecondaryDamage.Selector};
  b.MaxHP = d.HealthMax;
  b.MaxMana = d.ManaMax;
  b.Speed = d.Speed;
  b.SpeedModifier = d.SpeedModifier;
  b.ScanRange = static_cast<std::uint8_t>(std::clamp(d.Sight, 0, 255));
  b.Reaction = d.Stats.Reaction;
  b.Mind = d.Stats.Mind;
  b.Spirit = d.Stats.Spirit;
  b.Capacity = d.Capacity;
  b.HealthRegeneration = d.HealthRegeneration;
  b.ManaRegeneration = d.ManaRegeneration;
  b.RotationSpeed = d.RotationSpeed;
  b.Skill = d.Skill;
  b.SkillSet = true;
  b.Body = d.Stats.Body;
  b.BodyPresent = true;
  return b;
}

Rearmed ApplyRearmLoadout(sim::World& w, sim::EntityID id, const data::Profile& profile,
                          const data::Table* table, data::Hero hero, data::Loadout loadout,
                          const WornList& worn, const sim::ActorDefinition* override_definition) {
  const sim::Entity* e = entityOf(w, id);
  if (e != nullptr) {
    // Potion gains count as base stats from here on.
    data::StatBlock& s = hero.Stats;
    s.Body = exact::addWrap32(s.Body, e->PotionStats[0]);
    s.Reaction = exact::addWrap32(s.Reaction, e->PotionStats[1]);
    s.Mind = exact::addWrap32(s.Mind, e->PotionStats[2]);
    s.Spirit = exact::addWrap32(s.Spirit, e->PotionStats[3]);
  }
  Rearmed out{.Weapon = loadout.Weapon};
  if (carriesSource(e)) {
    out.Ok = true;
    return out;
  }
  if (override_definition != nullptr) {
    sim::DerivedBlock block = DerivedBlock(0, 0, data::Derived{});
    block.InitialPlacement = override_definition;
    out.Ok = sim::SetDerived(w, id, block);
    return out;
  }

  ApplyItemEffects(&loadout, profile.Fighter, worn);
  ApplyModifierBlock(&loadout, e != nullptr ? e->NativeBasis : sim::NativeActorBasis{});
  data::Derived derived = hero.Recompute(profile, loadout);
  if (e != nullptr && e->Humanoid) derived.RotationSpeed = derived.Speed & 0xFF;

  sim::WeaponSpellSource source = e != nullptr ? e->WeaponSpellSource : 0;
  if (e != nullptr) {
    derived.Combat.SecondBase = e->SecondBase;
    derived.Combat.SecondSpread = e->SecondSpread;
  }
  std::uint16_t spell = 0;
  if (e != nullptr && (source == kKeptSpell || source == kWeaponSpell)) {
    spell = e->WeaponSpell;
    derived.Combat.SpellPower = e->WeaponSpellLevel;
  } else if (auto named = SpellIDByToken(table, derived.Combat.SpellName)) {
    spell = static_cast<std::uint16_t>(*named);
  }
  if ((spell != 0 || derived.Combat.SpellPower != 0) && source < kKeptSpell) source = kWeaponSpell;

  out.Ok = sim::SetDerived(w, id, DerivedBlock(spell, source, derived));
  if (out.Ok) {
    sim::SetPotionHeadroom(w, id, PotionHeadroom(profile, hero, derived, loadout.Rules));
  }
  return out;
}

Rearmed RearmWithLayers(sim::World& w, sim::EntityID id, const data::Profile& profile,
                        const std::optional<data::Weapon>& weapon, bool materialized,
                        const data::Hero& hero, const data::Table* table,
                        std::int32_t rotation_speed, std::span<const std::uint16_t> layers,
                        std::span<const RearmPlacement> placement) {
  const WornList worn = sim::EquippedItems(w, id).first;
  const sim::Entity* e = entityOf(w, id);
  if (carriesSource(e)) {
    if (worn[0] == ItemInstance{} && !materialized && weapon) return {weapon, true};
    return {CurrentItemWeapon(table, worn[0]), true};
  }
  ResolvedLoadout r = ResolveItemLoadout(weapon, materialized, table, worn);
  if (!r.Ok) return {};
  r.Loadout.RotationSpeed = rotation_speed;
  AddLayers(r.Loadout, layers, table);

  const bool gains =
      e != nullptr && std::ranges::any_of(e->PotionStats, [](std::int32_t v) { return v != 0; });
  if (placement.empty() || gains) {
    return ApplyRearmLoadout(w, id, profile, table, hero, std::move(r.Loadout), worn);
  }
  const RearmPlacement& p = placement.front();
  auto block = blockFor(table, 2, worn, p.Unit);
  if (!block) return {};
  sim::ActorDefinition def =
      withTailWords(Resolve(table, p.Unit).Arm, actorDefinition(*block, table), p.Unit);
  def.NativeTraining = {.Present = true, .Levels = hero.Skill};
  if (p.HealthAdd != 0) def.HP = std::min(exact::addWrap32(def.HP, p.HealthAdd), def.MaxHP);
  if (p.ManaAdd != 0) def.Mana = std::min(exact::addWrap32(def.Mana, p.ManaAdd), def.MaxMana);
  return ApplyRearmLoadout(w, id, profile, table, hero, std::move(r.Loadout), worn, &def);
}

}  // namespace vellmark::mapload
