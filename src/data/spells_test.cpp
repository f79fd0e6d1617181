#include "data/spells.h"

#include <gtest/gtest.h>

#include "data/tables_fixture_test.h"

namespace vellmark::data {
namespace {

using testkit::DataBinRow;
using testkit::kSpells;

// A Spells row of 19 cells: complication, mana, school, delivery, range, speed, distribution,
// radius, area duration, spell duration, damage and the defensive switch in their cells.
std::vector<std::int32_t> spellCells(std::int32_t complication, std::int32_t mana,
                                     std::int32_t distribution, std::int32_t dmin,
                                     std::int32_t dmax) {
  std::vector<std::int32_t> c(19, 0);
  c[0] = complication;
  c[1] = mana;
  c[2] = 3;   // school
  c[4] = 1;   // targets a unit
  c[5] = -2;  // delivery
  c[6] = 12;  // range
  c[7] = -1;  // effect speed
  c[8] = distribution;
  c[9] = 400;   // radius
  c[11] = -5;   // area duration
  c[14] = 300;  // spell duration
  c[16] = dmin;
  c[17] = dmax;
  c[18] = 1;
  return c;
}

TEST(SpellsTable, RowsAreCheckedClampedAndClassified) {
  DataBinFixture db;
  auto& b = db.builder;
  b.row(kSpells, {.name = "Fire_Arrow",
                  .params = spellCells(300, 5, 1, 2, 6),
                  .strings = {"Health = -3 : Single 0"}});
  for (int i = 2; i <= 5; ++i) b.row(kSpells, {.name = "x", .params = spellCells(0, 0, 2, 0, 0)});
  b.row(kSpells, {.name = "Heal", .params = spellCells(-4, 5, 0, 1, 0)});
  for (int i = 7; i <= 10; ++i) b.row(kSpells, {.name = "x", .params = spellCells(0, 0, 2, 0, 0)});
  b.row(kSpells, {.name = "Drain_Life", .params = spellCells(10, 5, 0, 0, 4)});
  b.row(kSpells, {.name = "Light", .params = spellCells(10, 5, 0, 0, 0)});
  b.row(kSpells, {});  // blank rows at the end are left out
  b.row(kSpells, {});
  db.parse();
  auto spells = LoadSpells(&db[databin::ID::Spells]);
  ASSERT_TRUE(spells.has_value()) << spells.error().message();
  ASSERT_EQ(spells->size(), 12u);

  const Spell& arrow = (*spells)[0];
  EXPECT_EQ(arrow.Name, "Fire_Arrow");
  EXPECT_EQ(arrow.Complication, 255);
  EXPECT_EQ(arrow.ManaCost, 5);
  EXPECT_EQ(arrow.School, 3);
  EXPECT_TRUE(arrow.TargetsUnit);
  EXPECT_EQ(arrow.Delivery, 0);
  EXPECT_EQ(arrow.MaxRange, 12);
  EXPECT_EQ(arrow.EffectSpeed, 0);
  EXPECT_FALSE(arrow.Area);
  EXPECT_EQ(arrow.Distribution, 1);
  EXPECT_EQ(arrow.Radius, 255);
  EXPECT_EQ(arrow.AreaDuration, 0);
  EXPECT_EQ(arrow.SpellDuration, 300);
  EXPECT_EQ(arrow.DamageMin, 2);
  EXPECT_EQ(arrow.DamageMax, 6);
  EXPECT_TRUE(arrow.Defensive);
  EXPECT_EQ(arrow.Effects, "Health = -3 : Single 0");
  EXPECT_EQ(arrow.Effect, (SpellEffect{1, 8, -3, 0}));
  EXPECT_TRUE(arrow.Damaging);
  EXPECT_FALSE(arrow.Restorative);

  EXPECT_TRUE((*spells)[1].Area);  // distribution 2
  EXPECT_EQ((*spells)[1].Effect, SpellEffect{});

  const Spell& heal = (*spells)[5];  // row 6, the healing spell
  EXPECT_EQ(heal.Complication, 0);
  EXPECT_FALSE(heal.Damaging);
  EXPECT_TRUE(heal.Restorative);
  const Spell& drain = (*spells)[10];  // row 11, the life-draining spell
  EXPECT_FALSE(drain.Damaging);
  EXPECT_FALSE(drain.Restorative);
  const Spell& light = (*spells)[11];
  EXPECT_FALSE(light.Damaging || light.Restorative);
}

TEST(SpellsTable, BadRowsStopTheLoad) {
  struct Case {
    std::vector<DataBinRow> rows;
    const char* want;
  };
  auto cells = spellCells(1, 1, 0, 0, 0);
  auto negative_mana = cells;
  negative_mana[1] = -1;
  auto short_row = cells;
  short_row.resize(18);
  const Case cases[] = {
      {{{.name = "A", .params = cells}, {}, {.name = "B", .params = cells}},
       "data: spell 2 \"\" carries 0 parameter(s); slots 0 to 18 are read"},
      {{{.name = "Old \"one\"", .params = short_row}},
       "data: spell 1 \"Old \\\"one\\\"\" carries 18 parameter(s); slots 0 to 18 are read"},
      {{{.name = "A", .params = cells}, {.name = "Cheap", .params = negative_mana}},
       "data: spell 2 \"Cheap\": mana cost -1 is negative"},
  };
  for (const Case& c : cases) {
    DataBinFixture db;
    for (const auto& r : c.rows) db.builder.row(kSpells, r);
    db.parse();
    auto spells = LoadSpells(&db[databin::ID::Spells]);
    ASSERT_FALSE(spells.has_value()) << c.want;
    EXPECT_EQ(spells.error().message(), c.want);
  }
  auto none = LoadSpells(nullptr);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());

