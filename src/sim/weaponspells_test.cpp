#include <gtest/gtest.h>

#include <optional>

#include "sim/casting.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/castworld.h"

namespace vellmark::sim {
namespace {

constexpr std::uint16_t kBolt = testkit::kCastBolt;
// A damaging unit spell of arm 2, whose area row marks it as a rider.
constexpr std::uint16_t kRiderBolt = 2;

// The mage of castWorld holds a weapon spell; its mana pool decides how it works.
World weaponWorld(bool second, std::uint16_t spell, std::int32_t max_mana) {
  World w = testkit::castWorld(second);
  w.spells.push_back({.ID = kRiderBolt,
                      .ManaCost = 5,
                      .DamageMin = 4,
                      .School = 1,
                      .MaxRange = 4,
                      .TargetsUnit = true,
                      .Damaging = true});
  Entity& h = w.entities[0];
  h.WeaponSpell = spell;
  h.WeaponSpellLevel = 30;
  h.WeaponSpellSource = 2;
  h.MaxMana = max_mana;
  h.Mana = max_mana;
  return w;
}

TEST(WeaponSpellTest, WhichUnitsReleaseOne) {
  struct Case {
    const char* name;
    bool second;
    std::uint16_t spell;
    std::int32_t max_mana;
    std::uint8_t source;
    bool item_spell;
    bool releases;
  };
  const Case cases[] = {
      {"first game, another source", false, kBolt, 5, 2, false, true},
      {"first game, from an item that keeps its spell record", false, kBolt, 5, 1, true, true},
      {"first game, from an item that lost its spell record", false, kBolt, 5, 1, false, false},
      {"second game, from an item that lost its spell record", true, kBolt, 5, 1, false, true},
      {"no mana: a rider, not a release", false, kBolt, 0, 2, false, false},
      {"a spell the table lacks", true, 3, 5, 2, false, false},
      {"no weapon spell", true, 0, 5, 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = weaponWorld(c.second, c.spell, c.max_mana);
    w.entities[0].WeaponSpellSource = c.source;
    w.equipment[0][0] = ItemInstance{.Code = 40, .Kind = 1};
    w.equipment[0][0].SourceEquipment.Spell.Present = c.item_spell;
    auto got = weaponSpell(w, 0);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->has_value(), c.releases);
    if (c.releases) {
      EXPECT_EQ((*got)->ID, kBolt);
    }
  }
}

TEST(WeaponSpellTest, ReleaseLandsWithoutPayingMana) {
  for (bool second : {false, true}) {
    SCOPED_TRACE(second ? "second game" : "first game");
    World w = weaponWorld(second, kBolt, 20);
    const SpellRule rule = w.Spell(kBolt).first;
    CastObservation obs;
    ASSERT_TRUE(releaseWeaponSpell(w, 0, 1, &obs, rule));
    EXPECT_LT(w.entities[1].HP, 25);
    EXPECT_EQ(w.entities[0].Mana, 20);
    EXPECT_EQ(w.entities[0].CastWait, 0);
    EXPECT_EQ(w.entities[0].SpellFX, 4);
    EXPECT_EQ(w.entities[1].SpellFX, 4);
    EXPECT_EQ(w.entities[1].SpellFXSpell, kBolt);
    ASSERT_EQ(obs.casts.size(), 1u);
    EXPECT_TRUE(obs.casts[0].Weapon);
    EXPECT_FALSE(obs.casts[0].Rider);
    EXPECT_EQ(obs.casts[0].Caster, 1u);
    EXPECT_EQ(obs.casts[0].Target, 2u);

    // Aimed back at its holder it does nothing.
    World self = weaponWorld(second, kBolt, 20);
    CastObservation none;
    const World before = self;
    ASSERT_TRUE(releaseWeaponSpell(self, 0, 0, &none, rule));
    EXPECT_EQ(self.entities, before.entities);
    EXPECT_TRUE(none.casts.empty());
  }
}

TEST(WeaponSpellTest, RidersLandAfterABlow) {
  struct Case {
    const char* name;
    std::uint16_t spell;
    std::int32_t max_mana;
    bool force;
    bool lands;
  };
  const Case cases[] = {
      {"an arm without the rider mark", kBolt, 0, false, false},
      {"an arm without the rider mark, forced", kBolt, 0, true, true},
      {"an arm with the rider mark", kRiderBolt, 0, false, true},
      {"a holder with mana releases instead", kRiderBolt, 5, true, false},
      {"a spell the table lacks", 3, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = weaponWorld(false, c.spell, c.max_mana);
    CastObservation obs;
    ASSERT_TRUE(weaponRiderApply(w, 0, 1, c.force, &obs));
    EXPECT_EQ(w.entities[1].HP < 25, c.lands);
    EXPECT_EQ(obs.casts.size(), c.lands ? 1u : 0u);
    if (c.lands && !obs.casts.empty()) {
      EXPECT_TRUE(obs.casts[0].Weapon);
      EXPECT_TRUE(obs.casts[0].Rider);
      EXPECT_EQ(w.entities[0].SpellFXSpell, c.spell);
    }
  }
}

}  // namespace
}  // namespace vellmark::sim
