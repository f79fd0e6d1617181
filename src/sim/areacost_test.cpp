#include "sim/areacost.h"

#include <gtest/gtest.h>

#include "sim/world.h"

namespace vellmark::sim {
namespace {

// A 4 x 4 world whose cells all cost `base`, with cost layers of the given spells at (1, 1).
World layeredWorld(std::uint8_t base, std::vector<std::uint16_t> spells) {
  World w;
  w.bounds = {4, 4};
  w.cost.assign(16, base);
  for (std::uint16_t s : spells) {
    CellEffect e;
    e.Spell = s;
    e.Mode = 3;
    e.Cells = {0x0101};
    w.effects.push_back(e);
  }
  return w;
}

TEST(AreaCostTest, LayersRaiseAndWalkingWearsDown) {
  World w = layeredWorld(8, {3});
  EXPECT_EQ(RouteCost(w, 1, 1), 32);
  EXPECT_EQ(RouteCost(w, 2, 1), 8);
  EXPECT_EQ(RouteCost(w, 9, 1), 0);
  ASSERT_TRUE(syncAreaCosts(w));
  EXPECT_TRUE(w.areaCostLive);
  EXPECT_EQ(w.areaCosts.entries, (std::vector<AreaCostEntry>{{0x0101, 1, 32}}));
  EXPECT_EQ(readCost(w, 1, 1, false), 8);
  EXPECT_EQ(w.areaCosts.entries[0].Byte, 32) << "a read without consume wears nothing";
  EXPECT_EQ(readCost(w, 1, 1, true), 8);
  EXPECT_EQ(w.areaCosts.entries[0].Byte, 8);
  ASSERT_TRUE(syncAreaCosts(w));
  EXPECT_EQ(w.areaCosts.entries[0].Byte, 8) << "the rebuild keeps a worn entry of the same mask";
  EXPECT_EQ(decayedAreaCosts(w), w.areaCosts.entries);
  EXPECT_EQ(readCost(w, 1, 1, true), 2);
  EXPECT_EQ(readCost(w, 1, 1, true), 0);
  // Restoring the crossed cell brings the raised cost back.
  const Cell crossed[] = {{1, 1}};
  ASSERT_TRUE(recomputeAreaCosts(w, crossed));
  EXPECT_EQ(w.areaCosts.entries[0].Byte, 32);
  // The last layer ends: the entry goes, the cell returns to its base cost.
  w.effects.clear();
  ASSERT_TRUE(syncAreaCosts(w));
  EXPECT_TRUE(w.areaCosts.entries.empty());
  EXPECT_EQ(RouteCost(w, 1, 1), 8);
}

TEST(AreaCostTest, RaisedCostOfSlotSets) {
  struct Case {
    std::uint8_t base;
    std::vector<std::uint16_t> spells;
    std::uint8_t cost;
  };
  const Case cases[] = {
      {16, {3, 7}, 0},       // two slots wrap to 0 in 8 bits
      {3, {3, 7}, 48},       // two slots multiply by 16
      {8, {3, 3}, 32},       // the same spell twice is one slot
      {8, {5}, 8},           // not a layer spell
      {2, {3, 7, 8, 19}, 0}, // four slots: 2 * 256 wraps
      {1, {12, 17, 19}, 64},
  };
  for (const Case& c : cases) {
    World w = layeredWorld(c.base, c.spells);
    EXPECT_EQ(RouteCost(w, 1, 1), c.cost) << int(c.base) << " " << c.spells.size();
    ASSERT_TRUE(syncAreaCosts(w));
    EXPECT_EQ(RouteCost(w, 1, 1), c.cost) << "after the rebuild";
  }
}

TEST(AreaCostTest, StaleEntriesAreTrustedOnlyWhileTheirMaskHolds) {
  World w = layeredWorld(8, {3});
  w.areaCosts.entries = {{0x0101, 1, 2}};
  w.areaCostLive = false;
  EXPECT_EQ(RouteCost(w, 1, 1), 2);
  w.areaCosts.entries = {{0x0101, 3, 2}};
  EXPECT_EQ(RouteCost(w, 1, 1), 32) << "mask differs from the layers now: raised from base";
  ResetLoadedAreaCosts(w);
  EXPECT_EQ(w.areaCosts.entries, (std::vector<AreaCostEntry>{{0x0101, 1, 32}}));
}

TEST(AreaCostTest, SectionPayloadRoundTripsAndRefusals) {
  World w = layeredWorld(8, {3});
  ASSERT_TRUE(syncAreaCosts(w));
  EXPECT_TRUE(areaCostPayload(w).empty()) << "no worn entry, no section";
  readCost(w, 1, 1, true);
  const std::vector<std::uint8_t> payload = areaCostPayload(w);
  EXPECT_EQ(payload, (std::vector<std::uint8_t>{1, 0, 0, 0, 0x01, 0x01, 1, 8}));
  World back = layeredWorld(8, {3});
  ASSERT_TRUE(applyAreaCostPayload(back, payload));
  EXPECT_EQ(back.areaCosts, w.areaCosts);
  EXPECT_FALSE(back.areaCostLive);
  const std::vector<std::vector<std::uint8_t>> refused = {
      {1, 0, 0, 0, 1, 1, 1},                          // 7 bytes
      {0, 0, 0, 0, 1, 1, 1, 8},                       // count 0
      {2, 0, 0, 0, 1, 1, 1, 8},                       // short of its count
      {1, 0, 0, 0, 4, 1, 1, 8},                       // column outside the map
      {1, 0, 0, 0, 1, 1, 0, 8},                       // mask 0
      {1, 0, 0, 0, 1, 1, 64, 8},                      // mask above 63
      {1, 0, 0, 0, 1, 1, 1, 32},                      // not worn down
      {2, 0, 0, 0, 2, 1, 1, 8, 1, 1, 1, 8},           // keys descending
      {1, 0, 1, 0, 1, 1, 1, 8},                       // count above 65,536
  };
  for (const auto& p : refused) {
    World r = layeredWorld(8, {3});
    auto st = applyAreaCostPayload(r, p);
    ASSERT_FALSE(st) << p.size();
    EXPECT_EQ(st.error().message(), "malformed area cost section");
    EXPECT_TRUE(r.areaCosts.entries.empty());
  }
}

TEST(AreaCostTest, SetAreaCostInsertsUpdatesAndRemoves) {
  World w = layeredWorld(8, {});
  setAreaCost(w, 0x0202, 0, 5);
  EXPECT_TRUE(w.areaCosts.entries.empty());
  setAreaCost(w, 0x0202, 1, 5);
  setAreaCost(w, 0x0101, 2, 6);
  World copy = w;
  setAreaCost(w, 0x0202, 4, 7);
  EXPECT_EQ(w.areaCosts.entries, (std::vector<AreaCostEntry>{{0x0101, 2, 6}, {0x0202, 4, 7}}));
  EXPECT_EQ(copy.areaCosts.entries[1], (AreaCostEntry{0x0202, 1, 5}));
  setAreaCost(w, 0x0101, 0, 0);
  EXPECT_EQ(w.areaCosts.entries, (std::vector<AreaCostEntry>{{0x0202, 4, 7}}));
}

TEST(AreaCostTest, CostWindowDefersHeldWrites) {
  World w = layeredWorld(8, {});
  w.savedCellPlanes = SavedCellPlanes{};
  ASSERT_TRUE(openCostWindow(w));
  auto release = holdLayerCosts(w);
  writeLayerCost(w, 0x0101, 40);
  EXPECT_EQ(w.savedCellPlanes->Cost[0x0101], 0);
  release();
  EXPECT_EQ(w.costWindow.hold, 0u);
  writeLayerCost(w, 0x0102, 50);
  EXPECT_EQ(w.savedCellPlanes->Cost[0x0102], 50) << "an unheld write reaches the plane";
  ASSERT_TRUE(settleCostWindow(w));
  EXPECT_FALSE(w.costWindow.open);
  EXPECT_EQ(w.savedCellPlanes->Cost[0x0101], 40);
  EXPECT_EQ(w.savedCellPlanes->CostKnown[0x0101], 1);
  // A record carrying a layer makes its cell layered once its cost is known; the window fixes
  // the layered cells at its opening.
  w.savedCellPlanes->Static[0x0303] = 0x20;
  w.cellRecords.push_back(SavedActorCell{.Cell = 0x0303});
  w.cellRecords.back().Payload[2] = 1;
  ASSERT_TRUE(openCostWindow(w));
  EXPECT_FALSE(w.costWindow.layered.contains(0x0303));
  w.savedCellPlanes->CostKnown[0x0303] = 1;
  ASSERT_TRUE(openCostWindow(w));
  EXPECT_TRUE(w.costWindow.layered.contains(0x0303));
}

}  // namespace
}  // namespace vellmark::sim
