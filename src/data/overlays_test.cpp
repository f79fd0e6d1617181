#include "data/overlays.h"

#include <gtest/gtest.h>

#include "data/tables_fixture_test.h"

namespace vellmark::data {
namespace {

using testkit::kArmors, testkit::kHumans;

TEST(EditedRows, PatchesCellsAndTextsOfExistingRows) {
  DataBinFixture db;
  db.builder.row(
      kHumans,
      {.name = "Guard", .params = std::vector<std::int32_t>(20, 1), .strings = {"a", "b"}});
  db.builder.row(kHumans, {.name = "Cook", .params = {5, 6}});
  db.parse();
  const Collection* base = db.humans();
  ASSERT_EQ(base->EntryStrings(1).size(), 10u);  // the Humans group pads its texts to ten

  std::map<int, RowEdit> edits;
  edits[1].Params = {{0, 9}, {40, 7}, {-1, 7}};
  edits[1].Cells = {{12, "late"}, {0, "first"}, {-3, "never"}};
  edits[0].Params = {{0, 99}};
  edits[3].Params = {{0, 99}};
  edits[2].Cells = {{1, "x"}};
  const EditedRows rows = NewEditedRows(base, edits);
  edits.clear();  // the layer keeps its own copies

  EXPECT_EQ(rows.Len(), 3);
  EXPECT_EQ(rows.EntryName(1), "Guard");
  const auto cells = rows.EntryParams(1);
  ASSERT_EQ(cells.size(), 20u);  // an edit past the end never lengthens the row
  EXPECT_EQ(cells[0], 9);
  EXPECT_EQ(cells[19], 1);
  const auto texts = rows.EntryStrings(1);
  ASSERT_EQ(texts.size(), 13u);
  EXPECT_EQ(texts[0], "first");
  EXPECT_EQ(texts[1], "b");
  EXPECT_EQ(texts[11], "");
  EXPECT_EQ(texts[12], "late");
  EXPECT_EQ(rows.EntryParams(0), base->EntryParams(0));
  EXPECT_EQ(rows.EntryParams(2), (std::vector<std::int32_t>{5, 6}));
  EXPECT_EQ(rows.EntryStrings(2)[1], "x");
  EXPECT_TRUE(rows.EntryParams(3).empty());
  EXPECT_EQ(rows.EntryName(3), "");

  const EditedRows nothing = NewEditedRows(nullptr, {{1, {.Params = {{0, 1}}}}});
  EXPECT_EQ(nothing.Len(), 0);
  EXPECT_EQ(nothing.EntryName(1), "");
  EXPECT_TRUE(nothing.EntryParams(1).empty());
}

TEST(RowOverlay, ReplacesAndAddsWholeRows) {
  DataBinFixture db;
  for (int i = 1; i < 30; ++i) {
    db.builder.row(kArmors, {.name = "Row" + std::to_string(i),
                             .params = {i, i},
                             .raw = {static_cast<std::uint8_t>(i)},
                             .strings = {}});
  }
  db.parse();
  const MaskTable* base = db.armors();
  ASSERT_EQ(base->Len(), 30);

  std::map<int, OverlayRow> rows;
  rows[3] = {.Name = "Plate", .Params = {}, .Raw = {}};
  rows[40] = {.Name = "Added", .Params = {1, 2, 3}, .Raw = {}};
  rows[0] = {.Name = "Zero", .Params = {1}, .Raw = {1}};
  rows[-2] = {.Name = "Neg", .Params = {1}, .Raw = {1}};
  rows[5] = {.Name = "Masked", .Params = {7}, .Raw = {0xAA, 0xBB}};
  const RowOverlay overlay = NewRowOverlay(base, rows);
  rows.clear();

  EXPECT_EQ(overlay.Len(), 41);
  EXPECT_EQ(overlay.EntryName(0), base->EntryName(0));
  EXPECT_EQ(overlay.EntryName(3), "Plate");
  EXPECT_TRUE(overlay.EntryParams(3).empty());                // overlaid even when empty
  EXPECT_EQ(overlay.EntryStrings(3), base->EntryStrings(3));  // texts stay the base's
  EXPECT_EQ(overlay.EntryRaw(3), base->EntryRaw(3));          // masks stay the base's
  EXPECT_EQ(overlay.EntryRaw(5), (std::vector<std::uint8_t>{0xAA, 0xBB}));
  EXPECT_EQ(overlay.EntryParams(4), (std::vector<std::int32_t>{4, 4}));
  for (int r = 30; r < 40; ++r) {
    EXPECT_EQ(overlay.EntryName(r), "") << r;
    EXPECT_TRUE(overlay.EntryParams(r).empty()) << r;
    EXPECT_TRUE(overlay.EntryRaw(r).empty()) << r;
  }
  EXPECT_EQ(overlay.EntryName(40), "Added");
  EXPECT_EQ(overlay.EntryParams(40), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_TRUE(overlay.EntryRaw(40).empty());
  EXPECT_TRUE(overlay.EntryStrings(40).empty());
  EXPECT_EQ(overlay.EntryName(41), "");

  const RowOverlay alone =
      NewRowOverlay(nullptr, {{2, {.Name = "Only", .Params = {1}, .Raw = {}}}});
  EXPECT_EQ(alone.Len(), 3);
  EXPECT_EQ(alone.EntryName(1), "");
  EXPECT_EQ(alone.EntryName(2), "Only");
}

TEST(RowOverlay, OverAnEditedTableHasNoMasks) {
  DataBinFixture db;
  db.builder.row(kArmors, {.name = "Helm", .params = {1}, .raw = {5, 0}});
  db.parse();
  const EditedRows edited = NewEditedRows(db.armors(), {});
  const RowOverlay overlay = NewRowOverlay(&edited, {});
  EXPECT_EQ(overlay.EntryName(1), "Helm");
  EXPECT_TRUE(overlay.EntryRaw(1).empty());  // the layer below is no mask table
  const RowOverlay direct = NewRowOverlay(db.armors(), {});
  EXPECT_EQ(direct.EntryRaw(1)[0], 5);
}

}  // namespace
}  // namespace vellmark::data
