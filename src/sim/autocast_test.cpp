#include "sim/autocast.h"

#include <gtest/gtest.h>

#include "sim/casting.h"
#include "sim/effects.h"
#include "sim/spelleffect.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/castworld.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::kCastBolt;
using testkit::kCastHeal;
using testkit::kCastTeleport;

// The cast world with the mage's own hurt unit 3 (owner 1) three cells west of it.
World hurtOwnWorld(bool second) {
  World w = testkit::castWorld(second);
  Entity hurt = testkit::simUnit(3, 1, 4, 1);
  hurt.HP = 4;
  w.entities.push_back(hurt);
  return w;
}

std::vector<std::uint16_t> ids(const std::vector<SpellRule>& rows) {
  std::vector<std::uint16_t> out;
  for (const SpellRule& r : rows) out.push_back(r.ID);
  return out;
}

// What the mage (unit 1) casts, and at whom: (spell, target), or (0, 0) for nothing.
std::pair<std::uint16_t, EntityID> mageCast(const World& w) {
  const BookCast* b = bookCastOf(w, 1);
  if (b == nullptr) return {0, 0};
  return {b->Spell, b->Target};
}

TEST(AttackRangeTest, AnAttackSpellItCanCastSetsTheRange) {
  const SpellRule bolt{
      .ID = 1, .ManaCost = 3, .School = 2, .MaxRange = 5, .TargetsUnit = true, .Damaging = true};
  const SpellRule heal{.ID = 6, .ManaCost = 3, .MaxRange = 5, .Restorative = true};
  Entity mage = testkit::simUnit(1, 4, 4);
  mage.Reach = 2;
  mage.AutoSpell = 1;
  mage.KnownSpells = (1U << 1) | (1U << 6);
  mage.Mana = 10;
  mage.MaxMana = 10;
  mage.Skill[2] = 40;
  mage.Mind = 20;  // power 30: range 5 + 1
  struct Case {
    const char* name;
    void (*change)(Entity&, std::vector<SpellRule>&);
    std::int32_t want;
  };
  const Case cases[] = {
      {"attack spell", [](Entity&, std::vector<SpellRule>&) {}, 6},
      {"no automatic spell", [](Entity& e, std::vector<SpellRule>&) { e.AutoSpell = 0; }, 2},
      {"too little mana", [](Entity& e, std::vector<SpellRule>&) { e.Mana = 2; }, 2},
      {"not known", [](Entity& e, std::vector<SpellRule>&) { e.KnownSpells = 0; }, 2},
      {"closed book", [](Entity& e, std::vector<SpellRule>&) { e.Book.State = 1; }, 2},
      {"a heal has its own automatic place",
       [](Entity& e, std::vector<SpellRule>&) { e.AutoSpell = 6; }, 2},
      {"no table row", [](Entity&, std::vector<SpellRule>& s) { s.erase(s.begin()); }, 2},
      {"the book's own range",
       [](Entity& e, std::vector<SpellRule>&) {
         e.Book.State = 2;
         e.Book.Slots[0] = {.Range = 9, .ManaCost = 3};
       },
       9},
  };
  for (const Case& c : cases) {
    Entity unit = mage;
    std::vector<SpellRule> spells = {bolt, heal};
    c.change(unit, spells);
    World w = testkit::simWorld({unit});
    w.spells = spells;
    auto range = attackRange(w, 0);
    ASSERT_TRUE(range) << c.name;
    EXPECT_EQ(*range, c.want) << c.name;
  }
}

