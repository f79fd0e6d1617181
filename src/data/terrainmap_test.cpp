#include "data/terrainmap.h"

#include <gtest/gtest.h>

#include "testkit/mapreg_builder.h"

namespace vellmark::data {
namespace {

using testkit::MapReg;
using testkit::RegNode;

TEST(TerrainMap, EmptyRegistryKeepsTheDefaults) {
  auto m = OriginalMapRegistry(MapReg{}.bytes());
  ASSERT_TRUE(m.has_value()) << m.error().message();
  const std::array<std::uint8_t, 11> costs = {255, 8, 8, 9, 14, 6, 12, 11, 16, 8, 6};
  EXPECT_EQ(m->Costs, costs);
  EXPECT_EQ(m->Path, (PathFinding{5, 3, 16, 32, 8, 3, 5}));
  EXPECT_EQ(m->Scan.ScanShift, 7);
}

TEST(TerrainMap, CostsAndBudgetsFromTheRegistry) {
  MapReg r;
  r.cost("Land", 300).cost("Road", 2).cost("Water", -1);
  r.terrain.push_back(RegNode::str("CostSand", "5"));  // not an integer: default stays
  r.terrain.push_back(RegNode::i32("Cost", 1));        // not a cost key
  r.pathFinding("StaticScanAhead", 9)
      .pathFinding("DynamicScanAhead", 4)
      .pathFinding("StaticRefreshRate", 17)
      .pathFinding("DynamicRefreshRate", 33)
      .pathFinding("SpeedMultiplier", 255)
      .pathFinding("DynamicByStaticLookup", 6)
      .pathFinding("StaticIsntNeeded", 1);
  r.scanShift(8);
  auto m = OriginalMapRegistry(r.bytes());
  ASSERT_TRUE(m.has_value()) << m.error().message();
  EXPECT_EQ(m->Costs[0], 255);
  EXPECT_EQ(m->Costs[1], 44);  // 300 keeps its low 8 bits
  EXPECT_EQ(m->Costs[4], 14);
  EXPECT_EQ(m->Costs[9], 255);
  EXPECT_EQ(m->Costs[10], 2);
  EXPECT_EQ(m->Path, (PathFinding{9, 4, 17, 33, 255, 6, 1}));
  EXPECT_EQ(m->Scan.ScanShift, 8);
}

TEST(TerrainMap, NamesMatchWithoutCaseButKeysAreCut) {
  MapReg r;
  r.extra = {RegNode::section("TERRAIN", {RegNode::i32("costgrass", 3)}),
             RegNode::section("path finding", {RegNode::i32("DynamicScanAhead", 9),
                                               RegNode::i32("speedmultiplier", 1)}),
             RegNode::section("scanning", {RegNode::i32("SCANSHIFT", 1)})};
  auto m = OriginalMapRegistry(r.bytes());
  ASSERT_TRUE(m.has_value()) << m.error().message();
  EXPECT_EQ(m->Costs[2], 3);
  EXPECT_EQ(m->Path.DynamicScanAhead, 3);  // all sixteen letters: not the game's key
  EXPECT_EQ(m->Path.SpeedMultiplier, 1);
  EXPECT_EQ(m->Scan.ScanShift, 1);
}

TEST(TerrainMap, RefusedSettings) {
  struct Case {
    MapReg reg;
    const char* want;
  };
  const Case cases[] = {
      {MapReg().pathFinding("SpeedMultiplier", 0),
       "[Path Finding] SpeedMultiplier 0: the engine takes 1 to 255"},
      {MapReg().pathFinding("SpeedMultiplier", 256),
       "[Path Finding] SpeedMultiplier 256: the engine takes 1 to 255"},
      {MapReg().pathFinding("SpeedMultiplier", -8).scanShift(0),
       "[Path Finding] SpeedMultiplier -8: the engine takes 1 to 255"},
      {MapReg().scanShift(9), "[Scanning] ScanShift 9: the engine takes 1 to 8"},
      {MapReg().scanShift(0), "[Scanning] ScanShift 0: the engine takes 1 to 8"},
  };
  for (const Case& c : cases) {
    auto m = OriginalMapRegistry(c.reg.bytes());
    ASSERT_FALSE(m.has_value()) << c.want;
    EXPECT_EQ(m.error().message(), c.want);
  }
}

TEST(TerrainMap, BytesThatAreNoRegistry) {
  const std::vector<std::uint8_t> junk = {1, 2, 3};
  auto m = OriginalMapRegistry(junk);
  ASSERT_FALSE(m.has_value());
  EXPECT_EQ(m.error().message(), "reg: stream too small: 3 bytes");
}

}  // namespace
}  // namespace vellmark::data
