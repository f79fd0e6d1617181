#include "sim/relations.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellmark::sim {
namespace {

TEST(RelationsTest, AbsentTableAnswersNo) {
  const Relations r;
  EXPECT_FALSE(r.Hostile(3, 0));
  EXPECT_FALSE(r.Hostile(0, 3));
  EXPECT_FALSE(r.Hostile(50, 3));
  EXPECT_FALSE(r.Hostile(3, 49));
  EXPECT_EQ(r.Byte(3, 49), 0);
}

TEST(RelationsTest, SetMakesTheTableAndIsOneWay) {
  Relations r;
  r.Set(2, 5, 3);
  EXPECT_TRUE(r.Hostile(2, 5));
  EXPECT_TRUE(r.Locked(2, 5));
  EXPECT_FALSE(r.Hostile(5, 2));
  EXPECT_EQ(r.cells.size(), 2500u);
  EXPECT_EQ(r.cells[2 * 50 + 5], 3);
  // Other bits are kept as given.
  r.Set(49, 1, 0xF6);
  EXPECT_EQ(r.Byte(49, 1), 0xF6);
  EXPECT_FALSE(r.Hostile(49, 1));
  EXPECT_TRUE(r.Locked(49, 1));
}

TEST(RelationsTest, OutOfRangeWritesAreDropped) {
  Relations absent;
  absent.Set(0, 5, 1);
  absent.Set(5, 50, 1);
  EXPECT_TRUE(absent.cells.empty());
  Relations r;
  r.Set(1, 1, 0);
  const auto before = r.cells;
  r.Set(0, 5, 1);
  r.Set(5, 50, 1);
  r.Set(4294967295u, 1, 1);
  EXPECT_EQ(r.cells, before);
}

TEST(RelationsTest, NewRelationsLengths) {
  auto none = NewRelations({});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->cells.empty());

  std::vector<std::uint8_t> full(2500, 0);
  full[7 * 50 + 8] = 1;
  auto made = NewRelations(full);
  ASSERT_TRUE(made.has_value());
  EXPECT_TRUE(made->Hostile(7, 8));

  for (std::size_t n : {1u, 2499u, 2501u}) {
    std::vector<std::uint8_t> bad(n, 0);
    auto r = NewRelations(bad);
    ASSERT_FALSE(r.has_value()) << n;
    EXPECT_EQ(r.error().message(),
              "sim: relation carries " + std::to_string(n) + " byte(s), want 2500 for 50 slots");
  }
}

TEST(DomainTest, BlockedBy) {
  struct Case {
    Domain domain;
    std::uint8_t bits;
    bool want;
  };
  const Case cases[] = {
      {0, 2, false}, {0, 4, true},  {0, 1, true}, {1, 1, false}, {1, 2, true},
      {1, 4, true},  {2, 5, false}, {2, 2, true}, {7, 2, true},  {7, 4, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BlockedBy(c.domain, c.bits), c.want) << int(c.domain) << " " << int(c.bits);
  }
}

}  // namespace
}  // namespace vellmark::sim
