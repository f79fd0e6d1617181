// Stock of the first game's tables drawn through the shared machinery: candidates from a
// synthetic data.bin, the game's generator as the source, stacks keyed on code and price.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "data/databin_tables.h"
#include "data/shopclasses.h"
#include "formats/databin/databin.h"
#include "random/generators.h"
#include "shopitem/item.h"
#include "shopstock/generate.h"
#include "shopstock/stack.h"
#include "testkit/databin_builder.h"

namespace vellmark::shopstock {
namespace {

using shopitem::Item;

// Shapes and materials scale prices by 1 (material 1: 2); weapons "sword" (100) and
// "greatsword" (400), each in materials 0 and 1 of shape 0.
struct FirstGameTables {
  FirstGameTables() {
    testkit::DataBinBuilder b(10);
    for (int s = 0; s < 5; ++s)
      b.row(testkit::kShapes, {.name = "shape", .doubles = {1, 1, 1, 1, 1, 1, 1, 1, 1}});
    for (int m = 0; m < 16; ++m) {
      b.row(testkit::kMaterials,
            {.name = "material", .doubles = {1, 1, m == 1 ? 2.0 : 1.0, 1, 1, 1, 1, 1, 1}});
    }
    std::vector<std::int32_t> sword(16, 0), great(16, 0);
    sword[2] = 100;
    great[2] = 400;
    sword[15] = great[15] = 1;
    b.row(testkit::kWeapons, {.name = "sword", .params = sword, .raw = {3, 0}});
    b.row(testkit::kWeapons, {.name = "greatsword", .params = great, .raw = {3, 0}});
    b.group(testkit::kSpells).count = 0;
    auto f = databin::ParseWith(b.bytes(), {10});
    EXPECT_TRUE(f.has_value());
    file = std::make_unique<databin::File>(std::move(*f));
    tables = std::make_unique<data::DataBinTables>(*file);
  }
  std::vector<data::ShopCandidate> pool() const {
    return data::ShopPool(&(*tables)[databin::ID::Weapons], data::WeaponShopClass,
                          &(*tables)[databin::ID::Shapes], &(*tables)[databin::ID::Materials],
                          1000);
  }
  std::unique_ptr<databin::File> file;
  std::unique_ptr<data::DataBinTables> tables;
};

using CodePrice = std::pair<std::uint16_t, std::int32_t>;

Stack<Item, CodePrice> codePriceStack() {
  Stack<Item, CodePrice> s;
  s.Key = [](const Item& i) { return CodePrice{i.Code, i.Price}; };
  s.Takes = [](const Item& entry, const Item& item) {
    return !item.hasEffects() || entry.Count == 0;
  };
  s.Add = [](const Item& entry, const Item& item) {
    Item e = entry;
    e.Count += item.Count;
    return e;
  };
  return s;
}

// Dear candidates (above 500) are redrawn up to three times.
Profile<data::ShopCandidate, Item> firstGameProfile(const std::vector<data::ShopCandidate>& pool,
                                                    int factor, std::shared_ptr<Source> extra) {
  Category<data::ShopCandidate, Item> cat;
  cat.Candidates = [pool](Source&) { return pool; };
  cat.Count = [](Source&) { return 6; };
  cat.Bound.Failures = [](std::int64_t n) { return 10 * n; };
  cat.Again.Failures = cat.Bound.Failures;
  cat.Redraw = [](const data::ShopCandidate& c) { return c.Price > 500; };
  cat.Redraws = 3;
  cat.Make = [](const data::ShopCandidate& c, Source& s) -> std::optional<Item> {
    Item i;
    i.Code = c.Code.value;
    i.Price = c.Price;
    i.Kind = c.ItemKind;
    i.Count = static_cast<std::int32_t>(Draw(StackKind::Single, s, 0));
    return i;
  };
  cat.Insert = [](std::vector<Item> shelf, const std::vector<Item>& items) {
    return Insert(codePriceStack(), std::move(shelf), items);
  };
  Profile<data::ShopCandidate, Item> p;
  p.Categories.push_back(cat);
  p.Multiplier.Factor = factor;
  p.Multiplier.Source = [extra] { return extra; };
  p.Multiplier.Join = [](int, std::vector<Item> made, std::vector<Item> added) {
    return Insert(codePriceStack(), std::move(made), added);
  };
  return p;
}

// The same draws by hand: a pick of (n x raw) >> 15, a dear pick replaced up to three times
// (the pass ends if the last is dear too), one raw for the stack of 1, equal codes summed in
// order of first appearance.
void drawByHand(const std::vector<data::ShopCandidate>& pool, random::MSVC& g, int wanted,
                std::vector<std::pair<std::uint16_t, int>>& shelf, int& made) {
  made = 0;
  const auto n = static_cast<std::int64_t>(pool.size());
  while (made < wanted) {
    const data::ShopCandidate* c = &pool[static_cast<std::size_t>((n * g.Rand()) >> 15)];
    for (int again = 0; c->Price > 500 && again < 3; ++again) {
      c = &pool[static_cast<std::size_t>((n * g.Rand()) >> 15)];
    }
    if (c->Price > 500) return;
    g.Rand();
    ++made;
    auto it = std::find_if(shelf.begin(), shelf.end(),
                           [&](const auto& e) { return e.first == c->Code.value; });
    if (it == shelf.end()) {
      shelf.emplace_back(c->Code.value, 1);
    } else {
      ++it->second;
    }
  }
}

std::vector<std::pair<std::uint16_t, int>> codesAndCounts(const std::vector<Item>& shelf) {
  std::vector<std::pair<std::uint16_t, int>> out;
  for (const Item& i : shelf) out.emplace_back(i.Code, i.Count);
  return out;
}

TEST(FirstGameStock, DrawnForFixedSeedsAsByHand) {
  FirstGameTables t;
  const auto pool = t.pool();
  ASSERT_EQ(pool.size(), 4u);
  EXPECT_EQ(pool[3].Price, 800);  // the only dear one
  for (std::uint32_t seed : {3u, 1000u, 65537u}) {
    for (int factor : {0, 2}) {
      auto g = std::make_shared<random::MSVC>(random::MSVC{seed});
      auto g2 = std::make_shared<random::MSVC>(random::MSVC{seed + 1});
      RawDraw source([g] { return g->Rand(); });
      auto extra = std::make_shared<RawDraw>([g2] { return g2->Rand(); });
      auto result = Generate(firstGameProfile(pool, factor, extra), source);

      random::MSVC hand{seed}, hand2{seed + 1};
      std::vector<std::pair<std::uint16_t, int>> want;
      int made = 0, extra_made = 0;
      drawByHand(pool, hand, 6, want, made);
      if (factor == 2 && made > 0) drawByHand(pool, hand2, made, want, extra_made);
      ASSERT_EQ(result.size(), 1u);
      EXPECT_EQ(codesAndCounts(result[0]), want) << seed << " x" << factor;
      EXPECT_EQ(g->State, hand.State) << seed;
      EXPECT_EQ(g2->State, hand2.State) << seed;
      for (const Item& i : result[0]) EXPECT_LE(i.Price, 500);
    }
  }
}

}  // namespace
}  // namespace vellmark::shopstock
