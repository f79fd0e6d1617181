#include "sim/spellformula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "sim/tables.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

// The first game's column formula on the host's binary64 arithmetic.
SpellDamage hostColumns(std::int32_t low, std::int32_t high, std::int32_t power, bool whole) {
  const double m = static_cast<double>(power & 0xFF) / 30.0 + 1.0;
  std::int64_t base = low <= 0 ? 0 : static_cast<std::int64_t>(static_cast<double>(low) * m);
  if (!whole) base &= 0xFF;
  std::int64_t spread =
      high < 1
          ? 0
          : static_cast<std::int64_t>(static_cast<double>(high) * m - static_cast<double>(base));
  if (!whole) spread &= 0xFF;
  return {base, spread};
}

TEST(SpellColumnDamageTest, WholePowerAndColumnTableMatchesBinary64) {
  for (std::int32_t p = 0; p <= 255; ++p) {
    for (std::int32_t low = 0; low <= 255; ++low) {
      // The high column runs over the table too, paired with a rotating low column.
      const std::int32_t high = (low * 37 + p) % 256;
      ASSERT_EQ(SpellColumnDamage(low, high, p), hostColumns(low, high, p, false))
          << "power " << p << " columns " << low << ", " << high;
      ASSERT_EQ(SpellColumnDamage(high, low, p), hostColumns(high, low, p, false))
          << "power " << p << " columns " << high << ", " << low;
    }
  }
  for (std::int32_t p = 0; p <= 255; p += 17) {
    for (std::int32_t low : {256, 300, 1000, 40000}) {
      ASSERT_EQ(SpellColumnDamage(low, 20, p), hostColumns(low, 20, p, true)) << p << " " << low;
      ASSERT_EQ(SpellColumnDamage(20, low, p), hostColumns(20, low, p, true)) << p << " " << low;
    }
  }
}

TEST(SpellColumnDamageTest, ColumnsOfBothGames) {
  struct Case {
    const char* name;
    SpellDamage (*fn)(std::int32_t, std::int32_t, std::int32_t);
    std::int32_t low, high, power;
    SpellDamage want;
  };
  const Case cases[] = {
      {"power wraps to its low byte", SpellColumnDamage, 10, 20, 259, {11, 11}},
      {"same at power 3", SpellColumnDamage, 10, 20, 3, {11, 11}},
      {"byte-cut base and spread", SpellColumnDamage, 200, 200, 9, {4, 0}},
      {"rounding below five thirds", SpellColumnDamage, 9, 18, 20, {14, 15}},
      {"whole columns above 255", SpellColumnDamage, 256, 20, 9, {332, -306}},
      {"no damage columns", SpellColumnDamage, 0, 0, 100, {0, 0}},
      {"second game at power 15", spellDamage, 10, 20, 15, {15, 15}},
      {"second game at power 30", spellDamage, 10, 20, 30, {20, 20}},
      {"second game at power 0", spellDamage, 10, 20, 0, {10, 10}},
      {"second game below -30", spellDamage, 10, 20, -60, {-10, -10}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.low, c.high, c.power), c.want) << c.name;
}

TEST(SpellColumnDamageTest, PoisonOfBothGames) {
  EXPECT_EQ(PoisonMagnitude(100, 15), 150);
  EXPECT_EQ(PoisonMagnitude(30000, 30), -5536);  // 60000 wraps to 16 bits
  EXPECT_EQ(PoisonMagnitude(10, -60), -10);      // the whole power, not its low byte
  EXPECT_EQ(spellRow(1).poison(10, 45), 20);
  EXPECT_EQ(spellRow(7).poison(100, 15), 150);  // a game byte above 1 reads the first row
}

World rollWorld(std::uint8_t game) {
  World w;
  w.game = newGameProfile(game);
  w.rng.set(random::ModeOriginal, 12345);
  Entity caster;
  caster.ID = 1;
  Entity target;
  target.ID = 2;
  w.entities = {caster, target};
  return w;
}

