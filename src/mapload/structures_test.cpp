#include "mapload/structures.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "mapload/passability.h"
#include "testkit/databin_builder.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

// Buildings rows: 1 a blocking 2x2 hut, 2 a 3x3 ring without its centre, 3 a 6x6 hall whose
// mask bits run out after 32 cells, 4 an open 2x1 gate, 5 a row too short, 6 a row of no size.
data::Table buildingTable() {
  testkit::DataBinBuilder bin;
  const auto row = [&](std::string name, std::vector<std::int32_t> params) {
    bin.row(testkit::kBuildings, {.name = std::move(name), .params = std::move(params)});
  };
  row("Hut", {2, 2, 0, 300, 0xF, 0xF});
  row("Ring", {3, 3, 0, -2, 0x1FF, 0x1EF});
  row("Hall", {6, 6, 0, 70000, 0, 0xF});
  row("Gate", {0x102, 1, 0, 50, 0, 0x3});
  row("", {1, 1, 0});
  row("Flat", {0, 4, 0, 1, 1, 1});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  data::Table t = made ? std::move(*made) : data::Table{};
  return t;
}

zmp::Object object(int col, int row, std::uint32_t kind) {
  return {.X = static_cast<std::uint32_t>(col) << 8 | 0x80,
          .Y = static_cast<std::uint32_t>(row) << 8,
          .Kind = kind};
}

zmp::Map openMap(int width, int height) {
  zmp::Map m;
  m.Width = width;
  m.Height = height;
  m.Tiles.assign(static_cast<std::size_t>(width * height), 0x00F0);  // wholly land
  m.Altitudes.assign(m.Tiles.size(), 0);
  m.Overlay.assign(m.Tiles.size(), 0);
  return m;
}

std::size_t at(const zmp::Map& m, int col, int row) {
  return static_cast<std::size_t>(row * m.Width + col);
}

TEST(Structures, FootprintsFromBuildingRows) {
  const data::Table t = buildingTable();
  zmp::Map m = openMap(40, 40);
  zmp::Object sized = object(30, 30, 33);
  m.Objects = {object(10, 11, 0x101), object(1, 1, 0), object(2, 2, 5),  object(3, 3, 6),
               object(4, 4, 99),      sized,           object(12, 12, 4)};
  FootprintCensus census;
  const auto fs = Footprints(&m, &t, census);
  const std::vector<Footprint> want = {
      {.Col = 10, .Row = 11, .Width = 2, .Height = 2, .Blocking = 0xF, .Attach = 0xF},
      {.Col = 12, .Row = 12, .Width = 2, .Height = 1, .Blocking = 0, .Attach = 0x3},
  };
  EXPECT_EQ(fs, want);
  EXPECT_EQ(census,
            (FootprintCensus{.Resolved = 2, .UnknownKind = 3, .ShortRow = 1, .EmptyExtent = 1}));

  // A variable-extent object takes its size from its extension and attaches every cell.
  testkit::DataBinBuilder bin;
  for (int i = 1; i <= 33; ++i) {
    bin.row(testkit::kBuildings, {.name = "B", .params = {1, 1, 0, 0, 1, 1}});
  }
  auto wide_table = testkit::TableOf(std::move(bin));
  ASSERT_TRUE(wide_table) << wide_table.error().message();
  struct Case {
    std::optional<std::array<std::uint8_t, 8>> ext;
    std::size_t ext_len;
    Footprint want;
  };
  const Case cases[] = {
      {std::array<std::uint8_t, 8>{4, 0, 0, 0, 3, 0, 0, 0},
       8,
       {.Col = 30, .Row = 30, .Width = 4, .Height = 3, .Blocking = 0, .Attach = 0xFFFFFFFFu}},
      {std::array<std::uint8_t, 8>{},
       8,
       {.Col = 30, .Row = 30, .Width = 1, .Height = 1, .Blocking = 1, .Attach = 1}},
      {std::array<std::uint8_t, 8>{4, 0, 0, 0, 3, 0, 0, 0},
       7,
       {.Col = 30, .Row = 30, .Width = 1, .Height = 1, .Blocking = 1, .Attach = 1}},
  };
  for (const Case& c : cases) {
    zmp::Object o = sized;
    o.Ext.assign(c.ext->begin(), c.ext->begin() + static_cast<std::ptrdiff_t>(c.ext_len));
    FootprintCensus n;
    const auto f = resolve(o, wide_table->Buildings, n);
    ASSERT_TRUE(f) << c.ext_len;
    EXPECT_EQ(*f, c.want) << c.ext_len;
  }
}

