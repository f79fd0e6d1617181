#include "sim/spelldeliveries.h"

#include <gtest/gtest.h>

#include "sim/areaeffects.h"
#include "sim/castspell.h"
#include "sim/effectorder.h"
#include "sim/effectpass.h"
#include "sim/effectpayload.h"
#include "sim/ray.h"
#include "sim/spelleffect.h"
#include "sim/spells.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

// Caster 1 (owner 1) at (4, 4) and foes 2 at (11, 6) and 3 at (11, 8) of owner 2, on a 32 by
// 32 map.
World deliveryWorld(bool second) {
  Entity caster = testkit::simUnit(1, 4, 4, 1);
  caster.MaxHP = caster.HP = 40;
  caster.MaxMana = caster.Mana = 30;
  caster.ScanRange = 12;
  Entity foe = testkit::simUnit(2, 11, 6, 2);
  Entity other = testkit::simUnit(3, 11, 8, 2);
  for (Entity* e : {&foe, &other}) e->MaxHP = e->HP = 50;
  World w =
      testkit::simWorld({caster, foe, other}, second ? testkit::dialectScript(1) : nullptr, 32, 32);
  w.relations.Set(1, 2, 1);
  return w;
}

// A travelling bolt of spell 30 (no arm row) hitting for exactly `damage`.
SpellRule bolt(std::int32_t speed, std::int32_t damage = 5) {
  return SpellRule{.ID = 30,
                   .DamageMin = damage,
                   .DamageMax = damage,
                   .TargetsUnit = true,
                   .Damaging = true,
                   .Delivery = 2,
                   .EffectSpeed = speed};
}

TEST(SpellDeliveryTest, FlightTimeByGameArmAndDistance) {
  struct Case {
    const char* name;
    bool second;
    std::uint16_t id;
    std::int32_t speed;
    std::int32_t to_x, to_y;
    bool aim_at_big_unit;
    std::uint16_t want;
  };
  const Case cases[] = {
      {"no speed, no form: lands at once", false, 30, 0, 5, 5, false, 0},
      {"first game walks by the longer axis", false, 30, 64, 7, 2, false, 28},
      {"first game flies only with speed flight", false, 2, 128, 3, 4, false, 10},
      {"first game without speed flight", false, 30, 128, 3, 4, false, 8},
      {"second game flies without a form", true, 30, 128, 3, 4, false, 10},
      {"second game, finely", true, 30, 1, 3, 4, false, 1280},
      {"second game, aimed at a unit of two cells", true, 30, 1, 3, 4, true, 1458},
      {"flight capped", true, 30, 1, 255, 255, false, 65535},
      {"arm 13 always takes 10", false, 13, 0, 30, 30, false, 10},
      {"arm 14 always takes 10", true, 14, 1000, 30, 30, false, 10},
  };
  for (const Case& c : cases) {
    World w = deliveryWorld(c.second);
    w.entities[1].X = 3;
    w.entities[1].Y = 4;
    w.entities[1].TokenSize = 2;
    SpellDelivery d{
        .X = c.to_x, .Y = c.to_y, .Rule = SpellRule{.ID = c.id, .EffectSpeed = c.speed}};
    if (c.aim_at_big_unit) d.aim = {.Target = 2, .Has = true};
    EXPECT_EQ(spellDeliveryRemaining(w, d), c.want) << c.name;
  }
  // A caster in the list measures from its own point, not from the source cell.
  World w = deliveryWorld(true);
  w.entities[0].X = 0;
  w.entities[0].Y = 0;
  SpellDelivery d{.Caster = 1,
                  .HasCaster = true,
                  .FromX = 20,
                  .FromY = 20,
                  .X = 3,
                  .Y = 4,
                  .Rule = SpellRule{.ID = 30, .EffectSpeed = 1}};
  EXPECT_EQ(spellDeliveryRemaining(w, d), 1280);
}

