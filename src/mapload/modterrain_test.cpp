#include "mapload/modterrain.h"

#include <gtest/gtest.h>

#include "data/table.h"

namespace vellmark::mapload {
namespace {

data::Table withGroups(std::vector<mod::TerrainGroup> groups) {
  auto d = std::make_shared<mod::Data>();
  d->Terrain.Groups = std::move(groups);
  data::Table t;
  t.Mods = std::move(d);
  return t;
}

constexpr std::uint16_t groupTile(int group, int column, int frame) {
  return static_cast<std::uint16_t>(group << 6 | column << 4 | frame);
}

TEST(ModTerrain, GroupsOfTheTable) {
  const data::Table none = withGroups({});
  EXPECT_EQ(ModTerrain(nullptr), nullptr);
  EXPECT_EQ(ModTerrain(&none), nullptr);
  const data::Table bare;
  EXPECT_EQ(ModTerrain(&bare), nullptr);

  // The first admitted row with the number wins; rows the mod reader refuses name nothing.
  const data::Table t = withGroups({{.Mod = "a", .Group = 20, .Class = 0},
                                    {.Mod = "b", .Group = 20, .Class = 3},
                                    {.Mod = "c", .Group = 20, .Class = 4},
                                    {.Mod = "d", .Group = 12, .Class = 1},
                                    {.Mod = "e", .Group = 32, .Class = 1},
                                    {.Mod = "f", .Group = 25, .Class = 11}});
  ASSERT_NE(ModTerrain(&t), nullptr);
  ASSERT_NE(ModTerrainGroup(&t, 20), nullptr);
  EXPECT_EQ(ModTerrainGroup(&t, 20)->Mod, "b");
  for (int g : {12, 32, 25, 0}) EXPECT_EQ(ModTerrainGroup(&t, g), nullptr) << g;
}

TEST(ModTerrain, MapsNameOnlySuppliedGroups) {
  const data::Table lakes =
      withGroups({{.Mod = "lakes", .Group = 20, .Class = 9, .Frames = {4, 2, 0, 16}}});
  struct Case {
    std::string name;
    std::uint32_t mask;
    std::vector<std::uint16_t> tiles;
    const data::Table* table;
    std::string want;  // empty: passes
  };
  const std::vector<Case> cases = {
      {"",
       1u << 21 | 1u << 20,
       {groupTile(40, 0, 0)},
       &lakes,
       "the map: its group mask names terrain group 21, which no active mod adds a picture for"},
      {"Fen\n",
       1u << 21,
       {},
       nullptr,
       "map \"Fen\\n\": its group mask names terrain group 21, which no active mod adds a "
       "picture for"},
      // The install's own bits are never looked at, nor tiles of the own groups.
      {"", 0x1FFF, {groupTile(12, 3, 15), 0x2000}, nullptr, ""},
      {"", 1u << 20, {groupTile(20, 0, 3), groupTile(20, 1, 1), groupTile(20, 3, 15)}, &lakes, ""},
      // Cells are counted row by row over the map's width of 3.
      {"",
       0,
       {0, 0, 0, 0, groupTile(40, 0, 0)},
       &lakes,
       "the map: cell (1,1) names terrain group 40, which no active mod adds a picture for"},
      {"Fen",
       0,
       {0, 0, 0, 0, 0, groupTile(20, 0, 4)},
       &lakes,
       "map \"Fen\": cell (2,1) names terrain group 20 column 0 frame 4; mod \"lakes\"'s strip "
       "for that column holds 4 frames"},
      {"",
       0,
       {groupTile(20, 2, 0)},
       &lakes,
       "the map: cell (0,0) names terrain group 20 column 2 frame 0; mod \"lakes\"'s strip for "
       "that column holds 0 frames"},
  };
  for (const Case& c : cases) {
    zmp::Map m;
    m.Name = c.name;
    m.Width = 3;
    m.Height = 2;
    m.Meta.Bitmask = c.mask;
    m.Tiles = c.tiles;
    const Status s = CheckTileGroups(&m, c.table);
    if (c.want.empty()) {
      EXPECT_TRUE(s) << s.error().message();
    } else {
      ASSERT_FALSE(s) << c.want;
      EXPECT_EQ(s.error().message(), c.want);
    }
  }
  EXPECT_TRUE(CheckTileGroups(nullptr, nullptr));
  // A width below 1 counts every tile on row 0.
  zmp::Map thin;
  thin.Tiles = {0, 0, groupTile(30, 0, 0)};
  EXPECT_EQ(CheckTileGroups(&thin, &lakes).error().message(),
            "the map: cell (2,0) names terrain group 30, which no active mod adds a picture for");
}

}  // namespace
}  // namespace vellmark::mapload
