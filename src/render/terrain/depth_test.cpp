#include "render/terrain/depth.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellmark::terrain {
namespace {

StaticPlacement at(std::int64_t row, DepthTie tie = 0, std::int64_t col = 0) {
  StaticPlacement p;
  p.Cell = {col, row};
  p.DepthTie = tie;
  return p;
}

StructurePlacement tile(std::int64_t row, const StructureClass* cls) {
  StructurePlacement s;
  s.Cell = {0, row};
  s.Class = cls;
  return s;
}

constexpr PlaneKind S = PlaneKind::Static;
constexpr PlaneKind B = PlaneKind::Structure;
constexpr PlaneKind U = PlaneKind::Unit;
constexpr PlaneKind K = PlaneKind::Sack;

TEST(Depth, PlaneOrderPutsFlatFirstAndStructuresBeforeTheirRow) {
  StructureClass flat;
  flat.Flat = true;
  StructureClass tall;
  const std::vector<StructurePlacement> st{tile(2, &tall), tile(1, &flat), tile(3, &tall)};
  const std::vector<StaticPlacement> statics{at(0), at(2), at(2), at(5)};
  EXPECT_EQ(PlaneOrder(st, statics),
            (std::vector<PlaneRef>{
                {true, 1}, {false, 0}, {true, 0}, {false, 1}, {false, 2}, {true, 2}, {false, 3}}));
}

TEST(Depth, UnitsAndSacksMergeByRowAndTie) {
  const std::vector<StaticPlacement> statics{at(4), at(5)};
  const std::vector<StructurePlacement> none;
  const std::vector<PlaneRef> plane = PlaneOrder(none, statics);
  // Living unit row 4, dead unit row 4, unit row 4 listed later, unit beyond every row.
  const std::vector<StaticPlacement> units{at(4, 1), at(4, -1), at(9, 1), at(3, 1)};
  const std::vector<StaticPlacement> sacks{at(4, 0), at(5, 1)};
  const std::vector<DepthRef> got = DepthOrder({}, plane, none, statics, units, sacks);
  // Row 3 unit before the row-4 static; the row-4 static before its units: dead unit, sack,
  // living unit; then the row-5 static; the row-5 sack and the row-9 unit come last.
  EXPECT_EQ(
      got, (std::vector<DepthRef>{{U, 3}, {S, 0}, {U, 1}, {K, 0}, {U, 0}, {S, 1}, {K, 1}, {U, 2}}));
  // Equal rows and ties: the sack first.
  const std::vector<StaticPlacement> u1{at(1, 0)};
  const std::vector<StaticPlacement> k1{at(1, 0)};
  EXPECT_EQ(DepthOrder({}, {}, none, {}, u1, k1), (std::vector<DepthRef>{{K, 0}, {U, 0}}));
}

TEST(Depth, OutOfRangeReferencesAndScratchReuse) {
  StructureClass tall;
  const std::vector<StructurePlacement> st{tile(2, &tall)};
  const std::vector<StaticPlacement> statics{at(3)};
  const std::vector<PlaneRef> plane{{true, 0}, {false, 7}, {false, 0}};
  const std::vector<StaticPlacement> units{at(2), at(1)};
  std::vector<DepthRef> scratch;
  scratch.reserve(16);
  const DepthRef* storage = scratch.data();
  const std::vector<DepthRef> got = DepthOrder(std::move(scratch), plane, st, statics, units, {});
  // The reference outside its list takes no units before it; the row-2 unit waits for the
  // row-3 static.
  EXPECT_EQ(got, (std::vector<DepthRef>{{U, 1}, {B, 0}, {S, 7}, {U, 0}, {S, 0}}));
  EXPECT_EQ(got.data(), storage);
  // Without units or sacks the plane order comes back with its kinds.
  EXPECT_EQ(DepthOrder({}, plane, st, statics, {}, {}),
            (std::vector<DepthRef>{{B, 0}, {S, 7}, {S, 0}}));
}

}  // namespace
}  // namespace vellmark::terrain