TEST(SpellDeliveryTest, QueueingNormalisesTheRuleAndPreparesThePayload) {
  for (bool second : {false, true}) {
    World w = deliveryWorld(second);
    w.tick = 17;
    SpellRule heavy = bolt(0, 0);
    heavy.DamageMin = 300;
    heavy.DamageMax = 700;
    heavy.School = 3;
    heavy.bookInstance = true;
    heavy.bookDefensive = 1;
    heavy.itemCast = true;
    ASSERT_TRUE(*queuePointDelivery(w, 0, 1, 0, heavy));
    ASSERT_EQ(PendingSpellDeliveries(w), 1u);
    const SpellDelivery& d = w.deliveries[0];
    EXPECT_EQ(d.BirthTick, 17u);
    EXPECT_EQ(d.Target, 2u);
    EXPECT_EQ(d.Caster, 1u);
    EXPECT_TRUE(d.HasCaster);
    EXPECT_EQ(d.FromX, 4);
    EXPECT_EQ(d.X, 11);
    EXPECT_EQ(d.Rule.Delivery, 1);
    EXPECT_TRUE(d.Rule.Defensive);
    EXPECT_FALSE(d.Rule.bookInstance || d.Rule.itemCast || d.Rule.bookDefensive != 0);
    if (!second) {
      EXPECT_FALSE(d.Payload) << "whole columns above 255 have no payload";
      continue;
    }
    ASSERT_TRUE(d.Payload);
    EXPECT_EQ(d.Payload->Class, "Effect_DirectDamage");
    EXPECT_EQ(d.Payload->E0C, 30);
    EXPECT_EQ(d.Payload->DirectDamage[19], 255);
    EXPECT_EQ(d.Payload->DirectDamage[20], 255);
    EXPECT_EQ(d.Payload->DirectDamage[21], 3);
  }
  // A lasting effect packs duration and magnitude into one word; a mode-0 landing keeps the
  // whole magnitude.
  World w = deliveryWorld(false);
  const SpellRule slow{.ID = 9,
                       .TargetsUnit = true,
                       .EffectKind = 4,
                       .EffectMode = 1,
                       .EffectMagnitude = -3,
                       .EffectDuration = 40};
  const PointEffect pe = pointEffect(w, 1, 10, slow);
  ASSERT_EQ(pe.Kind, 4);
  ASSERT_NE(pe.Mode, 0);
  const SavedEffect p = preparedSpellPayload(w, 10, 1, slow);
  EXPECT_EQ(p.Class, "Effect");
  EXPECT_EQ(p.E3C, 16);
  EXPECT_EQ(p.E3D, pe.Mode);
  EXPECT_EQ(p.E40, (std::uint32_t{pe.Duration} << 16) | static_cast<std::uint16_t>(pe.Magnitude));
  SpellRule once = slow;
  once.EffectMode = 0;
  once.EffectKind = 1;
  once.EffectMagnitude = -7;
  const SavedEffect q = preparedSpellPayload(w, 0, 1, once);
  EXPECT_EQ(q.E3C, 6);
  EXPECT_EQ(q.E3D, 0);
  EXPECT_EQ(q.E40, static_cast<std::uint32_t>(pointEffect(w, 1, 0, once).Magnitude));
}

TEST(SpellDeliveryTest, APointDeliveryLandsWhenItsTimeIsSpent) {
  for (bool second : {false, true}) {
    World w = deliveryWorld(second);
    // Seven cells across: seven ticks at a cell a tick.
    ASSERT_TRUE(*queuePointDelivery(w, 0, 1, 0, bolt(256)));
    ASSERT_EQ(w.deliveries[0].Remaining, 7);
    EXPECT_FALSE(*queuePointDelivery(w, 0, 9, 0, bolt(256))) << "no such unit";
    for (int t = 0; t < 6; ++t) ASSERT_TRUE(stepWorld(w, {}, nullptr, nullptr, nullptr));
    EXPECT_EQ(w.entities[1].HP, 50) << second;
    ASSERT_EQ(w.deliveries.size(), 1u);
    EXPECT_EQ(w.deliveries[0].Remaining, 1);
    ASSERT_TRUE(stepWorld(w, {}, nullptr, nullptr, nullptr));
    EXPECT_TRUE(w.deliveries.empty()) << second;
    EXPECT_EQ(w.entities[1].HP, 45) << second;
    EXPECT_EQ(w.entities[1].SpellFX, 4);
    EXPECT_EQ(w.entities[1].SpellFXSpell, 30);
    EXPECT_FALSE(w.effectOrder);
  }
}

TEST(SpellDeliveryTest, AGoneTargetTakesNothing) {
  World w = deliveryWorld(false);
  ASSERT_TRUE(*queuePointDelivery(w, 0, 1, 0, bolt(0)));
  w.deliveries[0].Target = 77;
  const std::vector<Entity> before = w.entities;
  ASSERT_TRUE(stepWorldSpellEffects(w, nullptr));
  EXPECT_TRUE(w.deliveries.empty());
  EXPECT_EQ(w.entities, before);
}

