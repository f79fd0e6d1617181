#include "sim/cellentry.h"

#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/movement_services.h"
#include "sim/script.h"
#include "sim/scripts.h"
#include "sim/spells.h"
#include "sim/tick.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using detail::ScriptCast;

constexpr std::uint8_t kFirstTeleport = 26;
constexpr std::uint8_t kSecondTeleport = 23;
constexpr std::uint8_t kTrapSpell = 5;

World firstGame(std::vector<Entity> units) {
  return testkit::simWorld(std::move(units));
}
World secondGame(std::vector<Entity> units, ScriptRef script = testkit::dialectScript(1)) {
  return testkit::simWorld(std::move(units), std::move(script));
}

void withTrapSpell(World& w) {
  SpellRule r;
  r.ID = kTrapSpell;
  w.spells.push_back(r);
}

ScriptCast trapCast(std::uint8_t fx, std::uint8_t fy, std::uint8_t power, EntityID target) {
  return ScriptCast{.FromX = fx,
                    .FromY = fy,
                    .ToX = 0,
                    .ToY = 0,
                    .Spell = kTrapSpell,
                    .Power = power,
                    .Target = target,
                    .AtUnit = true};
}

TEST(CellTails, DeclaredAndImportedTails) {
  World w = firstGame({});
  w.grid[3 * 16 + 2] = 0x01;  // (2,3) is ground-blocked
  const std::vector<CellTail> map = {
      {.X = 5, .Y = 1, .Bytes = {1, 2, 3, 4, 5, 6}},
      {.X = 2, .Y = 3, .Bytes = {7, 7, 7, 7, 7, 7}},
      {.X = 9, .Y = 0, .Bytes = {8, 0, 0, 0, 0, 0}},
      {.X = 5, .Y = 1, .Bytes = {9, 9, 9, 9, 9, 9}},  // a later entry overwrites
  };
  ASSERT_TRUE(DeclareCellTails(w, map));
  EXPECT_EQ(CellTails(w), (std::vector<CellTail>{{.X = 9, .Y = 0, .Bytes = {8, 0, 0, 0, 0, 0}},
                                                 {.X = 5, .Y = 1, .Bytes = {9, 9, 9, 9, 9, 9}}}));
  EXPECT_EQ(cellTailOf(w, 9, 0), (TailBytes{8, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(cellTailOf(w, 2, 3));
  EXPECT_FALSE(cellTailOf(w, 9 + 256, 0));

  // The save's tails keep the blocked cell and are not held to the world's bounds.
  World v = firstGame({});
  v.grid[3 * 16 + 2] = 0x01;
  ASSERT_TRUE(ImportOriginalCellTails(
      v,
      std::vector<CellTail>{{.X = 2, .Y = 3, .Bytes = {7}}, {.X = 200, .Y = 255, .Bytes = {1}}}));
  EXPECT_EQ(CellTails(v), (std::vector<CellTail>{{.X = 2, .Y = 3, .Bytes = {7}},
                                                 {.X = 200, .Y = 255, .Bytes = {1}}}));

  // Zero bytes keep the record.
  ASSERT_TRUE(writeCellTail(v, 0x0302, {}));
  EXPECT_EQ(cellTailOf(v, 2, 3), TailBytes{});
}

TEST(CellTails, RefusalsWriteNothing) {
  struct Case {
    const char* name;
    bool import;
    CellTail bad;
    const char* message;
  };
  const Case cases[] = {
      {"negative",
       false,
       {.X = -1, .Y = 2},
       "sim: cell-tail position (-1,2) exceeds byte coordinates"},
      {"beyond a byte",
       false,
       {.X = 3, .Y = 256},
       "sim: cell-tail position (3,256) exceeds byte coordinates"},
      {"outside", false, {.X = 16, .Y = 0}, "sim: cell-tail position (16,0) is outside the world"},
      {"saved negative",
       true,
       {.X = 0, .Y = -5},
       "sim: saved cell-tail position (0,-5) exceeds byte coordinates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = firstGame({});
    ASSERT_TRUE(writeCellTail(w, 0x0101, {4, 4, 4, 4, 4, 4}));
    const std::vector<CellTail> list = {{.X = 1, .Y = 2, .Bytes = {1}}, c.bad};
    const Status s = c.import ? ImportOriginalCellTails(w, list) : DeclareCellTails(w, list);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message(), c.message);
    EXPECT_EQ(CellTails(w), (std::vector<CellTail>{{.X = 1, .Y = 1, .Bytes = {4, 4, 4, 4, 4, 4}}}));
  }

  // A world keeping game-form cell planes mirrors the tail into its cell's record.
  World p = firstGame({});
  p.savedCellPlanes.emplace();
  p.savedCellPlanes->CostKnown[0x0101] = 1;
  ASSERT_TRUE(ImportOriginalCellTails(p, std::vector<CellTail>{{.X = 1, .Y = 1, .Bytes = {1}}}));
  ASSERT_EQ(p.cellRecords.size(), 1u);
  EXPECT_EQ(p.cellRecords[0].Payload[44], 1);
  EXPECT_EQ(p.savedCellPlanes->Static[0x0101] & 0x20, 0x20);
}

TEST(CellEntry, TrapCastsOverTheFootprint) {
  Entity big = testkit::simUnit(7, 3, 3);
  big.TokenSize = 2;
  for (const std::uint8_t dialect : {0, 1}) {
    SCOPED_TRACE(dialect);
    World w = dialect == 0 ? firstGame({big}) : secondGame({big});
    withTrapSpell(w);
    const std::uint8_t teleport = dialect == 0 ? kFirstTeleport : kSecondTeleport;
    ASSERT_TRUE(ImportOriginalCellTails(
        w, std::vector<CellTail>{
               {.X = 5, .Y = 4, .Bytes = {kTrapSpell, 9, 1, 2, 0, 0}},  // under (4,3)'s footprint
               {.X = 4, .Y = 5, .Bytes = {kTrapSpell, 3, 6, 6, 0, 0}},  // under it too
               {.X = 5, .Y = 5, .Bytes = {teleport, 1, 0, 0, 9, 9}},    // second column: no trap
               {.X = 4, .Y = 4, .Bytes = {kFirstTeleport, 1, 0, 0, 0, 0}},  // never a trap
               {.X = 6, .Y = 6, .Bytes = {kTrapSpell, 1, 0, 0, 0, 0}},      // outside the footprint
           }));
    requestFootprintCasts(w, 0, 4, 4);
    // Rows outer, columns inner.
    EXPECT_EQ(w.casts, (std::vector<ScriptCast>{trapCast(1, 2, 9, 7), trapCast(6, 6, 3, 7)}));

    // A spell the table lacks, and a unit of the air layer, cast nothing.
    w.casts.clear();
    w.spells.clear();
    requestFootprintCasts(w, 0, 4, 4);
    withTrapSpell(w);
    w.entities[0].Domain = 2;
    requestFootprintCasts(w, 0, 4, 4);
    EXPECT_TRUE(w.casts.empty());
  }
}

TEST(CellEntry, ArrivalTeleports) {
  struct Case {
    const char* name;
    std::uint8_t dialect;
    TailBytes tail;
    bool casts;
    bool relocates;
  };
  const Case cases[] = {
      {"first game", 0, {kFirstTeleport, 4, 0, 0, 9, 8}, true, true},
      {"first game, no destination", 0, {kFirstTeleport, 4, 0, 0, 0, 0}, false, false},
      {"second game", 1, {kSecondTeleport, 4, 0, 0, 9, 8}, true, true},
      // Queued, but no teleport: resolved as an ordinary script cast.
      {"second game, no destination", 1, {kSecondTeleport, 4, 0, 0, 0, 0}, true, false},
      {"the other game's number", 1, {kFirstTeleport, 4, 0, 0, 9, 8}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = c.dialect == 0 ? firstGame({testkit::simUnit(3, 2, 2)})
                             : secondGame({testkit::simUnit(3, 2, 2)});
    ASSERT_TRUE(writeCellTail(w, 0x0202, c.tail));
    enterCell(w, 0);
    if (!c.casts) {
      EXPECT_TRUE(w.casts.empty());
      continue;
    }
    const ScriptCast want{.FromX = 2,
                          .FromY = 2,
                          .ToX = c.tail[4],
                          .ToY = c.tail[5],
                          .Spell = c.tail[0],
                          .Power = 4,
                          .Target = 3,
                          .AtUnit = true};
    ASSERT_EQ(w.casts, std::vector<ScriptCast>{want});
    EXPECT_EQ(isCellTeleport(w, want), c.relocates);
  }

  // Only the unit's own cell counts for a teleport.
  Entity big = testkit::simUnit(3, 2, 2);
  big.TokenSize = 2;
  World w = secondGame({big});
  ASSERT_TRUE(writeCellTail(w, 0x0203, {kSecondTeleport, 4, 0, 0, 9, 8}));
  enterCell(w, 0);
  EXPECT_TRUE(w.casts.empty());
}

TEST(CellEntry, RelocationOnATeleportCast) {
  World w = secondGame({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 9, 9)});
  w.entities[0].HasTarget = true;
  w.entities[0].Stall = 3;
  w.routes[0] = {{3, 3}, {4, 4}};
  CastObservation seen;
  const ScriptCast cast{.FromX = 2,
                        .FromY = 2,
                        .ToX = 12,
                        .ToY = 5,
                        .Spell = kSecondTeleport,
                        .Target = 1,
                        .AtUnit = true};
  ASSERT_TRUE(relocateOnCellEvent(w, &seen, cast));
  const Entity& e = w.entities[0];
  EXPECT_EQ(Cell(e.X, e.Y), (Cell{12, 5}));
  EXPECT_FALSE(e.HasTarget);
  EXPECT_EQ(e.Stall, 0);
  EXPECT_TRUE(w.routes[0].empty());
  EXPECT_EQ(seen.relocations,
            (std::vector<Relocation>{
                {.Caster = 1, .Owner = 1, .FromX = 2, .FromY = 2, .ToX = 12, .ToY = 5}}));

  // The unit has left the source cell: nothing happens.
  const World before = w;
  ASSERT_TRUE(relocateOnCellEvent(w, &seen, cast));
  EXPECT_EQ(w.entities, before.entities);

  // Onto terrain another unit holds: refused, but the trap casts of the cell stay queued.
  withTrapSpell(w);
  ASSERT_TRUE(writeCellTail(w, 0x0909, {kTrapSpell, 2, 0, 0, 0, 0}));
  EXPECT_FALSE(relocateActor(w, 0, 9, 9, &seen));
  EXPECT_EQ(Cell(w.entities[0].X, w.entities[0].Y), (Cell{12, 5}));
  EXPECT_EQ(w.casts, (std::vector<ScriptCast>{trapCast(0, 0, 2, 1)}));
  EXPECT_EQ(seen.relocations.size(), 1u);

  // Dead units are not moved.
  w.entities[1].HP = -20;
  ASSERT_TRUE(relocateOnCellEvent(
      w, &seen, ScriptCast{.FromX = 9, .FromY = 9, .ToX = 1, .ToY = 1, .Target = 2}));
  EXPECT_EQ(Cell(w.entities[1].X, w.entities[1].Y), (Cell{9, 9}));
}

TEST(CellEntry, FirstGameStandsAMovedUnit) {
  // The first game stands a unit a cell move carried, posted where it lands; the second leaves
  // its orders as they were.
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first);
    Entity e = testkit::simUnit(1, 2, 2);
    e.ActorState = 10;
    World w = first ? firstGame({e}) : secondGame({e});
    const Result<bool> moved = finishCellMove(w, 0, 5, 5, nullptr);
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_TRUE(*moved);
    const Entity& m = w.entities[0];
    EXPECT_EQ(Cell(m.X, m.Y), (Cell{5, 5}));
    EXPECT_EQ(m.ActorState, first ? 12 : 10);
    EXPECT_EQ(Cell(m.PostX, m.PostY), first ? (Cell{5, 5}) : (Cell{e.PostX, e.PostY}));
  }
}

TEST(CellEntry, ScriptTeleportOfACellsOccupants) {
  Entity flyer = testkit::simUnit(2, 3, 3);
  flyer.Domain = 2;
  World w = secondGame({testkit::simUnit(1, 3, 3), flyer, testkit::simUnit(3, 10, 10)});
  CastObservation seen;
  ASSERT_TRUE(teleportCellOccupants(w, &seen, 3, 3, 10, 10));
  // The destination is held on the ground: the ground unit takes the nearest open cell (the
  // first by rows); the flyer's layer is free there, and it lands on the cell itself.
  EXPECT_EQ(Cell(w.entities[0].X, w.entities[0].Y), (Cell{10, 9}));
  EXPECT_EQ(Cell(w.entities[1].X, w.entities[1].Y), (Cell{10, 10}));
  ASSERT_EQ(seen.relocations.size(), 2u);
  EXPECT_EQ(seen.relocations[0].Caster, 1u);
  EXPECT_EQ(seen.relocations[1].Caster, 2u);

  // Cells off the map move nobody.
  const World before = w;
  ASSERT_TRUE(teleportCellOccupants(w, &seen, 10, 9, 16, 0));
  EXPECT_EQ(w.entities, before.entities);
}

TEST(CellEntry, OccupantsOfACell) {
  Entity flyer = testkit::simUnit(2, 3, 3);
  flyer.Domain = 2;
  Entity big = testkit::simUnit(3, 2, 2);
  big.TokenSize = 2;
  Entity off = testkit::simUnit(4, 3, 3);
  off.OffMap = true;
  World w = secondGame({testkit::simUnit(1, 3, 3), flyer, big, off, testkit::simUnit(5, 9, 9)});
  using Rows = std::vector<std::size_t>;
  EXPECT_EQ(cellLayerOccupants(w, 3, 3), (std::pair<Rows, Rows>{{0, 2}, {1}}));

  // A unit its game-form motion drives is found through the cell's slot, ahead of the others,
  // wherever its own cell is.
  w.savedMotion = SavedActorMotionState{.Motions = {{.Entity = 5, .Current = true}}};
  SavedActorCell c{.Cell = 0x0303};
  c.Ground = {.Key = 9, .Entity = 5, .Bound = true};
  w.cellRecords = {c};
  EXPECT_EQ(cellLayerOccupants(w, 3, 3), (std::pair<Rows, Rows>{{4, 0, 2}, {1}}));
  EXPECT_EQ(cellLayerOccupants(w, 9, 9), (std::pair<Rows, Rows>{}));
}

TEST(CellEntry, ScriptTailFormsAndTheRepair) {
  ScriptInstant set;
  set.Op = 25;
  set.Args = {kSecondTeleport, 7, 4, 5, 0, 0, 0, 0, 0, 0};
  ScriptInstant aimed = set;
  aimed.Args = {kTrapSpell, 7, 6, 6, 1, 2, 3, 4, 0, 0};

  World first = firstGame({});
  ASSERT_TRUE(setCellTail(first, set));
  EXPECT_EQ(cellTailOf(first, 4, 5), (TailBytes{kSecondTeleport, 7, 0, 5, 0, 5}));

  World second = secondGame({});
  ASSERT_TRUE(setCellTail(second, set));
  ASSERT_TRUE(setCellTail(second, aimed));
  EXPECT_EQ(cellTailOf(second, 4, 5), (TailBytes{kSecondTeleport, 7, 4, 5, 4, 5}));
  EXPECT_EQ(cellTailOf(second, 6, 6), (TailBytes{kTrapSpell, 7, 1, 2, 3, 4}));

  // A save of the second game whose tails were written in the first game's form.
  const Result<ScriptRef> script = newScriptOn(1, false, 0, 0, 0, {}, {set, aimed}, {});
  ASSERT_TRUE(script);
  World saved = secondGame({}, *script);
  ASSERT_TRUE(writeCellTail(saved, 0x0504, {kSecondTeleport, 7, 0, 5, 0, 5}));
  ASSERT_TRUE(writeCellTail(saved, 0x0606, {kTrapSpell, 7, 0, 6, 0, 6}));
  ASSERT_TRUE(writeCellTail(saved, 0x0606, {kTrapSpell, 7, 0, 6, 0, 9}));  // not that form
  ASSERT_TRUE(RepairCellEvents(saved));
  EXPECT_EQ(cellTailOf(saved, 4, 5), (TailBytes{kSecondTeleport, 7, 4, 5, 4, 5}));
  EXPECT_EQ(cellTailOf(saved, 6, 6), (TailBytes{kTrapSpell, 7, 0, 6, 0, 9}));

  // The first game needs no repair.
  World old = firstGame({});
  ASSERT_TRUE(writeCellTail(old, 0x0504, {kSecondTeleport, 7, 0, 5, 0, 5}));
  ASSERT_TRUE(RepairCellEvents(old));
  EXPECT_EQ(cellTailOf(old, 4, 5), (TailBytes{kSecondTeleport, 7, 0, 5, 0, 5}));
}

TEST(CellEntry, AWalkerArrivingOnATeleportIsMoved) {
  Entity walker = testkit::simUnit(1, 2, 2);
  walker.Speed = 32;
  walker.RotationSpeed = 16;
  World w = secondGame({walker});
  ASSERT_TRUE(writeCellTail(w, 0x0302, {kSecondTeleport, 1, 0, 0, 12, 12}));
  std::vector<Relocation> moves;
  std::vector<Command> commands = {{.Kind = kCommandMove, .Entity = 1, .X = 2, .Y = 6}};
  for (int i = 0; i < 200 && moves.empty(); ++i) {
    const Result<StepReport> r = StepReported(w, commands);
    ASSERT_TRUE(r) << r.error().message();
    commands.clear();
    moves.insert(moves.end(), r->relocations.begin(), r->relocations.end());
  }
  ASSERT_EQ(moves, (std::vector<Relocation>{
                       {.Caster = 1, .Owner = 1, .FromX = 2, .FromY = 3, .ToX = 12, .ToY = 12}}));
  EXPECT_EQ(Cell(w.entities[0].X, w.entities[0].Y), (Cell{12, 12}));
  EXPECT_FALSE(w.entities[0].HasTarget);

  // The tails travel in the byte form.
  const Result<Bytes> bytes = MarshalBinary(w);
  ASSERT_TRUE(bytes) << bytes.error().message();
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *bytes));
  EXPECT_EQ(CellTails(back), CellTails(w));
}

}  // namespace
}  // namespace vellmark::sim
