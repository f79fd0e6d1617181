#include "mapload/border.h"

#include <gtest/gtest.h>

namespace vellmark::mapload {
namespace {

zmp::Unit at(int col, int row, std::uint16_t id = 0) {
  zmp::Unit u;
  u.X = static_cast<std::uint32_t>(col) << 8 | 0xFF;
  u.Y = static_cast<std::uint32_t>(row) << 8;
  u.UnitID = id;
  return u;
}

TEST(BorderRing, CellsOfTheRing) {
  struct Case {
    int col, row, width, height;
    bool want;
  };
  const Case cases[] = {
      {8, 8, 40, 40, false},  {31, 31, 40, 40, false}, {7, 20, 40, 40, true},
      {32, 20, 40, 40, true}, {20, 7, 40, 40, true},   {20, 32, 40, 40, true},
      {8, 8, 17, 17, false},  {9, 8, 17, 17, true},    {8, 8, 16, 40, true},
      {20, 20, 40, 16, true}, {-1, 20, 40, 40, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inBorderRing(c.col, c.row, c.width, c.height), c.want)
        << c.col << "," << c.row << " of " << c.width << "x" << c.height;
  }
}

TEST(BorderRing, WithdrawalKeepsTheAuthoredUnits) {
  zmp::Map m;
  m.Width = 40;
  m.Height = 40;
  const zmp::Unit a = at(7, 20, 1), b = at(8, 20, 2), c = at(20, 32, 3), d = at(31, 31, 4);
  m.Units = {a, b, c, d};
  m.AuthoredUnits = m.Units;
  EXPECT_TRUE(BorderWithdrawn(m, 0));
  EXPECT_FALSE(BorderWithdrawn(m, 1));
  EXPECT_EQ(withdrawnBefore(&m), std::nullopt);  // nothing withdrawn yet
  EXPECT_EQ(WithdrawBorderPlacements(&m), 2);
  EXPECT_EQ(m.Units, (std::vector<zmp::Unit>{b, d}));
  EXPECT_EQ(m.AuthoredUnits.size(), 4u);
  EXPECT_EQ(WithdrawBorderPlacements(&m), 0);
  EXPECT_EQ(withdrawnBefore(&m), (std::vector<int>{0, 1}));
  // Units that do not account for the authored ones give no positions.
  m.Units = {b};
  EXPECT_EQ(withdrawnBefore(&m), std::nullopt);

  zmp::Map narrow;
  narrow.Width = 16;
  narrow.Height = 60;
  narrow.Units = {at(8, 30), at(3, 3)};
  EXPECT_EQ(WithdrawBorderPlacements(&narrow), 2);
  EXPECT_EQ(WithdrawBorderPlacements(nullptr), 0);
  EXPECT_EQ(withdrawnBefore(nullptr), std::nullopt);
}

}  // namespace
}  // namespace vellmark::mapload
