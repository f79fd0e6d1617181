#include "sim/terminalregistry.h"

#include <gtest/gtest.h>

#include "sim/death.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::simUnit;
using testkit::simWorld;

constexpr std::uint16_t key(int x, int y) {
  return static_cast<std::uint16_t>(x | y << 8);
}

// A body past dying (in the registry) of the ground layer, known to the game as `identity`.
Entity decayedBody(EntityID id, std::int32_t x, std::int32_t y, std::uint32_t identity) {
  Entity e = simUnit(id, x, y);
  e.HP = -25;
  e.Decay = 2;
  e.SourceBinding.Identity = identity;
  return e;
}

void putWord(SavedActorCell& c, int layer, std::uint32_t v) {
  for (int b = 0; b < 4; ++b) c.Payload[4 + 4 * layer + b] = static_cast<std::uint8_t>(v >> 8 * b);
}

// A world with game planes and a motion state whose cell (20, 20) the body's key holds on the
// ground layer, in the game's cell record, the motion cell record, the plane and a block.
World heldCellWorld(std::vector<Entity> units) {
  World w = simWorld(std::move(units), nullptr, 32, 32);
  w.savedCellPlanes.emplace();
  const std::uint16_t k = key(20, 20);
  w.savedCellPlanes->Dynamic[k] = 0x41;
  w.savedCellPlanes->Static[k] = 0x01;
  w.savedCellRecords.push_back({.Cell = k, .Ground = {.Key = 100, .Entity = 1, .Bound = true}});
  SavedActorCell c{.Cell = k, .Ground = {.Key = 100, .Entity = 1, .Bound = true}};
  putWord(c, 0, 100);
  w.cellRecords.push_back(c);
  w.savedMotion.emplace();
  w.savedMotion->Blocks.push_back({.Cell = k, .Dyn = 0x41, .Static = 0x01});
  return w;
}

TEST(TerminalRegistry, ClearingLetsEveryRecordOfTheKeyGo) {
  World w = simWorld({}, nullptr, 32, 32);
  w.savedCellPlanes.emplace();
  SavedCellPlanes& p = *w.savedCellPlanes;
  const std::uint16_t a = key(10, 10), b = key(12, 10), c = key(14, 10);
  p.Dynamic[a] = 0x41;
  p.Dynamic[b] = 0xC1;
  p.Dynamic[c] = 0x41;
  p.Static[b] = 0x03;
  // a: the body's key on the ground. b: another unit's key on the ground, the body's in the air.
  // c: a slot of a key the game's record holds unkeyed; only its motion cell record names it.
  w.savedCellRecords = {{.Cell = a, .Ground = {.Key = 100, .Entity = 1, .Bound = true}},
                        {.Cell = b,
                         .Ground = {.Key = 200, .Entity = 2, .Bound = true},
                         .Air = {.Key = 100, .Entity = 1, .Bound = true}},
                        {.Cell = c, .Ground = {.Key = 300, .Entity = 1, .Bound = true}}};
  SavedActorCell ma{.Cell = a, .Ground = {.Key = 0, .Entity = 1, .Bound = true}};
  SavedActorCell mb{.Cell = b,
                    .Ground = {.Key = 200, .Entity = 2, .Bound = true},
                    .Air = {.Key = 100, .Entity = 1, .Bound = true}};
  putWord(mb, 0, 200);
  putWord(mb, 1, 100);
  SavedActorCell mc{.Cell = c, .Ground = {.Key = 300, .Entity = 1, .Bound = true}};
  putWord(mc, 0, 300);
  w.cellRecords = {ma, mb, mc};
  w.savedMotion.emplace();
  w.savedMotion->Motions = {{.Entity = 1}, {.Entity = 2}};
  w.savedMotion->Blocks = {{.Cell = a, .Dyn = 0x41}, {.Cell = b, .Dyn = 0xC1, .Static = 0x03}};

  clearTerminalRegistry(w, {1}, {0, 100});

  EXPECT_EQ(w.savedMotion->Motions[0].ActorAction, 16u);
  EXPECT_EQ(w.savedMotion->Motions[1].ActorAction, 0u);
  const SavedCellActorSlot none{};
  EXPECT_EQ(w.savedCellRecords[0].Ground, none);
  EXPECT_EQ(w.savedCellRecords[1].Ground,
            (SavedCellActorSlot{.Key = 200, .Entity = 2, .Bound = true}));
  EXPECT_EQ(w.savedCellRecords[1].Air, none);
  // Key 300 joins the cleared keys through the body's bound motion slot.
  EXPECT_EQ(w.savedCellRecords[2].Ground, none);
  ASSERT_EQ(w.cellRecords.size(), 3u);
  EXPECT_EQ(w.cellRecords[0].Ground, none);
  EXPECT_EQ(w.cellRecords[1].Ground.Key, 200u);
  EXPECT_EQ(w.cellRecords[1].Air, none);
  EXPECT_EQ(w.cellRecords[1].Payload[4], 200);
  EXPECT_EQ(w.cellRecords[1].Payload[8], 0);
  EXPECT_EQ(w.cellRecords[2].Payload[4], 0);
  EXPECT_EQ(p.Dynamic[a], 0x01);
  EXPECT_EQ(p.Dynamic[b], 0x41);
  EXPECT_EQ(p.Dynamic[c], 0x01);
  // The blocks are rebuilt from the planes: only b still blocks above the static bits.
  EXPECT_EQ(w.savedMotion->Blocks,
            (std::vector<SavedActorBlock>{{.Cell = b, .Dyn = 0x41, .Static = 0x03}}));

  // A second clearing finds nothing bound and changes nothing.
  const World once = w;
  clearTerminalRegistry(w, {1}, {100});
  EXPECT_EQ(w.savedCellRecords, once.savedCellRecords);
  EXPECT_EQ(w.cellRecords, once.cellRecords);
  EXPECT_EQ(p.Dynamic, once.savedCellPlanes->Dynamic);
}

