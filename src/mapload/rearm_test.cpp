#include "mapload/rearm.h"

#include <gtest/gtest.h>

#include "mapload/stock_fixture_test.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::mapload {
namespace {

using fixture::itemOf;

// The stock items, the spells "Spark" (1) and "Fire Ball" (2), and a Humans row of type 3.
data::Table rearmTable() {
  return fixture::stockTable([](testkit::DataBinBuilder& bin) {
    bin.row(testkit::kSpells, {.name = "Spark", .params = testkit::SpellRowCells({})});
    bin.row(testkit::kSpells, {.name = "Fire Ball", .params = testkit::SpellRowCells({})});
    std::vector<std::int32_t> guard(26, -1);
    guard[16] = 3;
    bin.row(testkit::kHumans, {.name = "Guard", .params = guard});
  });
}

data::Hero hero40() {
  data::Hero h;
  h.Stats = {40, 40, 40, 40};
  h.Skill = {10, 20, 0, 0, 0, 0};
  return h;
}

sim::World oneUnit() {
  sim::World w = testkit::simWorld({testkit::simUnit(1, 2, 2)});
  w.equipment.resize(w.entities.size());
  return w;
}

TEST(Rearm, DerivedBlockFromDerivedValues) {
  data::Derived d;
  d.Sight = 300;
  d.Combat.Reach = 300;
  d.Combat.SkillSlot = 6;
  d.Combat.SpellPower = 0;
  d.Combat.SecondaryDamage = {9, 9, 9};
  d.SecondaryDamage = {1, 2, 3};
  d.Protections.Resistance = {260, -1, 5, 0, 255};
  d.Protections.Protection = {1, 2, 3, 4, 500};
  d.Stats = {11, 12, 13, 14};
  d.Speed = 7;
  sim::DerivedBlock b = DerivedBlock(7, 2, d);
  EXPECT_EQ(b.InitialPlacement, nullptr);
  EXPECT_EQ(b.ScanRange, 255);
  EXPECT_EQ(b.Combat.Reach, 255);
  EXPECT_EQ(b.Combat.XPSlot, 0);
  EXPECT_EQ(b.Combat.Resistance, (std::array<std::uint8_t, 5>{4, 255, 5, 0, 255}));
  EXPECT_EQ(b.Combat.Protection, d.Protections.Protection);
  EXPECT_EQ(b.Combat.SecondaryDamage, (sim::SecondaryDamage{1, 2, 3}));
  EXPECT_EQ(b.Combat.WeaponSpell, 7);
  EXPECT_EQ(b.Combat.WeaponSpellSource, 2);
  EXPECT_EQ(std::tuple(b.Body, b.Reaction, b.Mind, b.Spirit, b.Speed),
            std::tuple(11, 12, 13, 14, 7));
  EXPECT_TRUE(b.SkillSet);
  EXPECT_TRUE(b.BodyPresent);

  d.Sight = -4;
  d.Combat.Reach = -2;
  d.Combat.SkillSlot = 3;
  b = DerivedBlock(0, 3, d);
  EXPECT_EQ(b.ScanRange, 0);
  EXPECT_EQ(b.Combat.Reach, 0);
  EXPECT_EQ(b.Combat.XPSlot, 3);
  EXPECT_EQ(b.Combat.WeaponSpellSource, 0) << "no spell and no spell power";
  d.Combat.SpellPower = 5;
  EXPECT_EQ(DerivedBlock(0, 3, d).Combat.WeaponSpellSource, 3);
}

TEST(Rearm, WeaponSpellSources) {
  const data::Table t = rearmTable();
  auto sword = data::ResolveWeapon("Sword", t.Shapes, t.Materials, t.Weapons);
  ASSERT_TRUE(sword) << sword.error().message();
  struct Case {
    const char* name;
    sim::WeaponSpellSource source;
    std::string spell;
    std::int32_t power;
    std::uint16_t want_spell;
    std::int32_t want_level;
    sim::WeaponSpellSource want_source;
  };
  const std::vector<Case> cases = {
      {"a named spell on a plain unit", 0, "Fire_Ball", 3, 2, 3, 3},
      {"source 1 takes the weapon's", 1, "Fire_Ball", 3, 2, 3, 3},
      {"source 2 keeps its own", 2, "Fire_Ball", 3, 9, 4, 2},
      {"source 3 keeps its own", 3, "Fire_Ball", 3, 9, 4, 3},
      {"spell power without a spell", 0, "", 5, 0, 5, 3},
      {"a spell the table lacks", 1, "Frost", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::World w = oneUnit();
    sim::Entity& e = w.entities[0];
    e.WeaponSpellSource = c.source;
    e.WeaponSpell = 9;
    e.WeaponSpellLevel = 4;
    data::Weapon weapon = *sword;
    weapon.SpellName = c.spell;
    weapon.SpellPower = c.power;
    const Rearmed got =
        RearmWithLayers(w, 1, {.Fighter = true}, weapon, false, hero40(), &t, 16, {});
    ASSERT_TRUE(got.Ok);
    ASSERT_TRUE(got.Weapon);
    EXPECT_EQ(got.Weapon->SpellName, c.spell);
    EXPECT_EQ(w.entities[0].WeaponSpell, c.want_spell);
    EXPECT_EQ(w.entities[0].WeaponSpellLevel, c.want_level);
    EXPECT_EQ(w.entities[0].WeaponSpellSource, c.want_source);
  }
}

TEST(Rearm, LayersHeadroomAndTurning) {
  const data::Table t = rearmTable();
  const std::uint16_t helm = itemOf("Helm", t).Code;
  const data::Profile fighter{.Fighter = true};

  sim::World plain = oneUnit();
  ASSERT_TRUE(RearmWithLayers(plain, 1, fighter, std::nullopt, false, hero40(), &t, 33, {}).Ok);
  const std::vector<std::uint16_t> layers = {helm};
  sim::World layered = oneUnit();
  ASSERT_TRUE(
      RearmWithLayers(layered, 1, fighter, std::nullopt, false, hero40(), &t, 33, layers).Ok);
  EXPECT_EQ(layered.entities[0].Defence - plain.entities[0].Defence, 3);
  EXPECT_EQ(layered.entities[0].Absorption - plain.entities[0].Absorption, 1);
  EXPECT_EQ(plain.entities[0].RotationSpeed, 33);
  EXPECT_EQ(plain.entities[0].PotionHeadroom, (std::array<std::int32_t, 4>{10, 10, 10, 10}));

  // Potion gains count as base stats; a humanoid turns at its speed's low byte.
  sim::World drunk = oneUnit();
  drunk.entities[0].PotionStats = {5, 0, 0, 2};
  drunk.entities[0].Humanoid = true;
  ASSERT_TRUE(RearmWithLayers(drunk, 1, fighter, std::nullopt, false, hero40(), &t, 33, {}).Ok);
  EXPECT_EQ(drunk.entities[0].PotionHeadroom, (std::array<std::int32_t, 4>{5, 10, 10, 8}));
  EXPECT_EQ(drunk.entities[0].RotationSpeed, drunk.entities[0].Speed & 0xFF);
}

TEST(Rearm, UnitsLeftAlone) {
  const data::Table t = rearmTable();
  auto bow = data::ResolveWeapon("Bow", t.Shapes, t.Materials, t.Weapons);
  ASSERT_TRUE(bow) << bow.error().message();
  ItemInstance broken;
  broken.Code = 0x0F01;

  // A unit with the game's own record keeps its values; the weapon in hand is still told.
  sim::World source = oneUnit();
  source.entities[0].ActorLoad.Source.Class = 2;
  const sim::Entity before = source.entities[0];
  Rearmed got = RearmWithLayers(source, 1, {}, *bow, false, hero40(), &t, 16, {});
  EXPECT_TRUE(got.Ok);
  ASSERT_TRUE(got.Weapon);
  EXPECT_EQ(got.Weapon->Name, bow->Name);
  EXPECT_EQ(source.entities[0], before);
  got = RearmWithLayers(source, 1, {}, *bow, true, hero40(), &t, 16, {});
  EXPECT_TRUE(got.Ok);
  EXPECT_FALSE(got.Weapon);

  // A worn weapon item that makes no weapon refuses the rearm.
  sim::World wrong = oneUnit();
  wrong.equipment[0][0] = broken;
  const sim::Entity unchanged = wrong.entities[0];
  got = RearmWithLayers(wrong, 1, {}, *bow, false, hero40(), &t, 16, {});
  EXPECT_FALSE(got.Ok);
  EXPECT_FALSE(got.Weapon);
  EXPECT_EQ(wrong.entities[0], unchanged);

  // No such unit: the world refuses the block.
  sim::World empty = oneUnit();
  got = RearmWithLayers(empty, 7, {}, *bow, false, hero40(), &t, 16, {});
  EXPECT_FALSE(got.Ok);
  EXPECT_TRUE(got.Weapon);
}

TEST(Rearm, PlacedHeroesRebuildFromTheirPlacement) {
  const data::Table t = rearmTable();
  zmp::Unit guard;
  guard.ClassID = 3;  // the Humans row of type 3
  guard.HasCurrentHP = true;
  guard.CurrentHP = 80;
  guard.Tail.HealthMax = 100;
  struct Case {
    const char* name;
    std::int32_t health_add;
    std::array<std::int32_t, 4> gains;
    bool rebuilt;
    std::int32_t hp;
  };
  const std::vector<Case> cases = {
      {"health added up to the maximum", 30, {}, true, 100},
      {"health added", 10, {}, true, 90},
      {"nothing added", 0, {}, true, 80},
      {"potion gains keep the unit", 30, {0, 0, 3, 0}, false, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::World w = oneUnit();
    w.entities[0].PotionStats = c.gains;
    const std::vector<RearmPlacement> placed = {{.Unit = guard, .HealthAdd = c.health_add}};
    const Rearmed got =
        RearmWithLayers(w, 1, {.Fighter = true}, std::nullopt, false, hero40(), &t, 16, {}, placed);
    ASSERT_TRUE(got.Ok);
    const sim::Entity& e = w.entities[0];
    EXPECT_EQ(e.HP, c.hp);
    EXPECT_EQ(e.NativeTraining.Present, c.rebuilt);
    if (c.rebuilt) {
      EXPECT_EQ(e.MaxHP, 100);
      EXPECT_EQ(e.NativeTraining.Levels, hero40().Skill);
    }
  }
}

}  // namespace
}  // namespace vellmark::mapload
