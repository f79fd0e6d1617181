#include "mapload/partypotions.h"

#include <gtest/gtest.h>

#include "mapload/spawn.h"
#include "sim/effectlist.h"
#include "testkit/simworld.h"

namespace vellmark::mapload {
namespace {

PartyMember heroMember() {
  PartyMember m;
  m.Hero.Stats = {.Body = 40, .Reaction = 30, .Mind = 35, .Spirit = 30};
  m.Hero.Skill = {10, 5, 5, 5, 5, 5};
  m.Profile = {.Fighter = true, .HealthColumn = true};
  return m;
}

// A lingering potion of absorption 7.
sim::AttachedEffect absorptionPotion() {
  return {.Kind = 4, .Mode = 1, .Magnitude = 7, .Remaining = 30};
}

TEST(PartyDisplay, SavedPoolsAndLingeringPotions) {
  const PartyMember plain = heroMember();
  const auto spawned = PartySpawnWithTable(nullptr, plain);
  ASSERT_TRUE(spawned);
  const auto shown = PartyDisplayWithTable(nullptr, plain);
  ASSERT_TRUE(shown);
  EXPECT_EQ(*shown, *spawned);

  PartyMember saved = plain;
  saved.Saved = Saved{.HP = 7, .MaxHP = 70, .Mana = 3, .MaxMana = 30};
  const auto with_saved = PartyDisplayWithTable(nullptr, saved);
  ASSERT_TRUE(with_saved);
  EXPECT_EQ(with_saved->Health, 7);
  EXPECT_EQ(with_saved->Derived.HealthMax, 70);
  EXPECT_EQ(with_saved->Mana, 3);
  EXPECT_EQ(with_saved->Derived.ManaMax, 30);

  PartyMember potion = plain;
  potion.PotionEffect = absorptionPotion();
  const auto with_potion = PartyDisplayWithTable(nullptr, potion);
  ASSERT_TRUE(with_potion);
  EXPECT_EQ(with_potion->Derived.Combat.Values.Absorption,
            spawned->Derived.Combat.Values.Absorption + 7);
  EXPECT_EQ(with_potion->Health, spawned->Health);

  // A unit member whose siege definition cannot be made shows as any other member.
  PartyMember machine = plain;
  machine.Temporary = true;  // a campaign unit without a Units row
  machine.CampaignHire = 2;
  machine.CampaignUnit = true;
  const auto unit = PartyDisplayWithTable(nullptr, machine);
  ASSERT_TRUE(unit);
  EXPECT_EQ(*unit, *PartySpawnWithTable(nullptr, machine));
}

std::size_t potionsOn(const sim::World& w, sim::EntityID id) {
  std::size_t n = 0;
  for (const sim::ActiveEffect& fx : sim::ActiveEffects(w)) {
    if (fx.Target == id && fx.Spell == 0) ++n;
  }
  return n;
}

TEST(PartyPotions, HeadroomAndEffectsOfThePlacedMembers) {
  sim::World w = testkit::simWorld(
      {testkit::simUnit(1, 2, 2), testkit::simUnit(2, 3, 2), testkit::simUnit(3, 4, 2)});
  std::vector<PartyMember> party(3, heroMember());
  party[0].PotionEffect = absorptionPotion();
  party[2].PotionEffect = absorptionPotion();
  Start start;
  start.IDs = {1, 2};
  ASSERT_TRUE(initializePotions(w, party, nullptr, start));
  const std::array<std::int32_t, 4> headroom = {10, 20, 15, 20};  // caps of 50 without a table
  EXPECT_EQ(w.entities[0].PotionHeadroom, headroom);
  EXPECT_EQ(w.entities[1].PotionHeadroom, headroom);
  EXPECT_EQ(w.entities[2].PotionHeadroom, (std::array<std::int32_t, 4>{}));
  EXPECT_EQ(potionsOn(w, 1), 1u);
  EXPECT_EQ(potionsOn(w, 2), 0u);
  EXPECT_EQ(potionsOn(w, 3), 0u);

  ASSERT_TRUE(dropTownPotionRecords(w, party, start));
  EXPECT_EQ(potionsOn(w, 1), 0u);
}

TEST(PartyPotions, AnEffectThatDoesNotComeBackIsToldNotFailed) {
  sim::World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 3, 2)});
  std::vector<PartyMember> party(2, heroMember());
  party[0].PotionEffect = absorptionPotion();
  party[1].PotionEffect = sim::AttachedEffect{.Kind = 0, .Remaining = 5};  // no potion's kind
  Start start;
  start.IDs = {1, 2};
  std::vector<std::string> passed_over;
  ASSERT_TRUE(initializePotions(w, party, nullptr, start, &passed_over));
  EXPECT_EQ(passed_over, std::vector<std::string>{"member 1 (unit 2): potion effect not restored"});
  EXPECT_EQ(potionsOn(w, 1), 1u);
  EXPECT_EQ(potionsOn(w, 2), 0u);
}

}  // namespace
}  // namespace vellmark::mapload
