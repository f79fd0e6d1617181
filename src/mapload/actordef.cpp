#include "mapload/actordef.h"

#include "data/table.h"
#include "mapload/iteminstance.h"
#include "mapload/party.h"
#include "mapload/unitblocks.h"

namespace vellmark::mapload {

namespace {

constexpr std::uint8_t kWeaponSpellEffect = 41;

std::uint8_t lowByte(std::int32_t v) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFF);
}

// 0 no weapon spell; 1 the first worn item carries it as its first weapon-spell effect (the
// spell in the low half, the level in the high half); 2 it comes from elsewhere.
sim::WeaponSpellSource weaponSpellSource(const ItemInstance& first, std::uint16_t spell,
                                         std::int32_t level) {
  if (spell == 0 && level == 0) return 0;
  for (const shopitem::ItemEffect& fx : first.Effects) {
    if (fx.Kind != kWeaponSpellEffect) continue;
    const auto carried_level = static_cast<std::int16_t>(fx.Operand >> 16 & 0xFFFF);
    return (fx.Operand & 0xFFFF) == spell && carried_level == level ? 1 : 2;
  }
  return 2;
}

}  // namespace

sim::ActorDefinition actorDefinition(const SpawnBlock& block, const data::Table* table) {
  sim::ActorDefinition d;
  d.Class = block.Class;
  d.TypeID = block.TypeID;
  d.Humanoid = block.Humanoid;
  d.Domain = block.Domain;
  d.HP = block.HasHP ? block.HP : block.MaxHP;
  d.MaxHP = block.MaxHP;
  d.Mana = block.Mana;
  d.MaxMana = block.MaxMana;
  d.HealthRegenPeriod = block.HealthRegenPeriod;
  d.ManaRegenPeriod = block.ManaRegenPeriod;
  d.HealthRegeneration = block.HealthRegeneration;
  d.ManaRegeneration = block.ManaRegeneration;
  d.Speed = block.Speed;
  d.RotationSpeed = block.RotationSpeed;
  d.Capacity = block.Capacity;
  d.SpeedModifier = block.SpeedModifier;
  d.ScanRange = block.ScanRange;
  d.SeeInvisible = block.SeeInvisible;
  d.TokenSize = block.TokenSize;
  d.DyingTime = block.DyingTime;
  d.Withdraw = block.Withdraw;
  d.Wimpy = block.Wimpy;

  const data::Combat& c = block.Combat;
  d.Combat = c.Values;
  d.SecondBase = c.SecondBase;
  d.SecondSpread = c.SecondSpread;
  d.AlwaysHits = c.AlwaysHits;
  d.AttackCharge = c.AttackChargeTime;
  d.AttackRelax = c.AttackRelaxTime;
  d.Reach = lowByte(c.Reach);
  d.XPSlot = lowByte(c.SkillSlot);
  d.SecondaryDamage = {.Base = block.SecondaryDamage.Base,
                       .Spread = block.SecondaryDamage.Spread,
                       .Selector = block.SecondaryDamage.Selector};
  d.WeaponSpell = static_cast<std::uint16_t>(SpellIDByToken(table, c.SpellName).value_or(0));
  d.WeaponSpellLevel = c.SpellPower;
  d.WeaponSpellSource = weaponSpellSource(block.Worn[0], d.WeaponSpell, d.WeaponSpellLevel);

  d.Protection = block.Protection;
  d.Resistance = block.Resistance;
  d.KnownSpells = block.KnownSpells;
  d.Book = block.Book;
  d.CreatureSpells = block.CreatureSpells;
  d.XPValue = block.XPValue;
  d.Reaction = block.Reaction;
  d.Mind = block.Mind;
  d.Spirit = block.Spirit;
  d.GainsXP = block.GainsXP;
  d.GoldChance = block.GoldChance;
  d.TreasureMin = block.TreasureMin;
  d.TreasureMax = block.TreasureMax;
  d.DeathItem = block.DeathItem;
  d.Skill = block.Skill;
  d.SkillXP = block.SkillXP;
  d.SuppressCorpseLoot = block.SuppressCorpseLoot;
  d.NativeBasis = block.NativeBasis;
  d.NativeClass = block.NativeClass;
  d.KindWord = block.KindWord;
  d.MainSkill = block.MainSkill;
  return d;
}

std::int32_t PartyMainSkill(const PartyMember& member) {
  if (member.MainSkill != 0) return member.MainSkill;
  if (member.StartingHero || member.Membership().Is(MembershipCompanion)) {
    return largestSkill(member.Hero.Skill);
  }
  return 0;
}

ActorKind partyActorKind(const data::Table* table, const PartyMember& member,
                         const SpawnBlock& block) {
  if (table == nullptr || !table->ActorKindWords) return {};
  const PartyID party = PartyIdentity(table, member);
  return {.KindWord =
              party.Holds ? static_cast<std::uint16_t>(party.Identity & 0xFFFF) : block.KindWord,
          .MainSkill = PartyMainSkill(member)};
}

}  // namespace vellmark::mapload
