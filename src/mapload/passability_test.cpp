#include "mapload/passability.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "mapload/modterrain.h"
#include "mod/terrain.h"
#include "testkit/databin_builder.h"
#include "testkit/zmp_builder.h"

namespace vellmark::mapload {
namespace {

namespace zf = testkit::zmpfile;

// A tile word of the game's own groups: pair row, tile-strip column and frame.
constexpr std::uint16_t tile(int row, int column, int frame) {
  return static_cast<std::uint16_t>(row << 6 | column << 4 | frame);
}
constexpr std::uint16_t kFlag = 1 << 13;
constexpr std::uint16_t kOpen = tile(0, 3, 0);   // land, wholly primary: class 2
constexpr std::uint16_t kWater = tile(9, 2, 0);  // class 9
constexpr std::uint16_t kPeak = tile(7, 3, 0);   // mountain, wholly primary: class 8

zmp::Map flatMap(std::int64_t width, std::int64_t height, std::uint16_t fill = kOpen) {
  zmp::Map m;
  m.Width = width;
  m.Height = height;
  const auto cells = static_cast<std::size_t>(width * height);
  m.Tiles.assign(cells, fill);
  m.Altitudes.assign(cells, 10);
  m.Overlay.assign(cells, 0);
  return m;
}

std::size_t at(const zmp::Map& m, int col, int row) {
  return static_cast<std::size_t>(row * m.Width + col);
}

std::shared_ptr<const mod::Data> modGroups(std::vector<mod::TerrainGroup> groups) {
  auto d = std::make_shared<mod::Data>();
  d->Terrain.Groups = std::move(groups);
  return d;
}

TEST(TerrainClass, TilesClassifyByPairAndBlend) {
  // Costs that tell every class apart.
  const CostTable costs = {255, 4, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  const auto mods = modGroups({{.Mod = "lakes", .Group = 20, .Class = 9},
                               {.Mod = "roads", .Group = 21, .Class = 4},
                               {.Mod = "bad", .Group = 22, .Class = 0}});
  struct Case {
    std::uint16_t tile;
    const CostTable& costs;
    detail::ClassCost want;
  };
  const Case cases[] = {
      // Row 7 blends mountain and savanna; column 0 frame 3 is three quarters mountain.
      {tile(7, 0, 3), kDefaultCosts, {8, (3 * 16 + 12) / 4}},
      {tile(7, 0, 3) | kFlag, kDefaultCosts, {8, 15}},
      // Water: frame 4 of column 1 is a land tile, frames 8 and above are nothing.
      {tile(8, 1, 4), kDefaultCosts, {1, 8}},
      {tile(8, 1, 9), kDefaultCosts, {kNoClass, 255}},
      {tile(10, 2, 3), costs, {9, 8}},
      // Row 0 pairs land (2) and its secondary (1): every blend.
      {tile(0, 1, 4), costs, {1, 4}},                 // wholly secondary
      {tile(0, 0, 0), costs, {1, (20 + 3 * 4) / 4}},  // three quarters secondary
      {tile(0, 0, 1), costs, {2, (20 + 4) / 2}},      // half and half
      {tile(0, 0, 3), costs, {2, (3 * 20 + 4) / 4}},  // three quarters primary
      {tile(0, 3, 0), costs, {2, 20}},                // blend 5
      {tile(0, 1, 1), costs, {2, 20}},
      {tile(12, 3, 0), costs, {10, 100}},
      // Frames 14 and 15 and rows without a pair are rejected at the table's reject cost.
      {tile(0, 0, 14), costs, {kNoClass, 255}},
      {tile(13, 0, 2), costs, {kNoClass, 255}},
      // Mod groups take their own class; a mod water cell always costs 8.
      {static_cast<std::uint16_t>(20 << 6 | 5), costs, {9, 8}},
      {static_cast<std::uint16_t>(21 << 6 | 5), costs, {4, 40}},
      // A row the mod reader would refuse is no group: the low ten bits decide (row 6).
      {static_cast<std::uint16_t>(22 << 6 | 3 << 4), costs, {3, 30}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::classifyCosts(c.tile, &mods->Terrain, c.costs), c.want) << std::hex << c.tile;
  }
  EXPECT_EQ(TileClass(tile(7, 0, 3)), 8);
  // Without mods a tile of group 20 is read by its low ten bits: row 4, column 0, frame 5.
  EXPECT_EQ(TileClass(static_cast<std::uint16_t>(20 << 6 | 5)), 6);
  EXPECT_TRUE(detail::rawWater(static_cast<std::uint16_t>(20 << 6), &mods->Terrain));
  EXPECT_FALSE(detail::rawWater(static_cast<std::uint16_t>(21 << 6 | 0x200), &mods->Terrain));
  EXPECT_TRUE(detail::rawWater(tile(11, 0, 0), nullptr));
}

TEST(TerrainClass, CostTableIsTheTablesOrTheDefault) {
  data::Table t;
  EXPECT_EQ(TerrainCostTable(nullptr), kDefaultCosts);
  EXPECT_EQ(TerrainCostTable(&t), kDefaultCosts);
  t.TerrainCosts = CostTable{255, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(TerrainCostTable(&t), *t.TerrainCosts);
}

TEST(TerrainPlanes, PassabilityMarksEveryReasonAndTheBorderRing) {
  // Every cell of a map 16 cells a side is border ring.
  const zmp::Map small = flatMap(16, 16);
  EXPECT_EQ(TerrainPassability(&small, nullptr), std::vector<std::uint8_t>(256, 3));

  zmp::Map m = flatMap(64, 64);
  m.Tiles[at(m, 10, 10)] = kOpen | kFlag;
  m.Tiles[at(m, 11, 10)] = kWater;
  m.Tiles[at(m, 12, 10)] = kPeak;
  m.Overlay[at(m, 13, 10)] = 4;
  m.Tiles[at(m, 14, 10)] = tile(8, 1, 4);  // a land frame of a water strip is still water
  const auto plane = TerrainPassability(&m, nullptr);
  ASSERT_EQ(plane.size(), 64u * 64u);
  for (int row = 0; row < 64; ++row) {
    for (int col = 0; col < 64; ++col) {
      const bool ring = col < 8 || col >= 56 || row < 8 || row >= 56;
      const bool reason = row == 10 && col >= 10 && col <= 14;
      const std::uint8_t want = ring ? 3 : reason ? 1 : 0;
      ASSERT_EQ(plane[at(m, col, row)], want) << col << "," << row;
    }
  }
  // Tiles and overlay bytes beyond their lists read as 0 (an open row-0 tile).
  zmp::Map cut = flatMap(40, 40);
  cut.Tiles.resize(10);
  cut.Overlay.clear();
  EXPECT_EQ(TerrainPassability(&cut, nullptr)[at(cut, 20, 20)], 0);
  EXPECT_EQ(costPlane(&cut, nullptr, kDefaultCosts)[at(cut, 20, 20)], (8 + 3 * 8) / 4);

  // A mod's water group blocks through the table; its land group does not, though the low ten
  // bits of group 24 read as water without the mod.
  data::Table t;
  t.Mods = modGroups({{.Group = 20, .Class = 9}, {.Group = 24, .Class = 2}});
  zmp::Map modded = flatMap(40, 40);
  modded.Tiles[at(modded, 20, 20)] = 20 << 6;
  modded.Tiles[at(modded, 21, 20)] = 24 << 6;
  const auto with_mods = TerrainPassability(&modded, &t);
  EXPECT_EQ(with_mods[at(modded, 20, 20)], 1);
  EXPECT_EQ(with_mods[at(modded, 21, 20)], 0);
  EXPECT_EQ(TerrainPassability(&modded, nullptr)[at(modded, 21, 20)], 1);

  zmp::Map none = flatMap(0, 5);
  EXPECT_TRUE(TerrainPassability(&none, nullptr).empty());
  EXPECT_TRUE(TerrainPassability(nullptr, nullptr).empty());
  EXPECT_TRUE(costPlane(&none, nullptr, kDefaultCosts).empty());
  EXPECT_TRUE(Height(nullptr).empty());
}

TEST(TerrainPlanes, CostAndHeightFollowTheCells) {
  zmp::Map m = flatMap(3, 2, tile(7, 0, 3));
  m.Altitudes = {1, 2, 3, 4, 5};  // one short
  m.Tiles[1] = kWater;
  const auto cost = costPlane(&m, nullptr, kDefaultCosts);
  EXPECT_EQ(cost, (std::vector<std::uint8_t>{15, 8, 15, 15, 15, 15}));
  EXPECT_EQ(Height(&m), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 0}));
}

TEST(OriginalPlanes, RefusalsNameTheirCause) {
  struct Case {
    zmp::Map map;
    CostTable costs;
    std::string want;
  };
  CostTable low_reject = kDefaultCosts;
  low_reject[0] = 254;
  zmp::Map short_overlay = flatMap(16, 16);
  short_overlay.Overlay.pop_back();
  zmp::Map unpaired = flatMap(16, 16);
  unpaired.Tiles[at(unpaired, 5, 1)] = tile(13, 0, 2);
  const std::vector<Case> cases = {
      {flatMap(7, 16), kDefaultCosts, "original terrain requires dimensions in 8..256"},
      {flatMap(257, 8), kDefaultCosts, "original terrain requires dimensions in 8..256"},
      {flatMap(16, 16), low_reject,
       "original terrain has incomplete planes or invalid reject cost"},
      {short_overlay, kDefaultCosts,
       "original terrain has incomplete planes or invalid reject cost"},
      {unpaired, kDefaultCosts, "original terrain cell 0105 uses an uninitialized terrain pair"},
  };
  for (const Case& c : cases) {
    auto p = OriginalTerrainPlanesWith(&c.map, nullptr, c.costs);
    ASSERT_FALSE(p) << c.want;
    EXPECT_EQ(p.error().message(), c.want);
  }
  EXPECT_FALSE(OriginalTerrainPlanesWith(nullptr, nullptr, kDefaultCosts));
  // A tile of an unpaired row whose group a mod adds is the mod's.
  const auto mods = modGroups({{.Group = 13, .Class = 3}});
  EXPECT_TRUE(OriginalTerrainPlanesWith(&unpaired, &mods->Terrain, kDefaultCosts));
}

TEST(OriginalPlanes, CellValuesAndTheRing) {
  zmp::Map m = flatMap(80, 80);
  m.Tiles[at(m, 20, 30)] = kOpen | kFlag;
  m.Tiles[at(m, 21, 30)] = kPeak;
  m.Tiles[at(m, 22, 30)] = kWater;
  m.Tiles[at(m, 23, 30)] = kWater;
  m.Overlay[at(m, 23, 30)] = 1;  // scenery on water: the last rule wins
  m.Altitudes[at(m, 24, 30)] = 77;
  auto p = OriginalTerrainPlanesWith(&m, nullptr, kDefaultCosts);
  ASSERT_TRUE(p) << p.error().message();
  const auto k = [](int col, int row) { return static_cast<std::size_t>(col + row * 256); };
  EXPECT_EQ(p->Static[k(20, 30)], 1);
  EXPECT_EQ(p->Cost[k(20, 30)], 8);  // the flag leaves the class cost
  EXPECT_EQ(p->Static[k(21, 30)], 1);
  EXPECT_EQ(p->Cost[k(21, 30)], 16);
  EXPECT_EQ(p->Static[k(22, 30)], 1);
  EXPECT_EQ(p->Static[k(23, 30)], 5);
  EXPECT_EQ(p->Static[k(24, 30)], 0);
  EXPECT_EQ(p->Height[k(24, 30)], 77);
  EXPECT_EQ(p->Costs, kDefaultCosts);
  EXPECT_EQ(p->Dynamic, p->Static);
  // Outside the map the planes keep cost 1, known cost 1, height 0 and an open cell.
  EXPECT_EQ(p->Cost[k(100, 100)], 1);
  EXPECT_EQ(p->CostKnown[k(20, 30)], 1);
  EXPECT_EQ(p->Static[k(100, 100)], 0);
  // A square map rings only itself.
  for (int i : {0, 7, 72, 79}) {
    EXPECT_EQ(p->Static[k(i, 40)], 31) << i;
    EXPECT_EQ(p->Static[k(40, i)], 31) << i;
  }
  for (int i : {8, 71}) EXPECT_EQ(p->Static[k(i, 40)], 0) << i;
  EXPECT_EQ(p->Static[k(250, 250)], 0);

  // Any other map rings its own far sides and the whole plane's outer cells.
  const zmp::Map wide = flatMap(100, 80);
  auto q = OriginalTerrainPlanesWith(&wide, nullptr, kDefaultCosts);
  ASSERT_TRUE(q) << q.error().message();
  for (int col : {0, 7, 92, 99, 248, 255}) EXPECT_EQ(q->Static[k(col, 40)], 31) << col;
  for (int row : {0, 7, 72, 79, 248, 255}) EXPECT_EQ(q->Static[k(40, row)], 31) << row;
  for (int col : {8, 91, 100, 247}) EXPECT_EQ(q->Static[k(col, 40)], 0) << col;
  EXPECT_EQ(q->Static[k(40, 80)], 0);
}

TEST(TerrainPlanes, PlanesForANewWorld) {
  const zmp::Map m = flatMap(32, 32);
  const sim::Terrain bare = Planes(&m, nullptr);
  EXPECT_EQ(bare.Block, TerrainPassability(&m, nullptr));
  EXPECT_EQ(bare.Cost, costPlane(&m, nullptr, kDefaultCosts));
  EXPECT_EQ(bare.Height, Height(&m));
  EXPECT_FALSE(bare.Base || bare.BaseFault || bare.StartSlots);
  EXPECT_TRUE(bare.Overlay.empty());

  data::Table t;
  t.StartSlots = true;
  t.TerrainCosts = CostTable{255, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const sim::Terrain own = Planes(&m, &t);
  EXPECT_TRUE(own.StartSlots);
  ASSERT_TRUE(own.Base);
  EXPECT_EQ(own.Base->Costs, *t.TerrainCosts);
  EXPECT_EQ(own.Cost[0], 2);  // wholly land, at the table's cost
  EXPECT_EQ(own.Overlay, m.Overlay);

  t.DocumentCellPlanes = true;
  EXPECT_FALSE(Planes(&m, &t).Base);
  t.DocumentCellPlanes = false;
  // The fault of the game's own planes travels beside the planes.
  const zmp::Map tiny = flatMap(4, 4);
  const sim::Terrain faulty = Planes(&tiny, &t);
  ASSERT_TRUE(faulty.BaseFault);
  EXPECT_EQ(faulty.BaseFault->message(), "original terrain requires dimensions in 8..256");
  EXPECT_EQ(faulty.Block.size(), 16u);
}

// Each game's decoded map yields planes that agree with its tiles.
TEST(TerrainPlanes, DecodedMapsOfBothGames) {
  for (int game : {0, 1}) {
    constexpr int w = 40;
    zf::MapLayout layout = zf::basicMap(game, w, 30);
    layout.tiles[12 * w + 9] = kWater;
    layout.tiles[12 * w + 10] = kPeak | kFlag;
    layout.overlay = zf::Bytes(w * 30, 0);
    (*layout.overlay)[12 * w + 11] = 9;
    const auto bytes = zf::build(layout);
    auto map = game == 1 ? zmp::OpenKES2(bytes) : zmp::Open(bytes);
    ASSERT_TRUE(map) << map.error().message();
    const auto plane = TerrainPassability(&*map, nullptr);
    ASSERT_EQ(plane.size(), std::size_t{w} * 30u);
    EXPECT_EQ(plane[12 * w + 9], 1) << game;
    EXPECT_EQ(plane[12 * w + 10], 1) << game;
    EXPECT_EQ(plane[12 * w + 11], 1) << game;
    EXPECT_EQ(plane[12 * w + 12], 0) << game;
    EXPECT_EQ(plane[0], 3) << game;
    const auto cost = costPlane(&*map, nullptr, kDefaultCosts);
    EXPECT_EQ(cost[12 * w + 9], 8);
    EXPECT_EQ(cost[12 * w + 10], 16);
    EXPECT_EQ(cost[12 * w + 12], (8 + 6) / 2);  // the basic tile: row 1, column 0, frame 1
  }
}

TEST(GroundMarks, MarksAndTheirPlaneValues) {
  zmp::Map m = flatMap(40, 40);
  m.Tiles[at(m, 10, 10)] = kOpen | kFlag;
  m.Tiles[at(m, 11, 10)] = kPeak;
  m.Tiles[at(m, 12, 10)] = kWater;
  m.Overlay[at(m, 12, 10)] = 3;
  const auto ground = GroundArmMarks().GroundArms(&m, nullptr);
  ASSERT_EQ(ground.size(), 1600u);
  EXPECT_EQ(ground[at(m, 10, 10)], 8);
  EXPECT_EQ(ground[at(m, 11, 10)], 2);
  EXPECT_EQ(ground[at(m, 12, 10)], 4 | 16);
  EXPECT_EQ(ground[at(m, 0, 10)], 1);
  EXPECT_EQ(ground[at(m, 20, 20)], 0);

  const MarkTable& cells = CellPlaneMarks();
  const auto marks = cells.GroundArms(&m, nullptr);
  EXPECT_EQ(marks[at(m, 11, 10)], 128);
  EXPECT_EQ(marks[at(m, 12, 10)], 4 | 64);
  // The value of a cell's marks is its Static value in the game's own planes.
  auto p = OriginalTerrainPlanesWith(&m, nullptr, kDefaultCosts);
  ASSERT_TRUE(p);
  for (int row = 0; row < 40; ++row) {
    for (int col = 0; col < 40; ++col) {
      ASSERT_EQ(cells.MarkValue(marks[at(m, col, row)]),
                p->Static[static_cast<std::size_t>(col + row * 256)])
          << col << "," << row;
    }
  }
  EXPECT_EQ(cells.MarkValue(8 | 64), 5);
  EXPECT_EQ(cells.MarkValue(1 | 64), 31);
  EXPECT_EQ(cells.MarkValue(0), 0);
  EXPECT_EQ(GroundArmMarks().MarkValue(0xFF), 0);
  std::vector<std::uint8_t> kinds;
  for (const PlaneValueRow& r : cells.PlaneValueRows) kinds.push_back(r.Kinds);
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{0, 1, 3, 7}));
  EXPECT_TRUE(cells.GroundArms(nullptr, nullptr).empty());
}

}  // namespace
}  // namespace vellmark::mapload
