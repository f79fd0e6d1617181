#include "sim/actors.h"

#include <gtest/gtest.h>

#include "bytesio/bytesio.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

TEST(NewActor, TakesTheDefinitionAndPlacementAndNothingElse) {
  ActorDefinition d;
  d.Class = 3;
  d.TypeID = 70;
  d.Humanoid = true;
  d.Domain = 1;
  d.HP = 40;
  d.MaxHP = 45;
  d.Mana = 7;
  d.MaxMana = 9;
  d.HealthRegenPeriod = 30;
  d.ManaRegeneration = 20;
  d.Speed = 12;
  d.Reach = 2;
  d.DyingTime = 50;
  d.Combat.DamageSpread = 6;
  d.Protection = {1, 2, 3, 4, 5};
  d.Resistance = {6, 7, 8, 9, 10};
  d.WeaponSpell = 0x1234;
  d.GoldChance = 55;
  d.TreasureMax = 10;
  d.DeathItem = {5, 1, 3, 0xF0};
  d.SkillXP = {1, 2, 3, 4, 5, 6};
  d.KindWord = 0xBEEF;
  d.MainSkill = -4;
  const ActorPlacement p{.ID = 17,
                         .X = 4,
                         .Y = 9,
                         .Facing = 96,
                         .Owner = 2,
                         .Group = 5,
                         .MapUnitID = 300,
                         .ClientClassFixed = true,
                         .SuppressRewards = true,
                         .Purse = 250};
  const Entity e = NewActor(d, p);
  EXPECT_EQ(e.ID, 17u);
  EXPECT_EQ(e.X, 4);
  EXPECT_EQ(e.Y, 9);
  EXPECT_EQ(e.Facing, 96);
  EXPECT_EQ(e.DesiredFacing, 96);
  EXPECT_EQ(e.Owner, 2u);
  EXPECT_EQ(e.Group, 5u);
  EXPECT_EQ(e.MapUnitID, 300);
  EXPECT_TRUE(e.ClientClassFixed);
  EXPECT_TRUE(e.SuppressRewards);
  EXPECT_EQ(e.Purse, 250u);
  EXPECT_EQ(e.Class, 3);
  EXPECT_EQ(e.TypeID, 70);
  EXPECT_TRUE(e.Humanoid);
  EXPECT_EQ(e.Domain, 1);
  EXPECT_EQ(e.HP, 40);
  EXPECT_EQ(e.MaxHP, 45);
  EXPECT_EQ(e.Mana, 7);
  EXPECT_EQ(e.MaxMana, 9);
  EXPECT_EQ(e.HealthRegenPeriod, 30);
  EXPECT_EQ(e.ManaRegeneration, 20);
  EXPECT_EQ(e.Speed, 12);
  EXPECT_EQ(e.Reach, 2);
  EXPECT_EQ(e.DyingTime, 50);
  EXPECT_EQ(e.DamageSpread, 6);
  EXPECT_EQ(e.Protection, d.Protection);
  EXPECT_EQ(e.Resistance, d.Resistance);
  EXPECT_EQ(e.WeaponSpell, 0x1234);
  EXPECT_EQ(e.GoldChance, 55);
  EXPECT_EQ(e.TreasureMax, 10);
  EXPECT_EQ(e.DeathItem, d.DeathItem);
  EXPECT_EQ(e.SkillXP, d.SkillXP);
  EXPECT_EQ(e.KindWord, 0xBEEF);
  EXPECT_EQ(e.MainSkill, -4);
  // A new unit has no state of its own yet.
  EXPECT_EQ(e.Decay, 0);
  EXPECT_EQ(e.ActorState, 0);
  EXPECT_FALSE(e.HasTarget);
  EXPECT_FALSE(e.HasAttackTarget);
  EXPECT_FALSE(e.OffMap);
  EXPECT_EQ(e.PostX, 0);
  EXPECT_EQ(e.deadRank, 0u);
  EXPECT_EQ(e.SourceBinding, SourceBinding{});
}

World holdingTestWorld() {
  World w;
  Entity alive;
  alive.ID = 1;
  alive.HP = 5;
  alive.MaxHP = 5;
  Entity dead = alive;
  dead.ID = 2;
  dead.HP = -20;
  w.entities = {alive, dead};
  w.carried.resize(2);
  w.equipment.resize(2);
  return w;
}

ItemInstance holdingTestItem(std::size_t effects) {
  ItemInstance it;
  it.Code = 9;
  it.Effects.resize(effects);
  return it;
}

