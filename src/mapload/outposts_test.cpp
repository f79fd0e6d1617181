#include "mapload/outposts.h"

#include <gtest/gtest.h>

#include "data/table.h"

namespace vellmark::mapload {
namespace {

void putWords(std::vector<std::uint8_t>& b, std::initializer_list<std::uint32_t> words) {
  for (std::uint32_t v : words) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }
}

TEST(MapOutposts, SettingsFromTheMapAndTable) {
  const sim::OutpostMap none = Outposts(nullptr, nullptr);
  EXPECT_EQ(none, sim::OutpostMap{});

  zmp::Map m;
  m.Meta.Word70 = 2;
  // Two records: group, percent, flags, action; the action is not carried.
  putWords(m.Extension[0], {7, static_cast<std::uint32_t>(-25), 2, 9});
  putWords(m.Extension[0], {3, 40, 0x80, static_cast<std::uint32_t>(-1)});
  data::Table t;
  t.OutpostSpread = true;
  const sim::OutpostMap got = Outposts(&m, &t);
  EXPECT_TRUE(got.Runs);
  EXPECT_TRUE(got.Spread);
  EXPECT_EQ(got.Entries, (std::vector<sim::OutpostEntry>{{7, -25, 2}, {3, 40, 0x80}}));
  EXPECT_FALSE(got.IgnoresGate || got.AnyOwner || got.ProfileReturn || got.KeepsID);

  // Word70 of 1 does not run them; no table, no spread; a payload of 20 bytes gives no entries.
  m.Meta.Word70 = 1;
  m.Extension[0].resize(20);
  const sim::OutpostMap odd = Outposts(&m, nullptr);
  EXPECT_FALSE(odd.Runs);
  EXPECT_FALSE(odd.Spread);
  EXPECT_TRUE(odd.Entries.empty());
}

}  // namespace
}  // namespace vellmark::mapload
