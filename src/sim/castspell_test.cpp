#include "sim/castspell.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/attack.h"
#include "sim/castadmission.h"
#include "sim/casting.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/castworld.h"

namespace vellmark::sim {
namespace {

constexpr std::uint16_t kBolt = testkit::kCastBolt;
constexpr std::uint16_t kHeal = testkit::kCastHeal;
constexpr std::uint16_t kInvisibility = 15;
constexpr std::uint16_t kTeleport = testkit::kCastTeleport;

// The mage recovers 6 ticks after a released cast.
World releaseWorld(bool second) {
  World w = testkit::castWorld(second);
  w.entities[0].AttackRelax = 6;
  return w;
}

TEST(CastSpellTest, WhoMayCast) {
  struct Case {
    std::string name;
    void (*change)(Entity&);
    std::uint16_t spell;
    bool want;
  };
  const std::vector<Case> cases = {
      {"a mage", [](Entity&) {}, kHeal, true},
      {"no mana pool", [](Entity& c) { c.MaxMana = 0; }, kHeal, false},
      {"a creature book without creature spells",
       [](Entity& c) {
         c.MaxMana = 0;
         c.Book.State = 2;
       },
       kHeal, false},
      {"a creature with a chance of a creature spell",
       [](Entity& c) {
         c.MaxMana = c.Mana = 0;
         c.Book.State = 2;
         c.Book.Slots[kHeal - 1] = BookSlot{.Range = 4, .ManaCost = 3};
         c.CreatureSpells[2].Threshold = 100;
       },
       kHeal, true},
      {"spell 32 whatever the mask", [](Entity& c) { c.KnownSpells = 0xFFFFFFFF; }, 32, false},
      {"a dead caster", [](Entity& c) { c.HP = 0; }, kHeal, false},
  };
  for (const auto& c : cases) {
    World w = releaseWorld(false);
    c.change(w.entities[0]);
    auto went = castSpell(w, 0, 2, c.spell, nullptr);
    ASSERT_TRUE(went) << c.name << ": " << went.error().message();
    EXPECT_EQ(*went, c.want) << c.name;
  }
}

TEST(CastSpellTest, AHealLandsReportsAndRecovers) {
  for (bool second : {false, true}) {
    World w = releaseWorld(second);
    CastObservation obs;
    auto went = castSpell(w, 0, 2, kHeal, &obs);
    ASSERT_TRUE(went) << went.error().message();
    ASSERT_TRUE(*went);
    EXPECT_EQ(w.entities[0].Mana, 17);
    EXPECT_EQ(w.entities[1].HP, 30) << "4 and one, held at the maximum";
    EXPECT_EQ(w.entities[0].CastWait, 6) << "a released cast recovers for its relax";
    EXPECT_EQ(w.entities[0].SpellFX, 4);
    EXPECT_EQ(w.entities[1].SpellFXSpell, kHeal);
    ASSERT_EQ(obs.casts.size(), 1u);
    EXPECT_EQ(obs.casts[0].HealthRestored, 5);
    EXPECT_FALSE(obs.casts[0].AtCell);
  }
}

TEST(CastSpellTest, RefusalsBeforeAndAfterPayment) {
  for (bool second : {false, true}) {
    // A damaging spell at its own caster fails before anything is paid.
    World w = releaseWorld(second);
    auto went = castSpell(w, 0, 1, kBolt, nullptr);
    ASSERT_TRUE(went);
    EXPECT_FALSE(*went);
    EXPECT_EQ(w.entities[0].Mana, 20);
    w.spells[0].SelfCast = true;
    went = castSpell(w, 0, 1, kBolt, nullptr);
    ASSERT_TRUE(went) << went.error().message();
    EXPECT_TRUE(*went) << "a self-cast bolt goes off";

    // A heal at a unit without health: the target check refuses once the mana is paid.
    w = releaseWorld(second);
    w.entities[1].MaxHP = 0;
    went = castSpell(w, 0, 2, kHeal, nullptr);
    ASSERT_TRUE(went);
    EXPECT_FALSE(*went);
    EXPECT_EQ(w.entities[0].Mana, 17) << second;
    EXPECT_EQ(w.entities[0].CastWait, 0);

    // A cell cast at the map's width fails before payment.
    w = releaseWorld(second);
    went = castBookAt(w, 0, 16, 4, kTeleport, nullptr);
    ASSERT_TRUE(went);
    EXPECT_FALSE(*went);
    EXPECT_EQ(w.entities[0].Mana, 20);
  }
}

TEST(CastSpellTest, OnlyACastAtAnotherUnitEndsInvisibility) {
  for (EntityID target : {1u, 2u}) {
    World w = releaseWorld(false);
    w.attached.push_back(AttachedEffect{.Target = 1, .Spell = kInvisibility, .Remaining = 50});
    auto went = castSpell(w, 0, target, kHeal, nullptr);
    ASSERT_TRUE(went && *went);
    EXPECT_EQ(w.attached[0].Remaining, target == 1 ? 50 : 1) << target;
  }
}

TEST(CastSpellTest, MayTargetItsCaster) {
  EXPECT_TRUE(
      SpellMayTargetCaster(SpellRule{.ID = kHeal, .TargetsUnit = true, .Restorative = true}));
  EXPECT_FALSE(SpellMayTargetCaster(SpellRule{.ID = kBolt, .TargetsUnit = true, .Damaging = true}));
  EXPECT_TRUE(SpellMayTargetCaster(
      SpellRule{.ID = kBolt, .TargetsUnit = true, .Damaging = true, .SelfCast = true}));
  EXPECT_FALSE(SpellMayTargetCaster(SpellRule{.ID = 9, .TargetsUnit = true}))
      << "applies to nothing";
  EXPECT_TRUE(SpellMayTargetCaster(SpellRule{.ID = 18})) << "the shield's arm aims at units";
}

TEST(CastRecoveryTest, EachGameBoundsItsRecovery) {
  struct Case {
    bool second;
    std::int32_t kind;
    std::int32_t want;
  };
  for (const Case c : {Case{false, 2, 255}, Case{false, 1, 300}, Case{false, 0, 255},
                       Case{true, 2, 44}, Case{true, 1, 44}, Case{true, 0, 44}}) {
    World w = releaseWorld(c.second);
    Rng peek = w.rng;
    const std::int32_t draw = peek.uniform(3);
    // Relax and draw (and a book cast's complication of 7) make 300.
    const std::int32_t complication = c.kind == 0 ? 7 : 0;
    w.entities[0].AttackRelax = 300 - draw - complication;
    auto h = castRecoveryTicks(w, 0, c.kind, complication);
    ASSERT_TRUE(h);
    EXPECT_EQ(*h, c.want) << c.second << " kind " << c.kind;
    EXPECT_EQ(w.rng, peek) << "one draw";
  }
  World w = releaseWorld(false);
  w.entities[0].AttackRelax = 300;
  const Rng before = w.rng;
  auto h = castRecoveryTicks(w, 0, 4);
  ASSERT_TRUE(h);
  EXPECT_EQ(*h, 255);
  EXPECT_EQ(w.rng, before) << "a released cast draws nothing";
}

TEST(BookRefreshTest, ACastRefreshesItsSlotFromTheCastersSkill) {
  World w = releaseWorld(false);
  Entity& c = w.entities[0];
  c.Book.State = 2;
  c.Book.Slots[kBolt - 1] = BookSlot{.Range = 1, .ManaCost = 5};
  c.Book.Slots[kHeal - 1] = BookSlot{.Range = 1, .ManaCost = 3};
  c.Skill[1] = 90;  // power 60 in the bolt's school
  ASSERT_TRUE(refreshAppliedBook(w, 0, kBolt));
  EXPECT_EQ(w.entities[0].Book.Slots[kBolt - 1].Range, 6) << "4 and a cell for each 30 of power";
  EXPECT_EQ(w.entities[0].Book.Slots[kHeal - 1].Range, 1) << "only the cast spell's slot";
  EXPECT_EQ(w.entities[0].Book.Slots[kBolt - 1].ManaCost, 5);
  ASSERT_TRUE(RefreshBook(w, 0));
  EXPECT_EQ(w.entities[0].Book.Slots[kHeal - 1].Range, 4) << "a whole refresh: skill 0 in school 0";
  w.entities[0].Book.State = 0;
  w.entities[0].Book.Slots[kHeal - 1].Range = 1;
  ASSERT_TRUE(RefreshBook(w, 0));
  EXPECT_EQ(w.entities[0].Book.Slots[kHeal - 1].Range, 1) << "a book without slots is left alone";
}

}  // namespace
}  // namespace vellmark::sim
