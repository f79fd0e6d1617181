#include <functional>

#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/helpers_test.h"
#include "sim/terminalactors.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

// Unit 1 lives; unit 3 is the body the game's records rebuilt for a removed actor: -700 health,
// decay stage 2, at column 2 and row 3.
World rebuiltWorld() {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(3, 2, 3)});
  Entity& e = w.entities[1];
  e.HP = -700;
  e.MaxHP = 30;
  e.Decay = 2;
  e.CorpseDecayed = true;
  return w;
}

const CurrentTerminalActor kRow{.ID = 3, .Cell = 0x0302, .HP = -700, .Stage = 2};

TEST(ImportCurrentTerminalActors, RetiresTheExactBodyAndKeepsItsRow) {
  World w = rebuiltWorld();
  CurrentTerminalActor row = kRow;
  row.Worn = 0x4;
  const CurrentTerminalActor gone{.ID = 7, .Cell = 0x0101, .HP = -10001, .Stage = 3};
  const CurrentTerminalActor rows[] = {gone, row};
  ASSERT_TRUE(ImportCurrentTerminalActors(w, rows));
  ASSERT_EQ(w.entities.size(), 1u) << "the rebuilt body is retired";
  // The removal's own row matches and takes the given worn mask; its maximum health stays.
  CurrentTerminalActor kept = row;
  kept.MaxHP = 30;
  kept.MaxHPPresent = true;
  CurrentTerminalActor settled = gone;
  settled.Stage = 5;
  EXPECT_EQ(CurrentTerminalActors(w), (std::vector<CurrentTerminalActor>{kept, settled}));
  CurrentTerminalActor as_stage_two = gone;
  as_stage_two.Stage = 2;
  EXPECT_TRUE(hasCurrentTerminalActor(w, as_stage_two)) << "a gone corpse matches at any stage";
  as_stage_two.HP = -10000;
  EXPECT_FALSE(hasCurrentTerminalActor(w, as_stage_two));
  EXPECT_EQ(CurrentTerminalActors(World{}), std::nullopt);
}

TEST(ImportCurrentTerminalActors, RefusalsLeaveTheWorldUnchanged) {
  struct Case {
    const char* name;
    std::function<void(World&, CurrentTerminalActor&)> edit;
    std::string want;
  };
  const Case cases[] = {
      {"health -699 on the body", [](World& w, auto&) { w.entities[1].HP = -699; },
       "current terminal actor 3 differs from its exact ordinary body"},
      {"another stage on the body", [](World& w, auto&) { w.entities[1].Decay = 3; },
       "current terminal actor 3 differs from its exact ordinary body"},
      {"another cell", [](World& w, auto&) { w.entities[1].X = 5; },
       "current terminal actor 3 differs from its exact ordinary body"},
      {"another maximum health",
       [](World&, CurrentTerminalActor& r) {
         r.MaxHP = 31;
         r.MaxHPPresent = true;
       },
       "current terminal actor 3 differs from its exact ordinary body"},
      {"a living body", [](World& w, CurrentTerminalActor&) { w.entities[1].Undying = true; },
       "current terminal actor 3 differs from its exact ordinary body"},
      {"a retained dead record",
       [](World& w, CurrentTerminalActor& r) {
         r.ID = 9;
         w.originalDead = {OriginalDeadRecord{.ID = 9}};
       },
       "current terminal actor 9 collides with a retained dead actor"},
      {"health -600 in the row", [](World&, CurrentTerminalActor& r) { r.HP = -600; },
       "sim: invalid current terminal actor 3"},
      {"maximum health without its flag", [](World&, CurrentTerminalActor& r) { r.MaxHP = 50; },
       "sim: invalid current terminal actor 3"},
      {"a set already held",
       [](World& w, CurrentTerminalActor&) {
         w.currentTerminalActors = {{.ID = 8, .HP = -700, .Stage = 5}};
       },
       "current terminal actor import requires a fresh terminal set"},
  };
  for (const Case& c : cases) {
    World w = rebuiltWorld();
    CurrentTerminalActor row = kRow;
    c.edit(w, row);
    const auto before = MarshalBinary(w);
    ASSERT_TRUE(before) << c.name << ": " << before.error().message();
    const CurrentTerminalActor rows[] = {row};
    EXPECT_EQ(messageOf(ImportCurrentTerminalActors(w, rows)), c.want) << c.name;
    EXPECT_EQ(messageOf(MarshalBinary(w)), "") << c.name;
    EXPECT_EQ(*MarshalBinary(w), *before) << c.name;
  }
  World w = rebuiltWorld();
  EXPECT_EQ(messageOf(ImportCurrentTerminalActors(w, {})),
            "current terminal actor import requires a fresh terminal set");
}

