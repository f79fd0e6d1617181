#include "mapload/actordef.h"

#include <gtest/gtest.h>

#include "base/edition.h"
#include "data/table.h"
#include "mapload/party.h"
#include "mapload/unitblocks.h"
#include "sim/world.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

// Spells 1 "Fire Ball" and 2 "Acid Stream".
data::Table spellTable() {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kSpells, {.name = "Fire Ball", .params = {1}});
  bin.row(testkit::kSpells, {.name = "Acid Stream", .params = {2}});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  return made ? std::move(*made) : data::Table{};
}

shopitem::ItemEffect weaponSpell(std::uint32_t spell, std::int32_t level) {
  return {.Kind = 41, .Operand = static_cast<std::uint32_t>(level) << 16 | spell};
}

TEST(ActorDefinition, TakesTheBlockAndItsCombatRecord) {
  SpawnBlock b;
  b.Class = 7;
  b.TypeID = 40;
  b.MaxHP = 120;
  b.HP = 80;
  b.Combat.Values = {
      .ToHit = 11, .DamageBase = 3, .DamageSpread = 4, .Defence = 5, .Absorption = 6};
  b.Combat.SecondBase = 2;
  b.Combat.SecondSpread = 9;
  b.Combat.SecondaryDamage = {.Base = 99, .Spread = 99, .Selector = 1};
  b.Combat.AttackChargeTime = 8;
  b.Combat.AttackRelaxTime = 4;
  b.Combat.Reach = 0x102;
  b.Combat.SkillSlot = 0x203;
  b.Combat.AlwaysHits = true;
  b.SecondaryDamage = {.Base = 1, .Spread = 2, .Selector = 3};
  b.DeathItem = {.Chance = 10, .Min = 1, .Max = 2, .Mask = 4};
  b.NativeClass = {.Present = true, .Fighter = true};
  b.KindWord = 50;
  b.Worn[0].Code = 0x1234;
  b.Carried.push_back({.Code = 0x0E01});

  sim::ActorDefinition d = actorDefinition(b, nullptr);
  EXPECT_EQ(d.Class, 7);
  EXPECT_EQ(d.HP, 120);  // a block without its own health starts at the maximum
  EXPECT_EQ(d.MaxHP, 120);
  EXPECT_EQ(d.Combat, b.Combat.Values);
  EXPECT_EQ(d.SecondBase, 2);
  EXPECT_EQ(d.SecondSpread, 9);
  EXPECT_EQ(d.SecondaryDamage, (sim::SecondaryDamage{1, 2, 3}));  // the block's, not the record's
  EXPECT_EQ(d.AttackCharge, 8);
  EXPECT_EQ(d.AttackRelax, 4);
  EXPECT_EQ(d.Reach, 2);
  EXPECT_EQ(d.XPSlot, 3);
  EXPECT_TRUE(d.AlwaysHits);
  EXPECT_EQ(d.DeathItem, b.DeathItem);
  EXPECT_EQ(d.NativeClass, b.NativeClass);
  EXPECT_EQ(d.KindWord, 50);
  EXPECT_EQ(d.AutoSpell, 0);
  EXPECT_EQ(d.NativeTraining, sim::NativeTraining{});
  EXPECT_EQ(d.WeaponSpellSource, 0);

  b.HasHP = true;
  EXPECT_EQ(actorDefinition(b, nullptr).HP, 80);
}

TEST(ActorDefinition, WeaponSpellAndWhereItComesFrom) {
  const data::Table t = spellTable();
  struct Case {
    const char* name;
    std::string token;
    std::int32_t power;
    std::vector<shopitem::ItemEffect> first_item;
    std::uint16_t spell;
    sim::WeaponSpellSource source;
  };
  const std::vector<Case> cases = {
      {"none", "", 0, {}, 0, 0},
      {"the first item carries it", "Acid_Stream", 3, {weaponSpell(2, 3)}, 2, 1},
      {"a negative level read as signed", "Fire_Ball", -2, {weaponSpell(1, -2)}, 1, 1},
      {"only the first weapon-spell effect counts",
       "Acid_Stream",
       3,
       {{.Kind = 6, .Operand = 40}, weaponSpell(1, 3), weaponSpell(2, 3)},
       2,
       2},
      {"another level", "Acid_Stream", 4, {weaponSpell(2, 3)}, 2, 2},
      {"no item effect", "Fire_Ball", 5, {}, 1, 2},
      {"an unknown token with a level", "Frost", 5, {weaponSpell(0, 5)}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpawnBlock b;
    b.Combat.SpellName = c.token;
    b.Combat.SpellPower = c.power;
    b.Worn[0].Effects = c.first_item;
    const sim::ActorDefinition d = actorDefinition(b, &t);
    EXPECT_EQ(d.WeaponSpell, c.spell);
    EXPECT_EQ(d.WeaponSpellLevel, c.power);
    EXPECT_EQ(d.WeaponSpellSource, c.source);
  }
}

TEST(ActorDefinition, PartyMainSkillAndKindWord) {
  const std::array<std::int32_t, 6> skills = {5, 3, 7, 7, 2, 1};
  PartyMember plain;
  plain.Hero.Skill = skills;
  PartyMember own = plain;
  own.MainSkill = 4;
  PartyMember hero = plain;
  hero.StartingHero = true;
  PartyMember companion = plain;
  companion.CompanionNPC = 3;
  PartyMember hire = plain;
  hire.Temporary = true;
  hire.CampaignHire = 5;

  data::Table t;
  t.Edition = std::make_shared<const base::Edition>(base::Game(gameid::GameId::kes2).Edition());
  t.ActorKindWords = true;
  data::Table words_off = t;
  words_off.ActorKindWords = false;
  SpawnBlock block;
  block.KindWord = 77;

  struct Case {
    const char* name;
    const PartyMember* member;
    const data::Table* table;
    std::int32_t main_skill;
    ActorKind kind;
  };
  const auto hero_word = static_cast<std::uint16_t>(t.Edition->HeroIdentity & 0xFFFF);
  const std::vector<Case> cases = {
      {"its own main skill", &own, &t, 4, {77, 4}},
      {"the starting hero's largest skill, the first of a tie", &hero, &t, 2, {hero_word, 2}},
      {"a companion's largest skill", &companion, &t, 2, {77, 2}},
      {"a hire's identity, and no main skill", &hire, &t, 0, {5, 0}},
      {"any other member", &plain, &t, 0, {77, 0}},
      {"a game without kind words", &hero, &words_off, 2, {0, 0}},
      {"no table", &hero, nullptr, 2, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PartyMainSkill(*c.member), c.main_skill);
    EXPECT_EQ(partyActorKind(c.table, *c.member, block), c.kind);
  }
}

}  // namespace
}  // namespace vellmark::mapload