TEST(TerminalRegistry, AUnitStillOnTheCellKeepsItsLayerBit) {
  struct Case {
    const char* name;
    std::int32_t hp;
    bool undying;
    Domain domain;
    bool off_map;
    std::uint8_t dynamic;
  };
  const Case cases[] = {
      {"nobody", 0, false, 0, false, 0x01},
      {"a living ground unit", 10, false, 0, false, 0x41},
      {"a living air unit", 10, false, 2, false, 0x01},
      {"a corpse at -10", -10, false, 0, false, 0x01},
      {"an undying unit at -10", -10, true, 0, false, 0x41},
      {"a dying unit at -9", -9, false, 0, false, 0x41},
      {"a living unit off the map", 10, false, 0, true, 0x01},
  };
  for (const Case& c : cases) {
    std::vector<Entity> units{decayedBody(1, 20, 20, 100)};
    if (c.hp != 0) {
      Entity o = simUnit(2, 19, 19);
      o.TokenSize = 2;  // covers (20, 20) from (19, 19)
      o.HP = c.hp;
      o.Undying = c.undying;
      o.Domain = c.domain;
      o.OffMap = c.off_map;
      units.push_back(o);
    }
    World w = heldCellWorld(std::move(units));
    ASSERT_TRUE(detachTerminalRegistry(w, 1, false)) << c.name;
    const std::uint16_t k = key(20, 20);
    EXPECT_EQ(w.savedCellPlanes->Dynamic[k], c.dynamic) << c.name;
    EXPECT_EQ(w.savedCellRecords[0].Ground, SavedCellActorSlot{}) << c.name;
    const std::vector<SavedActorBlock> blocks =
        c.dynamic > 15 ? std::vector<SavedActorBlock>{{.Cell = k, .Dyn = c.dynamic, .Static = 0x01}}
                       : std::vector<SavedActorBlock>{};
    EXPECT_EQ(w.savedMotion->Blocks, blocks) << c.name;
  }
}

