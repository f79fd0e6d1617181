#include "sim/cellrecords.h"

#include <gtest/gtest.h>

#include <functional>

#include "bytesio/bytesio.h"
#include "sim/byteform.h"
#include "sim/cellentry.h"
#include "sim/cellplanes.h"
#include "sim/currentcells.h"
#include "sim/helpers_test.h"
#include "sim/items_registry.h"
#include "sim/motionfixtures_test.h"
#include "sim/motions.h"
#include "sim/presence.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"
#include "testkit/sourceworld.h"

namespace vellmark::sim {
namespace {

using motiontest::key;
using simtest::messageOf;

// The game's cost table: class 0 the blocked class, class 5 the cost of an open building cell.
SavedCellPlanes basePlanes() {
  SavedCellPlanes p;
  p.Costs = {255, 1, 2, 3, 4, 9, 6, 7, 8, 10, 11};
  p.Static[key(20, 20)] = 0x10;  // beyond the map: kept as the base holds it
  return p;
}

// A 16 x 16 world with the given units, its planes constructed at mission start.
World planeWorld(std::vector<Entity> units, std::function<void(World&)> before = {}) {
  World w = testkit::simWorld(std::move(units));
  if (before) before(w);
  const auto st = ConstructSavedCellPlanes(w, basePlanes(), {}, false, {});
  EXPECT_TRUE(st) << messageOf(st);
  return w;
}

Entity keyed(EntityID id, std::int32_t x, std::int32_t y, std::uint32_t identity) {
  Entity e = testkit::simUnit(id, x, y);
  testkit::bindGeneratedUnit(e, identity);
  return e;
}

std::uint32_t word(const SavedActorCell& c, std::size_t at) {
  return bytesio::le32(c.Payload.data() + at);
}

TEST(CellPlanes, ConstructionFromTheWorld) {
  World w = planeWorld({keyed(1, 1, 1, 0x101)}, [](World& w) {
    w.grid[3 * 16 + 2] = 0x01;  // ground-blocked
    w.grid[4 * 16 + 4] = 0x02;  // border ring
    w.grid[6 * 16 + 6] = 0x08;
    w.cost[1 * 16 + 1] = 5;
    w.height[2] = 7;
    w.sacks.push_back(Sack{.X = 7, .Y = 7});
  });
  const SavedCellPlanes& p = *w.savedCellPlanes;
  EXPECT_EQ(p.CostKnown[key(15, 15)], 1);
  EXPECT_EQ(p.CostKnown[key(16, 0)], 0) << "outside the map";
  EXPECT_EQ(p.Static[key(20, 20)], 0x10);
  EXPECT_EQ(p.Height[key(2, 0)], 7);
  struct Case {
    std::int32_t x, y;
    std::uint8_t statics, dynamic, grid;
  };
  const Case cases[] = {
      {2, 3, 0x01, 0x01, 0x01}, {4, 4, 0x06, 0x06, 0x0A},
      {6, 6, 0x04, 0x04, 0x08}, {1, 1, 0x20, 0x60, 0x00},  // the unit's record: ground held
      {7, 7, 0x20, 0x20, 0x00},                            // the sack's record
  };
  for (const Case& c : cases) {
    const std::uint16_t k = key(c.x, c.y);
    EXPECT_EQ(p.Static[k], c.statics) << c.x << "," << c.y;
    EXPECT_EQ(p.Dynamic[k], c.dynamic) << c.x << "," << c.y;
    EXPECT_EQ(w.grid[static_cast<std::size_t>(c.y * 16 + c.x)], c.grid) << c.x << "," << c.y;
  }
  ASSERT_EQ(w.cellRecords.size(), 2u);
  EXPECT_EQ(w.cellRecords[0].Ground, (SavedActorSlot{0x101, 1, true}));
  EXPECT_EQ(word(w.cellRecords[0], 4), 0x101u);
  EXPECT_EQ(w.cellRecords[0].Payload[0], 5) << "the baseline cost";
  EXPECT_EQ(savedSackAtCell(w, key(7, 7)), 0x52000000u + 16u * key(7, 7));
  EXPECT_FALSE(savedCellPlaneStateFault(w).has_value());
}

TEST(CellPlanes, RefusalsLeaveTheWorldUnchanged) {
  struct Case {
    const char* name;
    std::function<void(World&, SavedCellPlanes&)> edit;
    const char* error;
  };
  const Case cases[] = {
      {"class zero", [](World&, SavedCellPlanes& p) { p.Costs[0] = 254; },
       "saved cell cost table class zero must be 255"},
      {"knowledge", [](World&, SavedCellPlanes& p) { p.CostKnown[key(30, 30)] = 2; },
       "saved cell cost knowledge is not boolean"},
      {"late", [](World& w, SavedCellPlanes&) { w.tick = 3; },
       "saved cell construction requires fresh spatial authority"},
      {"twice", [](World& w, SavedCellPlanes&) { w.savedCellPlanes = basePlanes(); },
       "saved cell construction requires fresh spatial authority"},
      {"two units on one cell",
       [](World& w, SavedCellPlanes&) { w.entities[1].X = w.entities[0].X; },
       "sim: actor 2: cell slot is held by another actor"},
  };
  for (const Case& c : cases) {
    World w = testkit::simWorld({keyed(1, 1, 1, 0x101), keyed(2, 3, 1, 0x102)});
    SavedCellPlanes p = basePlanes();
    c.edit(w, p);
    const auto before = w.savedCellPlanes;
    const auto grid = w.grid;
    EXPECT_EQ(messageOf(ConstructSavedCellPlanes(w, p, {}, false, {})), c.error) << c.name;
    EXPECT_EQ(w.savedCellPlanes, before) << c.name;
    EXPECT_TRUE(w.cellRecords.empty()) << c.name;
    EXPECT_EQ(w.grid, grid) << c.name;
  }
}

TEST(CellPlanes, ImportMirrorsTailsIntoRecords) {
  World w = testkit::simWorld({});
  ASSERT_TRUE(ImportOriginalCellTails(w, std::vector<CellTail>{{2, 3, {9, 1, 0, 0, 0, 0}}}));
  SavedCellPlanes p = basePlanes();
  EXPECT_EQ(messageOf(ImportOriginalCellPlanes(w, p)),
            "native cell-tail construction lacks known current cost at 0302");
  EXPECT_FALSE(w.savedCellPlanes.has_value());
  p.CostKnown[key(2, 3)] = 1;
  p.Cost[key(2, 3)] = 6;
  p.Static[key(5, 5)] = 0x05;
  ASSERT_TRUE(ImportOriginalCellPlanes(w, p));
  ASSERT_EQ(w.cellRecords.size(), 1u);
  EXPECT_EQ(w.cellRecords[0].Payload[44], 9);
  EXPECT_EQ(w.cellRecords[0].Payload[0], 6);
  EXPECT_EQ(w.grid[5 * 16 + 5], 0x09) << "the grid follows the static plane";
  EXPECT_FALSE(savedCellPlaneStateFault(w).has_value());
  EXPECT_EQ(messageOf(ImportOriginalCellPlanes(w, p)),
            "saved cell planes require a candidate without plane authority");
  // A later tail lands in the record too.
  ASSERT_TRUE(writeCellTail(w, key(2, 3), {4, 0, 0, 0, 0, 0}));
  EXPECT_EQ(w.cellRecords[0].Payload[44], 4);
}

TEST(CellPlanes, StateFaults) {
  struct Case {
    const char* name;
    std::function<void(World&)> edit;
    const char* error;
  };
  const Case cases[] = {
      {"valid", [](World&) {}, ""},
      {"tail disagrees", [](World& w) { w.cellTails[0].Bytes[1] = 7; },
       "saved cell payload disagrees with current tail at 0302"},
      {"tail without record",
       [](World& w) { w.cellTails.push_back({.Key = key(9, 9), .Bytes = {1}}); },
       "current nonzero cell tail has no Cell record at 0909"},
      {"grid", [](World& w) { w.grid[4 * 16 + 5] = 0x01; },
       "saved cell static plane disagrees with native grid at 0405"},
      {"missing block", [](World& w) { w.savedMotion->Blocks.clear(); },
       "saved cell planes disagree with current Block records at 0808"},
      {"extra block",
       [](World& w) {
         w.savedMotion->Blocks.push_back({key(12, 12), 0x60, 0x20});
       },
       "saved cell planes have extra current Block records"},
      {"stale block", [](World& w) { w.savedMotion->Blocks[0].Dyn = 0x20; },
       "saved cell planes disagree with current Block records at 0808"},
  };
  for (const Case& c : cases) {
    World w = planeWorld({keyed(1, 8, 8, 0x101), keyed(2, 6, 8, 0x102)});
    ASSERT_TRUE(writeCellTail(w, key(2, 3), {1, 2, 0, 0, 0, 0}));
    w.savedMotion = SavedActorMotionState{};
    rebuildBlocks(w);
    c.edit(w);
    const auto err = savedCellPlaneStateFault(w);
    EXPECT_EQ(err ? err->message() : "", c.error) << c.name;
  }
  // Units on keys 2054 and 60910 are never listed among the blocks.
  World w =
      testkit::simWorld({keyed(1, 6, 8, 0x101), keyed(2, 238, 237, 0x102)}, nullptr, 240, 240);
  ASSERT_TRUE(ConstructSavedCellPlanes(w, basePlanes(), {}, false, {}));
  EXPECT_TRUE(planeBlocks(*w.savedCellPlanes).empty());
}

TEST(CellPlanes, ByteFormRoundTripAndRefusals) {
  for (std::uint8_t dialect : {0, 1}) {
    World w = testkit::simWorld({keyed(1, 8, 8, 0x101)},
                                testkit::dialectScript(static_cast<ScriptDialect>(dialect)));
    ASSERT_TRUE(ConstructSavedCellPlanes(w, basePlanes(), {}, false, {}));
    testkit::buildGroupTable(w);
    auto form = MarshalBinary(w);
    ASSERT_TRUE(form) << messageOf(form);
    World back;
    auto st = UnmarshalBinary(back, *form);
    ASSERT_TRUE(st) << messageOf(st);
    EXPECT_EQ(back.savedCellPlanes, w.savedCellPlanes);
    EXPECT_EQ(back.cellRecords, w.cellRecords);
    EXPECT_EQ(*MarshalBinary(back), *form);
  }
  World w = planeWorld({keyed(1, 8, 8, 0x101)});
  testkit::buildGroupTable(w);
  const auto form = *MarshalBinary(w);
  // The planes block sits right before its footer; find it from the cost table.
  const std::vector<std::uint8_t> table = {255, 1, 2, 3, 4, 9, 6, 7, 8, 10, 11, 0x0B, 0, 5, 0};
  const auto at = std::search(form.begin(), form.end(), table.begin(), table.end());
  ASSERT_NE(at, form.end());
  const auto costs = static_cast<std::size_t>(at - form.begin());
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> poke;
    const char* error;
  };
  const Case cases[] = {
      {"class zero", [&](auto& b) { b[costs] = 254; },
       "saved cell cost table class zero must be 255"},
      {"knowledge", [&](auto& b) { b[costs - 1] = 2; }, "saved cell cost knowledge is not boolean"},
      {"footer", [&](auto& b) { b[costs + 11] = 0x0C; }, "invalid fixed saved cell plane span"},
      {"grid", [&](auto& b) { b[34 + 3 * 16 + 3] = 0x01; },
       "saved cell static plane disagrees with native grid at 0303"},
  };
  for (const Case& c : cases) {
    auto b = form;
    c.poke(b);
    World back;
    EXPECT_EQ(messageOf(UnmarshalBinary(back, b)), c.error) << c.name;
  }
}

TEST(CellRecords, CostOfARecord) {
  World w = planeWorld({});
  w.savedCellPlanes->Cost[key(2, 2)] = 4;
  ASSERT_EQ(createSavedCellIssue(w, key(2, 2)), "");
  SavedActorCell& c = *savedCellAt(w, key(2, 2));
  auto layer = [&](std::size_t slot, std::uint32_t ref) {
    for (std::size_t i = 0; i < 4; ++i)
      c.Payload[20 + 4 * slot + i] = static_cast<std::uint8_t>(ref >> (8 * i));
  };
  layer(0, 1);
  layer(3, 2);
  EXPECT_EQ(savedCellCost(w, c), 64);
  for (std::size_t slot = 0; slot < 6; ++slot) layer(slot, 1);
  EXPECT_EQ(savedCellCost(w, c), 0) << "4 x 4^6 wraps to 0";
  for (std::size_t slot = 0; slot < 6; ++slot) layer(slot, 0);
  // A mode-3 effect of the blocking arm counts as its layer, and blocks the cell.
  w.effects.push_back(CellEffect{.Spell = 19, .Mode = 3, .Cells = {key(2, 2)}});
  EXPECT_EQ(recomputeSavedCellIssue(w, key(2, 2)), "");
  EXPECT_EQ(w.savedCellPlanes->Cost[key(2, 2)], 16);
  EXPECT_EQ(w.savedCellPlanes->Static[key(2, 2)], 0x25);
  EXPECT_EQ(w.grid[2 * 16 + 2] & 0x01, 0x01);
  w.effects.clear();
  // A building key with no building is an issue and leaves the bytes; one that does not block
  // the cell takes class 5 of the table.
  c.Payload[12] = 0x44;
  EXPECT_EQ(recomputeSavedCellIssue(w, key(2, 2)),
            "cell recomputation has an unresolved Building key");
  EXPECT_EQ(w.savedCellPlanes->Cost[key(2, 2)], 16);
  w.structures.push_back(Structure{.ID = 9, .Col = 2, .Row = 2, .Width = 2, .Height = 1});
  w.savedStructures.push_back(SavedStructure{.ID = 9, .SourceKey = 0x44, .Blocking = 0b10});
  EXPECT_EQ(recomputeSavedCellIssue(w, key(2, 2)), "");
  EXPECT_EQ(w.savedCellPlanes->Cost[key(2, 2)], 9);
  EXPECT_EQ(w.savedCellPlanes->Static[key(2, 2)] & 0x05, 0);
  w.savedStructures[0].Blocking = 0b01;
  EXPECT_EQ(recomputeSavedCellIssue(w, key(2, 2)), "");
  EXPECT_EQ(w.savedCellPlanes->Cost[key(2, 2)], 4);
  EXPECT_EQ(w.savedCellPlanes->Static[key(2, 2)], 0x25);
}

TEST(CellRecords, ABigUnitCrossesItsSlotsAlong) {
  Entity big = keyed(1, 3, 3, 0x101);
  big.TokenSize = 2;
  World w = planeWorld({big});
  ASSERT_EQ(w.cellRecords.size(), 4u);
  w.entities[0].X = 4;
  EXPECT_EQ(recomputeCrossing(w, 3, 3, 4, 3, 1), "");
  std::vector<std::uint16_t> cells;
  for (const SavedActorCell& c : w.cellRecords) {
    cells.push_back(c.Cell);
    EXPECT_EQ(c.Ground, (SavedActorSlot{0x101, 1, true}));
  }
  EXPECT_EQ(cells, (std::vector<std::uint16_t>{key(4, 3), key(5, 3), key(4, 4), key(5, 4)}));
  // The cells left behind are bare again: baseline bytes back.
  EXPECT_EQ(w.savedCellPlanes->Static[key(3, 3)], 0);
  EXPECT_EQ(w.savedCellPlanes->Dynamic[key(3, 4)], 0);
  EXPECT_EQ(w.savedCellPlanes->Dynamic[key(5, 4)], 0x60);
}

TEST(CellRecords, OccupationIsAllOrNothing) {
  // A 2 x 2 unit meets a cell held by another unit, then a cell of unknown cost: either way no
  // cell of its footprint keeps its slot, and the issue comes back.
  struct Case {
    const char* name;
    std::function<void(World&)> edit;
    const char* issue;
  };
  const Case cases[] = {
      {"held", [](World&) {}, "cell slot is held by another actor"},
      {"unknown cost",
       [](World& w) {
         w.entities[1].X = 12;
         std::erase_if(w.cellRecords, [](const auto& c) { return c.Cell == key(6, 6); });
         w.savedCellPlanes->CostKnown[key(6, 6)] = 0;
       },
       "new cell construction lacks known current cost"},
  };
  for (const Case& c : cases) {
    Entity big = keyed(1, 1, 1, 0x101);
    big.TokenSize = 2;
    World w = planeWorld({big, keyed(2, 6, 6, 0x102)});
    c.edit(w);
    w.entities[0].X = 5;
    w.entities[0].Y = 5;
    EXPECT_EQ(recomputeCrossing(w, 1, 1, 5, 5, 1), c.issue) << c.name;
    for (const SavedActorCell& r : w.cellRecords) {
      EXPECT_NE(r.Ground.Entity, 1u) << c.name << " " << r.Cell;
    }
    EXPECT_EQ(motionCell(w, key(5, 5)), nullptr) << c.name;
    EXPECT_EQ(w.savedCellPlanes->Dynamic[key(5, 5)], 0) << c.name;
  }
}

TEST(CellRecords, AStrideThatLosesItsSlotsIsReported) {
  Entity walker = keyed(1, 3, 3, 0x101);
  walker.Speed = 32;
  walker.RotationSpeed = 64;
  walker.HasTarget = true;
  walker.TargetX = 6;
  walker.TargetY = 3;
  World w = planeWorld({walker});
  w.savedCellPlanes->CostKnown[key(4, 3)] = 0;
  std::vector<SlotLoss> losses;
  for (int tick = 0; tick < 40 && w.entities[0].X == 3; ++tick) {
    auto report = StepReported(w, {});
    ASSERT_TRUE(report) << messageOf(report);
    losses.insert(losses.end(), report->slotLosses.begin(), report->slotLosses.end());
  }
  ASSERT_EQ(w.entities[0].X, 4);
  ASSERT_EQ(losses.size(), 1u);
  EXPECT_EQ(losses[0], (SlotLoss{1, 4, 3, "new cell construction lacks known current cost"}));
  EXPECT_EQ(motionCell(w, key(3, 3)), nullptr) << "the old cell was given up";
}

TEST(CellRecords, DeletingAnEmptyRecordRestoresTheBaseline) {
  World w = planeWorld({keyed(1, 2, 2, 0x101)});
  w.savedCellPlanes->Static[key(2, 2)] |= 0x10;
  ASSERT_TRUE(writeCellTail(w, key(2, 2), {0, 5, 0, 0, 0, 0}));
  ASSERT_TRUE(releaseCellSlots(w, 0, 2, 2));
  EXPECT_EQ(motionCell(w, key(2, 2)), nullptr);
  EXPECT_EQ(w.savedCellPlanes->Static[key(2, 2)], 0x10);
  EXPECT_EQ(w.savedCellPlanes->Dynamic[key(2, 2)], 0x10);
  EXPECT_FALSE(cellTailOf(w, 2, 2).has_value()) << "a tail whose byte 0 is 0 goes with it";
  EXPECT_FALSE(releaseCellSlots(w, 0, 2, 2));
}

TEST(CellRecords, SackCells) {
  World w = planeWorld({}, [](World& w) { w.grid[16 + 1] = 0x01; });
  auto sack = [&](std::int32_t x, std::int32_t y) {
    return registerPlacedSackCell(w, Sack{.X = x, .Y = y});
  };
  ASSERT_TRUE(sack(1, 1));
  EXPECT_EQ(savedSackAtCell(w, key(1, 1)), 0u) << "a ground-blocked cell takes no sack";
  w.savedCellPlanes->Cost[key(3, 3)] = 4;
  ASSERT_TRUE(sack(3, 3));
  const std::uint32_t first = 0x52000000u + 16u * key(3, 3);
  EXPECT_EQ(registerSavedSackCell(w, key(3, 3), 77).done, false);
  EXPECT_EQ(savedSackAtCell(w, key(3, 3)), first);
  EXPECT_EQ(registerSavedSackCell(w, key(4, 4), 0).issue,
            "Sack cell registration requires a nonzero opaque Sack key");
  // Taking the only sack away leaves the cell bare: record gone, baseline back; the dynamic
  // byte keeps what the recomputation left in it.
  ASSERT_TRUE(removeSavedSackCell(w, key(3, 3)));
  EXPECT_EQ(motionCell(w, key(3, 3)), nullptr);
  EXPECT_EQ(w.savedCellPlanes->Cost[key(3, 3)], 4);
  EXPECT_EQ(w.savedCellPlanes->Static[key(3, 3)], 0);
  EXPECT_EQ(w.savedCellPlanes->Dynamic[key(3, 3)], 0x20);
  // A record whose static byte lacks its mark answers no sack.
  ASSERT_TRUE(sack(5, 5));
  w.savedCellPlanes->Static[key(5, 5)] &= ~0x20;
  EXPECT_EQ(savedSackAtCell(w, key(5, 5)), 0u);
  World plain = testkit::simWorld({});
  EXPECT_EQ(registerSavedSackCell(plain, key(1, 1), 5).issue,
            "Sack cell registration lacks saved plane authority");
}

TEST(CellRecords, UnitsLeaveAndReturnWithTheirSlots) {
  World w = planeWorld({keyed(1, 4, 4, 0x101)});
  ASSERT_NE(motionCell(w, key(4, 4)), nullptr);
  ASSERT_TRUE(takeOffMap(w, 0));
  EXPECT_EQ(motionCell(w, key(4, 4)), nullptr);
  EXPECT_EQ(w.savedCellPlanes->Dynamic[key(4, 4)], 0);
  ASSERT_TRUE(returnToMap(w, 0));
  const SavedActorCell* c = motionCell(w, key(w.entities[0].X, w.entities[0].Y));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Ground, (SavedActorSlot{0x101, 1, true}));
  // Without planes, records that hold only slot keys are a slot table too.
  World table = testkit::simWorld({keyed(1, 4, 4, 0x101)});
  table.cellRecords = {SavedActorCell{.Cell = key(4, 4), .Ground = {0x101, 1, true}}};
  table.cellRecords[0].Payload[4] = 1;
  table.cellRecords[0].Payload[5] = 1;
  EXPECT_TRUE(HoldsSlotTable(table));
  ASSERT_TRUE(takeOffMap(table, 0));
  EXPECT_TRUE(table.cellRecords.empty());
  // A record carrying anything else is no slot table: the slots stay.
  table = testkit::simWorld({keyed(1, 4, 4, 0x101)});
  table.cellRecords = {SavedActorCell{.Cell = key(4, 4), .Ground = {0x101, 1, true}}};
  table.cellRecords[0].Payload[50] = 1;
  ASSERT_TRUE(takeOffMap(table, 0));
  EXPECT_EQ(table.cellRecords.size(), 1u);
}

