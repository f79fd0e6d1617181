#include "data/table.h"

#include <gtest/gtest.h>

#include "testkit/databin_builder.h"

namespace vellmark::data {
namespace {

databin::File parsedBin() {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kUnits, {.name = "Bat", .params = {1, 2}, .strings = {"a", "b"}});
  bin.row(testkit::kHumans, {.name = "Knight", .params = {7}});
  bin.group(testkit::kSpells).count = 0;
  auto parsed = databin::ParseWith(bin.bytes(), {});
  EXPECT_TRUE(parsed) << parsed.error().message();
  return parsed ? std::move(*parsed) : databin::File{};
}

TEST(Table, CopiesShareTheirCollectionsAndOutliveTheOriginal) {
  auto original = std::make_unique<Table>();
  original->setData(parsedBin());
  original->Names = installtext::ItemNames{{0x0101, "Short Sword"}};
  original->NPCNames = std::vector<std::string>{"Borin"};

  Table copy = *original;
  EXPECT_EQ(copy.Data, original->Data);
  EXPECT_EQ(copy.Units, original->Units);
  EXPECT_TRUE(copy.Names.sameAs(original->Names));

  // A copy that replaces one collection leaves the original's alone.
  Table renamed = copy;
  renamed.Names = installtext::ItemNames{{0x0101, "Long Sword"}};
  EXPECT_FALSE(renamed.Names.sameAs(copy.Names));
  EXPECT_EQ(copy.Names->at(0x0101), "Short Sword");
  EXPECT_TRUE(renamed.NPCNames.sameAs(copy.NPCNames));

  // The group views point into the shared file, not into the table they were made in.
  original.reset();
  ASSERT_NE(copy.Units, nullptr);
  EXPECT_EQ(copy.Units->EntryName(1), "Bat");
  EXPECT_EQ(copy.Humans->EntryParams(1).at(0), 7);
  EXPECT_EQ((*copy.NPCNames)[0], "Borin");
}

TEST(Table, UnsetCollectionsReadEmpty) {
  const Table t;
  EXPECT_TRUE(t.Names->empty());
  EXPECT_TRUE(t.ItemRecords->empty());
  EXPECT_TRUE(t.NPCNames->empty());
  EXPECT_EQ(t.NPC->Len(), 0);
  EXPECT_TRUE(t.NPCCatalog->Entries.empty());
  EXPECT_EQ(t.Units, nullptr);
  EXPECT_EQ(t.Data, nullptr);
}

}  // namespace
}  // namespace vellmark::data
