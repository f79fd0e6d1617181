#include "data/chargen.h"

#include <gtest/gtest.h>

namespace vellmark::data {
namespace {

TEST(Chargen, PointCostTable) {
  // Values 15 to 45; 42 and 45 land within 0.01 of the next integer and catch a cost
  // computed any other way than the rounded double power.
  const std::int32_t want[] = {2,  3,  3,  4,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17, 20,
                               23, 27, 31, 35, 40, 46, 53, 61, 71, 81, 93, 108, 124, 142, 164};
  for (std::int32_t v = 15; v <= 45; ++v) EXPECT_EQ(PointCost(v), want[v - 15]) << v;
  EXPECT_EQ(PointCost(1), 0);
  EXPECT_EQ(PointCost(0), 0);
  EXPECT_EQ(PointCost(-2147483647 - 1), 0);
  EXPECT_EQ(PointCost(2147483647), 0);  // infinite
  EXPECT_EQ(PointCost(200), 0);         // finite but beyond 32 bits
  EXPECT_EQ(PointCost(150), 386192326);
}

TEST(Chargen, SpreadCostAndLegality) {
  struct Case {
    StatBlock s;
    std::int32_t cost;
    bool legal;
  };
  const Case cases[] = {
      {{30, 30, 30, 30}, 80, true},   {{45, 45, 15, 15}, 332, false},
      {{40, 35, 30, 30}, 161, false}, {{35, 35, 30, 30}, 120, true},
      {{15, 15, 23, 42}, 120, true},  {{15, 15, 24, 42}, 121, true},
      {{15, 16, 26, 43}, 140, true},  {{15, 15, 27, 43}, 141, false},
      {{14, 30, 30, 30}, 62, false},  {{30, 30, 30, 46}, 248, false},
      {{15, 15, 15, 15}, 8, true},    {{-5, 30, 30, 30}, 60, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpreadCost(c.s), c.cost) << c.s.Body << " " << c.s.Reaction << " " << c.s.Mind;
    EXPECT_EQ(SpreadLegal(c.s), c.legal) << c.s.Body << " " << c.s.Reaction << " " << c.s.Mind;
  }
}

TEST(Chargen, SkillNames) {
  EXPECT_EQ(SkillNames(true)[0], "Fire");
  EXPECT_EQ(SkillNames(true)[4], "Astral");
  EXPECT_EQ(SkillNames(false)[0], "Blade");
  EXPECT_EQ(SkillNames(false)[2], "Bludgen");
  EXPECT_EQ(SkillNames(false)[4], "Shooting");
}

}  // namespace
}  // namespace vellmark::data