TEST(CellPlanes, BuildingBitsOfAWorldWithoutPlanes) {
  // A 2 x 2 building that blocks its top-right and bottom-left cells.
  World w = testkit::simWorld({});
  w.structures = {
      {.ID = 3, .Col = 2, .Row = 2, .Width = 2, .Height = 2, .Attach = 0xF, .Blocking = 0b0110}};
  rebuildStructureSlots(w);
  struct Case {
    std::int32_t x, y;
    std::uint8_t static_byte, dynamic_byte;
    BuildingPlaneBytes want;
  };
  const Case cases[] = {
      {2, 2, 0xFF, 0xBF, {0xFA, 0xBA, true}},  // open: bits 0x05 cleared
      {3, 2, 0x10, 0x40, {0x15, 0x45, true}},  // blocked: bits 0x05 set
      {2, 3, 0xFA, 0xBA, {0xFF, 0xBF, true}},  {3, 3, 0x05, 0x05, {0x00, 0x00, true}},
      {4, 2, 0x12, 0x34, {0x12, 0x34, false}},  // no building: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(BuildingCellPlanes(w, key(c.x, c.y), c.static_byte, c.dynamic_byte), c.want);
  }
  // Where the game's own planes are kept, they alone decide.
  w.savedCellPlanes = basePlanes();
  EXPECT_EQ(BuildingCellPlanes(w, key(3, 2), 0x10, 0x40), (BuildingPlaneBytes{0x10, 0x40, false}));
}

