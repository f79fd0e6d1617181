#include "mapload/decodeitem.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

TEST(DecodeItem, WordsByItemType) {
  testkit::DataBinBuilder bin;
  testkit::ItemRows(bin);  // material 0 "Iron", weapons 1 "Sword" and 2 "Bow", armour 1 "Helm"
  for (const char* name :
       {"Potion Big Healing", "Scroll Fire", "SuperScroll Ice", "Book Fire", "Ring of Fire"}) {
    bin.row(testkit::kMagicItems, {.name = name, .params = {10}});
  }
  auto t = testkit::TableOf(std::move(bin));
  ASSERT_TRUE(t) << t.error().message();

  const DecodedItem none;
  struct Case {
    std::uint16_t code;
    DecodedItem want;
  };
  const Case cases[] = {
      {0x0101, {"Sword", "Iron", "sword", "iron", true, 0}},
      {0x0102, {"Bow", "Iron", "bow", "iron", true, 0}},
      {0x1102, {"Bow", "#1", "bow", "", true, 0}},  // a material the table lacks
      {0x0109, {"", "Iron", "", "iron", true, 0}},  // a row the table lacks is still known
      {0x0401, {"Helm", "Iron", "helm", "iron", true, 0}},
      {0x0E01, {"Potions", "None", "potions", "none", false, 3}},
      {0x0E02, {"Scrolls", "None", "scrolls", "none", false, 4}},
      {0x0E03, {"Scrolls", "None", "scrolls", "none", false, 4}},
      {0x0E04, {"Books", "None", "books", "none", false, 5}},
      {0x0E05, {"Other items", "None", "otheritems", "none", false, 0}},
      {0x0E09, {"Other items", "None", "otheritems", "none", false, 0}},
      {0x0D01, none},  // type 13 names no table
      {0x0F01, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(DecodeItem(&*t, c.code), c.want);
  }
  EXPECT_EQ(DecodeItem(nullptr, 0x0101), none);
}

}  // namespace
}  // namespace vellmark::mapload