TEST(SpellDeliveryTest, AreaDeliveriesKeepCreationOrderWithTheAreas) {
  World w = deliveryWorld(false);
  // A cloud of arm 7 travels one cell a tick from (4, 4) to (5, 4).
  SpellRule cloud{.ID = 40,
                  .DamageMin = 5,
                  .Damaging = true,
                  .Area = true,
                  .AreaDuration = 1,
                  .Radius = 1,
                  .Delivery = 2,
                  .EffectSpeed = 256,
                  .Arm = 7};
  w.spells.push_back(cloud);
  ASSERT_TRUE(*landArea(w, 0, 1, true, 4, 4, 5, 4, nullptr, cloud));
  ASSERT_EQ(w.deliveries.size(), 1u);
  EXPECT_TRUE(w.deliveries[0].AtCell);
  EXPECT_EQ(w.deliveries[0].Remaining, 1);
  EXPECT_TRUE(w.effects.empty());
  EXPECT_FALSE(w.effectOrder) << "a lone delivery is in canonical order";

  // Two areas land directly after it: the kept order puts the delivery first.
  SpellRule now = cloud;
  now.Delivery = 0;
  ASSERT_TRUE(*landArea(w, 0, 1, true, 4, 4, 20, 20, nullptr, now));
  ASSERT_TRUE(*landArea(w, 0, 1, true, 4, 4, 25, 25, nullptr, now));
  ASSERT_TRUE(w.effectOrder);
  EXPECT_EQ(*w.effectOrder, (std::vector<WorldEffectRef>{{4, 0}, {3, 0}, {3, 1}}));
  EXPECT_FALSE(worldEffectOrderFault(w));

  // The delivery releases first in the walk, lands after both areas ticked, and the area it
  // lays waits for the next tick.
  ASSERT_TRUE(stepWorldSpellEffects(w, nullptr));
  EXPECT_TRUE(w.deliveries.empty());
  ASSERT_EQ(w.effects.size(), 3u);
  EXPECT_EQ(w.effects[0].Phase, 1);
  EXPECT_EQ(w.effects[1].Phase, 1);
  EXPECT_EQ(w.effects[2].Key, cellKey(5, 4));
  EXPECT_EQ(w.effects[2].Phase, 0);
  EXPECT_FALSE(w.effectOrder) << "the order is canonical again";
  EXPECT_FALSE(w.effectWalking);

  // A refused landing queues nothing.
  SpellRule staged = cloud;
  staged.ID = 31;
  staged.Arm = 0;
  staged.Distribution = 5;
  w.spells.push_back(staged);
  EXPECT_FALSE(*landArea(w, 0, 1, true, 4, 4, 6, 6, nullptr, staged));
  EXPECT_TRUE(w.deliveries.empty());
}

TEST(SpellDeliveryTest, AKeptOrderActsOncePerRefAndReportsItsFault) {
  World w = deliveryWorld(false);
  SpellRule cloud{.ID = 40, .Area = true, .AreaDuration = 1, .Radius = 1, .Arm = 7};
  w.spells.push_back(cloud);
  ASSERT_TRUE(*landArea(w, 0, 1, true, 4, 4, 20, 20, nullptr, cloud));
  w.effectOrder = std::vector<WorldEffectRef>{{3, 0}, {3, 0}};
  ASSERT_TRUE(worldEffectOrderFault(w));
  EXPECT_EQ(worldEffectOrderFault(w)->message(),
            "sim: world effect order differs from current roots");
  ASSERT_TRUE(stepWorldSpellEffects(w, nullptr));
  EXPECT_EQ(w.effects[0].Phase, 1) << "a twice-listed area ticks once";
  w.effectOrder = std::vector<WorldEffectRef>{{3, 0}};
  compactEffectOrder(w);
  EXPECT_FALSE(w.effectOrder);
  EXPECT_FALSE(worldEffectOrderFault(w));
}

TEST(SpellDeliveryTest, PrismaticBookPaymentSendsAFanAndReportsIt) {
  for (bool at_cell : {false, true}) {
    World w = deliveryWorld(false);
    const SpellRule prism{.ID = 14,
                          .ManaCost = 5,
                          .MaxRange = 12,
                          .TargetsUnit = true,
                          .Damaging = true,
                          .Delivery = 2};
    w.spells.push_back(prism);
    w.bookCasts = {BookCast{
        .Caster = 1, .Target = 2, .Spell = 14, .X = 11, .Y = 6, .AtCell = at_cell, .Phase = 1}};
    ASSERT_TRUE(admitBookPayment(w, 0, prism));
    EXPECT_TRUE(w.bookCasts[0].Paid);
    EXPECT_EQ(w.entities[0].Mana, 25);
    if (at_cell) {
      EXPECT_TRUE(w.deliveries.empty()) << "a cast at a cell sends no fan";
      continue;
    }
    ASSERT_EQ(w.deliveries.size(), 2u);
    EXPECT_TRUE(w.deliveries[0].FanHead);
    EXPECT_FALSE(w.deliveries[1].FanHead);
    EXPECT_EQ(w.deliveries[0].Remaining, 10);
    CastObservation obs;
    ASSERT_TRUE(observeAdmissionFans(w, &obs));
    ASSERT_EQ(obs.casts.size(), 1u);
    EXPECT_EQ(obs.casts[0].Caster, 1u);
    EXPECT_EQ(obs.casts[0].Target, 2u);
    EXPECT_EQ(obs.casts[0].Victims, (std::vector<CellPoint>{{11, 6}, {11, 8}}));
    // Only in the tick of its birth.
    ++w.tick;
    CastObservation later;
    ASSERT_TRUE(observeAdmissionFans(w, &later));
    EXPECT_TRUE(later.casts.empty());
  }
}

