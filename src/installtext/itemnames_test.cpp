#include "installtext/itemnames.h"

#include <gtest/gtest.h>

#include <string>

#include "codepage/codepage.h"
#include "testkit/itemname_builder.h"
#include "testkit/mem_source.h"

namespace vellmark::installtext {
namespace {

TEST(ItemNames, KeysPairWithLines) {
  testkit::MemSource src;
  src.put("keys.bin", std::string("\x01\x01\x02\x01\x03\x01\x04", 7));
  src.put("main/text/itemname.txt", "one\r\ntwo\r\nthree\r\nfour\r\nfive");
  auto names = readItemNamesAt(&src, "keys.bin", {});
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (ItemNames{{0x0101, "one"}, {0x0102, "two"}, {0x0103, "three"}}));

  // A repeated key takes the later line; an empty line names nothing; the last line needs no
  // line end.
  const auto keys = testkit::itemCodes({7, 8, 7, 8, 9});
  src.put("keys.bin", std::string(keys.begin(), keys.end()));
  src.put("main/text/itemname.txt", "a\r\nb\nc\r\n\r\nlast");
  EXPECT_EQ(*readItemNamesAt(&src, "keys.bin", {}), (ItemNames{{7, "c"}, {8, "b"}, {9, "last"}}));
  src.put("main/text/itemname.txt", "a\nb\nc\nd\ne\n");
  EXPECT_EQ(readItemNamesAt(&src, "keys.bin", {})->at(9), "e");

  EXPECT_FALSE(readItemNamesAt(&src, "none.bin", {}));
  EXPECT_FALSE(readItemNamesAt(nullptr, "keys.bin", {}));
  src.files.erase("main/text/itemname.txt");
  EXPECT_FALSE(readItemNamesAt(&src, "keys.bin", {}));
}

TEST(ItemNames, SecondGameRussianNamesBecomeFontBytes) {
  testkit::MemSource src;
  src.put("keys.bin", std::string("\x01\x01", 2));
  const std::string raw = *codepage::encode(codepage::Page::CP1251, "\u041c\u0435\u0447\r\n");
  src.put("main/text/itemname.txt", raw);
  auto names = readItemNamesAt(&src, "keys.bin", TextCode{1251, 866, 0});
  ASSERT_TRUE(names);
  EXPECT_EQ(names->at(0x0101), *codepage::encode(codepage::Page::CP866, "\u041c\u0435\u0447"));
  EXPECT_EQ(readItemNamesAt(&src, "keys.bin", TextCode{})->at(0x0101), raw.substr(0, 3));
}

}  // namespace
}  // namespace vellmark::installtext