TEST(AutoCastOrderTest, TheAutomaticSpellAndTheHealInTheirOrder) {
  struct Case {
    const char* name;
    void (*change)(World&);
    std::vector<std::uint16_t> want;
  };
  const Case cases[] = {
      {"no automatic spell: the heal", [](World&) {}, {kCastHeal}},
      {"not engaged: the heal first",
       [](World& w) { w.entities[0].AutoSpell = kCastBolt; },
       {kCastHeal, kCastBolt}},
      {"engaged: the attack spell first",
       [](World& w) {
         Entity& e = w.entities[0];
         e.AutoSpell = kCastBolt;
         e.HasAttackTarget = true;  // unit 2 stands out of the mage's reach
         e.AttackTarget = 2;
       },
       {kCastBolt, kCastHeal}},
      {"a restorative automatic spell is the whole list",
       [](World& w) {
         w.entities[0].AutoSpell = kCastHeal;
         w.entities[0].HasAttackTarget = true;
         w.entities[0].AttackTarget = 2;
       },
       {kCastHeal}},
      {"a manual-only automatic spell does not count",
       [](World& w) { w.entities[0].AutoSpell = kCastTeleport; },
       {kCastHeal}},
      {"a heal that would leave less than a quarter of the mana",
       [](World& w) {
         w.entities[0].AutoSpell = kCastBolt;
         w.entities[0].Mana = 7;
       },
       {kCastBolt}},
      {"walking to a point: no heal",
       [](World& w) {
         w.entities[0].HasTarget = true;
         w.entities[0].AutoSpell = kCastBolt;
       },
       {kCastBolt}},
      {"nothing known and no automatic spell", [](World& w) { w.entities[0].KnownSpells = 0; }, {}},
  };
  for (const Case& c : cases) {
    World w = hurtOwnWorld(false);
    c.change(w);
    EXPECT_EQ(ids(autoCastOrder(w, 0)), c.want) << c.name;
  }
}

TEST(AutoCastTargetTest, HealsBuffsAndAttacksPickTheirTargets) {
  for (bool second : {false, true}) {
    World w = testkit::castWorld(second);
    w.relations.Set(1, 3, kRelationLocked);
    w.relations.Set(1, 2, kRelationHostile);
    auto unit = [&](EntityID id, std::int32_t x, std::int32_t y, std::uint32_t owner,
                    std::int32_t hp) {
      Entity e = testkit::simUnit(id, x, y, owner);
      e.HP = hp;
      w.entities.push_back(e);
    };
    unit(3, 3, 4, 3, 2);   // allied, badly hurt, one cell away
    unit(4, 4, 7, 1, 6);   // own, three cells away
    unit(5, 4, 1, 1, 6);   // own, as hurt and as far
    unit(6, 5, 5, 2, 10);  // hostile, one cell away
    const SpellRule heal = *firstSpellRow(w.spells, kCastHeal);
    auto target = autoCastTargetWithin(w, 0, 4, 10, heal);
    ASSERT_TRUE(target) << target.error().message();
    EXPECT_EQ(*target, std::optional<EntityID>{4})
        << "own before allied whatever the distance; the lower identity on a tie";

    w.entities[4].HP = 5;  // unit 5 now more hurt
    EXPECT_EQ(*autoCastTargetWithin(w, 0, 4, 10, heal), std::optional<EntityID>{5});
    w.entities[3].HP = w.entities[4].HP = 10;
    EXPECT_EQ(*autoCastTargetWithin(w, 0, 4, 10, heal), std::optional<EntityID>{3})
        << "an allied unit when no own unit is hurt";
    EXPECT_EQ(*autoCastTargetWithin(w, 0, 0, 10, heal), std::optional<EntityID>{})
        << "out of reach";

    const SpellRule bolt = *firstSpellRow(w.spells, kCastBolt);
    EXPECT_EQ(*autoCastTargetWithin(w, 0, 4, 10, bolt), std::optional<EntityID>{6})
        << "the nearest hostile";
    // A player-1 unit engaged with a unit target casts its attack spell at that target only.
    Entity& mage = w.entities[0];
    mage.ActorState = 3;
    mage.HasAttackTarget = true;
    mage.AttackTarget = 2;
    EXPECT_EQ(*autoCastTargetWithin(w, 0, 4, 10, bolt), std::optional<EntityID>{2});
    mage.ActorState = 11;
    w.relations.Set(1, 2, 0);
    EXPECT_EQ(*autoCastTargetWithin(w, 0, 4, 10, bolt), std::optional<EntityID>{})
        << "no hostile, no attack";
  }
}