TEST(TerminalRegistry, WithoutPlanesAnEmptiedMotionRecordIsDeleted) {
  World w = heldCellWorld({decayedBody(1, 20, 20, 100)});
  w.savedCellPlanes.reset();
  // A second record whose other layer is still held stays.
  SavedActorCell kept{.Cell = key(21, 20),
                      .Ground = {.Key = 100, .Entity = 1, .Bound = true},
                      .Air = {.Key = 400, .Entity = 5, .Bound = true}};
  w.cellRecords.push_back(kept);
  w.savedMotion->Blocks.push_back({.Cell = key(21, 20), .Dyn = 0xC1});
  ASSERT_TRUE(detachTerminalRegistry(w, 1, true));
  ASSERT_EQ(w.cellRecords.size(), 1u);
  EXPECT_EQ(w.cellRecords[0].Cell, key(21, 20));
  EXPECT_EQ(w.cellRecords[0].Air.Key, 400u);
  // Without planes the blocks are not rebuilt, only their layer bits cleared.
  EXPECT_EQ(w.savedMotion->Blocks,
            (std::vector<SavedActorBlock>{{.Cell = key(20, 20), .Dyn = 0x01, .Static = 0x01},
                                          {.Cell = key(21, 20), .Dyn = 0x81}}));
}

TEST(TerminalRegistry, DetachingSparesTheLivingAndTheFreshlyDead) {
  struct Case {
    const char* name;
    std::int32_t hp;
    DecayStage decay;
    bool decaying;
    bool cleared;
  };
  const Case cases[] = {
      {"alive", 10, 0, true, false},
      {"dying, detached from its group", -5, 1, false, false},
      {"dying, leaving the world", -5, 1, true, true},
      {"past dying", -25, 2, false, true},
  };
  for (const Case& c : cases) {
    Entity e = decayedBody(1, 20, 20, 100);
    e.HP = c.hp;
    e.Decay = c.decay;
    World w = heldCellWorld({e});
    ASSERT_TRUE(detachTerminalRegistry(w, 1, c.decaying)) << c.name;
    EXPECT_EQ(w.savedCellRecords[0].Ground.Key, c.cleared ? 0u : 100u) << c.name;
  }
  // An absent unit is passed over.
  World w = heldCellWorld({});
  ASSERT_TRUE(detachTerminalRegistry(w, 1, true));
  EXPECT_EQ(w.savedCellRecords[0].Ground.Key, 100u);
}

TEST(TerminalRegistry, RemovingADecayedBodyClearsItsRecords) {
  World w = heldCellWorld({decayedBody(1, 20, 20, 100), simUnit(2, 3, 3)});
  const Result<bool> all = remove(w, std::vector<EntityID>{1});
  ASSERT_TRUE(all) << all.error().message();
  EXPECT_TRUE(*all);
  ASSERT_EQ(w.entities.size(), 1u);
  EXPECT_EQ(w.savedCellRecords[0].Ground, SavedCellActorSlot{});
  EXPECT_EQ(w.savedCellPlanes->Dynamic[key(20, 20)], 0x01);
}

TEST(TerminalRegistry, ReconcilingGathersTheDeadFromEveryList) {
  // Cells 20..27 on row 20, each holding one key on the ground.
  const std::uint32_t keys[] = {100, 500, 510, 600, 700, 800, 900, 950};
  World w = simWorld({decayedBody(1, 2, 2, 100), simUnit(3, 4, 4)}, nullptr, 32, 32);
  w.entities[1].SourceBinding.Identity = 700;
  for (int i = 0; i < 8; ++i) {
    w.savedCellRecords.push_back(
        {.Cell = key(20 + i, 20), .Ground = {.Key = keys[i], .Bound = true}});
  }
  // A game dead record past dying (500) and one still dying (510).
  OriginalDeadRecord past{.ID = 7, .Source = {.Identity = 500}};
  past.Current.Stage = 2;
  past.Current.HP = -20;
  OriginalDeadRecord dying = past;
  dying.ID = 8;
  dying.Source.Identity = 510;
  dying.Current.Stage = 1;
  w.originalDead = {past, dying};
  // A restored terminal actor known by the key map only (600), one still above the cutoff (950).
  w.currentTerminalActors = {{.ID = 9, .HP = -12}, {.ID = 10, .HP = -9}};
  // The map's key for the living unit (800) and its own identity (700) are never cleared, even
  // when the map also gives 800 for a dead one; 900 belongs to nobody.
  const std::map<EntityID, std::uint32_t> key_map{{1, 0}, {3, 800}, {7, 800}, {9, 600}, {10, 950}};

  ReconcileTerminalActorRegistry(w, key_map);

  const bool cleared[] = {true, true, false, true, false, false, false, false};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(w.savedCellRecords[static_cast<std::size_t>(i)].Ground.Key == 0, cleared[i])
        << keys[i];
  }
}

}  // namespace
}  // namespace vellmark::sim
