#include "formats/itemname/itemname.h"

#include <gtest/gtest.h>

#include "testkit/itemname_builder.h"

namespace vellmark::itemname {
namespace {

using Map = std::map<std::uint16_t, std::string>;
using testkit::itemCodes;
using testkit::itemNames;

TEST(Itemname, PairsCodesWithLines) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> codes;
    std::string names;
    Map want;
  };
  std::vector<std::uint8_t> odd = itemCodes({0x0102, 0xFFFF});
  odd.push_back(0x77);  // an odd last byte is ignored
  const Case cases[] = {
      {"more lines than codes",
       itemCodes({0x1234, 0x0001}),
       itemNames({"Sword", "Axe", "Bow"}),
       {{0x1234, "Sword"}, {0x0001, "Axe"}}},
      {"more codes than lines", itemCodes({1, 2, 3}), "One\nTwo", {{1, "One"}, {2, "Two"}}},
      {"empty line names nothing",
       itemCodes({1, 2, 3}),
       itemNames({"One", "", "Three"}),
       {{1, "One"}, {3, "Three"}}},
      {"CRLF", itemCodes({1, 2, 3}), itemNames({"One", "Two"}, "\r\n"), {{1, "One"}, {2, "Two"}}},
      {"only one CR dropped", itemCodes({1}), "A\r\r\n", {{1, "A\r"}}},
      {"later code wins",
       itemCodes({5, 6, 5}),
       itemNames({"first", "x", "second"}),
       {{5, "second"}, {6, "x"}}},
      {"odd byte", odd, itemNames({"a", "b", "c"}), {{0x0102, "a"}, {0xFFFF, "b"}}},
      {"blank line at end counts", itemCodes({1, 2}), "a\n\n", {{1, "a"}}},
      {"no names", itemCodes({1}), "", {}},
      {"no codes", {}, "a\nb\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.codes, c.names), c.want) << c.name;
}

}  // namespace
}  // namespace vellmark::itemname