TEST(AutoCastImprovesTest, ABuffIsRecastOnlyWhenItWouldAddSomething) {
  World w = testkit::castWorld(true);
  const SpellRule shield{.ID = 18,
                         .ManaCost = 1,
                         .MaxRange = 4,
                         .TargetsUnit = true,
                         .Defensive = true,
                         .SpellDuration = 200,
                         .EffectKind = 4,
                         .EffectMode = 1,
                         .EffectMagnitude = 6};
  const std::int32_t power = 40;
  const PointEffect pe = pointEffect(w, 1, power, shield);
  ASSERT_EQ(pe.Kind, 4);
  ASSERT_GT(pe.Duration, 20);
  ASSERT_GT(pe.Magnitude, 1);
  EXPECT_TRUE(autoCastImproves(w, 1, power, shield)) << "nothing attached yet";

  struct Case {
    const char* name;
    std::uint16_t remaining;
    std::int32_t magnitude;
    std::uint8_t mode;
    bool want;
  };
  const std::uint16_t tenth = pe.Duration / 10;
  const Case cases[] = {
      {"more than a tenth left, same magnitude", std::uint16_t(tenth + 1), pe.Magnitude, 1, false},
      {"more than a tenth left, a weaker buff", std::uint16_t(tenth + 1), pe.Magnitude - 1, 1,
       true},
      {"a tenth or less left", std::uint16_t(pe.Duration / 10), pe.Magnitude, 1, true},
      {"a kept change is never topped up", std::uint16_t(tenth + 1), pe.Magnitude - 1, 2, false},
  };
  for (const Case& c : cases) {
    SpellRule rule = shield;
    rule.EffectMode = c.mode;
    World v = w;
    v.entities[1].Absorption = c.magnitude;
    v.attached = {{.Target = 2,
                   .Caster = 1,
                   .HasCaster = true,
                   .Spell = 18,
                   .Kind = 4,
                   .Mode = c.mode,
                   .Magnitude = c.magnitude,
                   .Remaining = c.remaining}};
    EXPECT_EQ(autoCastImproves(v, 1, power, rule), c.want) << c.name;
  }
  SpellRule inert = shield;
  inert.EffectMode = 0;
  EXPECT_FALSE(autoCastImproves(w, 1, power, inert)) << "no mode bit";
}

TEST(AutoCastStepTest, AMageHealsItsHurtUnitThroughABookCast) {
  for (bool second : {false, true}) {
    World w = hurtOwnWorld(second);
    ASSERT_TRUE(stepAutoCasts(w, {}));
    EXPECT_EQ(mageCast(w), (std::pair<std::uint16_t, EntityID>{kCastHeal, 3})) << second;
  }
}

TEST(AutoCastStepTest, WhoDoesNotCastOnItsOwn) {
  struct Case {
    const char* name;
    bool second;
    void (*change)(World&);
    UnitSet skip;
  };
  const Case cases[] = {
      {"no mana pool", false, [](World& w) { w.entities[0].MaxMana = 0; }, {}},
      {"in the skip set", false, [](World&) {}, {1}},
      {"recovering", false, [](World& w) { w.entities[0].CastWait = 2; }, {}},
      {"a pending attack",
       false,
       [](World& w) {
         w.entities[0].HasPendingAttackTarget = true;
         w.entities[0].PendingAttackTarget = 2;
       },
       {}},
      {"a blow under way", true, [](World& w) { w.entities[0].AttackCountdown = 3; }, {}},
      {"an inactive group of the second game",
       true,
       [](World& w) {
         // Computer units: the mask marks a group only when it is hurt or near player 1.
         for (Entity& e : w.entities) e.Owner = 3;
         w.entities[0].Group = 1;
         w.entities[2].Group = 2;
       },
       {}},
  };
  for (const Case& c : cases) {
    World w = hurtOwnWorld(c.second);
    c.change(w);
    ASSERT_TRUE(stepAutoCasts(w, c.skip)) << c.name;
    EXPECT_EQ(mageCast(w), (std::pair<std::uint16_t, EntityID>{0, 0})) << c.name;
  }
  // The same computer units in one active group: the mage's support heal reaches the hurt one.
  World w = hurtOwnWorld(true);
  for (Entity& e : w.entities) e.Owner = 3;
  w.entities[1].HP = w.entities[1].MaxHP;
  ASSERT_TRUE(stepAutoCasts(w, {}));
  EXPECT_EQ(mageCast(w), (std::pair<std::uint16_t, EntityID>{kCastHeal, 3}));
}

