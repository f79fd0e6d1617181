#include "sim/currentcells.h"

#include <gtest/gtest.h>

#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

SavedCellRecord record(std::uint16_t cell, std::uint32_t sack = 0) {
  return SavedCellRecord{.Cell = cell, .LayerCount = 1, .Sack = sack};
}

TEST(CurrentCells, ImportSortsAndRefusesRepeatedKeys) {
  World w = testkit::simWorld({});
  const std::vector<SavedCellRecord> given = {record(0x0504), record(0x0102), record(0x0300)};
  ASSERT_TRUE(ImportOriginalCellRecords(w, given));
  EXPECT_EQ(SavedCellRecords(w),
            (std::vector<SavedCellRecord>{record(0x0102), record(0x0300), record(0x0504)}));

  const std::vector<SavedCellRecord> twice = {record(0x0203, 1), record(0x0100), record(0x0203, 2)};
  const Status s = ImportOriginalCellRecords(w, twice);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message(), "sim: saved cell records have duplicate key 0203");
  EXPECT_EQ(w.savedCellRecords.size(), 3u) << "the previous list stays";
}

TEST(CurrentCells, ReplacementMustBeInKeyOrder) {
  struct Case {
    const char* name;
    std::vector<SavedCellRecord> records;
    const char* message;  // null: accepted
  };
  const Case cases[] = {
      {"ordered", {record(0x0001), record(0x0100)}, nullptr},
      {"empty", {}, nullptr},
      {"unsorted",
       {record(0x0100), record(0x0001)},
       "sim: saved cell record 1 has key 0001, not past its predecessor's 0100"},
      {"repeated",
       {record(0x0001), record(0x0203), record(0x0203)},
       "sim: saved cell record 2 has key 0203, not past its predecessor's 0203"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = testkit::simWorld({});
    w.savedCellRecords = {record(0x0707)};
    const Status s = SetSavedCellRecords(w, c.records);
    if (c.message == nullptr) {
      ASSERT_TRUE(s);
      EXPECT_EQ(w.savedCellRecords, c.records);
    } else {
      ASSERT_FALSE(s);
      EXPECT_EQ(s.error().message(), c.message);
      EXPECT_EQ(w.savedCellRecords, std::vector<SavedCellRecord>{record(0x0707)});
    }
  }
}

TEST(CurrentCells, EditsFindTheirRecord) {
  World w = testkit::simWorld({});
  ASSERT_TRUE(SetSavedCellRecords(w, std::vector<SavedCellRecord>{record(0x0101), record(0x0202)}));
  syncCurrentCellActor(w, 0x0202, true, 44, 9, true);
  syncCurrentCellActor(w, 0x0202, false, 45, 8, false);
  syncCurrentCellSack(w, 0x0101, 0x52001010);
  syncCurrentCellSack(w, 0x0303, 1);  // no record: nothing
  EXPECT_EQ(w.savedCellRecords[1].Air, (SavedCellActorSlot{.Key = 44, .Entity = 9, .Bound = true}));
  EXPECT_EQ(w.savedCellRecords[1].Ground, (SavedCellActorSlot{.Key = 45, .Entity = 8}));
  EXPECT_EQ(w.savedCellRecords[0].Sack, 0x52001010u);
  removeCurrentCellRecord(w, 0x0303);
  removeCurrentCellRecord(w, 0x0101);
  ASSERT_EQ(w.savedCellRecords.size(), 1u);
  EXPECT_EQ(w.savedCellRecords[0].Cell, 0x0202);
}

}  // namespace
}  // namespace vellmark::sim
