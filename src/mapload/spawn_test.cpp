#include "mapload/spawn.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "mapload/originalhuman.h"
#include "mapload/sourceactors.h"
#include "testkit/simworld.h"

namespace vellmark::mapload {
namespace {

TEST(PartySpawn, SpeedUnderLoad) {
  struct Case {
    std::int32_t speed;
    std::int32_t modifier;
    std::int32_t capacity;
    std::int32_t load;
    std::uint8_t want;
  };
  const Case cases[] = {
      {12, 4, 100, 99, 12}, {12, 4, 100, 100, 11}, {12, 4, 100, 450, 10},  {12, 4, 100, 5000, 10},
      {0, 4, 100, 500, 0},  {300, 0, 0, 500, 44},  {-3, 0, 100, 500, 253}, {20, 0, 10, 25, 18},
  };
  for (const Case& c : cases) {
    data::Derived d;
    d.Speed = c.speed;
    d.SpeedModifier = c.modifier;
    d.Capacity = c.capacity;
    EXPECT_EQ(spawnSpeedWord(c.load, d), c.want) << c.speed << " " << c.load;
  }
}

PartyMember heroMember(bool health_column, bool mana_column) {
  PartyMember m;
  m.Hero.Stats = {.Body = 40, .Reaction = 30, .Mind = 35, .Spirit = 30};
  m.Hero.Skill = {10, 5, 5, 5, 5, 5};
  m.Profile = {.Fighter = !mana_column, .HealthColumn = health_column, .ManaColumn = mana_column};
  return m;
}

TEST(PartySpawn, PoolsFollowTheColumns) {
  const data::Loadout loadout;
  for (const bool column : {false, true}) {
    SCOPED_TRACE(column);
    const PartyMember m = heroMember(column, column);
    const SpawnValues got = partySpawn(m, loadout);
    const data::Derived d = m.Hero.Recompute(m.Profile, loadout);
    ASSERT_GT(d.HealthMax, 0);
    EXPECT_EQ(got.Health, column ? d.HealthMax : 100);
    EXPECT_EQ(got.Mana, column ? d.ManaMax : 0);
    EXPECT_EQ(got.Derived.RotationSpeed, d.Speed & 0xFF);
  }
}

shopitem::ItemInstance weighing(std::uint16_t code, std::int16_t weight) {
  shopitem::ItemInstance item;
  item.Code = code;
  item.Weight = weight;
  item.WeightPresent = true;
  return item;
}

TEST(PartySpawn, WornPoolBonuses) {
  for (const bool column : {false, true}) {
    for (const std::int32_t bonus : {20, -20}) {
      SCOPED_TRACE(testing::Message() << column << " " << bonus);
      PartyMember m = heroMember(column, false);
      m.WornItems[7].Code = 0x0801;
      m.WornItems[7].Effects = {{6, 0, static_cast<std::uint32_t>(bonus)}};
      const auto got = PartySpawnWithTable(nullptr, m);
      ASSERT_TRUE(got) << got.error().message();
      if (column) {
        // The item raised the maximum; a gain stops at it, a loss comes off it.
        EXPECT_EQ(got->Health, got->Derived.HealthMax + (bonus < 0 ? bonus : 0));
      } else {
        EXPECT_EQ(got->Health, bonus < 0 ? 80 : 100);
      }
    }
  }
}

TEST(PartySpawn, Loads) {
  struct Case {
    const char* name;
    std::vector<std::int16_t> worn;
    std::vector<std::int16_t> carried;
    std::int32_t want;
  };
  const Case cases[] = {
      {"worn counts whole, carried half", {600, 400}, {300, 200}, 1250},
      {"half of an odd weight", {1000}, {31999, 32000}, 1000 + 31999},
      {"a cap on what is carried", {30000, 30000}, {32000, 32000}, 32000},
      {"nothing", {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyMember m;
    for (std::size_t i = 0; i < c.worn.size(); ++i) {
      m.WornItems[i] = weighing(static_cast<std::uint16_t>(0x100 * (i + 1)), c.worn[i]);
    }
    for (const std::int16_t w : c.carried) m.CarriedItems.push_back(weighing(0x0301, w));
    EXPECT_EQ(PartyLoad(nullptr, m), c.want);
  }
  PartyMember live;
  live.CarriedItems = {weighing(0x0301, 500)};
  live.Carry = Carry{};
  live.Carry->LiveLoad = sim::ActorLoadSnapshot{.Load = 77};
  EXPECT_EQ(PartyLoad(nullptr, live), 77);
}

data::HumanState keptState() {
  data::HumanState s;
  s.Stats = {.Body = 40, .Reaction = 30, .Mind = 35, .Spirit = 30};
  s.Attack.Skill = {10, 5, 5, 5, 5, 5};
  s.Health = 0xFFF6;  // -10 as the game's signed word
  s.HealthMax = 90;
  s.HealthPeriod = 100;
  s.Mana = 5;
  s.ManaMax = 20;
  s.ManaPeriod = 50;
  s.SkillXP = {1, 2, 3, 4, 5, 6};
  s.Fighter = true;
  s.Speed = 12;
  return s;
}

// A member with a record that holds for it.
PartyMember recordedMember() {
  const data::HumanState s = keptState();
  PartyMember m;
  m.ID = "a";
  m.Hero = s.Hero();
  Carry carry;
  carry.SkillXP = {1, 2, 3, 4, 5, 6};
  carry.EquippedItems[0] = weighing(0x0101, 3);
  carry.Equipped[0] = 0x0101;
  carry.ItemInstances = {weighing(0x0301, 2)};
  carry.Items = {0x0301};
  m.Carry = carry;
  m.Saved = Saved{.HP = -10,
                  .MaxHP = 90,
                  .Mana = 5,
                  .MaxMana = 20,
                  .HealthRegenPeriod = 100,
                  .ManaRegenPeriod = 50};
  m.OriginalHuman = BindOriginalHuman(m, s);
  return m;
}

TEST(OriginalHuman, HonouredOnlyWhileTheMemberIsUnchanged) {
  ASSERT_TRUE(OriginalHumanState(recordedMember()));
  EXPECT_EQ(*OriginalHumanState(recordedMember()), keptState());
  struct Case {
    const char* name;
    std::function<void(PartyMember&)> change;
  };
  const Case cases[] = {
      {"another ID", [](PartyMember& m) { m.ID = "b"; }},
      {"retired", [](PartyMember& m) { m.OriginalHuman->Retired = true; }},
      {"version 2", [](PartyMember& m) { m.OriginalHuman->Version = 2; }},
      {"a mercenary", [](PartyMember& m) { m.MercenaryType = 3; }},
      {"a campaign hire",
       [](PartyMember& m) {
         m.Temporary = true;
         m.CampaignHire = 2;
       }},
      {"under a potion", [](PartyMember& m) { m.PotionEffect = sim::AttachedEffect{}; }},
      {"a mage beside a fighter's state", [](PartyMember& m) { m.Mage = true; }},
      {"a skill", [](PartyMember& m) { m.Hero.Skill[3] = 6; }},
      {"an authored value", [](PartyMember& m) { m.Hero.AuthoredSpeed = 1; }},
      {"the weapon", [](PartyMember& m) { m.Weapon = data::Weapon{.Name = "Sword"}; }},
      {"a worn item", [](PartyMember& m) { m.Carry->EquippedItems[0].Weight = 4; }},
      {"a carried item", [](PartyMember& m) { m.Carry->ItemInstances.clear(); }},
      {"a present empty inventory",
       [](PartyMember& m) {
         m.Carry->ItemInstances.clear();
         m.OriginalHuman->Inventory = std::vector<shopitem::ItemInstance>{};
       }},
      {"skill experience", [](PartyMember& m) { m.Carry->SkillXP[5] = 7; }},
      {"a pool", [](PartyMember& m) { m.Saved->HP = 65526; }},
      {"a period", [](PartyMember& m) { m.Saved->ManaRegenPeriod = 51; }},
      {"no saved values", [](PartyMember& m) { m.Saved.reset(); }},
      {"no record", [](PartyMember& m) { m.OriginalHuman.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyMember m = recordedMember();
    c.change(m);
    EXPECT_FALSE(OriginalHumanState(m));
  }
  // Without anything carried the record keeps no inventory and still holds.
  PartyMember empty = recordedMember();
  empty.Carry->ItemInstances.clear();
  empty.Carry->Items.clear();
  empty.OriginalHuman = BindOriginalHuman(empty, keptState());
  EXPECT_FALSE(empty.OriginalHuman->Inventory);
  EXPECT_TRUE(OriginalHumanState(empty));
}

TEST(OriginalHuman, RetiringKeepsEarlierCopies) {
  PartyMember m = recordedMember();
  const PartyMember before = m;
  RetireOriginalHuman(&m);
  RetireOriginalHuman(&m);
  ASSERT_TRUE(m.OriginalHuman);
  EXPECT_TRUE(m.OriginalHuman->Retired);
  EXPECT_FALSE(OriginalHumanState(m));
  EXPECT_TRUE(OriginalHumanState(before));
  PartyMember none;
  RetireOriginalHuman(&none);
  EXPECT_FALSE(none.OriginalHuman);
}

TEST(OriginalHuman, SpawnValuesFromTheRecord) {
  const PartyMember m = recordedMember();
  const auto kept = originalHumanSpawn(nullptr, m);
  ASSERT_TRUE(kept && *kept);
  EXPECT_EQ((*kept)->Health, -10);
  EXPECT_EQ((*kept)->Mana, 5);
  EXPECT_EQ((*kept)->Derived.SpeedModifier, 0);
  EXPECT_EQ((*kept)->Derived, keptState().Derived(nullptr, keptState().MoverSpeed));
  // The record's values win over anything the gear would give.
  const auto spawned = PartySpawnWithTable(nullptr, m);
  ASSERT_TRUE(spawned);
  EXPECT_EQ(*spawned, **kept);

  PartyMember changed = m;
  changed.ID = "b";
  const auto none = originalHumanSpawn(nullptr, changed);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

// A live game-form record wins over a kept one, and its load's own capacity over the record's.
TEST(OriginalHuman, SpawnValuesFromALiveRecord) {
  data::HumanState newer = keptState();
  newer.Health = 50;
  newer.Capacity = 300;
  PartyMember live = recordedMember();
  ASSERT_TRUE(OriginalHumanState(live));
  live.Carry->LiveLoad = sim::ActorLoadSnapshot{.Load = 40, .Capacity = 250};
  live.Carry->LiveLoad->Movement.RawSpeed = 7;
  live.Carry->LiveLoad->Inventory.Source = HumanSourceActor(2, newer);
  const auto got = originalHumanSpawn(nullptr, live);
  ASSERT_TRUE(got && *got);
  EXPECT_EQ((*got)->Health, 50);
  EXPECT_EQ((*got)->Derived.Capacity, 250);
  EXPECT_EQ((*got)->Derived.Combat.Reach, 1);  // bare hands without run-time bytes

  sim::SourceActor& source = live.Carry->LiveLoad->Inventory.Source;
  source.EquipmentRuntimePresent = true;
  source.Reach = 4;
  source.AttackCharge = 11;
  source.AttackRelax = 6;
  const auto runtime = originalHumanSpawn(nullptr, live);
  ASSERT_TRUE(runtime && *runtime);
  EXPECT_EQ(
      (std::array{(*runtime)->Derived.Combat.Reach, (*runtime)->Derived.Combat.AttackChargeTime,
                  (*runtime)->Derived.Combat.AttackRelaxTime}),
      (std::array{4, 11, 6}));
  EXPECT_EQ((*runtime)->Derived.SpeedModifier, 0);

  // A creature record is no human's: the kept record answers.
  source.Class = 1;
  const auto kept = originalHumanSpawn(nullptr, live);
  ASSERT_TRUE(kept && *kept);
  EXPECT_EQ((*kept)->Health, -10);
}

TEST(OriginalHuman, ApplyingAStateBindsIt) {
  data::HumanState s = keptState();
  s.Health = 0xFFFE;
  s.Stats.Body = 44;
  s.SkillXP = {7, 0, 0, 0, 0, 0x80000000u};
  s.Weight = 12;
  s.InventoryWeight = 90;
  s.Load = 30;
  s.Capacity = 200;
  PartyMember m = recordedMember();
  m.Carry->LiveLoad = sim::ActorLoadSnapshot{};
  m.Carry->LiveLoad->Inventory.Source.Class = 2;
  m.Carry->LiveLoad->Inventory.Source.Reach = 3;
  ASSERT_TRUE(ApplyOriginalHuman(&m, s));
  EXPECT_EQ(m.Hero.Stats.Body, 44);
  EXPECT_EQ(m.Carry->SkillXP[5], std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(m.Saved->HP, -2);
  ASSERT_TRUE(OriginalHumanState(m));
  EXPECT_EQ(*OriginalHumanState(m), s);
  const sim::ActorLoadSnapshot& live = *m.Carry->LiveLoad;
  EXPECT_EQ(live.Inventory.OwnWeight, 12);
  EXPECT_EQ(live.Inventory.Accumulator, 90);
  EXPECT_EQ(live.Inventory.Source.Stats[sim::kSourceBody], 44);
  EXPECT_EQ(live.Inventory.Source.Reach, 3);  // run-time bytes are kept
  EXPECT_EQ((std::array{live.Load, live.Capacity, live.Speed}), (std::array{30, 200, 12}));
  EXPECT_EQ(live.Movement, (sim::HumanMovement{true, 12, 12, 30, 200}));

  // The regeneration periods are not the state's to set: a member whose periods differ keeps
  // the state but does not honour it.
  PartyMember slow = recordedMember();
  slow.Saved->HealthRegenPeriod = 101;
  ASSERT_TRUE(ApplyOriginalHuman(&slow, s));
  EXPECT_FALSE(slow.Carry->LiveLoad);
  EXPECT_EQ(slow.OriginalHuman->State, s);
  EXPECT_FALSE(OriginalHumanState(slow));

  // Without its saved record the member is refused, unchanged.
  PartyMember bare = recordedMember();
  bare.Saved.reset();
  const PartyMember before = bare;
  EXPECT_FALSE(ApplyOriginalHuman(&bare, s));
  EXPECT_EQ(bare, before);
}

}  // namespace
}  // namespace vellmark::mapload

namespace vellmark::mapload {
namespace {

// At mission start a member with a record that holds moves by the record's speed and load, a
// live load goes back onto its unit, and the world derives game-form records again.
TEST(OriginalHuman, MovementAtMissionStart) {
  data::HumanState loaded = keptState();
  loaded.Load = 7;
  PartyMember kept = recordedMember();
  kept.OriginalHuman = BindOriginalHuman(kept, loaded);
  PartyMember live;
  live.Carry = Carry{};
  live.Carry->LiveLoad = sim::ActorLoadSnapshot{
      .Inventory = {.Present = true, .ContainerPresent = true}, .Load = 9, .Capacity = 100};
  const std::vector<PartyMember> party{kept, live, PartyMember{}, kept};
  Start start;
  start.IDs = {1, 2, 3};  // the fourth member was not placed

  sim::World w = testkit::simWorld(
      {testkit::simUnit(1, 2, 2), testkit::simUnit(2, 3, 2), testkit::simUnit(3, 4, 2)});
  const sim::World before = w;
  ASSERT_TRUE(initializeOriginalHumanMovement(w, party, start));
  EXPECT_TRUE(static_cast<bool>(w.sourceDerive));
  const sim::Entity& moved = w.entities[0];
  EXPECT_EQ(moved.HumanMovement, (sim::HumanMovement{true, 12, before.entities[0].Speed, 7,
                                                     before.entities[0].Capacity}));
  EXPECT_EQ(moved.Load, 7);
  EXPECT_EQ(w.entities[1].Load, 9);
  EXPECT_EQ(w.entities[1].Capacity, 100);
  EXPECT_EQ(w.entities[1].ActorLoad, live.Carry->LiveLoad->Inventory);
  EXPECT_EQ(w.entities[2].HumanMovement, before.entities[2].HumanMovement);
  EXPECT_EQ(w.entities[2].Load, before.entities[2].Load);

  // A live load the unit cannot take fails with the restore's words; members before it keep
  // what was set.
  std::vector<PartyMember> refused = party;
  refused[1].Carry->LiveLoad->Inventory.Present = false;
  refused[1].Carry->LiveLoad->Inventory.ContainerPresent = false;
  sim::World r = before;
  const Status st = initializeOriginalHumanMovement(r, refused, start);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "sim: live actor load lacks bookkeeping");
  EXPECT_TRUE(r.entities[0].HumanMovement.Present);
}

}  // namespace
}  // namespace vellmark::mapload
