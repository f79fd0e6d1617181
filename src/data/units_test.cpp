#include "data/units.h"

#include <gtest/gtest.h>

#include <limits>

#include "data/tables_fixture_test.h"

namespace vellmark::data {
namespace {

std::vector<std::int32_t> unsetCells(std::size_t n) {
  return std::vector<std::int32_t>(n, -1);
}

TEST(Units, ReadingARowFromData) {
  // A full row, read from data.bin: each cell goes to its own field.
  DataBinFixture db;
  std::vector<std::int32_t> cells(45);
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::int32_t>(100 + i);
  cells[13] = 0;
  db.builder.row(testkit::kUnits, {.name = "Ogre", .params = cells, .strings = {"a", "b"}});
  db.parse();
  auto u = NewUnitDef(db.units()->EntryName(1), db.units()->EntryParams(1));
  ASSERT_TRUE(u.has_value()) << u.error().message();
  EXPECT_EQ(u->Stats.Body, 100);
  EXPECT_EQ(u->Stats.Reaction, 101);
  EXPECT_EQ(u->Stats.Mind, 102);
  EXPECT_EQ(u->Stats.Spirit, 103);
  EXPECT_EQ(u->Health, 104);
  EXPECT_EQ(u->HealthMax, 104);
  EXPECT_EQ(u->HealthRegenPeriod, 105);
  EXPECT_EQ(u->Mana, 106);
  EXPECT_EQ(u->ManaMax, 106);
  EXPECT_EQ(u->ManaRegenPeriod, 107);
  EXPECT_EQ(u->Speed, 108);
  EXPECT_EQ(u->RotationSpeed, 109);
  EXPECT_EQ(u->ScanRange, 110);
  EXPECT_EQ(u->Combat.Values.DamageBase, 111);
  EXPECT_EQ(u->Combat.Values.DamageSpread, 1);
  EXPECT_FALSE(u->Combat.AlwaysHits);
  EXPECT_EQ(u->Combat.Values.ToHit, 114);
  EXPECT_EQ(u->Combat.Values.Defence, 115);
  EXPECT_EQ(u->Combat.Values.Absorption, 116);
  EXPECT_EQ(u->Combat.AttackChargeTime, 117);
  EXPECT_EQ(u->Combat.AttackRelaxTime, 118);
  EXPECT_EQ(u->Protections.Protection, (std::array<std::int32_t, 5>{119, 120, 121, 122, 123}));
  EXPECT_EQ(u->Protections.Resistance, (std::array<std::int32_t, 5>{124, 125, 126, 127, 128}));
  EXPECT_EQ(u->TypeID, 129);
  EXPECT_EQ(u->Face, 130);
  EXPECT_EQ(u->TokenSize, 131);
  EXPECT_EQ(u->MovementType, 132);
  EXPECT_EQ(u->DyingTime, 133);
  EXPECT_EQ(u->Withdraw, 134);
  EXPECT_EQ(u->Wimpy, 135);
  EXPECT_EQ(u->SeeInvisible, 136);
  EXPECT_EQ(u->XPValue, 137);
  EXPECT_EQ(u->GoldChance, 138);
  EXPECT_EQ(u->TreasureMin, 139);
  EXPECT_EQ(u->TreasureMax, 140);
  EXPECT_EQ(u->ItemChance, 141);
  EXPECT_EQ(u->ItemMin, 142);
  EXPECT_EQ(u->ItemMax, 143);
  EXPECT_EQ(u->ItemMask, 144);
  // Fields without a cell keep their defaults.
  EXPECT_EQ(u->Sight, 0);
  EXPECT_EQ(u->Combat.Reach, 1);
  EXPECT_EQ(u->Combat.SkillSlot, 0);
}

TEST(Units, DefaultsAndShortRows) {
  auto u = NewUnitDef("Rat", unsetCells(38));
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(*u, UnitDef{});
  EXPECT_EQ(u->Health, 30);
  EXPECT_EQ(u->Combat.AttackChargeTime, 8);
  EXPECT_EQ(u->Face, 1);

  std::vector<std::int32_t> cells = unsetCells(38);
  cells[37] = 25;
  u = NewUnitDef("Rat", cells);
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(u->XPValue, 25);
  EXPECT_EQ(u->ItemMask, 0);

  cells = unsetCells(60);
  cells[44] = 9;
  cells[45] = 77;  // beyond the record
  u = NewUnitDef("Rat", cells);
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(u->ItemMask, 9);

  auto bad = NewUnitDef("Rat \"king\"", unsetCells(37));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(
      bad.error().message(),
      R"(data: unit definition "Rat \"king\"" carries 37 parameter(s); slots 0 to 37 are required)");
  EXPECT_FALSE(NewUnitDef("Rat", {}).has_value());
}

TEST(Units, DamageFromMinimumMaximumAndSelector) {
  struct Case {
    std::int32_t min, max, selector;
    std::int32_t base, spread;
    bool always;
  };
  const Case cases[] = {
      {5, 9, 0, 5, 4, false},    {5, 9, 3, 5, 4, true},  {-1, 9, 0, 0, 9, false},
      {5, -1, -1, 5, -5, false}, {5, 9, 7, 5, 4, false},
  };
  for (const Case& c : cases) {
    std::vector<std::int32_t> cells = unsetCells(40);
    cells[11] = c.min;
    cells[12] = c.max;
    cells[13] = c.selector;
    auto u = NewUnitDef("Orc", cells);
    ASSERT_TRUE(u.has_value()) << c.selector;
    EXPECT_EQ(u->Combat.Values.DamageBase, c.base);
    EXPECT_EQ(u->Combat.Values.DamageSpread, c.spread);
    EXPECT_EQ(u->Combat.AlwaysHits, c.always);
  }
  for (std::int32_t selector : {1, 2}) {
    std::vector<std::int32_t> cells = unsetCells(40);
    cells[13] = selector;
    auto u = NewUnitDef("Orc", cells);
    ASSERT_FALSE(u.has_value());
    EXPECT_EQ(u.error().message(), "data: unit definition \"Orc\": damage selector " +
                                       std::to_string(selector) + " is not supported");
  }
}

TEST(Units, ByteStoredDamage) {
  struct Case {
    std::int32_t base, spread;
    bool always;
    std::int32_t want_base, want_spread;
  };
  const Case cases[] = {
      {200, 100, false, 195, 90},                                   // counted in fifteens
      {3000, 6000, false, 1905, 3825}, {100, 400, false, 90, 390},  // spread past base + 255
      {100, 200, false, 100, 200},                                  // fits the bytes as it is
      {127, 255, true, 127, 255},      {0, 0, false, 0, 0},
      {100, 300, false, 100, 44},    // a spread of 256 to base + 255: its low byte
      {200, 100, true, 1080, 1500},  // always hits: base byte 200 has bit 7 (72 x 15)
      {20, 300, true, 20, 44},
  };
  for (const Case& c : cases) {
    UnitDef u;
    u.Combat.Values.DamageBase = c.base;
    u.Combat.Values.DamageSpread = c.spread;
    u.Combat.AlwaysHits = c.always;
    u.Health = 77;
    const UnitDef got = u.ByteStoredDamage();
    EXPECT_EQ(got.Combat.Values.DamageBase, c.want_base) << c.base << " " << c.spread;
    EXPECT_EQ(got.Combat.Values.DamageSpread, c.want_spread) << c.base << " " << c.spread;
    EXPECT_EQ(got.Health, 77);
    EXPECT_EQ(got.Combat.AlwaysHits, c.always);
  }
}

TEST(Units, ExtremeCellsStayDefined) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  std::vector<std::int32_t> low(45, kMin);
  auto u = NewUnitDef("Low", low);
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(u->Combat.Values.DamageBase, kMin);
  EXPECT_EQ(u->Combat.Values.DamageSpread, 0);
  UnitDef stored = u->ByteStoredDamage();
  EXPECT_EQ(stored.Combat.Values.DamageBase,
            -143165576 * 15);  // the quotient truncates toward zero
  EXPECT_EQ(stored.Combat.Values.DamageSpread, 0);

  std::vector<std::int32_t> high(45, kMax);
  high[11] = kMin;  // a spread of max - min wraps in 32 bits
  u = NewUnitDef("High", high);
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(u->Combat.Values.DamageSpread, -1);
  stored = u->ByteStoredDamage();
  EXPECT_EQ(stored.Combat.Values.DamageBase, -143165576 * 15);
  EXPECT_EQ(stored.Combat.Values.DamageSpread, 0);
  high[11] = kMax;
  stored = NewUnitDef("High", high)->ByteStoredDamage();
  EXPECT_EQ(stored.Combat.Values.DamageBase, 127 * 15);
  EXPECT_EQ(stored.Combat.Values.DamageSpread, 0);
}

}  // namespace
}  // namespace vellmark::data