TEST(SpellDamageRollTest, FirstGameDrawsAndProtection) {
  struct Case {
    const char* name;
    std::int64_t caster;
    std::int32_t protection;
    std::int64_t base, spread;
    std::uint8_t school;
    bool blessed;
  };
  const Case cases[] = {
      {"no damage still draws", 0, 0, 0, 0, 1, false},
      {"full protection", 0, 100, 0, 0, 1, false},
      {"plain roll", 0, 0, 10, 5, 1, false},
      {"negative protection", 0, -50, 10, 0, 1, false},
      {"protection of another school", 0, 100, 10, 4, 2, false},
      {"no caster", -1, 0, 10, 4, 1, false},
      {"blessed caster draws for it", 0, 0, 10, 4, 1, true},
      {"protection in its low 16 bits", 0, 0x10000 + 50, 10, 0, 1, false},
  };
  for (const Case& c : cases) {
    World w = rollWorld(0);
    w.entities[1].Protection[0] = c.protection;
    if (c.blessed) {
      w.attached.push_back(
          {.Target = 1, .Spell = packageTables().named.ownEffect9, .Magnitude = 50});
      w.attached.push_back(
          {.Target = 1, .Spell = packageTables().named.ownEffect10, .Magnitude = 5});
    }
    Rng want = w.rng;
    want.uniform(0);
    if (c.caster >= 0 && c.blessed && want.uniform(100) >= 50) want.uniform(100);
    want.uniform(200);
    std::int64_t expected = 0;
    if (c.base != 0 || c.spread != 0) {
      expected = c.base + want.uniform(static_cast<std::int32_t>(c.spread));
      // Only school 1's entry is set; it is read as its low 16 bits.
      const std::int64_t p = c.school == 1 ? static_cast<std::int16_t>(c.protection) : 0;
      if (p != 0) expected = (expected * (100 - p) + 75) / 100;
      expected = std::max<std::int64_t>(expected, 0);
    }
    EXPECT_EQ(spellRow(0).damage(w, c.caster, 1, c.base, c.spread, c.school), expected) << c.name;
    EXPECT_EQ(w.rng, want) << c.name;
  }
  World w = rollWorld(0);
  w.entities[1].Protection[0] = -50;
  EXPECT_EQ(directDamage(w, 0, 1, 10, 0, 1), 15);
  w.entities[1].Protection[0] = 100;
  EXPECT_EQ(directDamage(w, 0, 1, 10, 0, 1), 0);
}

TEST(SpellDamageRollTest, SecondGameDrawsOnceAndKeepsOtherSchoolsNegative) {
  World w = rollWorld(1);
  Rng want = w.rng;
  EXPECT_EQ(secondSpellDamage(w, 1, -5, 0, 0), -5);  // school 0: no floor, no protection
  want.uniform(0);
  EXPECT_EQ(w.rng, want);
  w.entities[1].Protection[2] = 50;
  const std::int64_t got = secondSpellDamage(w, 1, 20, 0, 3);
  EXPECT_EQ(got, (20 * 50 + 75) / 100);
  EXPECT_EQ(secondSpellDamage(w, 1, -5, 0, 3), 0);
}

TEST(SpellRowTest, DrainAndHealAmounts) {
  // A spread of 0 in the first game draws with bound -1: the state moves, the draw is 0.
  World w = rollWorld(0);
  Rng want = w.rng;
  EXPECT_EQ(spellRow(0).heal(w, 10, 0), 11);
  want.uniform(-1);
  EXPECT_EQ(w.rng, want);
  EXPECT_NE(w.rng, rollWorld(0).rng);
  EXPECT_EQ(spellRow(0).drainAmount(w, 1, 40000, 0), static_cast<std::int16_t>(40001));

  World s = rollWorld(1);
  s.entities[1].Protection[4] = 150;
  EXPECT_EQ(spellRow(1).drainAmount(s, 1, 10, 0), 0);
  s.entities[1].Protection[4] = -5;
  EXPECT_EQ(spellRow(1).drainAmount(s, 1, 10, 0), 11);
  EXPECT_EQ(spellRow(1).heal(s, 10, 0), 11);

  SpellRule rule{.ID = 0x10B};
  spellRow(0).drainCredit(s, 0, 1, rule);
  EXPECT_FALSE(s.entities[1].HasKillCredit);
  spellRow(1).drainCredit(s, 0, 1, rule);
  EXPECT_TRUE(s.entities[1].HasKillCredit);
  EXPECT_EQ(s.entities[1].KillCreditSource, 1u);
  EXPECT_EQ(s.entities[1].KillCreditSpell, 0x0B);
}

rules::Rules withTable(int formula, std::uint16_t spell, std::vector<std::int32_t> entries) {
  auto tables = std::make_shared<rules::SpellTables>();
  (*tables)[static_cast<std::size_t>(formula)][spell] = std::move(entries);
  return rules::Default().WithSpellTables(tables);
}