TEST(RestoreCurrentTerminalActors, TheGivenRowsReplaceTheRemovalsOwn) {
  World w = rebuiltWorld();
  w.entities[1].HP = 5;  // restore mode asks nothing of the body
  w.entities[1].NativeBasis.BodyPresent = true;
  const CurrentTerminalActor rows[] = {kRow};
  ASSERT_TRUE(RestoreCurrentTerminalActors(w, rows));
  EXPECT_EQ(w.entities.size(), 1u);
  EXPECT_EQ(w.currentTerminalActors, std::vector<CurrentTerminalActor>{kRow});
  EXPECT_TRUE(w.removedNativeBases.empty()) << "the restored body's basis is dropped";

  World bound = rebuiltWorld();
  bound.entities[1].SourceBinding.Class = 2;
  EXPECT_EQ(messageOf(RestoreCurrentTerminalActors(bound, rows)),
            "current terminal actor 3 collides with a bound actor");
  EXPECT_EQ(bound.entities.size(), 2u);
}

TEST(RetireUnboundConstructors, RemovesOnlyUnboundUnits) {
  World w = rebuiltWorld();
  w.entities[1].NativeBasis.BodyPresent = true;
  const EntityID ids[] = {3};
  ASSERT_TRUE(RetireUnboundConstructors(w, ids));
  EXPECT_EQ(w.entities.size(), 1u);
  EXPECT_EQ(w.currentTerminalActors.size(), 1u) << "the body past removal keeps its row";
  EXPECT_TRUE(w.removedNativeBases.empty());
  ASSERT_TRUE(RetireUnboundConstructors(w, {}));

  struct Case {
    const char* name;
    EntityID id;
  };
  for (const Case& c : {Case{"absent", 4}, Case{"bound", 3}}) {
    World r = rebuiltWorld();
    r.entities[1].SourceBinding.Class = 1;
    const EntityID one[] = {c.id};
    EXPECT_EQ(messageOf(RetireUnboundConstructors(r, one)),
              "sim: entity " + std::to_string(c.id) + " is not an unbound constructor")
        << c.name;
    EXPECT_EQ(r.entities.size(), 2u) << c.name;
  }
}

// A cell record whose ground and air slots hold the keys, with the payload's copies of them.
SavedActorCell cellRecord(std::uint16_t cell, std::uint32_t ground, std::uint32_t air) {
  SavedActorCell c{.Cell = cell, .Ground = {.Key = ground}, .Air = {.Key = air}};
  for (int i = 0; i < 4; ++i) {
    c.Payload[4 + i] = static_cast<std::uint8_t>(ground >> (8 * i));
    c.Payload[8 + i] = static_cast<std::uint8_t>(air >> (8 * i));
  }
  return c;
}

// Held corpse 9 of source identity 0x55; its cell 0x0102 keeps key 0x55 on the ground in the
// motions' cell records and in the air in the saved cell records.
World motionWorld() {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2)});
  OriginalDeadRecord d{.ID = 9, .Source = {.Identity = 0x55, .Class = 4}};
  d.State = {.Cell = 0x0102, .FineX = 128, .FineY = 128, .Stage = 5, .HP = -10001};
  d.Current = d.State;
  w.originalDead = {d};
  w.savedMotion = SavedActorMotionState{};
  w.cellRecords = {cellRecord(0x0102, 0x55, 0)};
  w.savedCellRecords = {SavedCellRecord{.Cell = 0x0102, .Air = {.Key = 0x55}}};
  return w;
}

CurrentTerminalMotion attached() {
  CurrentTerminalMotion t{.Key = 0x55};
  t.Motion.Entity = 9;
  t.Motion.Issue = "removed";
  t.Slots = {{.Cell = 0x0102, .Key = 0x55, .Air = false, .Motion = true},
             {.Cell = 0x0102, .Key = 0x55, .Air = true, .Record = true}};
  return t;
}

