#include "sim/nativepack.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

// A game-form arrow whose record carries the identity.
ItemInstance arrow(std::uint32_t identity) {
  ItemInstance i{.Code = 0x0401, .Kind = 4, .Price = 2};
  i.NativeRecord =
      NativeItemRecord{.Class = 1, .Token = {.RuntimeID = identity + 100, .Identity = identity}};
  return i;
}

// Unit 1's pack: arrows of identity 7, a stone of the engine's own, arrows of identity 9; its
// insert index stands after the stone.
World packWorld() {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 4, 4)});
  w.carried[0] = {{.Item = arrow(7), .Count = 2},
                  {.Item = {.Code = 0x0201, .Kind = 2}, .Count = 1},
                  {.Item = arrow(9), .Count = 3}};
  w.entities[0].ActorLoad.InsertIndex = 2;
  return w;
}

TEST(RepairNativePackCells, MergesGameFormStacksOfOneUnit) {
  struct Case {
    const char* name;
    std::function<void(World&)> edit;
    std::size_t merged;
    std::vector<std::uint32_t> counts;
    std::uint32_t insert;
  };
  const Case cases[] = {
      {"identities 7 and 9, each used once", [](World&) {}, 1, {5, 1}, 2},
      {"identity 7 also worn", [](World& w) { w.equipment[1][3] = arrow(7); }, 0, {2, 1, 3}, 2},
      {"identity 7 also in a sack",
       [](World& w) { w.sacks.push_back({.X = 1, .Y = 1, .ItemInstances = {arrow(7)}}); },
       0,
       {2, 1, 3},
       2},
      {"both of identity 0",
       [](World& w) {
         w.carried[0][0].Item.NativeRecord->Token.Identity = 0;
         w.carried[0][2].Item.NativeRecord->Token.Identity = 0;
       },
       1,
       {5, 1},
       2},
      {"a merged stack before the insert index",
       [](World& w) {
         std::swap(w.carried[0][1], w.carried[0][2]);
         w.entities[0].ActorLoad.InsertIndex = 3;
       },
       1,
       {5, 1},
       2},
      {"another price", [](World& w) { w.carried[0][2].Item.Price = 3; }, 0, {2, 1, 3}, 2},
      {"a registered stack", [](World& w) { w.carried[0][2].Item.ObjectID = 4; }, 0, {2, 1, 3}, 2},
      {"an engine item",
       [](World& w) { w.carried[0][2].Item.NativeRecord.reset(); },
       0,
       {2, 1, 3},
       2},
      {"a count past 32 bits",
       [](World& w) { w.carried[0][0].Count = 4294967293u; },
       0,
       {4294967293u, 1, 3},
       2},
      {"a count just inside 32 bits",
       [](World& w) { w.carried[0][0].Count = 4294967292u; },
       1,
       {4294967295u, 1},
       2},
      {"a scroll caster",
       [](World& w) { w.scrollCasts.push_back(ScrollCast{.Caster = 1}); },
       0,
       {2, 1, 3},
       2},
  };
  for (const Case& c : cases) {
    World w = packWorld();
    c.edit(w);
    const ItemStack first = w.carried[0][0];
    const EntityID actors[] = {4, 1};
    EXPECT_EQ(RepairNativePackCells(&w, actors, {}), c.merged) << c.name;
    std::vector<std::uint32_t> counts;
    for (const ItemStack& s : w.carried[0]) counts.push_back(s.Count);
    EXPECT_EQ(counts, c.counts) << c.name;
    EXPECT_EQ(w.entities[0].ActorLoad.InsertIndex, c.insert) << c.name;
    EXPECT_EQ(w.carried[0][0].Item, first.Item) << c.name << ": the earlier record stays";
  }
}

TEST(RepairNativePackCells, LeavesExcludedAndUnlistedUnitsAlone) {
  World w = packWorld();
  w.carried[1] = {{.Item = arrow(17), .Count = 1}, {.Item = arrow(19), .Count = 1}};
  const EntityID actors[] = {1};
  const EntityID excluded[] = {1};
  EXPECT_EQ(RepairNativePackCells(&w, actors, excluded), 0u);
  EXPECT_EQ(w.carried[0].size(), 3u);
  EXPECT_EQ(RepairNativePackCells(&w, actors, {}), 1u);
  EXPECT_EQ(w.carried[1].size(), 2u) << "unit 2 was not listed";
  EXPECT_EQ(RepairNativePackCells(nullptr, actors, {}), 0u);
}

}  // namespace
}  // namespace vellmark::sim
