#include "shopstock/enchant.h"

#include <gtest/gtest.h>

#include <map>

namespace vellmark::shopstock {
namespace {

// A table of cell rows; rows not given are empty.
class CellRows final : public data::Collection {
 public:
  CellRows(int len, std::map<int, std::vector<std::int32_t>> rows)
      : len_(len), rows_(std::move(rows)) {}
  int Len() const override { return len_; }
  std::string EntryName(int) const override { return "row"; }
  std::vector<std::int32_t> EntryParams(int i) const override {
    auto it = rows_.find(i);
    return it == rows_.end() ? std::vector<std::int32_t>{} : it->second;
  }
  std::vector<std::string> EntryStrings(int) const override { return {}; }

 private:
  int len_;
  std::map<int, std::vector<std::int32_t>> rows_;
};

class ScriptedRolls final : public Source {
 public:
  explicit ScriptedRolls(std::vector<std::int64_t> answers) : answers_(std::move(answers)) {}
  std::int64_t Intn(std::int64_t n) override {
    asked.push_back(n);
    if (next_ >= answers_.size()) {
      ADD_FAILURE() << "unscripted draw of " << n;
      return 0;
    }
    return answers_[next_++];
  }
  std::vector<std::int64_t> asked;

 private:
  std::vector<std::int64_t> answers_;
  std::size_t next_ = 0;
};

// An enchantment row: cost, least, most, usable-by, then cumulative weights for the fighter
// slot 1 column (cell 4).
std::vector<std::int32_t> magicRow(std::int32_t cost, std::int32_t least, std::int32_t most,
                                   std::int32_t usable, std::int32_t weight) {
  return {cost, least, most, usable, weight};
}

std::vector<std::int32_t> spellRow(std::int32_t cast_price, std::int32_t book_price = 0) {
  std::vector<std::int32_t> r(22, 0);
  r[20] = cast_price;
  r[21] = book_price;
  return r;
}

const CellRows& magicTable() {
  static const CellRows t(48, {
                                  {2, magicRow(1, 1, 10, 1, 10)},    // fighters only
                                  {3, magicRow(2, 1, 5, 2, 20)},     // mages only
                                  {41, magicRow(5, 1, 1, 3, 30)},    // casts
                                  {44, magicRow(2, 1, 255, 3, 30)},  // two-value kind
                                  {45, magicRow(0, 1, 9, 3, 30)},    // no cost: never priced
                              });
  return t;
}

const CellRows& spellTable() {
  static const CellRows t(30, {{1, spellRow(10)}, {7, spellRow(10)}, {18, spellRow(10)}});
  return t;
}

TEST(Prices, SpellPriceAndPointsMarkup) {
  EXPECT_EQ(SpellPrice(10, 0), 100);
  EXPECT_EQ(SpellPrice(10, 6), 200);  // 1 + 6/30 = 1.2: one doubling
  EXPECT_EQ(SpellPrice(7, 1), 79);
  EXPECT_EQ(SpellPrice(7, 100), 18456);
  EXPECT_EQ(PointsMarkup(70, 0), 8750);  // 50 x (1.5 + 1) x 70
  EXPECT_EQ(PointsMarkup(70, 5000), 5000);
  EXPECT_EQ(PointsMarkup(70, 8750), 8750);
  EXPECT_EQ(PointsMarkup(140, 0), 22750);
  EXPECT_EQ(PointsMarkup(0, 0), 0);
  EXPECT_EQ(PointsMarkup(-3, 100), 0);
  EXPECT_EQ(PointsMarkup(30, 0), 3284);
  // Beyond any double: the markup saturates instead of wrapping.
  EXPECT_EQ(PointsMarkup(1'000'000, 0), std::numeric_limits<std::int64_t>::max());
}

TEST(Prices, EffectsPriceCoversEveryBranch) {
  const EffectPricing first = FirstGameEnchant().Pricing;
  const EffectPricing second = SecondGameEnchant().Pricing;
  struct Case {
    const char* name;
    std::int64_t base;
    std::vector<Effect> effects;
    std::uint8_t wear;
    const EffectPricing& pricing;
    std::int64_t want;
  };
  const Case cases[] = {
      {"empty list: the base", 500, {}, 1, second, 500},
      {"empty list: the base capped", 30'000'000, {}, 1, second, 19'999'999},
      {"empty list: never below int32", -5'000'000'000, {}, 1, second, -2147483648LL},
      {"fixed price ends the sum", 100, {{2, 0, 10}, {1, 0, 777}, {2, 0, 50}}, 1, second, 777},
      {"fixed price capped", 100, {{1, 0, 25'000'000}}, 1, second, 19'999'999},
      {"fixed price is signed", 100, {{1, 0, 0xFFFFFFFF}}, 1, second, -1},
      {"added price", 100, {{1, 0, 50}}, 1, first, 150},
      {"added price, low 16 bits signed", 100, {{1, 3, 0x1FFFF}}, 1, first, 99},
      {"weapon cast by spell price", 100, {{41, 0, (6u << 16) | 7}}, 1, second, 300},
      {"signed power 8000 adds nothing", 100, {{41, 0, (0x8000u << 16) | 7}}, 1, first, 100},
      {"unsigned power 8000 is dear", 100, {{41, 0, (0x8000u << 16) | 7}}, 1, second, 19'999'999},
      {"cast of a spell without price", 100, {{41, 0, (6u << 16) | 3}}, 1, second, 100},
      {"cast of a spell past the table", 100, {{41, 0, (6u << 16) | 99}}, 1, second, 100},
      {"armour cast by points", 100, {{41, 0, (6u << 16) | 7}}, 4, second, 100 + 3284},
      {"ordinary value by points", 100, {{2, 0, 4}, {2, 0, 8}}, 4, second, 100 + 1243},
      {"two-value kind sums its bytes", 100, {{44, 0, 0x0305}}, 2, second, 100 + 1677},
      {"points add up before the markup", 0, {{2, 0, 12}, {44, 0, 0x0305}}, 1, first, 3046},
      {"kind without cost or row", 100, {{45, 0, 9}, {200, 0, 9}}, 1, second, 100},
      {"negative total widens the cap", -1000, {{2, 0, 12}}, 1, second, -1000 + 1243},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EffectsPrice(c.base, c.effects, c.wear, &magicTable(), &spellTable(), c.pricing),
              c.want)
        << c.name;
  }
  // Without tables only kind 1 counts.
  EXPECT_EQ(EffectsPrice(10, std::vector<Effect>{{1, 0, 5}, {2, 0, 9}, {41, 0, 0x60007}}, 1,
                         nullptr, nullptr, first),
            15);
}

EnchantTarget fighterWeapon() {
  EnchantTarget t;
  t.Price = 100;
  t.Level = 50;
  t.Limit = 10000;
  t.Part = 1;
  t.Fighter = true;
  t.Wear = 1;
  return t;
}

TEST(Enchanting, DrawsUpToThreeEffectsWithinTheirUsers) {
  // First pick: row 2 (fighters) with value 4. The 50 chance holds and picks row 3 (mages),
  // which cannot join a fighters' effect. The 25 chance holds and picks row 2 again, value 7.
  const std::vector<std::int64_t> script = {5, 3, 10, 15, 1, 24, 0, 6};
  const std::vector<std::int64_t> want_asked = {30, 10, 101, 30, 5, 101, 30, 10};
  for (bool replace : {true, false}) {
    Enchant e = MakeEnchant(SecondGameEnchant(), &magicTable(), &spellTable(), replace);
    ScriptedRolls s(script);
    auto got = e.Apply(fighterWeapon(), &s);
    ASSERT_TRUE(got.has_value());
    if (replace) {
      EXPECT_EQ(*got, (std::vector<Effect>{{2, 0, 7}}));
    } else {
      EXPECT_EQ(*got, (std::vector<Effect>{{2, 0, 4}, {2, 0, 7}}));
    }
    EXPECT_EQ(s.asked, want_asked);
  }
}

TEST(Enchanting, MissedChancesStopNothingButTheirOwnDraw) {
  Enchant e = MakeEnchant(FirstGameEnchant(), &magicTable(), &spellTable(), false);
  ScriptedRolls s({5, 3, 50, 25});
  EXPECT_EQ(*e.Apply(fighterWeapon(), &s), (std::vector<Effect>{{2, 0, 4}}));
  EXPECT_EQ(s.asked, (std::vector<std::int64_t>{30, 10, 101, 101}));
}

TEST(Enchanting, MageWeaponGetsExactlyOneCast) {
  EnchantTarget t = fighterWeapon();
  t.Fighter = false;
  t.Caster = true;
  // Cast budget min(100 x 100, 19900) = 10000 over spell 1's 10 x 10: power limit 70, clamped
  // to the 50 points left in the second game. The first try draws spell 10, which has no row.
  Enchant second = MakeEnchant(SecondGameEnchant(), &magicTable(), &spellTable(), true);
  ScriptedRolls s({1, 0, 9});
  EXPECT_EQ(*second.Apply(t, &s), (std::vector<Effect>{{41, 0, (10u << 16) | 1}}));
  EXPECT_EQ(s.asked, (std::vector<std::int64_t>{7, 7, 50}));

  Enchant first = MakeEnchant(FirstGameEnchant(), &magicTable(), &spellTable(), false);
  ScriptedRolls f({0, 69});
  EXPECT_EQ(*first.Apply(t, &f), (std::vector<Effect>{{41, 0, (70u << 16) | 1}}));
  EXPECT_EQ(f.asked, (std::vector<std::int64_t>{5, 70}));
}

TEST(Enchanting, HundredthCastComesTooLate) {
  EnchantTarget t = fighterWeapon();
  t.Fighter = false;
  t.Caster = true;
  Enchant e = MakeEnchant(SecondGameEnchant(), &magicTable(), &spellTable(), true);
  std::vector<std::int64_t> script(99, 1);  // spell 10: fails
  script.push_back(0);                      // spell 1 on the hundredth try
  script.push_back(0);                      // its power draw is spent
  ScriptedRolls s(script);
  EXPECT_FALSE(e.Apply(t, &s).has_value());
  EXPECT_EQ(s.asked.size(), 101u);
}

TEST(Enchanting, ArmourCastByPickUsesTheFightersList) {
  EnchantTarget t = fighterWeapon();
  t.Wear = 4;
  Enchant e = MakeEnchant(SecondGameEnchant(), &magicTable(), &spellTable(), true);
  // Pick 25 -> row 41; fighters' list {18, 26} -> 18; budget 100 x 10 = 1000: power limit 24.
  ScriptedRolls s({24, 0, 3});
  EXPECT_EQ(*e.Apply(t, &s), (std::vector<Effect>{{41, 0, (4u << 16) | 18}}));
  EXPECT_EQ(s.asked, (std::vector<std::int64_t>{30, 2, 24}));
  EXPECT_EQ(e.castPoints({41, 0, (4u << 16) | 18}), 20);
  EXPECT_EQ(e.castPoints({41, 0, 0xFFFF0000u}), -5);
}

TEST(Enchanting, FailsWithoutTablesOrWeights) {
  Enchant e = MakeEnchant(SecondGameEnchant(), &magicTable(), &spellTable(), true);
  EnchantTarget t = fighterWeapon();
  ScriptedRolls s({});
  t.Part = 5;  // no weights in that slot's column
  EXPECT_FALSE(e.Apply(t, &s).has_value());
  t.Part = 13;
  EXPECT_FALSE(e.Apply(t, &s).has_value());
  EXPECT_FALSE(e.Apply(fighterWeapon(), nullptr).has_value());
  Enchant bare = MakeEnchant(SecondGameEnchant(), nullptr, &spellTable(), true);
  EXPECT_FALSE(bare.Apply(fighterWeapon(), &s).has_value());
  EXPECT_TRUE(s.asked.empty());
}

TEST(Enchanting, OrdinaryValueBounds) {
  Enchant e = MakeEnchant(SecondGameEnchant(), &magicTable(), &spellTable(), true);
  // Kind 44: cap min(100/2, 35 x ln(199)/ln(1.5) = 456, 255) = 50; r, then low of 50 and high
  // of 25.
  ScriptedRolls s({0, 9, 4});
  auto d = e.Ordinary(44, 1'000'000, 100, s);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->effect, (Effect{44, 0, 5 * 256 + 10}));
  EXPECT_EQ(d->points, 30);
  EXPECT_EQ(s.asked, (std::vector<std::int64_t>{50, 50, 25}));

  // Kind 44 with cap 1: no high byte to draw after r and low are spent.
  ScriptedRolls one({0, 0});
  EXPECT_FALSE(e.Ordinary(44, 1'000'000, 2, one).has_value());
  EXPECT_EQ(one.asked, (std::vector<std::int64_t>{1, 1}));

  ScriptedRolls none({});
  EXPECT_FALSE(e.Ordinary(2, 5000, 100, none).has_value());        // budget covers no markup
  EXPECT_FALSE(e.Ordinary(45, 1'000'000, 100, none).has_value());  // no cost
  EXPECT_FALSE(e.Ordinary(47, 1'000'000, 100, none).has_value());  // no row
  EXPECT_FALSE(e.Ordinary(2, 1'000'000, 0, none).has_value());     // no points left
  EXPECT_TRUE(none.asked.empty());
  EXPECT_EQ(e.usableBy(2), 1);
  EXPECT_EQ(e.usableBy(47), 3);
}

}  // namespace
}  // namespace vellmark::shopstock