TEST(CellRecords, TheLoadedSlotTableIsTheSlotsInTheGamesForm) {
  // Unit 1 has a game identity, unit 2 none; unit 9 is not in the world.
  World w = testkit::simWorld({keyed(1, 4, 4, 0x101), keyed(2, 6, 6, 0)});
  auto record = [](std::int32_t x, std::int32_t y, SavedActorSlot ground, SavedActorSlot air) {
    SavedActorCell c{.Cell = key(x, y), .Ground = ground, .Air = air};
    for (std::size_t i = 0; i < 4; ++i) {
      c.Payload[4 + i] = static_cast<std::uint8_t>(ground.Key >> (8 * i));
      c.Payload[8 + i] = static_cast<std::uint8_t>(air.Key >> (8 * i));
    }
    return c;
  };
  w.cellRecords = {
      record(4, 4, {0x101, 1, true}, {}),
      record(5, 5, {}, {}),
      record(6, 6, {0x202, 2, true}, {0x303, 9, true}),
      record(7, 7, {0x404, 0, false}, {}),
  };
  w.cellRecords[0].Payload[2] = 1;     // a spell layer
  w.cellRecords[0].Payload[44] = 9;    // a tail
  w.cellRecords[1].Payload[12] = 0x5;  // a building only: no slot, not listed
  const std::vector<SavedActorCell> records = w.cellRecords;
  const std::vector<SavedActorCell> want = {
      record(4, 4, {0x101, 1, true}, {}),
      record(6, 6, {0, 2, true}, {0x303, 9, true}),
      record(7, 7, {0x404, 0, false}, {}),
  };
  EXPECT_EQ(loadedSlotTable(w), want);
  EXPECT_EQ(w.cellRecords, records);
}

}  // namespace
}  // namespace vellmark::sim