TEST(Structures, LayingFootprintsOverTheTerrain) {
  const data::Table t = buildingTable();
  zmp::Map m = openMap(40, 40);
  m.Tiles[at(m, 21, 10)] = 0x00F0 | 1 << 13;  // terrain that blocks under the open gate
  m.Objects = {
      object(10, 10, 2),  // ring: centre (11, 11) left alone
      object(20, 10, 4),  // open gate over (20, 10) and (21, 10)
      object(11, 12, 1),  // hut: its first cell (11, 12) is the ring's; the rest is skipped
      object(39, 20, 1),  // hut half outside the map
  };
  m.Tiles[at(m, 11, 11)] = 0x00F0 | 1 << 13;
  const StructurePlanes planes = deriveTaken(&m, &t);
  ASSERT_EQ(planes.Taken.size(), 1600u);
  const auto& p = planes.Passability;
  EXPECT_EQ(p[at(m, 10, 10)], 1);
  EXPECT_TRUE(planes.Taken[at(m, 10, 10)]);
  EXPECT_FALSE(planes.Taken[at(m, 11, 11)]);
  EXPECT_EQ(p[at(m, 11, 11)], 1);  // the terrain's own flag
  EXPECT_EQ(p[at(m, 20, 10)], 0);
  EXPECT_EQ(p[at(m, 21, 10)], 0);  // an attached open cell is passable whatever lies below
  EXPECT_FALSE(planes.Taken[at(m, 12, 13)]);
  EXPECT_TRUE(planes.Taken[at(m, 39, 21)]);
  EXPECT_EQ(p[at(m, 39, 21)], 3);  // the ring's bit is kept
  EXPECT_EQ(planes.Census, (FootprintCensus{.Resolved = 4,
                                            .TakenCells = 8 + 2 + 2,
                                            .BlockingCells = 8 + 2,
                                            .OpenCells = 2,
                                            .OutsideCells = 2,
                                            .OverlapCells = 1,
                                            .SkippedCells = 3}));
  EXPECT_EQ(PassabilityWith(&m, &t), p);
  EXPECT_EQ(StructureCensus(&m, &t), planes.Census);

  // The 6x6 hall's mask repeats after 32 cells: bits 0 to 3 take cells 0-3 and 32-35.
  zmp::Map hall = openMap(40, 40);
  hall.Objects = {object(10, 10, 3)};
  const StructurePlanes h = deriveTaken(&hall, &t);
  EXPECT_EQ(h.Census.TakenCells, 8);
  EXPECT_TRUE(h.Taken[at(hall, 13, 10)]);
  EXPECT_FALSE(h.Taken[at(hall, 14, 10)]);
  EXPECT_TRUE(h.Taken[at(hall, 12, 15)]);  // cell 32
  EXPECT_TRUE(h.Taken[at(hall, 15, 15)]);  // cell 35

  // No footprint: the terrain's plane and no taken plane; no size: nothing at all.
  zmp::Map bare = openMap(40, 40);
  bare.Objects = {object(10, 10, 0)};
  const StructurePlanes b = deriveTaken(&bare, &t);
  EXPECT_TRUE(b.Taken.empty());
  EXPECT_EQ(b.Passability, TerrainPassability(&bare, &t));
  EXPECT_EQ(b.Census.UnknownKind, 1);
  zmp::Map empty = openMap(0, 40);
  empty.Objects = {object(1, 1, 1)};
  EXPECT_EQ(StructureCensus(&empty, &t), FootprintCensus{});
  EXPECT_TRUE(PassabilityWith(nullptr, &t).empty());

  // The editor's marks: a covered open cell shows nothing, a covered blocking one only 32.
  const auto marks = GroundArmMarks().GroundArms(&m, &t);
  EXPECT_EQ(marks[at(m, 21, 10)], 0);
  EXPECT_EQ(marks[at(m, 10, 10)], 32);
  EXPECT_EQ(marks[at(m, 11, 11)], 8);
}

TEST(Structures, KindNamesAndHealth) {
  const data::Table t = buildingTable();
  const BuildingNameOf hut = BuildingName(&t, 0x201);
  EXPECT_EQ(hut.Row, 1);
  EXPECT_EQ(hut.Name, "Hut");
  EXPECT_TRUE(hut.Named);
  EXPECT_FALSE(BuildingName(&t, 5).Named);
  EXPECT_EQ(BuildingName(&t, 0).Row, 0);
  EXPECT_FALSE(BuildingName(nullptr, 1).Named);
  EXPECT_EQ(BuildingName(nullptr, 0x1FF).Row, 255);

  EXPECT_EQ(StructureMaxHealth(&t, 1), std::optional<std::int16_t>(300));
  EXPECT_EQ(StructureMaxHealth(&t, 2), std::optional<std::int16_t>(-2));
  EXPECT_EQ(StructureMaxHealth(&t, 3), std::optional<std::int16_t>(70000 - 65536));
  EXPECT_EQ(StructureMaxHealth(&t, 5), std::nullopt);  // three parameters
  EXPECT_EQ(StructureMaxHealth(&t, 0), std::nullopt);
  EXPECT_EQ(StructureMaxHealth(nullptr, 1), std::nullopt);
}

}  // namespace
}  // namespace vellmark::mapload
