#include "sim/structures.h"

#include <string>

#include <gtest/gtest.h>

#include "sim/movement_services.h"
#include "sim/occupancy.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

World mapWorld(bool second = false) {
  return testkit::simWorld({testkit::simUnit(1, 2, 2)},
                           second ? testkit::dialectScript(1) : nullptr);
}

TEST(StructureMap, DeclaringSortsByIdentityAndRefusesRepeats) {
  World w = mapWorld();
  const Structure unsorted[] = {
      {.ID = 30, .Col = 1, .Row = 1, .Width = 1, .Height = 1, .Attach = 1},
      {.ID = 10, .Col = 5, .Row = 5, .Width = 1, .Height = 1, .Attach = 1},
      {.ID = 20, .Col = 9, .Row = 9, .Width = 1, .Height = 1, .Attach = 1},
  };
  ASSERT_TRUE(DeclareStructures(w, unsorted));
  ASSERT_EQ(w.structures.size(), 3u);
  EXPECT_EQ(w.structures[0].ID, 10u);
  EXPECT_EQ(w.structures[2].ID, 30u);
  // Lookups and slots follow the sorted list.
  EXPECT_EQ(indexOfStructure(w.structures, 20), 1);
  EXPECT_EQ(indexOfStructure(w.structures, 25), -1);
  EXPECT_EQ(structureSlotOf(w, 0x0101), 2);

  const std::vector<Structure> before = w.structures;
  struct Case {
    const char* name;
    std::vector<Structure> list;
    const char* error;
  };
  const Case refused[] = {
      {"a repeated identity",
       {{.ID = 4, .Width = 1, .Height = 1}, {.ID = 2}, {.ID = 4}},
       "sim: duplicate structure id 4"},
      {"a footprint with one side 0",
       {{.ID = 6, .Width = 2, .Height = 0}},
       "sim: structure 6 has incomplete footprint 2x0"},
  };
  for (const Case& c : refused) {
    const Status st = DeclareStructures(w, c.list);
    ASSERT_FALSE(st) << c.name;
    EXPECT_EQ(st.error().message(), c.error) << c.name;
    EXPECT_EQ(w.structures, before) << c.name;
  }
  // With game-form structures the saved cells describe the footprint.
  w.hasSavedStructures = true;
  EXPECT_TRUE(DeclareStructures(w, std::vector<Structure>{{.ID = 6, .Width = 2, .Height = 0}}));
}

TEST(StructureMap, OwnersStayOnlyWhereTheGameKeepsThem) {
  const Structure owned[] = {{.ID = 1, .Owner = 3}};
  for (bool second : {false, true}) {
    World w = mapWorld(second);
    ASSERT_TRUE(DeclareStructures(w, owned));
    EXPECT_EQ(w.structures[0].Owner, second ? 3u : 0u) << second;
  }
}

TEST(StructureMap, SlotsAndOccupancy) {
  World w = mapWorld();
  EXPECT_TRUE(StructureOccupancy(w).empty());
  const Structure list[] = {
      // 2x2 at (4, 4), every cell.
      {.ID = 1, .Col = 4, .Row = 4, .Width = 2, .Height = 2, .Attach = 0xF},
      // 3x1 at (3, 5): its first cell is free, its second is taken, so it stops there.
      {.ID = 2, .Col = 3, .Row = 5, .Width = 3, .Height = 1, .Attach = 0x7},
      // A footprint without an authored mask claims nothing.
      {.ID = 3, .Col = 10, .Row = 10, .Width = 2, .Height = 2, .Attach = 0},
      // Past column 255 the keys wrap into the next row.
      {.ID = 4, .Col = 255, .Row = 0, .Width = 2, .Height = 1, .Attach = 0x3},
  };
  ASSERT_TRUE(DeclareStructures(w, list));
  const std::vector<StructureCellBinding> want = {
      {0x00FF, 4}, {0x0100, 4}, {0x0404, 1}, {0x0405, 1}, {0x0503, 2}, {0x0504, 1}, {0x0505, 1},
  };
  EXPECT_EQ(StructureOccupancy(w), want);
  EXPECT_EQ(structureSlotOf(w, 0x0A0A), -1);
}

TEST(StructureMap, ScriptStructureOnlyWhenWanted) {
  World w = mapWorld();
  const Structure one[] = {{.ID = 8, .Field42 = 40, .Kind = 15}};
  ASSERT_TRUE(DeclareStructures(w, one));
  const std::optional<Structure> found = scriptStructure(w, 8, true);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Field42, 40);
  EXPECT_FALSE(scriptStructure(w, 8, false));
  EXPECT_FALSE(scriptStructure(w, 9, true));
}