TEST(AutoCastStepTest, AManualOnlyAutomaticSpellIsCleared) {
  World w = testkit::castWorld(false);
  w.entities[0].AutoSpell = kCastTeleport;
  w.entities[1].AutoSpell = kCastBolt;
  ASSERT_TRUE(stepAutoCasts(w, {1, 2}));
  EXPECT_EQ(w.entities[0].AutoSpell, 0);
  EXPECT_EQ(w.entities[1].AutoSpell, kCastBolt);
}

TEST(ComputerHealRefusesTest, SecondGameComputersHealOnlyTheirSide) {
  struct Case {
    bool second;
    std::uint32_t caster;
    std::uint32_t target;
    std::uint8_t relation;
    bool want;
  };
  const Case cases[] = {
      {false, 3, 4, 0, false},  // the first game heals anyone
      {true, 1, 4, 0, false},   // a human player's unit
      {true, 3, 3, 0, false},   // its own side
      {true, 3, 4, kRelationLocked, false},
      {true, 3, 4, kRelationLocked | kRelationHostile, true},
      {true, 3, 4, 0, true},
  };
  for (const Case& c : cases) {
    World w = testkit::simWorld(
        {testkit::simUnit(1, 1, 1, c.caster), testkit::simUnit(2, 2, 2, c.target)},
        c.second ? testkit::dialectScript(1) : nullptr);
    w.relations.Set(c.caster, c.target, c.relation);
    EXPECT_EQ(computerHealRefuses(w, w.entities[0], w.entities[1]), c.want)
        << c.second << " " << c.caster << " " << c.target << " " << int(c.relation);
  }
}

TEST(AutoCastSettingTest, StoredSettingsAndDefaults) {
  World first = testkit::castWorld(false);
  World second = testkit::castWorld(true);
  EXPECT_EQ(AutoCast(first, 1), 1);
  EXPECT_EQ(AutoCast(second, 1), 25);
  EXPECT_EQ(AutoCast(second, 60), 25);
  struct Case {
    std::uint32_t slot;
    std::int32_t setting;
    bool taken;
    std::uint8_t stored;
  };
  const Case cases[] = {
      {2, 27, true, 27}, {2, 5, true, 0},   {2, 16, false, 0},  {2, 64, false, 0},
      {2, 57, true, 57}, {50, 8, false, 0}, {2, -1, false, 57},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetAutoCast(first, c.slot, c.setting), c.taken) << c.setting;
    if (c.slot < 50) {
      EXPECT_EQ(first.autoCastSetting[c.slot], c.stored) << c.setting;
    }
  }
  EXPECT_EQ(AutoCast(first, 2), 57);
  EXPECT_EQ(autoCastLevelNumber(57), 3);
  EXPECT_EQ(autoCastWithLevel(57, 24), 25);
  EXPECT_EQ(autoCastWithLevel(57, 16), 1);
  EXPECT_EQ(AutoCastLevelOfSpell(first, kCastHeal), 8);
  EXPECT_EQ(AutoCastLevelOfSpell(first, kCastBolt), 0);
}

