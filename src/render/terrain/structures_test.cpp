#include "render/terrain/structures.h"

#include <gtest/gtest.h>

#include <memory>

namespace vellmark::terrain {
namespace {

FrameList tiles(int n) {
  FrameList f;
  for (int i = 0; i < n; ++i) {
    auto t = std::make_shared<StaticFrame>();
    t->Width = t->Height = 32;
    f.push_back(t);
  }
  return f;
}

StructureRecord record(std::uint32_t id, std::int64_t col, std::int64_t row, std::uint32_t key,
                       int vw = 0, int vh = 0) {
  return StructureRecord{id, col << 8, row << 8, key, vw, vh};
}

Grid structureGrid(std::vector<StructureRecord> recs) {
  Grid g;
  g.Width = 10;
  g.Height = 10;
  g.Structures = std::move(recs);
  return g;
}

std::vector<std::int64_t> indices(const StructureBuild& b) {
  std::vector<std::int64_t> out;
  for (const auto& p : b.Placements) out.push_back(p.GridIndex);
  return out;
}

TEST(Structures, BuildingsCarryTheirOverhang) {
  StructureSet set;
  StructureClass house;
  house.TileWidth = 2;
  house.TileHeight = 2;
  house.FullHeight = 3;
  house.Frames = tiles(6);
  set.Classes[7] = house;
  const StructureBuild b =
      StructurePlacements(&set, nullptr, 0, structureGrid({record(1, 5, 5, 0x107)}));
  // Row 5 right to left: cell (6, 5) tiles 3 then 1, cell (5, 5) tiles 2 then 0; then row 6.
  EXPECT_EQ(indices(b), (std::vector<std::int64_t>{3, 1, 2, 0, 5, 4}));
  EXPECT_EQ(b.Placements[2].TopLeft, (Point{160, 160}));
  EXPECT_EQ(b.Placements[3].TopLeft, (Point{160, 128}));
  EXPECT_EQ(b.Placements[3].Cell, (Point{5, 5}));
  EXPECT_EQ(b.Counts.Cells, (StructureCellCounts{4, 6, 2, 0}));
  EXPECT_EQ(b.Counts.CensusLines()[0],
            "structures: 1 drawn, 0 no class, 0 undrawable, 0 variable-size");
  EXPECT_EQ(b.Counts.CensusLines()[1], "cells: 4 strips, 6 frames (2 overhang), 0 outside the map");
  // At the map's edge the outside cells are counted, not placed.
  const StructureBuild edge =
      StructurePlacements(&set, nullptr, 0, structureGrid({record(1, 9, 9, 7)}));
  EXPECT_EQ(edge.Counts.Cells.Outside, 3);
  EXPECT_EQ(indices(edge), (std::vector<std::int64_t>{2, 0}));
}

TEST(Structures, BridgesAndRefusals) {
  StructureSet set;
  StructureClass bridge;
  bridge.VariableSize = true;
  bridge.VariableLayout = 1;
  bridge.Frames = tiles(9);
  set.Classes[33] = bridge;
  StructureClass eight = bridge;
  eight.Frames = tiles(8);
  set.Classes[34] = eight;
  StructureClass flat;  // no sheet
  set.Classes[35] = flat;
  const StructureBuild b =
      StructurePlacements(&set, nullptr, 0,
                          structureGrid({record(1, 0, 0, 33, 3, 2), record(2, 0, 4, 33, 4, 3),
                                         record(3, 0, 8, 33, 2, 2), record(4, 5, 8, 34, 3, 2),
                                         record(5, 5, 5, 35), record(6, 5, 5, 99)}));
  EXPECT_EQ(b.Counts.Placements, (StructurePlacementCounts{2, 1, 1, 2}));
  std::vector<std::int64_t> first, second;
  for (const auto& p : b.Placements) {
    if (p.StructureID == 1) first.push_back(p.GridIndex);
    if (p.StructureID == 2) second.push_back(p.GridIndex);
  }
  // Listed right to left within each row.
  EXPECT_EQ(first, (std::vector<std::int64_t>{2, 1, 0, 8, 7, 6}));
  EXPECT_EQ(second, (std::vector<std::int64_t>{2, 1, 1, 0, 5, 4, 4, 3, 8, 7, 7, 6}));
  EXPECT_EQ(VariableSizeIDs(&set), (std::vector<std::int64_t>{33, 34}));
  EXPECT_TRUE(VariableSizeIDs(nullptr).empty());
}

TEST(Structures, LiftAtTheFootprintCentre) {
  StructureSet set;
  StructureClass wide;
  wide.TileWidth = 3;
  wide.TileHeight = 2;
  wide.FullHeight = 2;
  wide.Frames = tiles(6);
  set.Classes[1] = wide;
  const Lift lift = [](std::int64_t x, std::int64_t y) { return 10 * x + 100 * y; };
  // Centre (6.5, 6): halfway between (6, 6) = 660 and (7, 6) = 670: 665.
  const StructureBuild b =
      StructurePlacements(&set, lift, -20, structureGrid({record(1, 5, 5, 1)}));
  for (const auto& p : b.Placements) EXPECT_EQ(p.TopLeft.Y, 32 * p.Cell.Y - 665 + 20);
}

TEST(Structures, AnimationAndRuins) {
  StructureClass c;
  c.TileWidth = 2;
  c.TileHeight = 1;
  c.FullHeight = 1;
  c.Frames = tiles(2 + 2 + 2);  // base 2, one phase of 2 animated tiles, ruin 2
  c.Timeline = {0, 1};
  c.Rank = {0, 1};
  c.Live = 2;
  EXPECT_EQ(SelectStructureFrame(&c, 1, 0, true, false), 1);
  EXPECT_EQ(SelectStructureFrame(&c, 1, 1, true, false), 1 + 0 + 2);
  EXPECT_EQ(SelectStructureFrame(&c, 1, 1, false, false), 1);
  EXPECT_EQ(SelectStructureFrame(&c, 1, 1, true, true), 5);  // ruin, never animated
  StructureClass bare = c;
  bare.Frames = tiles(2);
  EXPECT_EQ(SelectStructureFrame(&bare, 1, 0, false, true), 1);
  StructureClass hard = c;
  hard.Indestructible = true;
  EXPECT_EQ(SelectStructureFrame(&hard, 0, 1, true, true), 2);
  EXPECT_EQ(SelectStructureFrame(nullptr, 4, 1, true, true), 4);

  StructureSet set;
  set.Classes[1] = c;
  const StructureBuild b = StructurePlacements(
      &set, nullptr, 0, structureGrid({record(10, 1, 1, 1), record(11, 1, 3, 1)}));
  EXPECT_EQ(b.Animated, (std::vector<std::int64_t>{0, 1, 2, 3}));
  std::vector<StructurePlacement> scratch;
  EXPECT_EQ(&AnimateStructureStates(scratch, b.Placements, b.Animated, 1, false, false, {}),
            &b.Placements);
  const auto& ruined =
      AnimateStructureStates(scratch, b.Placements, b.Animated, 1, true, false, {{11, true}});
  const StructureClass& cls = *set.Classes[1];
  EXPECT_EQ(ruined[0].Frame, cls.Frames[3].get());  // (2, 1): tile 1 animated
  EXPECT_EQ(ruined[2].Frame, cls.Frames[5].get());  // structure 11 ruined
  const auto& all = AnimateStructureStates(scratch, b.Placements, b.Animated, 0, false, true, {});
  EXPECT_EQ(all[1].Frame, cls.Frames[4].get());
}

}  // namespace
}  // namespace vellmark::terrain
