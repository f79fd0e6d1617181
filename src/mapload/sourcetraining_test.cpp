#include "mapload/sourcetraining.h"

#include <gtest/gtest.h>

#include "mapload/originalhuman.h"
#include "mapload/sourceactors.h"

namespace vellmark::mapload {
namespace {

// A fighter whose second school stands at level 2 and prices at 242 gold.
data::HumanState trainee() {
  data::HumanState s;
  s.Stats = {.Body = 30, .Reaction = 30, .Mind = 20, .Spirit = 20};
  s.Health = 500;
  s.Fighter = true;
  s.Base.Skill = {0, 10, 2, 4, 0, 0};
  s.Attack.Skill = {9, 7, 7, 7, 7, 7};
  s.SkillXP = {0, 0, 0, 700, 0, 0};
  return s;
}

// A member that left its last mission with a live human record of the trainee, carrying 100
// weight in its pack and 10 worn.
PartyMember liveMember() {
  PartyMember m;
  m.ID = "a";
  m.Carry = Carry{};
  sim::ActorLoadSnapshot live;
  live.Inventory = {.Present = true, .OwnWeight = 10, .ContainerPresent = true, .Accumulator = 100};
  live.Inventory.Source = HumanSourceActor(2, trainee());
  live.Inventory.Source.Reach = 2;
  live.Load = 60;
  live.Capacity = 300;
  m.Carry->LiveLoad = live;
  m.Saved = Saved{.HP = 1, .MaxHP = 1};
  m.OriginalHuman = BindOriginalHuman(m, trainee());
  return m;
}

TEST(SourceTraining, TrainsTheLiveRecord) {
  const PartyMember before = liveMember();
  const auto got = TrainSourceParty(2, rules::Default(), before);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->Price, 242);
  EXPECT_EQ(before, liveMember());  // the member passed in is never changed

  const PartyMember& m = got->Member;
  const sim::ActorLoadSnapshot& live = *m.Carry->LiveLoad;
  const sim::SourceActor& record = live.Inventory.Source;
  EXPECT_EQ(record.Class, 2);
  EXPECT_EQ(record.Reach, 2);
  EXPECT_EQ(record.Base.Skill[2], 3);
  EXPECT_EQ(m.Hero.Skill[2], 3);
  EXPECT_EQ(m.Hero.Skill[3], 4);
  // The pack, the worn weight and the load the record was trained under stay; the capacity is
  // derived again.
  EXPECT_EQ(live.Inventory.Accumulator, 100);
  EXPECT_EQ(live.Inventory.OwnWeight, 10);
  EXPECT_EQ(live.Load, 60);
  EXPECT_EQ(live.Capacity, record.Stats[sim::kSourceCapacity]);
  const std::int16_t speed = static_cast<std::int16_t>(record.Stats[sim::kSourceSpeed]);
  EXPECT_EQ(live.Speed, speed);
  EXPECT_EQ(live.Movement, (sim::HumanMovement{true, speed, speed, live.Load, live.Capacity}));
  // Experience, hero and pools follow the trained record.
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(static_cast<std::uint32_t>(m.Carry->SkillXP[i]), record.SkillXP[i]) << i;
  }
  EXPECT_EQ(m.Hero, SourceHumanState(live.Inventory.Accumulator, record).Hero());
  EXPECT_EQ(m.Saved->MaxHP, record.Stats[sim::kSourceHealthMax]);
  EXPECT_EQ(m.Saved->HP, record.Stats[sim::kSourceHealth]);
  ASSERT_TRUE(m.OriginalHuman);
  EXPECT_TRUE(m.OriginalHuman->Retired);
  EXPECT_FALSE(before.OriginalHuman->Retired);
}

TEST(SourceTraining, Refusals) {
  PartyMember creature = liveMember();
  creature.Carry->LiveLoad->Inventory.Source.Class = 1;
  PartyMember no_load = liveMember();
  no_load.Carry->LiveLoad.reset();
  PartyMember no_carry = liveMember();
  no_carry.Carry.reset();
  PartyMember capped = liveMember();
  capped.Carry->LiveLoad->Inventory.Source.Base.Skill[4] = 500;
  struct Case {
    const char* name;
    int skill;
    PartyMember member;
    const char* message;
  };
  const Case cases[] = {
      {"a creature record", 2, creature, "no source Human"},
      {"no live load", 2, no_load, "no source Human"},
      {"no carry", 2, no_carry, "no source Human"},
      {"school 0", 0, liveMember(), "school training requires slot 1 through 5"},
      {"past the trainable range", 4, capped,
       "school training arithmetic exceeds the proven signed-qword domain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = TrainSourceParty(c.skill, rules::Default(), c.member);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), c.message);
  }
}

}  // namespace
}  // namespace vellmark::mapload