TEST(StructureMap, UseWordsOfAStructure) {
  struct Case {
    const char* name;
    Structure s;
    std::int32_t slot;
    PointerWordValue word;
    bool usable;
  };
  const Case cases[] = {
      {"a scripted structure",
       {.Width = 1, .Height = 1, .Kind = 70, .UseAmount = 3},
       3,
       {3, true},
       true},
      {"a scripted structure without a slot",
       {.Width = 1, .Height = 1, .Kind = 75},
       0,
       {0xFFFFFFFF, true},
       false},
      {"a well", {.Width = 1, .Height = 1, .Kind = 15, .UseAmount = 9}, 0, {0, false}, true},
      {"a well without a footprint", {.Kind = 15, .UseAmount = 9}, 0, {0, false}, false},
      {"a switch", {.Width = 2, .Height = 2, .Kind = 77}, 0, {0, false}, true},
      {"a kind that does nothing", {.Width = 2, .Height = 2, .Kind = 69}, 0, {0, false}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pointerSlot(c.s), c.slot) << c.name;
    EXPECT_EQ(PointerWord(c.s).word, c.word.word) << c.name;
    EXPECT_EQ(PointerWord(c.s).present, c.word.present) << c.name;
    EXPECT_EQ(Usable(c.s), c.usable) << c.name;
  }
}

// Which of the cells from (2, 3) to (5, 5) a unit of the ground domain may enter under the
// dynamic-byte test, row by row ('#' closed).
std::vector<std::string> groundPlan(const World& w) {
  const std::uint8_t ground[] = {0x41};
  std::vector<std::string> rows;
  for (std::int32_t y = 3; y <= 5; ++y) {
    std::string row;
    for (std::int32_t x = 2; x <= 5; ++x) row += terrainOpen(w, 0, x, y, ground) ? '.' : '#';
    rows.push_back(row);
  }
  return rows;
}

TEST(StructureBlocking, TheMaskBlocksAndOpensTheFootprintsCells) {
  World w = testkit::simWorld({});
  // A 2x2 structure at (3, 4) attached whole, blocking its left column only; the ground beneath
  // its right column is blocked, which the structure overrides, and (5, 3) is blocked ground.
  w.grid[4 * 16 + 4] = 0x01;
  w.grid[5 * 16 + 4] = 0x01;
  w.grid[3 * 16 + 5] = 0x01;
  const Structure tower{.ID = 5,
                        .Col = 3,
                        .Row = 4,
                        .Width = 2,
                        .Height = 2,
                        .Attach = 0xF,
                        .Kind = 1,
                        .Blocking = 0b0101};
  ASSERT_TRUE(DeclareStructures(w, std::span(&tower, 1)));
  EXPECT_EQ(groundPlan(w), (std::vector<std::string>{"...#", ".#..", ".#.."}));
  EXPECT_EQ(structureBlocksCell(w, 3, 4), 2);
  EXPECT_EQ(structureBlocksCell(w, 4, 4), 1);
  EXPECT_EQ(structureBlocksCell(w, 2, 4), 0);

  // A snapshot of the same structures with other masks gives its masks to the world.
  Structure turned = tower;
  turned.Blocking = 0b1010;
  ASSERT_TRUE(RestoreStructureBlocking(&w, std::span(&turned, 1)));
  EXPECT_EQ(w.structures[0].Blocking, 0b1010u);
  EXPECT_EQ(groundPlan(w), (std::vector<std::string>{"...#", "..#.", "..#."}));

  // Lists that do not describe the same structures change nothing.
  struct Case {
    const char* name;
    std::vector<Structure> list;
  };
  auto changed = [&](auto edit) {
    Structure s = tower;
    edit(s);
    return std::vector<Structure>{s};
  };
  const Case refused[] = {
      {"another identity", changed([](Structure& s) { s.ID = 6; })},
      {"another kind", changed([](Structure& s) { s.Kind = 2; })},
      {"moved", changed([](Structure& s) { s.Col = 4; })},
      {"another height", changed([](Structure& s) { s.Height = 1; })},
      {"another attach mask", changed([](Structure& s) { s.Attach = 0x7; })},
      {"one structure more", {tower, {.ID = 9}}},
      {"no structures", {}},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(RestoreStructureBlocking(&w, c.list)) << c.name;
    EXPECT_EQ(w.structures[0].Blocking, 0b1010u) << c.name;
  }
  EXPECT_FALSE(RestoreStructureBlocking(nullptr, std::span(&tower, 1)));
  // A world that keeps game-form structures takes its blocking from them.
  w.hasSavedStructures = true;
  EXPECT_FALSE(RestoreStructureBlocking(&w, std::span(&tower, 1)));
  EXPECT_EQ(w.structures[0].Blocking, 0b1010u);
}

TEST(StructureBlocking, TheGamesOwnPlanesDecideUnlessEveryRecordWasGenerated) {
  struct Case {
    const char* name;
    bool saved;
    std::vector<SavedStructureClass> classes;
    bool native;
  };
  const Case cases[] = {
      {"no game-form structures", false, {}, false},
      {"game-form mode with no records", true, {}, true},
      {"a record from a save", true, {5, 1}, true},
      {"generated records only", true, {5, 8}, false},
  };
  for (const Case& c : cases) {
    World w = testkit::simWorld({});
    w.hasSavedStructures = c.saved;
    for (SavedStructureClass k : c.classes) w.savedStructures.push_back({.Class = k});
    rebuildStructureSlots(w);
    EXPECT_EQ(w.nativeStructurePlanes, c.native) << c.name;
  }
}

}  // namespace
}  // namespace vellmark::sim
