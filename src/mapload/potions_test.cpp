#include "mapload/potions.h"

#include <gtest/gtest.h>

namespace vellmark::mapload {
namespace {

TEST(Potions, HeadroomUnderTheClassCaps) {
  const rules::Rules caps = rules::Rules{}.WithClassStatCaps();
  struct Case {
    const char* name;
    data::Profile profile;
    rules::Rules rules;
    data::StatBlock hero;
    data::StatBlock derived;
    std::array<std::int32_t, 4> want;
  };
  const std::vector<Case> cases = {
      {"a male fighter's caps",
       {.Fighter = true},
       caps,
       {40, 40, 40, 40},
       {45, 40, 40, 40},
       {12, 10, 8, 6}},
      {"equipment near 100 leaves less",
       {.Fighter = true},
       caps,
       {40, 40, 40, 40},
       {95, 99, 100, 40},
       {5, 1, 0, 6}},
      {"a female mage's caps",
       {.Female = true},
       caps,
       {40, 40, 40, 40},
       {40, 40, 40, 40},
       {6, 8, 10, 12}},
      {"without class caps all stats stop at 50",
       {},
       {},
       {20, 49, 50, 60},
       {20, 49, 50, 60},
       {30, 1, 0, 0}},
      {"never above 100", {}, {}, {-80, 0, 0, 0}, {-80, 0, 0, 0}, {100, 50, 50, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data::Hero hero;
    hero.Stats = c.hero;
    data::Derived derived;
    derived.Stats = c.derived;
    EXPECT_EQ(PotionHeadroom(c.profile, hero, derived, c.rules), c.want);
  }
}

}  // namespace
}  // namespace vellmark::mapload
