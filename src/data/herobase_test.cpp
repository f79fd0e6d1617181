#include "data/herobase.h"

#include <gtest/gtest.h>

#include "data/tables_fixture_test.h"

namespace vellmark::data {
namespace {

using testkit::kHumans;

// A Humans row of 26 parameters, all unset but body, type, face and sex.
std::vector<std::int32_t> humanCells(std::int32_t body, std::int32_t type, std::int32_t face,
                                     std::int32_t sex) {
  std::vector<std::int32_t> p(26, -1);
  p[0] = body;
  p[16] = type;
  p[17] = face;
  p[18] = sex;
  return p;
}

TEST(HeroBaseRows, EachKindReadsItsOwnRow) {
  DataBinFixture db;
  auto& b = db.builder;
  b.row(kHumans, {.name = "Guard", .params = humanCells(40, 1, 1, 0)});
  b.row(kHumans, {.name = "PC_Tovrin", .params = humanCells(31, 1, 2, 0)});
  b.row(kHumans, {.name = "PC_Selka", .params = humanCells(32, 1, 3, 1)});
  b.row(kHumans, {.name = "PC_Brannoc", .params = humanCells(33, 23, 4, 0)});
  b.row(kHumans, {.name = "PC_Tovrin", .params = humanCells(99, 1, 2, 0)});  // a later twin
  b.row(kHumans, {.name = "PC_Ilvessa", .params = {1, 2, 3}});  // too short for a definition
  db.parse();

  const struct {
    bool mage, female;
    int row;
    std::int32_t body;
  } cases[] = {{false, false, 2, 31}, {false, true, 3, 32}, {true, false, 4, 33}};
  for (const auto& c : cases) {
    const auto base = ChargenBase(db.humans(), c.mage, c.female);
    ASSERT_TRUE(base.has_value()) << c.row;
    EXPECT_EQ(base->Row, c.row);
    EXPECT_EQ(base->Def.Stats.Body, c.body);
  }
  EXPECT_EQ(ChargenBase(db.humans(), true, true), std::nullopt);
  EXPECT_EQ(ChargenBase(nullptr, false, false), std::nullopt);

  DataBinFixture lacking;
  lacking.builder.row(kHumans, {.name = "PC_Selka", .params = humanCells(32, 1, 3, 1)});
  lacking.parse();
  EXPECT_EQ(ChargenBase(lacking.humans(), true, true), std::nullopt);
  EXPECT_TRUE(ChargenBase(lacking.humans(), false, true).has_value());
}

}  // namespace
}  // namespace vellmark::data