TEST(SpellFormulaTest, PowerFromSkillAndMind) {
  const SpellRule rule{.ID = 3};
  EXPECT_EQ(spellPowerUnder(rules::Default(), 0, rule, 0), 0);
  EXPECT_EQ(spellPowerUnder(rules::Default(), 200, rule, 100), 255);
  EXPECT_EQ(spellPowerUnder(rules::Default(), 40, rule, 5), 15);
  const rules::Rules one = withTable(0, 3, {77});
  EXPECT_EQ(spellPowerUnder(one, 0, rule, 0), 77);
  EXPECT_EQ(spellPowerUnder(one, 90, rule, 90), 77);
  EXPECT_EQ(spellPowerUnder(one, 90, SpellRule{.ID = 4}, 90), 150);  // another spell's table
}

TEST(SpellFormulaTest, DamageUnderTablesAndPayloadCheck) {
  const SpellRule rule{.ID = 5, .DamageMin = 10, .DamageMax = 20, .Damaging = true};
  const rules::Rules factor = withTable(1, 5, {30, 45, 60});
  EXPECT_EQ(damageUnder(spellRow(1), factor, rule, 1), (SpellDamage{15, 15}));
  EXPECT_EQ(damageUnder(spellRow(1), factor, rule, 900), (SpellDamage{20, 20}));
  EXPECT_EQ(damageUnder(spellRow(1), rules::Default(), rule, 30), (SpellDamage{20, 20}));
  EXPECT_EQ(SpellDamagePair(0, rules::Default(), SpellRule{.DamageMin = 256, .DamageMax = 20}, 9),
            (std::pair<std::int64_t, std::int64_t>{332, 332}));
  SpellRule wide = rule;
  wide.DamageMin = 300;
  EXPECT_TRUE(spellDamageExceedsPayload(spellRow(0), rules::Default(), wide, 0));
  EXPECT_FALSE(spellDamageExceedsPayload(spellRow(1), rules::Default(), wide, 0));
  EXPECT_FALSE(spellDamageExceedsPayload(spellRow(0), rules::Default(), rule, 255));
}

TEST(SpellFormulaTest, Ranges) {
  const SpellRule five{.ID = 1, .MaxRange = 5};
  const SpellRule teleport{.ID = 26, .MaxRange = 5};
  const SpellRule far{.ID = 1, .MaxRange = 250};
  EXPECT_EQ(spellRange(29, five), 5);
  EXPECT_EQ(spellRange(30, five), 6);
  EXPECT_EQ(spellRange(3, teleport), 6);
  EXPECT_EQ(spellRange(300, far), 260);  // the computed range is not capped
  EXPECT_EQ(spellRecordRange(300, far), 4);
  EXPECT_EQ(spellRecordRange(9, SpellRule{.ID = 26}), 3);  // fast range with no base range
  EXPECT_EQ(spellRange(9, SpellRule{.ID = 26}), 0);
  SpellRule book = far;
  book.bookInstance = true;
  EXPECT_EQ(spellRange(300, book), 250);
  const rules::Rules bonus = withTable(2, 1, {0, 100});
  EXPECT_EQ(spellRangeUnder(bonus, 1, five), 105);
  EXPECT_EQ(spellRangeUnder(bonus, 1, far), 255);
  EXPECT_EQ(spellRangeUnder(bonus, 1, SpellRule{.ID = 1}), 0);
  EXPECT_EQ(spellRangeOf(bonus, 1, five, false), 105);
  World w;
  EXPECT_EQ(rangeSpan(w, five), (std::pair<std::int64_t, std::int64_t>{5, 13}));
  EXPECT_EQ(rangeSpan(w, book), (std::pair<std::int64_t, std::int64_t>{250, 250}));
}

