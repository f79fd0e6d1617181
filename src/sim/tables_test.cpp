#include "sim/tables.h"

#include <gtest/gtest.h>

#include "sim/scripts.h"

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace vellmark::sim {
namespace {

TEST(PackageTablesTest, AreaLayerSlots) {
  const auto& t = packageTables();
  EXPECT_EQ(t.areaLayerSlots, (std::array<std::uint16_t, 6>{3, 7, 8, 19, 12, 17}));
}

TEST(PackageTablesTest, RingsHoldEightICellsWithoutRepeats) {
  const auto& t = packageTables();
  EXPECT_TRUE(t.rings[0].empty());
  std::vector<std::pair<int, int>> ring1;
  for (const auto& c : t.rings[1]) ring1.emplace_back(c.x, c.y);
  EXPECT_EQ(ring1, (std::vector<std::pair<int, int>>{
                       {-1, -1}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 1}, {-1, 0}, {1, 0}}));
  for (int i = 1; i <= 19; ++i) {
    const auto& ring = t.rings[static_cast<std::size_t>(i)];
    ASSERT_EQ(ring.size(), static_cast<std::size_t>(8 * i)) << i;
    std::set<std::pair<int, int>> seen;
    for (const auto& c : ring) {
      // Every cell lies on the square at Chebyshev distance i.
      EXPECT_EQ(std::max(std::abs(c.x), std::abs(c.y)), i);
      EXPECT_TRUE(seen.emplace(c.x, c.y).second) << i << ": " << c.x << "," << c.y;
    }
  }
}

TEST(PackageTablesTest, SpellArmIndexAndSearch) {
  const auto& t = packageTables();
  ASSERT_EQ(t.spellArms.size(), 29u);
  EXPECT_EQ(t.spellArmIndex[28], 28);
  EXPECT_EQ(t.spellArmIndex[0], 0);
  EXPECT_EQ(t.spellArmIndex[29], 0);
  EXPECT_EQ(spellArmRow(28), 27);
  EXPECT_EQ(spellArmRow(65534), 28);  // above 64: found by search
  EXPECT_EQ(spellArmRow(64), -1);
  EXPECT_EQ(spellArmRow(40), -1);
}

TEST(PackageTablesTest, SecondGameSettings) {
  const auto& t = packageTables();
  for (const auto& a : t.spellArms) {
    switch (a.arm) {
      case 8:
        EXPECT_TRUE(a.second.keepsLarger && a.second.skipsFirstHealth && !a.second.powerDuration);
        break;
      case 15:
        EXPECT_TRUE(a.second.keepsLarger && a.second.powerDuration && !a.second.blankCurse);
        break;
      case 20:
        EXPECT_TRUE(a.second.drawnDuration && a.second.blankCurse && a.second.keepsLarger);
        break;
      case 25:
        EXPECT_TRUE(a.second.keepsLarger);
        ASSERT_NE(a.second.raise, nullptr);
        break;
      default:
        EXPECT_EQ(a.second, SpellArmSecond{.keepsLarger = true}) << a.arm;
    }
  }
}

TEST(PackageTablesTest, AutoCastTiersAndNamedArms) {
  const auto& t = packageTables();
  EXPECT_EQ(t.autoCastTiers[0].settingBit, 8);
  EXPECT_EQ(t.autoCastTiers[0].leastMana, 5);
  EXPECT_EQ(t.autoCastTiers[0].arms, (std::vector<std::uint16_t>{6, 18}));
  EXPECT_EQ(t.autoCastTiers[1].leastMana, 10);
  EXPECT_EQ(t.autoCastTiers[1].arms, (std::vector<std::uint16_t>{23, 24}));
  EXPECT_EQ(t.autoCastTiers[2].settingBit, 32);
  EXPECT_EQ(t.autoCastTiers[2].leastMana, 40);
  // By the places' order, not by arm.
  EXPECT_EQ(t.autoCastTiers[2].arms, (std::vector<std::uint16_t>{16, 22, 5, 10, 15}));

  EXPECT_EQ(t.named.invisibility, 15);
  EXPECT_EQ(t.named.stoneCurse, 20);
  EXPECT_EQ(t.named.ownEffect9, 23);
  EXPECT_EQ(t.named.ownEffect10, 27);
  EXPECT_EQ(t.named.controlSpirit, 25);
  EXPECT_EQ(t.named.heals, 6);
  EXPECT_EQ(t.named.burst, 2);
  EXPECT_EQ(t.named.teleport, 26);
}

TEST(PackageTablesTest, AutoCastArmsAtKeepsEqualPlacesInTableOrder) {
  std::vector<SpellArm> arms{{.arm = 9, .autoCast = {1, 2}},
                             {.arm = 4, .autoCast = {1, 1}},
                             {.arm = 7, .autoCast = {1, 2}},
                             {.arm = 3, .autoCast = {2, 0}}};
  EXPECT_EQ(autoCastArmsAt(arms, 1), (std::vector<std::uint16_t>{4, 9, 7}));
  EXPECT_TRUE(autoCastArmsAt(arms, 3).empty());
}

TEST(PackageTablesTest, GroupWordsAndScriptRows) {
  const auto& t = packageTables();
  EXPECT_EQ(t.commandGroupWords[1], 0xC7);
  EXPECT_EQ(t.constructedGroupWords[1], 0xCD);
  ASSERT_NE(t.secondScriptRows, nullptr);
  EXPECT_EQ(t.secondScriptRows->check.size(), 7u);
  EXPECT_EQ(t.secondScriptRows->instant.size(), 11u);
  EXPECT_TRUE(t.secondScriptRows->check.contains(27));
  EXPECT_FALSE(t.secondScriptRows->check.contains(21));
  EXPECT_TRUE(t.secondScriptRows->instant.contains(39));
  EXPECT_EQ(t.defaultSightWindow, &t.sightWindows[7]);
}

}  // namespace
}  // namespace vellmark::sim
