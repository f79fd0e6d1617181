#include "sim/nativecells.h"

#include <gtest/gtest.h>

#include "sim/motionfixtures_test.h"
#include "sim/motions.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using namespace motiontest;

std::uint32_t payloadKey(const SavedActorCell& c, bool air) {
  const std::size_t at = air ? 8 : 4;
  return static_cast<std::uint32_t>(c.Payload[at] | c.Payload[at + 1] << 8 |
                                    c.Payload[at + 2] << 16 | c.Payload[at + 3] << 24);
}

// Unit 1 (identity 0x101) with a motion the engine has taken over; the game's records still hold
// it at (3, 9), while it stands at (5, 9). Unit 2 has no identity and no motion.
World movedWorld() {
  Entity walker = testkit::simUnit(1, 5, 9);
  walker.SourceBinding.Identity = 0x101;
  World w = testkit::simWorld({walker, testkit::simUnit(2, 9, 12)});
  SavedActorMotion m = standing(1, 3, 9);
  m.Current = false;
  w.savedMotion = SavedActorMotionState{.Motions = {m}};
  w.cellRecords = {slotCell(key(3, 9), 0x101, 1)};
  w.cellRecords[0].Payload[2] = 1;  // a spell layer keeps the record
  SavedCellPlanes p;
  for (std::size_t i = 0; i < p.CostKnown.size(); ++i) p.CostKnown[i] = 1;
  p.Dynamic[key(3, 9)] = 0x60;
  p.Dynamic[key(9, 12)] = 0x0F;
  w.savedCellPlanes = std::move(p);
  return w;
}

TEST(NativeActorCells, AMovedUnitTakesItsSlotAlong) {
  World w = movedWorld();
  ReconcileNativeActorRegistry(w, nullptr);
  const SavedActorCell* old_cell = motionCell(w, key(3, 9));
  ASSERT_NE(old_cell, nullptr);
  EXPECT_EQ(old_cell->Ground, SavedActorSlot{});
  EXPECT_EQ(payloadKey(*old_cell, false), 0u);
  EXPECT_EQ(w.savedCellPlanes->Dynamic[key(3, 9)], 0x20) << "the ground bit is cleared";
  const SavedActorCell* new_cell = motionCell(w, key(5, 9));
  ASSERT_NE(new_cell, nullptr);
  EXPECT_EQ(new_cell->Ground, (SavedActorSlot{0x101, 1, true}));
  EXPECT_EQ(payloadKey(*new_cell, false), 0x101u);
  EXPECT_EQ(w.savedCellPlanes->Dynamic[key(5, 9)], 0x60);
  EXPECT_EQ(w.savedMotion->Blocks,
            (std::vector<SavedActorBlock>{{key(3, 9), 0x20, 0}, {key(5, 9), 0x60, 0x20}}))
      << "rebuilt from the planes; (9, 12) with a dynamic byte of 15 is left out";

  // A second pass finds everything in place and changes nothing.
  const World settled = w;
  ReconcileNativeActorRegistry(w, nullptr);
  EXPECT_EQ(w.cellRecords, settled.cellRecords);
  EXPECT_EQ(w.savedCellPlanes, settled.savedCellPlanes);
}

TEST(NativeActorCells, IdentitiesComeFromTheSaveOrTheSlots) {
  // Without an identity of its own the unit takes the one the save gives, else its slot's key.
  for (const bool given : {true, false}) {
    World w = movedWorld();
    w.entities[0].SourceBinding.Identity = 0;
    const GivenIdentities ids = {{1, 0x101}};
    ReconcileNativeActorRegistry(w, given ? &ids : nullptr);
    ASSERT_NE(motionCell(w, key(5, 9)), nullptr) << given;
    EXPECT_EQ(motionCell(w, key(5, 9))->Ground, (SavedActorSlot{0x101, 1, true})) << given;
  }
  // A slot that carries another unit's key stays as it is.
  World w = movedWorld();
  w.cellRecords.push_back(slotCell(key(5, 9), 0x999, 7));
  ReconcileNativeActorRegistry(w, nullptr);
  EXPECT_EQ(motionCell(w, key(5, 9))->Ground, (SavedActorSlot{0x999, 7, true}));
}

TEST(NativeActorCells, KeysOfUnknownUnitsAndStaleKeylessSlots) {
  // Without planes only the keys go: unit 2 has neither identity nor motion.
  World bare = movedWorld();
  bare.savedCellPlanes.reset();
  bare.cellRecords.push_back(slotCell(key(9, 12), 0x55, 2));
  ReconcileNativeActorRegistry(bare, nullptr);
  EXPECT_EQ(motionCell(bare, key(9, 12))->Ground, (SavedActorSlot{0, 2, true}));
  EXPECT_EQ(payloadKey(*motionCell(bare, key(9, 12)), false), 0u);
  EXPECT_EQ(motionCell(bare, key(3, 9))->Ground, (SavedActorSlot{0x101, 1, true}))
      << "nothing else moves without planes";

  // With planes a keyless slot naming an off-map unit is cleared and the unit bound nowhere.
  World w = movedWorld();
  w.entities[1].OffMap = true;
  w.cellRecords.push_back(slotCell(key(9, 12), 0, 2));
  w.savedCellPlanes->Dynamic[key(9, 12)] = 0x60;
  ReconcileNativeActorRegistry(w, nullptr);
  EXPECT_EQ(motionCell(w, key(9, 12))->Ground, SavedActorSlot{});
  EXPECT_EQ(w.savedCellPlanes->Dynamic[key(9, 12)], 0x20);
  for (const SavedActorCell& c : w.cellRecords) EXPECT_NE(c.Ground.Entity, 2u) << c.Cell;
}

}  // namespace
}  // namespace vellmark::sim
