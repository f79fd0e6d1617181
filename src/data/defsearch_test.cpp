#include "data/defsearch.h"

#include <gtest/gtest.h>

#include "data/rowstable_test.h"

namespace vellmark::data {
namespace {

// A row of `n` cells, zero but for the given ones.
std::vector<std::int32_t> cells(std::size_t n,
                                std::vector<std::pair<std::size_t, std::int32_t>> set) {
  std::vector<std::int32_t> c(n, 0);
  for (auto [i, v] : set) c.at(i) = v;
  return c;
}

TEST(DefinitionSearch, UnitsByTypeFaceAndServerIdentity) {
  RowsTable units({
      {"Row0", cells(56, {{29, 4}, {30, 2}, {55, 900}})},  // row 0 is never a result
      {"", cells(56, {{29, 4}, {30, 2}, {55, 900}})},      // nameless rows take no part
      {"Short", cells(30, {{29, 4}})},                     // no cell 30
      {"NoServer", cells(55, {{29, 5}})},                  // no cell 55
      {"Orc", cells(56, {{29, 4}, {30, 2}, {55, 900}})},
      {"Orc2", cells(56, {{29, 4}, {30, 2}, {55, 900}})},
  });
  EXPECT_EQ(FindUnit(&units, 4, 2), 4);
  EXPECT_EQ(FindUnit(&units, 4, 0), 0);  // the short row lacks cell 30
  EXPECT_EQ(FindUnitByServerID(&units, 900), 4);
  EXPECT_EQ(FindUnitByServerID(&units, 0), 0);  // rows without cell 55 never match
  EXPECT_EQ(FindUnit(&units, 7, 7), 0);
  EXPECT_EQ(FindUnit(nullptr, 4, 2), 0);
  EXPECT_EQ(FindUnitByServerID(nullptr, 900), 0);
}

TEST(DefinitionSearch, HumansByTypeFirstAndByServerIdentityLast) {
  std::vector<RowsTable::Row> rows(8, {"Human", cells(25, {})});
  rows[0] = {"Row0", cells(25, {{16, 9}, {24, 70}})};
  rows[3].params = cells(25, {{16, 6}, {24, 70}});
  rows[7].params = cells(25, {{16, 6}, {24, 70}});
  rows[5] = {"", cells(25, {{16, 8}, {24, 80}})};
  RowsTable humans(rows);
  EXPECT_EQ(FindHumanByType(&humans, 6), 3);
  EXPECT_EQ(FindHumanByServerID(&humans, 70), 7);
  EXPECT_EQ(FindHumanByType(&humans, 9), 0);
  EXPECT_EQ(FindHumanByServerID(&humans, 80), 0);
  EXPECT_EQ(FindHumanByServerID(nullptr, 70), 0);
}

}  // namespace
}  // namespace vellmark::data