TEST(SpellDeliveryTest, APlaceholderSacrificeLandsFromTheLiveCaster) {
  World w = deliveryWorld(false);
  SpellRule sacrifice{.ID = 4, .Area = true, .Distribution = 5};
  w.spells.push_back(sacrifice);
  SpellRule landed = sacrifice;
  landed.Delivery = 1;
  AreaSaveState current{.Key = cellKey(10, 10),
                        .Spell = 4,
                        .Mode = 2,
                        .Payload = SavedEffect{.Class = "Effect", .E0C = 4}};
  const SpellDelivery d{.ConstructSacrifice = true,
                        .Caster = 1,
                        .HasCaster = true,
                        .FromX = 4,
                        .FromY = 4,
                        .X = 10,
                        .Y = 10,
                        .Rule = landed,
                        .Power = 500,
                        .AtCell = true,
                        .Released = true,
                        .Current = current};
  ASSERT_TRUE(applySpellDelivery(w, nullptr, d));
  ASSERT_EQ(w.effects.size(), 1u);
  EXPECT_EQ(w.effects[0].DamageMin, 70) << "40 health and 30 mana";
  EXPECT_EQ(w.entities[0].HP, 1);
  EXPECT_EQ(w.entities[0].Mana, 0);
}

TEST(SpellDeliveryTest, ARestoredAreaLandsAsItWasSaved) {
  SavedEffect payload{.Class = kDirectDamageClass, .E0C = 40};
  payload.DirectDamage[19] = 7;
  // No life of its own: the rule alone would be refused.
  const SpellRule rule{.ID = 40, .Area = true, .Radius = 1, .Delivery = 1};
  struct Case {
    const char* name;
    std::uint8_t mode;
    bool kept;
  };
  const Case cases[] = {{"a lasting area", 3, true}, {"a blast", 1, false}};
  for (const Case& c : cases) {
    World w = deliveryWorld(false);
    w.spells.push_back(rule);
    const AreaSaveState state{.Key = cellKey(11, 6),
                              .Spell = 40,
                              .Remaining = 33,
                              .Mode = c.mode,
                              .Radius = 2,
                              .Direction = 5,
                              .Payload = payload};
    const SpellDelivery d{.Caster = 1,
                          .HasCaster = true,
                          .FromX = 4,
                          .FromY = 4,
                          .X = 11,
                          .Y = 6,
                          .Rule = rule,
                          .Power = 10,
                          .AtCell = true,
                          .Current = state};
    ASSERT_TRUE(applySpellDelivery(w, nullptr, d)) << c.name;
    ASSERT_EQ(w.effects.size(), c.kept ? 1u : 0u) << c.name;
    if (c.kept) {
      const CellEffect& fx = w.effects[0];
      EXPECT_EQ(fx.Mode, 3) << c.name;
      EXPECT_EQ(fx.Remaining, 33) << c.name;
      EXPECT_EQ(fx.Direction, 5) << c.name;
      EXPECT_EQ(fx.Cells, canonicalCells(diamondCells(w, 11, 6, 2))) << c.name;
      EXPECT_EQ(fx.Current, (CurrentAreaPayload{.Radius = 2, .Payload = payload})) << c.name;
      EXPECT_EQ(w.entities[1].HP, 50) << c.name << ": a lasting area first hits at its pulse";
    } else {
      // The rule deals no damage of its own, and its radius does not reach two cells.
      EXPECT_LT(w.entities[1].HP, 50) << c.name << ": the payload's damage";
      EXPECT_LT(w.entities[2].HP, 50) << c.name << ": two cells away, inside the saved radius";
    }
  }
}

}  // namespace
}  // namespace vellmark::sim
