#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "random/generators.h"
#include "secondshop/shop.h"
#include "secondshop/shopfixture_test.h"
#include "shopstock/source.h"

namespace vellmark::secondshop {
namespace {

using namespace testing;
using shopitem::ItemEffect;
using shopitem::kArmors;
using shopitem::kBooks;
using shopitem::kMagicItems;
using shopitem::kWeapons;

std::uint32_t maskOf(std::initializer_list<std::uint32_t> list) {
  std::uint32_t m = 0;
  for (std::uint32_t b : list) m |= 1u << b;
  return m;
}

// Fighters' weapons of shapes 0 and 1 in materials 0 and 1.
Category plainWeapons(std::int32_t draws) {
  return {0, 1000, draws, 2, maskOf({kFighterWeaponsBit, 15, 16, 0, 1})};
}

// Where a candidate comes from: table, row, shape, material.
using Place3 = std::tuple<int, int, int, int>;
std::vector<Place3> places(const std::vector<Item>& items) {
  std::vector<Place3> out;
  for (const Item& i : items) {
    EXPECT_EQ(i.Count, 0);
    EXPECT_EQ(i.Price, 0);
    out.emplace_back(i.Table, i.Row, i.Class, i.Material);
  }
  return out;
}

Rand gameRand(std::shared_ptr<random::MSVC> g) {
  return [g] { return g->Rand(); };
}

// The hand-drawn shelf: each draw picks a candidate by (n x raw) >> 15 and its stack count
// 1 + (3 x raw) >> 15; equal items add up; the shelf stands fighters' rows first, then by row
// and price.
std::vector<Item> handDrawnShelf(const std::vector<Item>& candidates,
                                 std::vector<std::pair<random::MSVC*, int>> passes) {
  std::map<std::tuple<int, int, int>, int> counts;
  for (auto [g, draws] : passes) {
    for (int d = 0; d < draws; ++d) {
      const Item& c = candidates[static_cast<std::size_t>(
          (static_cast<std::int64_t>(candidates.size()) * g->Rand()) >> 15)];
      counts[{c.Row, c.Class, c.Material}] += 1 + static_cast<int>((3 * g->Rand()) >> 15);
    }
  }
  // Sorted by hand: sword 100, sword 200, sword 300, then the club (not a fighters' row).
  const std::tuple<int, int, int, std::int32_t> order[] = {
      {1, 0, 0, 100}, {1, 0, 1, 200}, {1, 1, 0, 300}, {3, 0, 0, 50}};
  std::vector<Item> shelf;
  for (auto [row, shape, material, price] : order) {
    auto it = counts.find({row, shape, material});
    if (it == counts.end()) continue;
    Item i = gear(kWeapons, row, shape, material);
    i.Price = price;
    i.Count = it->second;
    shelf.push_back(i);
  }
  return shelf;
}

TEST(SecondShopFill, PlainShelfIsDrawnFromTheGeneratorAsByHand) {
  ShopTables f;
  Record r;
  r.Categories[0] = plainWeapons(5);
  const std::vector<Item> candidates = f.t.Candidates(r.Categories[0], nullptr);
  ASSERT_EQ(candidates.size(), 4u);

  for (std::uint32_t seed : {1u, 12345u, 777u}) {
    auto g = std::make_shared<random::MSVC>(random::MSVC{seed});
    Stock stock = f.t.Fill(gameRand(g), r);
    random::MSVC hand{seed};
    EXPECT_EQ(stock.Shelves[0], handDrawnShelf(candidates, {{&hand, 5}})) << seed;
    EXPECT_EQ(g->State, hand.State) << "draws made: " << seed;
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(stock.Shelves[static_cast<std::size_t>(i)].empty());
  }
}

TEST(SecondShopFill, FourShelvesFillInOrder) {
  ShopTables f;
  Record r;
  r.Categories[0] = plainWeapons(5);
  r.Categories[1] = {50, 5000, 6, 0,
                     maskOf({kEnchantedBit, kFighterWeaponsBit, kMageWeaponsBit, 15, 0, 1})};
  r.Categories[2] = {0, 400, 8, 0, maskOf({kMagicBit})};
  r.Categories[3] = {0, 1000, 10, 3, maskOf({kArmorsBit, 15, 16, 0, 1})};
  const std::vector<Item> weapons = f.t.Candidates(r.Categories[0], nullptr);
  auto g = std::make_shared<random::MSVC>(random::MSVC{60606});
  Stock stock = f.t.Fill(gameRand(g), r);

  // The first shelf draws first, so it is the hand-drawn one.
  random::MSVC hand{60606};
  EXPECT_EQ(stock.Shelves[0], handDrawnShelf(weapons, {{&hand, 5}}));
  ASSERT_FALSE(stock.Shelves[1].empty());
  for (const Item& i : stock.Shelves[1]) {
    EXPECT_EQ(i.Table, kWeapons);
    EXPECT_TRUE(i.hasEffects());
  }
  ASSERT_FALSE(stock.Shelves[2].empty());
  EXPECT_EQ(stock.Shelves[2].front().Table, kBooks);
  // Armour: plain pieces stacked by kind, at most one entry per piece, never the excluded
  // boots, sorted by row then price (every piece is a fighters' one).
  const auto& armour = stock.Shelves[3];
  ASSERT_FALSE(armour.empty());
  std::set<std::tuple<int, int, int>> seen;
  int drawn = 0;
  for (std::size_t k = 0; k < armour.size(); ++k) {
    const Item& i = armour[k];
    EXPECT_EQ(i.Table, kArmors);
    EXPECT_FALSE(i.Row == 2 && i.Class == 0) << "excluded boots";
    EXPECT_TRUE(seen.insert({i.Row, i.Class, i.Material}).second);
    if (k > 0) {
      const Item& prev = armour[k - 1];
      EXPECT_TRUE(prev.Row < i.Row || (prev.Row == i.Row && prev.Price <= i.Price));
    }
    drawn += i.Count;
  }
  // Ten draws of a stack of 1 to 4 each.
  EXPECT_GE(drawn, 10);
  EXPECT_LE(drawn, 40);
}

TEST(SecondShopFill, MultiplierRedrawsWhatTheFirstPassMade) {
  ShopTables f;
  Record r;
  r.Categories[0] = plainWeapons(5);
  const std::vector<Item> candidates = f.t.Candidates(r.Categories[0], nullptr);
  auto extra = std::make_shared<random::MSVC>(random::MSVC{99});
  int sources = 0;
  f.t.Rolls.Factor = 3;
  f.t.Rolls.Source = [&]() -> std::shared_ptr<shopstock::Source> {
    ++sources;
    return std::make_shared<shopstock::RawDraw>(gameRand(extra));
  };
  auto g = std::make_shared<random::MSVC>(random::MSVC{4242});
  Stock stock = f.t.Fill(gameRand(g), r);
  random::MSVC hand{4242}, hand_extra{99};
  EXPECT_EQ(stock.Shelves[0], handDrawnShelf(candidates, {{&hand, 5}, {&hand_extra, 10}}));
  EXPECT_EQ(extra->State, hand_extra.State);
  EXPECT_EQ(sources, 1);
}

TEST(SecondShopFill, CandidatesFollowTheMaskAndTheRows) {
  ShopTables f;
  // Armour: shapes 0 and 1, materials 0 and 1; boots of shape 0 in materials 0 and 1 are
  // never stocked.
  Category armour{0, 1000, 1, 0, maskOf({kArmorsBit, 15, 16, 0, 1})};
  EXPECT_EQ(places(f.t.Candidates(armour, nullptr)),
            (std::vector<Place3>{{kArmors, 1, 0, 0}, {kArmors, 1, 0, 1}, {kArmors, 2, 1, 0}}));
  // The price range applies to the truncated base product: 40, 80 and 180.
  armour.Min = 50;
  armour.Max = 179;
  EXPECT_EQ(places(f.t.Candidates(armour, nullptr)), (std::vector<Place3>{{kArmors, 1, 0, 1}}));

  // An enchanted shelf admits by level product (material 1: 10; material 0: 2) against
  // Min^0.4, whatever the price, and adds the mages' weapons.
  Category enchanted{50, 5000, 1, 0,
                     maskOf({kEnchantedBit, kFighterWeaponsBit, kMageWeaponsBit, 15, 16, 0, 1})};
  ASSERT_LE(std::pow(50.0, 0.4), 10.0);
  ASSERT_GT(std::pow(50.0, 0.4), 2.0);
  EXPECT_EQ(places(f.t.Candidates(enchanted, nullptr)),
            (std::vector<Place3>{{kWeapons, 1, 0, 1}, {kWeapons, 2, 0, 1}}));
  // Without the enchanted bit the mages' weapons are not read.
  Category mages{0, 1000, 1, 0, maskOf({kMageWeaponsBit, 15, 0, 1})};
  EXPECT_TRUE(f.t.Candidates(mages, nullptr).empty());

  // Magic: the allowed books in range, then one magic row per i, i + 34 on a high raw draw.
  Category magic{0, 400, 1, 0, maskOf({kMagicBit})};
  int raws = 0;
  Rand alternating = [&raws]() -> std::int32_t { return (raws++ % 2) ? 16384 : 16383; };
  const std::vector<Item> pool = f.t.Candidates(magic, alternating);
  EXPECT_EQ(raws, 29);
  std::vector<int> spells, rows;
  for (const Item& i : pool)
    (i.Table == kBooks ? spells : rows).push_back(i.Table == kBooks ? i.Spell : i.Row);
  EXPECT_EQ(spells, (std::vector<int>{1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13,
                                      16, 17, 18, 19, 20, 21, 22, 23, 25, 26, 27}));
  // i = 1..29: odd i low (row i + 5), even i high (row i + 34, priced 10 x row, at most 400).
  std::vector<int> want_rows;
  for (int i = 1; i <= 29; ++i) {
    const int row = i % 2 ? i + 5 : i + 34;
    if (10 * row <= 400) want_rows.push_back(row);
  }
  EXPECT_EQ(rows, want_rows);
  std::vector<int> no_raw_rows;
  for (const Item& i : f.t.Candidates(magic, nullptr)) {
    if (i.Table == kMagicItems) no_raw_rows.push_back(i.Row);
  }
  EXPECT_EQ(no_raw_rows.front(), 6);
  EXPECT_EQ(no_raw_rows.back(), 34);
}

TEST(SecondShopFill, EnchantedShelfStaysWithinItsRange) {
  ShopTables f;
  Record r;
  r.Categories[1] = {50, 5000, 12, 0,
                     maskOf({kEnchantedBit, kFighterWeaponsBit, kMageWeaponsBit, 15, 0, 1})};
  auto g = std::make_shared<random::MSVC>(random::MSVC{2024});
  Stock stock = f.t.Fill(gameRand(g), r);
  const auto& shelf = stock.Shelves[1];
  ASSERT_FALSE(shelf.empty());
  bool staff = false, sword = false;
  for (const Item& i : shelf) {
    EXPECT_GE(i.Price, 50);
    EXPECT_LE(i.Price, 5000);
    EXPECT_EQ(i.Price, f.t.Price(i));
    EXPECT_EQ(i.Material, 1);
    EXPECT_EQ(i.Count, 1);  // enchanted items never stack
    ASSERT_TRUE(i.hasEffects());
    if (i.Row == 2) {
      staff = true;  // a mage's weapon: exactly one cast
      ASSERT_EQ(i.effects().size(), 1u);
      EXPECT_EQ(i.effects()[0].Kind, 41);
      const auto power = i.effects()[0].Operand >> 16;
      EXPECT_GE(power, 1u);
      EXPECT_LE(power, 10u);  // clamped to the level product's points
    } else {
      sword = true;
      for (const ItemEffect& e : i.effects()) EXPECT_TRUE(e.Kind == 2 || e.Kind == 3);
    }
  }
  EXPECT_TRUE(staff);
  EXPECT_TRUE(sword);
}

TEST(SecondShopFill, HalfEnchantedShelfChecksTheRangeOfPlainDrawsToo) {
  // The one candidate is the sword of material 1 (price 200, level product 10); about half
  // of its draws stay plain. With Min 250 every plain draw is out of range and rejected.
  for (auto [min, want_plain] : {std::pair{150, 1}, std::pair{250, 0}}) {
    ShopTables f;
    Record r;
    r.Categories[0] = {min, 5000, 40, 0,
                       maskOf({kEnchantedBit, kHalfEnchantedBit, kFighterWeaponsBit, 15, 1})};
    auto g = std::make_shared<random::MSVC>(random::MSVC{31337});
    Stock stock = f.t.Fill(gameRand(g), r);
    int plain = 0, enchanted = 0;
    for (const Item& i : stock.Shelves[0]) {
      EXPECT_GE(i.Price, min);
      EXPECT_LE(i.Price, 5000);
      if (i.hasEffects()) {
        ++enchanted;
      } else {
        ++plain;  // plain draws stack: one entry holds them all
        EXPECT_GT(i.Count, 1);
      }
    }
    EXPECT_EQ(plain, want_plain) << min;
    EXPECT_GT(enchanted, 1) << min;
  }
}

TEST(SecondShopFill, MagicShelfLeadsWithBooksAndNeverDrawsThem) {
  ShopTables f;
  Record r;
  r.Categories[2] = {0, 400, 30, 0, maskOf({kMagicBit})};
  auto g = std::make_shared<random::MSVC>(random::MSVC{5});
  Stock stock = f.t.Fill(gameRand(g), r);
  const auto& shelf = stock.Shelves[2];
  const std::vector<int> allowed = {1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13,
                                    16, 17, 18, 19, 20, 21, 22, 23, 25, 26, 27};
  ASSERT_GT(shelf.size(), allowed.size() + 6);
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    EXPECT_EQ(shelf[i].Table, kBooks);
    EXPECT_EQ(shelf[i].Spell, allowed[i]);
    EXPECT_EQ(shelf[i].Count, 2);
    EXPECT_EQ(shelf[i].Price, 100 + allowed[i]);
  }
  for (int k = 0; k < 6; ++k) {
    const Item& lead = shelf[allowed.size() + static_cast<std::size_t>(k)];
    EXPECT_EQ(lead.Table, kMagicItems);
    EXPECT_EQ(lead.Row, 69 + k);
    EXPECT_EQ(lead.Price, 10 * (69 + k));
    EXPECT_GE(lead.Count, 51);
    EXPECT_LE(lead.Count, 100);
  }
  std::set<int> drawn_rows;
  for (std::size_t i = allowed.size() + 6; i < shelf.size(); ++i) {
    const Item& m = shelf[i];
    EXPECT_EQ(m.Table, kMagicItems) << "books are never drawn";
    EXPECT_TRUE(drawn_rows.insert(m.Row).second) << "one entry per row";
    EXPECT_GE(m.Row, 6);
    EXPECT_LE(m.Row, 40);
    // Rows 6 to 63 are made once: the count of the first draw, never grown.
    EXPECT_GE(m.Count, 51);
    EXPECT_LE(m.Count, 100);
  }
}

TEST(SecondShopFill, StockedItemsArePlacedAndStackedByThePlainRule) {
  ShopTables f;
  Record r;
  r.Categories[0].Mask = maskOf({kEnchantedBit, kFighterWeaponsBit});
  r.Categories[1].Mask = maskOf({kFighterWeaponsBit});
  Item plain = gear(kWeapons, 1, 0, 0);
  plain.Count = 4;
  Item enchanted = plain;
  enchanted.Count = 1;
  enchanted.Effects = std::vector<ItemEffect>{{2, 0, 3}};
  Item potion = magicItem(9);
  potion.Count = 60;
  f.t.Stocked = {plain, enchanted, plain, enchanted, potion, potion};
  Stock stock = f.t.Fill(nullptr, r);
  Item plain_sum = plain;
  plain_sum.Count = 8;
  Item potion_sum = potion;
  potion_sum.Count = 120;  // the plain rule adds even made-once rows
  EXPECT_EQ(stock.Shelves[0], (std::vector<Item>{enchanted, enchanted}));
  EXPECT_EQ(stock.Shelves[1], std::vector<Item>{plain_sum});
  EXPECT_TRUE(stock.Shelves[2].empty());
  EXPECT_EQ(stock.Shelves[3], std::vector<Item>{potion_sum});
}

TEST(SecondShopFill, SortFillOrdersEquipmentOnlyShelves) {
  ShopTables f;
  auto priced = [](Item i, std::int32_t price) {
    i.Price = price;
    return i;
  };
  const Item club = priced(gear(kWeapons, 3, 0, 0), 5);     // not a fighters' row
  const Item sword = priced(gear(kWeapons, 1, 0, 0), 900);  // fighters, row 1
  const Item cheap = priced(gear(kWeapons, 1, 1, 0), 100);  // fighters, row 1, cheaper
  const Item cap = priced(gear(kArmors, 1, 0, 0), 50);      // fighters, row 1
  const Item boots = priced(gear(kArmors, 2, 0, 0), 1);     // fighters, row 2
  EXPECT_EQ(f.t.sortFill({club, boots, sword, cap, cheap}),
            (std::vector<Item>{cap, cheap, sword, boots, club}));
  const std::vector<Item> with_magic = {club, boots, magicItem(9), sword};
  EXPECT_EQ(f.t.sortFill(with_magic), with_magic);
  const std::vector<Item> with_book = {club, book(2), sword};
  EXPECT_EQ(f.t.sortFill(with_book), with_book);
}

TEST(SecondShopDeathItems, DrawsAPoolOfSimulationItems) {
  ShopTables f;
  auto g = std::make_shared<random::MSVC>(random::MSVC{8});
  EXPECT_TRUE(f.t.DeathItems(0, 1000, 0, gameRand(g)).empty());
  EXPECT_EQ(g->State, 8u);

  auto items = f.t.DeathItems(0, 1000, plainWeapons(0).Mask, gameRand(g));
  // A hundred draws of two raws each (the pick and a stack of 1 or 2), joined into at most
  // one entry per candidate.
  random::MSVC hand{8};
  for (int i = 0; i < 200; ++i) hand.Rand();
  EXPECT_EQ(g->State, hand.State);
  const std::set<std::uint16_t> codes = {0x101, 0x1101, 0x121, 0x103};
  ASSERT_FALSE(items.empty());
  ASSERT_LE(items.size(), 4u);
  for (const ItemInstance& i : items) {
    EXPECT_TRUE(codes.count(i.Code)) << i.Code;
    EXPECT_EQ(i.Kind, 2);
    EXPECT_TRUE(i.Effects.empty());
  }
}

}  // namespace
}  // namespace vellmark::secondshop
