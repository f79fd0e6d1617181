#include "sim/buildingvisit.h"

#include <gtest/gtest.h>

#include "sim/cellplanes.h"
#include "sim/motions.h"
#include "sim/structureuse.h"
#include "sim/tick.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

World gameWorld(bool second, bool visits) {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 6, 6)},
                              second ? testkit::dialectScript(1) : nullptr);
  const EntityID party[] = {1};
  SetBuildingVisits(w, visits, party);
  return w;
}

TEST(BuildingVisits, WhichStructuresCanBeUsed) {
  struct Case {
    const char* name;
    bool second, visits;
    Structure s;
    bool usable;
  };
  const Case cases[] = {
      {"a fountain", false, false, {.Width = 1, .Height = 1, .Kind = 15}, true},
      {"a fountain without a footprint", false, true, {.Width = 0, .Height = 1, .Kind = 15}, false},
      {"a scripted structure with uses",
       true,
       false,
       {.Width = 2, .Height = 2, .Kind = 72, .UseAmount = 3},
       true},
      {"a scripted structure used up",
       true,
       true,
       {.Width = 2, .Height = 2, .Kind = 72, .UseAmount = 0},
       false},
      {"an inn with visits", true, true, {.Width = 0, .Height = 0, .Kind = 99}, true},
      {"an inn without visits", true, false, {.Width = 0, .Height = 0, .Kind = 99}, false},
      {"the second game's inn kind in the first game", false, true, {.Kind = 99}, false},
      {"a first-game shop without a footprint, visits on", false, true, {.Kind = 34}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StructureUsable(gameWorld(c.second, c.visits), c.s), c.usable) << c.name;
  }
}

TEST(BuildingVisits, EnteringReportsTheVisit) {
  World w = gameWorld(true, true);
  CastObservation obs;
  w.castObservation = &obs;
  const Structure inn{.ID = 40, .Kind = 99};
  enterBuilding(w, 0, 2, inn);
  EXPECT_TRUE(w.entities[0].OffMap);
  ASSERT_EQ(obs.visits.size(), 1u);
  EXPECT_EQ(obs.visits[0], (BuildingVisit{1, 40, 2, 2}));
  // A unit that cannot be taken off the map (it is off already) reports nothing.
  enterBuilding(w, 0, 2, inn);
  EXPECT_EQ(obs.visits.size(), 1u);
  w.castObservation = nullptr;
}

TEST(BuildingVisits, ShopUsedWithoutAVisit) {
  const Structure shop{.ID = 7, .Width = 2, .Height = 2, .Kind = 34};
  for (bool second : {false, true}) {
    World w = gameWorld(second, false);
    CastObservation obs;
    w.castObservation = &obs;
    EXPECT_EQ(useShop(w, 1, shop), !second);
    const std::vector<StructureUse> want =
        second ? std::vector<StructureUse>{} : std::vector<StructureUse>{{2, 7}};
    EXPECT_EQ(obs.shopUses, want) << second;
    EXPECT_TRUE(obs.visits.empty());
    w.castObservation = nullptr;
  }
}

TEST(BuildingVisits, LeavingTakesTheNearestOpenCell) {
  World w = gameWorld(false, true);
  ASSERT_TRUE(leaveBuilding(w, 1));  // on the map: left alone
  enterBuilding(w, 1, 1, Structure{.Kind = 34});
  // Everything blocked but four cells at equal distance from (6, 6): the lower row, then the
  // lower column, wins.
  std::fill(w.grid.begin(), w.grid.end(), 0x01);
  for (Cell c : {Cell{11, 1}, Cell{1, 11}, Cell{11, 11}, Cell{1, 1}}) {
    w.grid[static_cast<std::size_t>(c.Y * 16 + c.X)] = 0;
  }
  ASSERT_TRUE(leaveBuilding(w, 1));
  EXPECT_FALSE(w.entities[1].OffMap);
  EXPECT_EQ(Cell(w.entities[1].X, w.entities[1].Y), (Cell{1, 1}));

  // No open cell anywhere: the unit stays inside.
  enterBuilding(w, 1, 1, Structure{.Kind = 34});
  std::fill(w.grid.begin(), w.grid.end(), 0x01);
  ASSERT_TRUE(leaveBuilding(w, 1));
  EXPECT_TRUE(w.entities[1].OffMap);
}

TEST(BuildingVisits, AUnitLeavingTakesItsGameFormCellSlotsAgain) {
  World w = gameWorld(false, true);
  SavedCellPlanes base;
  base.Costs[0] = 255;
  const Status planes = ConstructSavedCellPlanes(w, base, {}, false, {});
  ASSERT_TRUE(planes) << planes.error().message();
  auto holder = [&](std::int32_t x, std::int32_t y) -> EntityID {
    const SavedActorCell* c = motionCell(w, static_cast<std::uint16_t>(x | y << 8));
    return c != nullptr && c->Ground.Bound ? c->Ground.Entity : 0;
  };
  ASSERT_EQ(holder(6, 6), 2u);
  // Back onto its own cell, and, when that and the cells about it are blocked, onto the nearest
  // open cell: the slot follows the unit both times.
  for (const bool blocked : {false, true}) {
    SCOPED_TRACE(blocked);
    enterBuilding(w, 1, 1, Structure{.Kind = 34});
    EXPECT_EQ(holder(6, 6), 0u);
    if (blocked) {
      // The game's static plane decides the ground here; the grid mirrors it.
      for (std::int32_t y = 0; y < 16; ++y) {
        for (std::int32_t x = 0; x < 16; ++x) {
          if (x == 11 && y == 1) continue;
          w.savedCellPlanes->Static[static_cast<std::size_t>(x | y << 8)] |= 0x01;
          w.grid[static_cast<std::size_t>(y * 16 + x)] |= 0x01;
        }
      }
    }
    ASSERT_TRUE(leaveBuilding(w, 1));
    const Entity& e = w.entities[1];
    EXPECT_FALSE(e.OffMap);
    EXPECT_EQ(Cell(e.X, e.Y), blocked ? (Cell{11, 1}) : (Cell{6, 6}));
    EXPECT_EQ(holder(e.X, e.Y), 2u);
  }
}

}  // namespace
}  // namespace vellmark::sim