TEST(SpellFormulaTest, LastingTicks) {
  struct Case {
    std::int32_t level;
    std::int64_t base;
    std::uint8_t law;
    std::uint16_t want;
  };
  const Case cases[] = {
      {0, 10, 0, 160},
      {10, 10, 0, 204},
      {50, 10, 0, 549},
      {20, 3, 1, 127},
      {-5, 10, 0, 160},
      {0, 0, 0, 0},
      {200, 0, 1, 0},
      {0, 4096, 0, 65535},
      // Checked against exact rational arithmetic.
      {100, 1, 0, 189},
      {100, 1, 1, 2104},
      {255, 1, 0, 8683},
      {150, 7, 0, 4547},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lastingTicks(c.level, c.base, c.law), c.want)
        << c.level << " " << c.base << " " << int(c.law);
  }
  // Against the host: 1.025 to the level, times 16 x base.
  for (int level = 0; level <= 100; ++level) {
    const double f = std::pow(1.025, level);
    EXPECT_NEAR(lastingTicks(level, 40, 0), 640 * f, 1.0) << level;
  }
  EXPECT_EQ(segmentedTicks(100, 7, 0), lastingTicks(100, 7, 0));
  EXPECT_EQ(segmentedTicks(150, 7, 0), lastingTicks(100, 7, 0) + lastingTicks(50, 7, 0));
  EXPECT_EQ(segmentedTicks(201, 7, 0), 2 * lastingTicks(100, 7, 0) + lastingTicks(1, 7, 0));
  EXPECT_EQ(segmentedTicks(300, 7, 0), segmentedTicks(255, 7, 0));
}

TEST(SpellFormulaTest, DurationsAndAreaLife) {
  const rules::Rules none = rules::Default();
  EXPECT_EQ(areaLife(10, SpellRule{.AreaDuration = 2}), 49);
  EXPECT_EQ(areaLife(10, SpellRule{}), 1);
  EXPECT_EQ(areaLife(10, SpellRule{.ID = 4, .Distribution = 5}), 5);
  EXPECT_EQ(areaLife(10, SpellRule{.ID = 9, .Distribution = 5}), 17);
  EXPECT_EQ(areaLife(10, SpellRule{.ID = 21, .Distribution = 5}), 95);
  EXPECT_EQ(AreaMode(SpellRule{.Distribution = 5}), 0);
  EXPECT_EQ(AreaMode(SpellRule{.Area = true, .Distribution = 5}), 2);
  EXPECT_EQ(AreaMode(SpellRule{.Area = true, .AreaDuration = 1}), 3);
  EXPECT_EQ(AreaMode(SpellRule{.Area = true}), 1);

  // Record durations: lasting, area and the second game's drawn ceiling.
  const SpellRule haste{.ID = 24, .SpellDuration = 10};
  EXPECT_EQ(spellRecordDurationUnder(spellRow(0), none, haste, 10), 204);
  EXPECT_EQ(spellRecordDurationUnder(spellRow(0), none, SpellRule{.AreaDuration = 2}, 10), 48);
  const SpellRule curse{.ID = 20, .SpellDuration = 10};
  EXPECT_EQ(spellRecordDurationUnder(spellRow(1), none, curse, 50), 240);
  EXPECT_EQ(spellRecordDurationUnder(spellRow(0), none, curse, 50), 549);
  // Invisibility: law 1 in the first game, sixteen ticks a power point in the second.
  const SpellRule invisible{.ID = 15, .SpellDuration = 1};
  EXPECT_EQ(spellLastingTicksUnder(spellRow(0), none, invisible, 20), 127);
  EXPECT_EQ(spellLastingTicksUnder(spellRow(1), none, invisible, 20), 320);
  // A duration-factor table replaces the lasting law where it applies.
  const rules::Rules factor = withTable(3, 24, {500});
  EXPECT_EQ(spellLastingTicksUnder(spellRow(0), factor, haste, 3), 80);
  EXPECT_EQ(spellLastingTicksUnder(spellRow(1), withTable(3, 20, {500}), curse, 50), 549);
  // Point durations: lasting arms, plain effects and the floor of light and darkness.
  EXPECT_EQ(spellPointDurationUnder(spellRow(0), none, haste, 10), 204);
  EXPECT_EQ(spellPointDurationUnder(spellRow(0), none, SpellRule{.ID = 1, .EffectDuration = 9}, 0),
            9);
  const SpellRule light{.ID = 12, .Area = true, .EffectDuration = 9};
  EXPECT_EQ(spellPointDurationUnder(spellRow(0), none, light, 0), 17);
  EXPECT_EQ(spellDurationOf(spellRow(0), none, SpellRule{.AreaDuration = 2}, 10, kAreaLifeDuration),
            49);
  EXPECT_TRUE(DurationTableRule(0, curse));
  EXPECT_FALSE(DurationTableRule(1, curse));
  EXPECT_TRUE(DurationTableRule(1, haste));
  EXPECT_FALSE(DurationTableRule(0, SpellRule{.ID = 1}));
}

