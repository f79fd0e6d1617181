#include "formats/itempkt/itempkt.h"

#include <gtest/gtest.h>

#include "testkit/itemname_builder.h"

namespace vellmark::itempkt {
namespace {

using testkit::pktFile;
using testkit::pktJoin;
using testkit::pktOther;
using testkit::pktPrice;
using testkit::PktRecord;

TEST(Itempkt, ParsesFlagsAndPrices) {
  auto file = pktFile({
      {0x0101, 0x80, {}},
      {0x0202, 0x01, pktPrice(1500)},
      {0x0303, 0x02, pktJoin({pktOther(7, 1), pktPrice(10), pktOther(2, 0), pktPrice(0xFFFFFFFF)})},
      {0x0404, 0x03, pktJoin({pktOther(0, 9), pktOther(255, 255)})},
      {0x0505, 0x09, {}},
      {0x0101, 0x04, pktPrice(3)},  // replaces the first record
  });
  auto got = Parse(file);
  ASSERT_TRUE(got) << got.error().message();
  const std::map<std::uint16_t, Record> want = {
      {0x0101, {0x04, 3, true}},  {0x0202, {0x01, 1500, true}}, {0x0303, {0x02, 0xFFFFFFFF, true}},
      {0x0404, {0x03, 0, false}}, {0x0505, {0x09, 0, false}},
  };
  EXPECT_EQ(*got, want);

  auto empty = Parse(pktFile({}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(Itempkt, RefusesShortInput) {
  auto header = pktFile({});
  auto two = pktFile({{1, 0, pktPrice(5)}, {2, 0, pktPrice(6)}});  // second record at 21
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    const char* want;
  };
  const Case cases[] = {
      {"8 bytes", std::vector<std::uint8_t>(header.begin(), header.end() - 1),
       "itemname.pkt: short header"},
      {"head cut", std::vector<std::uint8_t>(two.begin(), two.begin() + 21 + 6),
       "itemname.pkt: short record at 21"},
      {"attributes cut", std::vector<std::uint8_t>(two.begin(), two.end() - 1),
       "itemname.pkt: short attributes at 21"},
      {"price cut", pktFile({{1, 0, {}}, {9, 0, {1, 0, 0, 0}}}), "itemname.pkt: short tag 1 at 16"},
      {"other tag cut", pktFile({{9, 0, {1, 2, 3, 4, 5, 7}}}), "itemname.pkt: short tag 7 at 9"},
  };
  for (const Case& c : cases) {
    auto got = Parse(c.data);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().message(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace vellmark::itempkt