// A player-1 mage with mana to spare and the support spells of every level.
World supportWorld(bool second) {
  World w = testkit::castWorld(second);
  Entity& mage = w.entities[0];
  mage.MaxMana = mage.Mana = 50;
  for (std::uint16_t id : {15, 16, 23}) {
    w.spells.push_back({.ID = id,
                        .ManaCost = 1,
                        .MaxRange = 4,
                        .TargetsUnit = true,
                        .Defensive = true,
                        .SpellDuration = 100,
                        .EffectKind = 4,
                        .EffectMode = 1,
                        .EffectMagnitude = 3});
    mage.KnownSpells |= 1U << id;
  }
  mage.KnownSpells &= ~(1U << testkit::kCastShield);
  return w;
}

TEST(SupportCastTest, SettingsDecideWhatAPlayersUnitCasts) {
  struct Case {
    const char* name;
    bool second;
    std::int32_t setting;  // -1: none stored
    void (*change)(World&);
    std::pair<std::uint16_t, EntityID> want;
  };
  const Case cases[] = {
      {"first game, no setting: no support", false, -1, [](World&) {}, {0, 0}},
      {"second game, no setting: the own hurt unit is healed",
       true,
       -1,
       [](World& w) { w.entities[1].Owner = 1; },
       {kCastHeal, 2}},
      {"a hurt caster heals itself first",
       true,
       -1,
       [](World& w) { w.entities[0].HP = 5; },
       {kCastHeal, 1}},
      {"level 2 lays its arm on the first own candidate", false, 25, [](World&) {}, {23, 1}},
      {"level 2 but too little mana for it",
       false,
       25,
       [](World& w) { w.entities[0].Mana = 9; },
       {0, 0}},
      {"level 2 without its spell: level 3 is not tried",
       false,
       25,
       [](World& w) { w.entities[0].KnownSpells &= ~(1U << 23); },
       {0, 0}},
      {"level 3 without the level-2 spell",
       false,
       57,
       [](World& w) { w.entities[0].KnownSpells &= ~(1U << 23); },
       {16, 1}},
      {"invisibility never on a neutral unit; on the caster last",
       false,
       60,
       [](World& w) {
         w.entities[0].KnownSpells &= ~((1U << 23) | (1U << 16));
         w.entities[1].HP = w.entities[1].MaxHP;
       },
       {15, 1}},
  };
  for (const Case& c : cases) {
    World w = supportWorld(c.second);
    if (c.setting >= 0) {
      ASSERT_TRUE(SetAutoCast(w, 1, c.setting)) << c.name;
    }
    c.change(w);
    ASSERT_TRUE(supportCast(w, 0)) << c.name;
    EXPECT_EQ(mageCast(w), c.want) << c.name;
  }
}

TEST(SupportCastTest, AComputerCasterDrawsOneCandidate) {
  // Computer casters of the second game: a hurt unit of another owner drawn ends the step; a
  // whole unit of the caster's own gets a protective spell only while the caster's mana is full.
  struct Case {
    const char* name;
    std::uint32_t other_owner;
    std::int32_t other_hp;
    std::int32_t mana;
    std::pair<std::uint16_t, EntityID> want;
  };
  const Case cases[] = {
      {"own hurt unit is healed", 3, 20, 50, {kCastHeal, 2}},
      {"allied hurt unit: nothing", 4, 20, 50, {0, 0}},
      {"own whole unit, full mana: a buff", 3, 30, 50, {0, 2}},
      {"own whole unit, mana not full: nothing", 3, 30, 49, {0, 0}},
  };
  for (const Case& c : cases) {
    World w = supportWorld(true);
    w.entities[0].Owner = 3;
    w.entities[0].Mana = c.mana;
    w.entities[1].Owner = c.other_owner;
    w.entities[1].HP = c.other_hp;
    w.relations.Set(3, 4, kRelationLocked);
    // Only the second unit can be drawn: the caster stands in a ring of its own.
    w.entities[0].HP = 10;
    w.entities[0].MaxHP = 10;
    const std::vector<std::size_t> candidates{1};
    // The second draw picks among the protective spells in table order: 15, 16, 23.
    Rng replay = w.rng;
    replay.raw();
    const std::uint16_t drawn = std::array<std::uint16_t, 3>{15, 16, 23}[3 * replay.raw() / 32768];
    ASSERT_TRUE(supportDraw(w, 0, candidates, w.game.computerSupport)) << c.name;
    std::pair<std::uint16_t, EntityID> want = c.want;
    if (want == std::pair<std::uint16_t, EntityID>{0, 2}) want.first = drawn;
    EXPECT_EQ(mageCast(w), want) << c.name;
  }
}

