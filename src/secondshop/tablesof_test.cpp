#include "secondshop/tablesof.h"

#include <gtest/gtest.h>

#include "random/generators.h"
#include "secondshop/shopfixture_test.h"

namespace vellmark::secondshop {
namespace {

std::function<std::int32_t()> rawOf(std::shared_ptr<random::MSVC> g) {
  return [g] { return g->Rand(); };
}

TEST(SecondShopTables, DeathItemsDrawFromTheDefinitionTables) {
  testing::ShopTables f;
  auto defs = f.definitions();
  ASSERT_TRUE(defs) << defs.error().message();
  const auto [tables, complete] = secondShopTables(&*defs);
  EXPECT_TRUE(complete);
  EXPECT_EQ(tables.Weapons, defs->Weapons);
  EXPECT_EQ(tables.Magic, defs->Magic);

  const data::DeathItemCandidates draw = secondDeathItems(*defs);
  ASSERT_TRUE(draw);
  defs = data::Table{};  // the draw keeps what it reads
  // Weapons of the fighters' shapes 0 and 1 in materials 0 and 1, as the shop would draw them.
  const std::uint32_t mask = 1u << kFighterWeaponsBit | 1u << 15 | 1u << 16 | 1u << 0 | 1u << 1;
  auto g = std::make_shared<random::MSVC>(random::MSVC{8});
  auto hand = std::make_shared<random::MSVC>(random::MSVC{8});
  const std::vector<ItemInstance> items = draw(0, 1000, mask, rawOf(g));
  EXPECT_FALSE(items.empty());
  EXPECT_EQ(items, f.t.DeathItems(0, 1000, mask, rawOf(hand)));
  EXPECT_EQ(g->State, hand->State);
  EXPECT_TRUE(draw(0, 1000, 0, rawOf(g)).empty());
}

TEST(SecondShopTables, IncompleteTablesDrawNothing) {
  EXPECT_FALSE(secondShopTables(nullptr).second);
  const data::Table empty;
  EXPECT_FALSE(secondShopTables(&empty).second);
  EXPECT_FALSE(secondDeathItems(empty));
}

}  // namespace
}  // namespace vellmark::secondshop