TEST(HoldingBound, CountsStacksSlotsAndSacksUpToTheBound) {
  World w = holdingTestWorld();
  // The living unit: twelve slots (one worn item with two effects: 3) = 14, and a stack of
  // 1000 items of one effect = 2000.
  w.equipment[0][0] = holdingTestItem(2);
  w.carried[0] = {{holdingTestItem(1), 1000}};
  // The dead unit counts nothing, however much it holds.
  w.carried[1] = {{holdingTestItem(0), 2000000}};
  w.sacks = {Sack{.ItemInstances = {holdingTestItem(4), holdingTestItem(0)}}};  // 5 + 1
  const std::uint64_t held = 14 + 2000;
  const std::uint64_t room = kHoldingBound - held;

  struct Case {
    const char* name;
    std::vector<ItemStack> extra;
    bool worn;
    bool sacks;
    bool want;
  };
  const std::uint32_t fill = static_cast<std::uint32_t>(room);
  const Case cases[] = {
      {"exactly at the bound", {{holdingTestItem(0), fill}}, false, false, true},
      {"one past the bound", {{holdingTestItem(0), fill + 1}}, false, false, false},
      // Twelve empty extra slots count 12.
      {"extra slots at the bound", {{holdingTestItem(0), fill - 12}}, true, false, true},
      {"extra slots past the bound", {{holdingTestItem(0), fill - 11}}, true, false, false},
      {"sacks at the bound", {{holdingTestItem(0), fill - 6}}, false, true, true},
      {"sacks past the bound", {{holdingTestItem(0), fill - 5}}, false, true, false},
      {"sacks not asked", {{holdingTestItem(0), fill - 5}}, false, false, true},
      {"effects multiply the count", {{holdingTestItem(1), fill / 2 + 1}}, false, false, false},
      {"huge stacks do not wrap", {{holdingTestItem(7), 0xFFFFFFFFu}}, false, false, false},
  };
  const WornSlots empty{};
  for (const Case& c : cases) {
    EXPECT_EQ(cheatHoldingCapacity(w, c.extra, c.worn ? &empty : nullptr, c.sacks), c.want)
        << c.name;
  }
}

TEST(HoldingBound, EmptySlotsOfEveryLivingUnitCount) {
  World w = holdingTestWorld();
  w.entities[1].HP = 5;  // both alive: 24 for the slots
  const std::vector<ItemStack> fill{
      {holdingTestItem(0), static_cast<std::uint32_t>(kHoldingBound - 24)}};
  EXPECT_TRUE(cheatHoldingCapacity(w, fill, nullptr, false));
  w.entities[1].HP = -1;
  w.entities[1].MaxHP = 0;  // health below 0 is not alive even without a maximum
  const std::vector<ItemStack> more{
      {holdingTestItem(0), static_cast<std::uint32_t>(kHoldingBound - 11)}};
  EXPECT_FALSE(cheatHoldingCapacity(w, more, nullptr, false));
  EXPECT_TRUE(cheatHoldingCapacity(w, fill, nullptr, false));
}

TEST(ExperienceValue, HumansByLearningCreaturesByDefinition) {
  struct Case {
    const char* name;
    bool humanoid;
    std::uint8_t source_class;
    std::array<std::int32_t, 6> xp;
    std::int32_t value;
    std::int32_t want;
  };
  const Case cases[] = {
      {"slot 0 not counted", true, 0, {500, 250, 0, 0, 0, 49}, 9, 2},
      {"nothing learned", true, 0, {0, 0, 0, 0, 0, 0}, 77, 0},
      {"source class 2 counts as human", false, 2, {0, 300, 0, 0, 0, 0}, 77, 3},
      {"source class 1 is a creature", false, 1, {0, 300, 0, 0, 0, 0}, 77, 77},
      {"no source is a creature", false, 0, {0, 300, 0, 0, 0, 0}, 77, 77},
      {"negative sum truncates to zero", true, 0, {0, -150, 0, 0, 0, 0}, 0, -1},
      {"sum wider than 32 bits", true, 0, {0, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 0}, 0, 42949672},
  };
  for (const Case& c : cases) {
    Entity e;
    e.Humanoid = c.humanoid;
    e.ActorLoad.Source.Class = c.source_class;
    e.SkillXP = c.xp;
    e.XPValue = c.value;
    EXPECT_EQ(ExperienceValue(e), c.want) << c.name;
  }
}

}  // namespace
}  // namespace vellmark::sim

namespace vellmark::sim {
namespace {

TEST(ActorKindSection, RoundTripsAndRefusals) {
  std::vector<Entity> units;
  for (EntityID id = 1; id <= 4; ++id) units.push_back(testkit::simUnit(id, id, 1));
  units[1].KindWord = 0x1234;
  units[2].MainSkill = -7;
  units[3].KindWord = 2;
  units[3].MainSkill = 3;
  const World w = testkit::simWorld(units);
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  ASSERT_EQ((*form)[0], 139);
  const std::size_t n = form->size();
  ASSERT_EQ(bytesio::le32(form->data() + n - 9), 30u);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form));
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(back.entities[i].KindWord, w.entities[i].KindWord) << i;
    EXPECT_EQ(back.entities[i].MainSkill, w.entities[i].MainSkill) << i;
  }

  const std::size_t start = n - 9 - 30;
  struct Case {
    const char* name;
    std::size_t offset, len;
    std::uint8_t value;
  } cases[] = {
      {"index 2 twice", 20, 1, 2},
      {"an index past the units", 20, 1, 4},
      {"a record with both fields 0", 4, 2, 0},
  };
  for (const Case& c : cases) {
    Bytes bad = *form;
    std::fill_n(bad.begin() + static_cast<std::ptrdiff_t>(start + c.offset), c.len, c.value);
    World out;
    auto st = UnmarshalBinary(out, bad);
    ASSERT_FALSE(st) << c.name;
    EXPECT_EQ(st.error().message(), "malformed actor kind section") << c.name;
  }

  World plain = testkit::simWorld({testkit::simUnit(1, 1, 1)});
  auto bare = MarshalBinary(plain);
  ASSERT_TRUE(bare);
  EXPECT_NE((*bare)[0], 139);
}

}  // namespace
}  // namespace vellmark::sim
