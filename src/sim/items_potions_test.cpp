#include <gtest/gtest.h>

#include <functional>

#include "sim/byteform.h"
#include "sim/effectpass.h"
#include "sim/helpers_test.h"
#include "sim/items_ops.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"
#include "testkit/sourceworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

ItemInstance potion(std::vector<ItemEffect> fx, std::int32_t price = 10) {
  return ItemInstance{.Code = 60, .Kind = kKindPotion, .Effects = std::move(fx), .Price = price};
}

ItemEffect instant(std::uint8_t kind, std::int32_t amount) {
  return ItemEffect{kind, 0, static_cast<std::uint32_t>(amount)};
}

ItemEffect timed(std::uint8_t kind, std::uint8_t mode, std::int16_t magnitude,
                 std::uint16_t duration) {
  return ItemEffect{kind, mode,
                    std::uint32_t{duration} << 16 | static_cast<std::uint16_t>(magnitude)};
}

World potionWorld(std::uint8_t dialect, const ItemInstance& p, std::uint32_t count = 2) {
  World w = testkit::simWorld({testkit::simUnit(1, 4, 4)},
                              testkit::dialectScript(static_cast<ScriptDialect>(dialect)));
  w.carried[0] = {ItemStack{ItemInstance{.Code = 9, .Kind = 1, .Price = 1}, 1},
                  ItemStack{p, count}};
  return w;
}

std::vector<std::uint8_t> form(const World& w) {
  auto b = MarshalBinary(w);
  EXPECT_TRUE(b.has_value()) << messageOf(b);
  return b ? *b : std::vector<std::uint8_t>{};
}