  DataBinFixture empty;
  empty.builder.row(kSpells, {});
  empty.parse();
  auto blank = LoadSpells(&empty[databin::ID::Spells]);
  ASSERT_TRUE(blank.has_value());
  EXPECT_TRUE(blank->empty());
}

TEST(SpellsTable, ClassificationUsesTheFirstGamesNumbers) {
  const struct {
    std::int64_t number;
    std::int32_t dmin, dmax;
    bool damaging, restorative;
  } cases[] = {
      {1, 1, 0, true, false},         {1, 0, 1, true, false},   {1, 0, 0, false, false},
      {6, 2, 4, false, true},         {6, 0, 0, false, false},  {11, 2, 4, false, false},
      {65536 + 6, 2, 4, true, false},  // does not fit 16 bits: no behaviour flags
      {-6, 2, 4, true, false},        {1, -1, 0, false, false},
  };
  for (const auto& c : cases) {
    const auto [damaging, restorative] = ClassifySpell(c.number, c.dmin, c.dmax);
    EXPECT_EQ(damaging, c.damaging) << c.number << " " << c.dmin << " " << c.dmax;
    EXPECT_EQ(restorative, c.restorative) << c.number << " " << c.dmin << " " << c.dmax;
  }
}

TEST(SpellsTable, EffectTexts) {
  const struct {
    const char* text;
    SpellEffect want;
  } cases[] = {
      {" Health = 12 : Duration 300 , anything else", {1, 1, 12, 300}},
      {"health=12:duration 300", {1, 1, 12, 300}},
      {"Health = 5 : Charges 3\r\n", {1, 4, 5, 3}},  // a text line of the install
      {"SPEED = -2147483648 : continuous 65535", {2, 2, -2147483647 - 1, 65535}},
      {"ScanRange=+4:Charges\t 2", {3, 4, 4, 2}},
      {"Absorbtion = 1 : singleuse 1", {4, 8, 1, 1}},
      {"ProtectionEarth = 1 : single 1", {8, 8, 1, 1}},
      {"Health = 12 : Duration 70000", {}},
      {"Health = 12 : Duration 300 extra", {}},
      {"Health = 12 : Duration", {}},
      {"Health = 12 : Duration -1", {}},
      {"Health = 2147483648 : Duration 1", {}},
      {"Health = 1x : Duration 1", {}},
      {"Absorption = 1 : Duration 1", {}},
      {"Health = 1 : Forever 1", {}},
      {"= 1 : Duration 1", {}},
      {"Health : Duration 1 = 2", {}},
      {"Health = 1, : Duration 1", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseSpellEffect(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace vellmark::data