TEST(RestoreCurrentTerminalMotions, BindsTheCellsTheRemovedActorHeld) {
  World w = motionWorld();
  const CurrentTerminalMotion motions[] = {attached()};
  ASSERT_TRUE(restoreCurrentTerminalMotions(w, motions));
  ASSERT_EQ(w.savedMotion->Motions.size(), 1u);
  EXPECT_EQ(w.savedMotion->Motions[0], attached().Motion);
  EXPECT_EQ(w.cellRecords[0].Ground, (SavedActorSlot{.Key = 0x55, .Entity = 9, .Bound = true}));
  EXPECT_EQ(w.savedCellRecords[0].Air, (SavedActorSlot{.Key = 0x55, .Entity = 9, .Bound = true}));
  EXPECT_TRUE(restoreCurrentTerminalMotions(w, {}));
}

TEST(RestoreCurrentTerminalMotions, Refusals) {
  struct Case {
    const char* name;
    std::function<void(World&, CurrentTerminalMotion&)> edit;
    std::string want;
  };
  const std::string mode = "sim: invalid terminal motion identity or mode";
  const std::string site = "sim: invalid terminal motion cell site";
  const Case cases[] = {
      {"no motions", [](World& w, auto&) { w.savedMotion.reset(); },
       "sim: terminal motion has no carrier"},
      {"attached with key 0", [](World&, CurrentTerminalMotion& t) { t.Key = 0; }, mode},
      {"a current motion", [](World&, CurrentTerminalMotion& t) { t.Motion.Current = true; }, mode},
      {"no issue", [](World&, CurrentTerminalMotion& t) { t.Motion.Issue.clear(); }, mode},
      {"a unit's identity", [](World&, CurrentTerminalMotion& t) { t.Motion.Entity = 1; }, mode},
      {"detached with a retained record",
       [](World&, CurrentTerminalMotion& t) {
         t.Key = 0;
         t.Detached = true;
       },
       "sim: terminal motion has no exact removed actor"},
      {"another source identity",
       [](World& w, CurrentTerminalMotion&) { w.originalDead[0].Source.Identity = 0x56; },
       "sim: terminal motion has no exact removed actor"},
      {"a bound record", [](World& w, CurrentTerminalMotion&) { w.originalDead[0].Current = {}; },
       "sim: terminal motion has no exact removed actor"},
      {"two ground slots on one cell",
       [](World&, CurrentTerminalMotion& t) { t.Slots[1].Air = false; }, site},
      {"a slot bound nowhere", [](World&, CurrentTerminalMotion& t) { t.Slots[1].Record = false; },
       site},
      {"a slot of another key", [](World&, CurrentTerminalMotion& t) { t.Slots[0].Key = 0x56; },
       site},
      {"no cell record", [](World&, CurrentTerminalMotion& t) { t.Slots[0].Cell = 0x0103; },
       "sim: terminal motion cell is absent"},
      {"a cell slot bound to another",
       [](World& w, CurrentTerminalMotion&) {
         w.cellRecords[0].Ground.Bound = true;
         w.cellRecords[0].Ground.Entity = 8;
       },
       "sim: terminal motion cell key differs"},
      {"no saved cell record",
       [](World& w, CurrentTerminalMotion&) { w.savedCellRecords[0].Cell = 0x0103; },
       "sim: terminal record cell is absent"},
      {"a saved cell of another key",
       [](World& w, CurrentTerminalMotion&) { w.savedCellRecords[0].Air.Key = 0x57; },
       "sim: terminal record cell key differs"},
  };
  for (const Case& c : cases) {
    World w = motionWorld();
    CurrentTerminalMotion t = attached();
    c.edit(w, t);
    const World before = w;
    const CurrentTerminalMotion motions[] = {t};
    EXPECT_EQ(messageOf(restoreCurrentTerminalMotions(w, motions)), c.want) << c.name;
    EXPECT_EQ(w.savedMotion, before.savedMotion) << c.name;
    EXPECT_EQ(w.cellRecords, before.cellRecords) << c.name;
    EXPECT_EQ(w.savedCellRecords, before.savedCellRecords) << c.name;
  }
  // The same identity twice.
  World w = motionWorld();
  const CurrentTerminalMotion twice[] = {attached(), attached()};
  EXPECT_EQ(messageOf(restoreCurrentTerminalMotions(w, twice)), mode);
  EXPECT_TRUE(w.savedMotion->Motions.empty());
}

}  // namespace
}  // namespace vellmark::sim