TEST(SpellCharacteristicsTest, AtPowerAndForAUnitWithABook) {
  const SpellRule bolt{.ID = 1,
                       .ManaCost = 7,
                       .DamageMin = 10,
                       .DamageMax = 20,
                       .School = 2,
                       .MaxRange = 5,
                       .Damaging = true,
                       .Radius = 2};
  const SpellCharacteristics c = SpellCharacteristicsAtPower(1, rules::Default(), bolt, 30);
  EXPECT_EQ(
      c,
      (SpellCharacteristics{
          .Power = 30, .ManaCost = 7, .Range = 6, .Radius = 2, .DamageMin = 20, .DamageMax = 40}));
  const SpellCharacteristics m = SpellCharacteristicsAtPower(1, withTable(4, 1, {3, 4}), bolt, 30);
  EXPECT_TRUE(m.HasMagnitude);
  EXPECT_EQ(m.Magnitude, 4);

  Entity mage;
  mage.Skill[2] = 50;
  mage.SkillXP[2] = 1234;
  mage.Mind = 10;
  mage.KnownSpells = 1U << 1;
  mage.Book.State = 2;
  mage.Book.Slots[0] = {.Range = 9, .ManaCost = 40000};
  const SpellCharacteristics f = SpellCharacteristicsFor(1, rules::Default(), mage, bolt);
  EXPECT_EQ(f.SkillLevel, 50);
  EXPECT_EQ(f.SkillXP, 1234);
  EXPECT_EQ(f.Power, 30);
  EXPECT_EQ(f.Range, 9);  // the book's own range, not grown by power
  EXPECT_EQ(f.ManaCost, -25536);
  mage.Book.State = 1;  // a book that refuses leaves the table's row
  EXPECT_EQ(SpellCharacteristicsFor(1, rules::Default(), mage, bolt).Range, 6);
}

TEST(SpellCharacteristicsTest, WeaponSpells) {
  const rules::Rules none = rules::Default();
  const SpellRule bolt{.ID = 1,
                       .DamageMin = 10,
                       .DamageMax = 20,
                       .MaxRange = 4,
                       .TargetsUnit = true,
                       .Damaging = true};
  auto [c, ok] = weaponSpellCharacteristics(1, none, bolt, 30);
  ASSERT_TRUE(ok);
  EXPECT_EQ(
      c,
      (WeaponSpellCharacteristics{
          .Spell = 1, .Arm = 1, .DamageMin = 20, .DamageMax = 40, .Range = 4, .HasDamage = true}));
  struct Refused {
    const char* name;
    SpellRule rule;
  };
  const Refused refused[] = {
      {"control spirit", SpellRule{.ID = 25, .Damaging = true}},
      {"no effect at all", SpellRule{.ID = 1}},
      {"a heal", SpellRule{.ID = 6, .Restorative = true}},
      {"damaging without a unit target", SpellRule{.ID = 2, .Damaging = true}},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(weaponSpellCharacteristics(0, none, r.rule, 30).second) << r.name;
  }
  auto [curse, cursed] =
      weaponSpellCharacteristics(0, none, SpellRule{.ID = 20, .SpellDuration = 2}, 100);
  ASSERT_TRUE(cursed);
  EXPECT_TRUE(curse.HasDuration);
  EXPECT_FALSE(curse.HasDamage);
  EXPECT_EQ(curse.MaxDuration, 240);
  EXPECT_EQ(curse.Duration, segmentedTicks(100, 2, 0));
  auto [spray, sprays] =
      weaponSpellCharacteristics(0, none, SpellRule{.ID = 14, .Damaging = true}, 100);
  ASSERT_TRUE(sprays);
  EXPECT_EQ(spray.Rays, 7);
  EXPECT_EQ(RayLimit(SpellRule{}, -60), 0);
  EXPECT_EQ(RayLimit(SpellRule{.Rays = 40}, -60), 40);

  World w;
  w.spells = {bolt};
  Entity carrier;
  carrier.ID = 3;
  carrier.WeaponSpell = 1;
  carrier.WeaponSpellLevel = 0;
  w.entities = {carrier};
  EXPECT_FALSE(WeaponSpellDamage(w, 3).Ok);  // no mana: the spell is a rider
  w.entities[0].MaxMana = 5;
  EXPECT_EQ(WeaponSpellDamage(w, 3), (WeaponDamage{10, 10, true}));
  EXPECT_FALSE(WeaponSpellDamage(w, 4).Ok);
}

}  // namespace
}  // namespace vellmark::sim