TEST(SupportCastTest, AreaListOrderWalksRingsFromTheCaster) {
  World w = testkit::simWorld({testkit::simUnit(1, 5, 5)});
  const std::pair<std::int32_t, std::int32_t> cells[] = {{7, 5}, {5, 6}, {4, 4}, {5, 5}, {6, 4},
                                                         {4, 5}, {5, 3}, {5, 5}, {9, 5}};
  std::vector<std::size_t> all;
  for (std::size_t k = 0; k < std::size(cells); ++k) {
    w.entities.push_back(testkit::simUnit(10 + k, cells[k].first, cells[k].second));
    all.push_back(k + 1);
  }
  w.entities[2].Domain = 2;  // (5, 6) flies
  // The own cell in list order; then ring 1 column by column, each column's cells below and
  // above, then right and left: (4,4), (5,6), (4,5), (6,4); then ring 2: (5,3), (7,5); (9, 5)
  // lies beyond the range.
  EXPECT_EQ(areaListOrder(w, 0, all, 2, false), (std::vector<std::size_t>{4, 8, 3, 2, 6, 5, 7, 1}));
  EXPECT_EQ(areaListOrder(w, 0, all, 2, true), (std::vector<std::size_t>{4, 8, 3, 6, 5, 7, 1}));
}

TEST(AutoHealingTest, PoliciesAndTheHealTheyAllow) {
  World w = testkit::castWorld(false);
  struct Step {
    std::uint32_t slot;
    std::int32_t value;
    bool taken;
    std::uint32_t percent;
  };
  const Step steps[] = {
      {1, 150, false, 0},  // no policy to keep
      {1, 1, true, 50},   {1, 150, true, 50}, {1, 2, true, 0},
      {1, 0, true, 100},  {1, 37, true, 37},  {50, 5, false, 0},
  };
  for (const Step& s : steps) {
    auto taken = SetAutoHealing(w, s.slot, s.value);
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, s.taken) << s.value;
    if (s.taken) {
      EXPECT_EQ(AutoHealing(w, s.slot), (std::pair<std::uint32_t, bool>{s.percent, true}));
    }
  }
  // With a policy, the heal spell is the heals arm's, while mana stays above the reserve.
  Entity& mage = w.entities[0];
  mage.Mana = 8;  // reserve 37 % of 20: 7
  EXPECT_TRUE(globalHealAllowed(w, 0));
  EXPECT_EQ(unarmedHeal(w, 0).first.ID, kCastHeal);
  mage.Mana = 7;
  EXPECT_FALSE(globalHealAllowed(w, 0));
  EXPECT_FALSE(unarmedHeal(w, 0).second);
  // Without one, a quarter of the maximum mana must remain after the heal.
  World plain = testkit::castWorld(false);
  plain.entities[0].Mana = 8;
  EXPECT_TRUE(unarmedHeal(plain, 0).second);
  plain.entities[0].Mana = 7;
  EXPECT_FALSE(unarmedHeal(plain, 0).second);
}

}  // namespace
}  // namespace vellmark::sim
