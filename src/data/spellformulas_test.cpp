#include "data/spellformulas.h"

#include <gtest/gtest.h>

namespace vellmark::data {
namespace {

constexpr auto kPower = static_cast<std::size_t>(SpellFormula::Power);
constexpr auto kDamage = static_cast<std::size_t>(SpellFormula::DamageFactor);
constexpr auto kMagnitude = static_cast<std::size_t>(SpellFormula::Magnitude);

TEST(SpellFormulas, NamesAndEmptiness) {
  EXPECT_EQ(String(SpellFormula::Power), "power");
  EXPECT_EQ(String(SpellFormula::DamageFactor), "damage_factor");
  EXPECT_EQ(String(SpellFormula::RangeBonus), "range_bonus");
  EXPECT_EQ(String(SpellFormula::DurationFactor), "duration_factor");
  EXPECT_EQ(String(SpellFormula::Magnitude), "magnitude");
  EXPECT_EQ(String(static_cast<SpellFormula>(9)), "SpellFormula(9)");

  SpellFormulaSet set;
  EXPECT_TRUE(set.Empty());
  auto none = SpellTablesFrom(set);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(*none, nullptr);
  set.Spell[kMagnitude][29] = std::vector<std::int32_t>{};
  EXPECT_FALSE(set.Empty());  // an empty list is still a list
}

TEST(SpellFormulas, SpellListsWinOverGlobalOnes) {
  SpellFormulaSet set;
  set.Global[kPower] = std::vector<std::int32_t>{1, 2, 3};
  set.Spell[kPower][6] = std::vector<std::int32_t>{50};
  set.Spell[kMagnitude][11] = std::vector<std::int32_t>{-32768, 0, 32767};
  auto tables = SpellTablesFrom(set);
  ASSERT_TRUE(tables.has_value()) << tables.error().message();
  const rules::SpellTables* t = tables->get();
  ASSERT_NE(t, nullptr);
  for (int spell = 1; spell <= 29; ++spell) {
    const auto* list = SpellFormulaTable(t, SpellFormula::Power, spell);
    ASSERT_NE(list, nullptr) << spell;
    const std::vector<std::int32_t> want =
        spell == 6 ? std::vector<std::int32_t>{50} : std::vector<std::int32_t>{1, 2, 3};
    EXPECT_EQ(*list, want);
  }
  EXPECT_EQ(SpellFormulaTable(t, SpellFormula::Power, 0), nullptr);
  EXPECT_EQ(SpellFormulaTable(t, SpellFormula::Power, 30), nullptr);
  EXPECT_EQ(SpellFormulaTable(t, SpellFormula::DamageFactor, 6), nullptr);
  EXPECT_EQ(SpellFormulaTable(t, static_cast<SpellFormula>(5), 6), nullptr);
  EXPECT_EQ(SpellFormulaTable(nullptr, SpellFormula::Power, 6), nullptr);
  EXPECT_EQ(SpellFormulaAt(t, SpellFormula::Magnitude, 11, 0), -32768);
  EXPECT_EQ(SpellFormulaAt(t, SpellFormula::Magnitude, 12, 0), std::nullopt);
}

TEST(SpellFormulas, LevelsAreHeldInsideTheList) {
  SpellFormulaSet set;
  std::vector<std::int32_t> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(100 + i);
  set.Spell[kDamage][3] = ten;
  auto tables = SpellTablesFrom(set);
  ASSERT_TRUE(tables.has_value());
  const rules::SpellTables* t = tables->get();
  const struct {
    std::int32_t level;
    std::int32_t want;
  } cases[] = {{0, 100},         {9, 109}, {10, 109}, {50, 109}, {-1, 100}, {-2147483647 - 1, 100},
               {2147483647, 109}};
  for (const auto& c : cases) {
    EXPECT_EQ(SpellFormulaAt(t, SpellFormula::DamageFactor, 3, c.level), c.want) << c.level;
  }
  EXPECT_EQ(SpellFormulaAt(nullptr, SpellFormula::DamageFactor, 3, 0), std::nullopt);
}

TEST(SpellFormulas, RefusedSetsNameSpellFormulaAndCause) {
  struct Case {
    const char* name;
    SpellFormulaSet set;
    const char* want;
  };
  std::vector<Case> cases;
  {
    SpellFormulaSet s;
    s.Global[kPower] = std::vector<std::int32_t>(600, 1);
    cases.push_back(
        {"oversized global power", s, "spell 1 power: table has 600 entries, want 1..511"});
  }
  {
    SpellFormulaSet s;
    s.Global[kPower] = std::vector<std::int32_t>(511, 255);
    s.Spell[kDamage][29] = std::vector<std::int32_t>(257, 0);
    cases.push_back({"oversized damage factor", s,
                     "spell 29 damage_factor: table has 257 entries, want 1..256"});
  }
  {
    SpellFormulaSet s;
    s.Spell[kPower][4] = std::vector<std::int32_t>{};
    cases.push_back({"empty list", s, "spell 4 power: table has 0 entries, want 1..511"});
  }
  {
    SpellFormulaSet s;
    s.Global[kMagnitude] = std::vector<std::int32_t>{1};
    cases.push_back({"global magnitude", s, "magnitude has no global table"});
  }
  {
    SpellFormulaSet s;
    s.Spell[static_cast<std::size_t>(SpellFormula::DurationFactor)][2] =
        std::vector<std::int32_t>{0, 1000000, 1000001};
    cases.push_back(
        {"duration over", s, "spell 2 duration_factor: entry 2 is 1000001, outside 0..1000000"});
  }
  {
    SpellFormulaSet s;
    s.Spell[static_cast<std::size_t>(SpellFormula::RangeBonus)][7] = std::vector<std::int32_t>{-1};
    cases.push_back({"range under", s, "spell 7 range_bonus: entry 0 is -1, outside 0..255"});
  }
  {
    SpellFormulaSet s;
    s.Spell[kMagnitude][8] = std::vector<std::int32_t>{5, -32769};
    cases.push_back(
        {"magnitude under", s, "spell 8 magnitude: entry 1 is -32769, outside -32768..32767"});
  }
  for (const Case& c : cases) {
    auto r = SpellTablesFrom(c.set);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error().message(), c.want) << c.name;
  }
}

TEST(SpellFormulas, RulesCarryInstalledTablesUntilAnEmptySetRemovesThem) {
  SpellFormulaSet set;
  set.Spell[kPower][6] = std::vector<std::int32_t>{50};
  rules::Rules base = rules::Default();
  ASSERT_FALSE(HasSpellFormulas(base));
  auto with = WithSpellFormulas(base, set);
  ASSERT_TRUE(with.has_value()) << with.error().message();
  ASSERT_TRUE(HasSpellFormulas(*with));
  EXPECT_EQ(SpellFormulaAt(with->Spell(), SpellFormula::Power, 6, 0), 50);
  EXPECT_EQ(with->SkillXP(50), base.SkillXP(50));  // the rest of the rules stays

  auto removed = WithSpellFormulas(*with, SpellFormulaSet{});
  ASSERT_TRUE(removed.has_value());
  EXPECT_FALSE(HasSpellFormulas(*removed));

  set.Global[kMagnitude] = std::vector<std::int32_t>{1};
  auto refused = WithSpellFormulas(base, set);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "magnitude has no global table");
}

}  // namespace
}  // namespace vellmark::data