TEST(PotionTest, UsablePotion) {
  std::vector<ItemEffect> many(65, instant(6, 1));
  std::vector<ItemEffect> most(64, instant(6, 1));
  struct Case {
    const char* name;
    ItemInstance item;
    bool usable;
  };
  ItemInstance not_potion = potion({instant(6, 5)});
  not_potion.Kind = 1;
  const Case cases[] = {
      {"a health potion", potion({instant(6, 5)}), true},
      {"a health potion of -500", potion({instant(6, -500)}), true},
      {"a body potion of 100", potion({instant(2, 100)}), true},
      {"a body potion of 101", potion({instant(2, 101)}), false},
      {"a body potion of -1", potion({instant(2, -1)}), false},
      {"64 effects", potion(most), true},
      {"65 effects", potion(many), false},
      {"no effects", potion({}), false},
      {"price -1", potion({instant(6, 5)}, -1), false},
      {"not kind 3", not_potion, false},
      {"timed regeneration", potion({timed(8, 1, 3, 100)}), true},
      {"timed with no duration", potion({timed(8, 1, 3, 0)}), false},
      {"timed mode 3", potion({timed(8, 3, 3, 100)}), false},
      {"timed kind 6", potion({timed(6, 1, 3, 100)}), false},
      {"instant mode 8", potion({ItemEffect{9, 8, 4}}), true},
      {"instant mode 4", potion({ItemEffect{9, 4, 4}}), false},
      {"instant kind 8", potion({instant(8, 4)}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(UsablePotion(c.item), c.usable) << c.name;
}

TEST(PotionTest, InstantEffects) {
  struct Case {
    const char* name;
    std::vector<ItemEffect> fx;
    std::function<void(Entity&)> setup;
    std::function<void(const Entity&)> check;
  };
  const Case cases[] = {
      {"body up to the ceiling",
       {instant(2, 20)},
       [](Entity& e) {
         e.PotionStats[0] = 90;
         e.PotionHeadroom[0] = 50;
       },
       [](const Entity& e) {
         EXPECT_EQ(e.PotionStats[0], 100);
         EXPECT_EQ(e.PotionHeadroom[0], 40);
       }},
      {"body within the headroom",
       {instant(2, 20)},
       [](Entity& e) {
         e.PotionStats[0] = 10;
         e.PotionHeadroom[0] = 5;
       },
       [](const Entity& e) {
         EXPECT_EQ(e.PotionStats[0], 15);
         EXPECT_EQ(e.PotionHeadroom[0], 0);
       }},
      {"reaction, mind and spirit by their own index",
       {instant(4, 1), instant(3, 2), instant(5, 3)},
       [](Entity& e) {
         e.PotionHeadroom = {9, 9, 9, 9};
       },
       [](const Entity& e) {
         EXPECT_EQ(e.PotionStats, (std::array<std::int32_t, 4>{0, 1, 2, 3}));
       }},
      {"a known body word follows the body potion",
       {instant(2, 4)},
       [](Entity& e) {
         e.PotionHeadroom[0] = 9;
         e.NativeBasis.BodyPresent = e.NativeBasis.BodyKnown = true;
         e.NativeBasis.Body = 30;
       },
       [](const Entity& e) { EXPECT_EQ(e.NativeBasis.Body, 34); }},
      {"health up to its maximum",
       {instant(6, 50)},
       [](Entity& e) { e.HP = 4; },
       [](const Entity& e) { EXPECT_EQ(e.HP, 10); }},
      {"a health potion of -500 floors at -32768 when undying",
       {instant(6, -500)},
       [](Entity& e) {
         e.Undying = true;
         e.HP = -32600;
       },
       [](const Entity& e) { EXPECT_EQ(e.HP, -32768); }},
      {"mana without maximum mana stays",
       {instant(9, 5)},
       [](Entity& e) { e.Mana = 3; },
       [](const Entity& e) { EXPECT_EQ(e.Mana, 3); }},
      {"mana up to its maximum",
       {instant(9, 5)},
       [](Entity& e) {
         e.MaxMana = 6;
         e.Mana = 3;
       },
       [](const Entity& e) { EXPECT_EQ(e.Mana, 6); }},
  };
  for (std::uint8_t dialect : {0, 1}) {
    for (const Case& c : cases) {
      World w = potionWorld(dialect, potion(c.fx));
      c.setup(w.entities[0]);
      auto drunk = usePotion(w, 0, 1);
      ASSERT_TRUE(drunk.has_value()) << c.name << ": " << messageOf(drunk);
      // The unit lives through every case except the undying one, which is living by rule.
      EXPECT_TRUE(*drunk) << c.name;
      c.check(w.entities[0]);
      EXPECT_EQ(w.carried[0].at(1).Count, 1u) << c.name;
    }
  }
}

TEST(PotionTest, RefusedDrinksLeaveTheWorldByteIdentical) {
  struct Case {
    const char* name;
    std::function<void(World&)> setup;
    std::int64_t at;
  };
  const Case cases[] = {
      {"a stack that is no potion", [](World&) {}, 0},
      {"past the pack", [](World&) {}, 2},
      {"negative index", [](World&) {}, -1},
      {"a fallen unit", [](World& w) { w.entities[0].HP = 0; }, 1},
      {"a unit off the map", [](World& w) { w.entities[0].OffMap = true; }, 1},
  };
  for (std::uint8_t dialect : {0, 1}) {
    for (const Case& c : cases) {
      World w = potionWorld(dialect, potion({instant(6, 5)}));
      c.setup(w);
      const auto before = form(w);
      auto drunk = usePotion(w, 0, c.at);
      ASSERT_TRUE(drunk.has_value()) << c.name;
      EXPECT_FALSE(*drunk) << c.name;
      EXPECT_EQ(form(w), before) << c.name;
    }
  }
}

TEST(PotionTest, TheLastUnitLeavesThePackAndTheStepDrinks) {
  for (std::uint8_t dialect : {0, 1}) {
    World w = potionWorld(dialect, potion({instant(6, 3)}), 1);
    w.entities[0].HP = 2;
    ASSERT_TRUE(StepReported(w, {Command{.Kind = 20, .Entity = 1, .X = 1}}));
    EXPECT_EQ(w.entities[0].HP, 5);
    EXPECT_EQ(w.carried[0].size(), 1u);
    auto again = UseCarriedPotion(w, 1, 1);
    ASSERT_TRUE(again.has_value());
    EXPECT_FALSE(*again);
    EXPECT_FALSE(*UseCarriedPotion(w, 7, 0));
  }
}

// A timed potion lands through the unit effects; until they exist the drink is refused in
// words and leaves nothing behind.
TEST(PotionTest, TimedPotionAttachesItsEffectUntilItRunsOut) {
  World w = potionWorld(0, potion({timed(8, 1, 3, 2)}));
  auto drunk = usePotion(w, 0, 1);
  ASSERT_TRUE(drunk.has_value()) << messageOf(drunk);
  EXPECT_TRUE(*drunk);
  ASSERT_EQ(w.attached.size(), 1u);
  EXPECT_EQ(w.attached[0].Spell, 0);
  EXPECT_EQ(w.entities[0].HealthRegeneration, 3);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(stepAttachedEffects(w));
  EXPECT_TRUE(w.attached.empty());
  EXPECT_EQ(w.entities[0].HealthRegeneration, 0) << "taken back when it ran out";
}

TEST(PotionTest, HeadroomAndAttachedRecords) {
  World w = potionWorld(1, potion({instant(6, 3)}));
  EXPECT_TRUE(SetPotionHeadroom(w, 1, {0, 100, 5, 7}));
  EXPECT_EQ(w.entities[0].PotionHeadroom, (std::array<std::int32_t, 4>{0, 100, 5, 7}));
  EXPECT_FALSE(SetPotionHeadroom(w, 1, {-1, 0, 0, 0}));
  EXPECT_FALSE(SetPotionHeadroom(w, 1, {0, 101, 0, 0}));
  EXPECT_FALSE(SetPotionHeadroom(w, 2, {0, 0, 0, 0}));
  EXPECT_EQ(w.entities[0].PotionHeadroom, (std::array<std::int32_t, 4>{0, 100, 5, 7}));

  const AttachedEffect regen{.Target = 1, .Kind = 12, .Mode = 1, .Magnitude = -3, .Remaining = 40};
  const PotionAttachment a = potionAttachment(regen);
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.itemKind, 8);
  EXPECT_EQ(a.operand, (40u << 16) | 0xFFFDu);
  EXPECT_FALSE(potionAttachment(AttachedEffect{.Kind = 12, .Mode = 1, .Remaining = 0}).ok);
  EXPECT_FALSE(
      potionAttachment(AttachedEffect{.Spell = 3, .Kind = 12, .Mode = 1, .Remaining = 4}).ok);
  EXPECT_FALSE(potionAttachment(AttachedEffect{.Kind = 7, .Mode = 1, .Remaining = 4}).ok);
  EXPECT_FALSE(
      potionAttachment(AttachedEffect{.Kind = 12, .Mode = 1, .Magnitude = 40000, .Remaining = 4})
          .ok);

  ASSERT_TRUE(RestoreAppliedPotionEffect(w, 1, regen));
  const AttachedEffect other{.Target = 1, .Kind = 13, .Mode = 2, .Magnitude = 9, .Remaining = 5};
  EXPECT_FALSE(RestoreAppliedPotionEffect(w, 1, other));
  ASSERT_EQ(w.attached.size(), 1u);
  EXPECT_EQ(w.attached[0], regen);

  // Another world's potion effects are copied as records.
  World into = potionWorld(1, potion({instant(6, 3)}));
  CopyPotionEffects(into, &w);
  EXPECT_EQ(into.attached, w.attached);
  CopyPotionEffects(into, nullptr);
  EXPECT_EQ(into.attached.size(), 1u);
}

TEST(PotionTest, ProjectPotionEffect) {
  struct Case {
    const char* name;
    AttachedEffect fx;
    std::int32_t max_mana;
    bool ok;
    // The projected copy as expected from the unit as it stands.
    std::function<void(Entity&)> want;
  };
  const Case cases[] = {
      {"absorption adds its magnitude",
       {.Target = 1, .Kind = 4, .Mode = 1, .Magnitude = 7, .Remaining = 30},
       0,
       true,
       [](Entity& e) { e.Absorption += 7; }},
      {"health regeneration, negative",
       {.Target = 1, .Kind = 12, .Mode = 2, .Magnitude = -3, .Remaining = 30},
       0,
       true,
       [](Entity& e) { e.HealthRegeneration -= 3; }},
      {"mana regeneration with mana",
       {.Target = 1, .Kind = 13, .Mode = 1, .Magnitude = 5, .Remaining = 30},
       8,
       true,
       [](Entity& e) { e.ManaRegeneration += 5; }},
      {"mana regeneration without mana changes nothing",
       {.Target = 1, .Kind = 13, .Mode = 1, .Magnitude = 5, .Remaining = 30},
       0,
       true,
       [](Entity&) {}},
      {"a spell's effect",
       {.Target = 1, .Spell = 3, .Kind = 4, .Mode = 1, .Magnitude = 7, .Remaining = 30},
       0,
       false,
       nullptr},
      {"no ticks left", {.Target = 1, .Kind = 4, .Mode = 1, .Magnitude = 7}, 0, false, nullptr},
      {"not a potion kind",
       {.Target = 1, .Kind = 1, .Mode = 1, .Magnitude = 7, .Remaining = 30},
       0,
       false,
       nullptr},
      {"magnitude beyond 16 bits",
       {.Target = 1, .Kind = 4, .Mode = 1, .Magnitude = 40000, .Remaining = 30},
       0,
       false,
       nullptr},
  };
  for (std::uint8_t dialect : {0, 1}) {
    for (const Case& c : cases) {
      World w = potionWorld(dialect, potion({instant(6, 3)}));
      Entity& unit = w.entities[0];
      unit.MaxMana = c.max_mana;
      unit.Absorption = 2;
      unit.HealthRegeneration = 1;
      const auto [projected, ok] = ProjectPotionEffect(c.fx, unit);
      EXPECT_EQ(ok, c.ok) << c.name;
      Entity want{};
      if (c.want) {
        want = unit;
        c.want(want);
      }
      EXPECT_EQ(projected, want) << c.name;
    }
  }
}

// A unit with a human record drinks through the record: instant effects as permanent record
// changes, timed ones as record changes the attached effect keeps and later takes back.
TEST(PotionTest, HumanRecordsDrinkThroughTheirRecord) {
  const auto drinker = [](const ItemInstance& p) {
    World w = testkit::sourceWorld({testkit::humanRecord()});
    w.carried[0] = {ItemStack{p, 2}};
    return w;
  };
  World w = drinker(potion({instant(6, 5)}));
  const std::int32_t hp = w.entities[0].HP;
  auto drunk = usePotion(w, 0, 0);
  ASSERT_TRUE(drunk) << messageOf(drunk);
  EXPECT_TRUE(*drunk);
  EXPECT_EQ(w.entities[0].HP, hp + 5);
  EXPECT_EQ(w.entities[0].ActorLoad.Source.Stats[kSourceHealth], hp + 5);
  EXPECT_EQ(w.carried[0][0].Count, 1u);

  World t = drinker(potion({timed(8, 1, 3, 2)}));
  drunk = usePotion(t, 0, 0);
  ASSERT_TRUE(drunk) << messageOf(drunk);
  ASSERT_TRUE(*drunk);
  ASSERT_EQ(t.attached.size(), 1u);
  EXPECT_EQ(t.attached[0].Magnitude, 3);
  EXPECT_EQ(t.entities[0].HealthRegeneration, 3);
  EXPECT_EQ(t.entities[0].ActorLoad.Source.Modifier.HealthRegeneration, 3);
  // A second timed potion replaces the first: its change leaves the record before the new one
  // lands, under the kind and mode of the effect already attached.
  t.carried[0][0].Item = potion({timed(11, 1, 5, 4)});
  drunk = usePotion(t, 0, 0);
  ASSERT_TRUE(drunk) << messageOf(drunk);
  ASSERT_EQ(t.attached.size(), 1u);
  EXPECT_EQ(t.attached[0].Kind, 12);
  EXPECT_EQ(t.attached[0].Remaining, 4);
  EXPECT_EQ(t.entities[0].ActorLoad.Source.Modifier.HealthRegeneration, 5);

  // A refused derivation refuses the drink; nothing changes.
  for (const ItemInstance& p : {potion({instant(6, 5)}), potion({timed(8, 1, 3, 2)})}) {
    World r = drinker(p);
    BindSourceDerive(r, testkit::refusingDerive);
    const auto before = form(r);
    drunk = usePotion(r, 0, 0);
    ASSERT_TRUE(drunk) << messageOf(drunk);
    EXPECT_FALSE(*drunk);
    EXPECT_EQ(form(r), before);
  }

  // An effect restored at mission start lands through the record as well.
  World restored = drinker(potion({instant(6, 5)}));
  const AttachedEffect fx{.Kind = 12, .Mode = 1, .Magnitude = 2, .Remaining = 9};
  auto r = RestorePotionEffect(restored, 1, fx);
  ASSERT_TRUE(r) << messageOf(r);
  EXPECT_TRUE(*r);
  EXPECT_EQ(restored.entities[0].ActorLoad.Source.Modifier.HealthRegeneration, 2);
  ASSERT_EQ(restored.attached.size(), 1u);
  EXPECT_EQ(restored.attached[0].Remaining, 9);
}

}  // namespace
}  // namespace vellmark::sim
