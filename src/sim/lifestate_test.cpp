#include "sim/lifestate.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "sim/world.h"

namespace vellmark::sim {
namespace {

TEST(LifeStateTest, HoldsTable) {
  struct Case {
    std::int64_t hp, max;
    bool undying;
    // States 0..11, as the table reads.
    const char* holds;
  };
  // Columns: 0 alive, 1 living, 2 downed, 3 dead, 4 <=0, 5 >0, 6 negative, 7 corpse, 8 <-600,
  // 9 <-10000, 10 >=0, 11 <-10.
  const Case cases[] = {
      {0, 0, false, "100010000010"},        // zero health without a maximum is alive
      {0, 10, false, "001010000010"},       // downed, not alive, not dead
      {5, 10, false, "110001000010"},       // alive and living
      {-1, 10, false, "000110100000"},      // dead
      {-500, 10, true, "110010110001"},     // undying at -500: alive, living, corpse, not dead
      {-10, 10, false, "000110110000"},     // a corpse, not past -10
      {-11, 10, false, "000110110001"},     // state 11
      {-601, 10, false, "000110111001"},    // past removal
      {-10001, 10, false, "000110111101"},  // past ten thousand
      {-2147483648LL, 10, false, "000110011101"},  // the lowest 32-bit value is not "negative"
  };
  for (const auto& c : cases) {
    for (int s = 0; s < 12; ++s) {
      EXPECT_EQ(Holds(static_cast<LifeState>(s), c.hp, c.max, c.undying), c.holds[s] == '1')
          << "hp " << c.hp << " max " << c.max << " undying " << c.undying << " state " << s;
    }
  }
  for (int s : {12, 200, 255}) {
    EXPECT_FALSE(Holds(static_cast<LifeState>(s), 1, 1, true)) << s;
    EXPECT_FALSE(Holds(static_cast<LifeState>(s), -20000, 1, false)) << s;
  }
}

TEST(LifeStateTest, UnitPredicates) {
  struct Case {
    std::int32_t hp, max;
    bool undying;
    std::uint8_t decay;
    std::uint16_t dwell;
    bool ordinary, restorative, dying, restorable;
  };
  const Case cases[] = {
      {5, 10, false, 0, 0, true, true, false, false},
      {0, 10, false, 1, 3, true, true, true, true},    // downed and dying
      {-9, 10, false, 1, 0, true, true, false, true},  // no dwell left: not dying
      {-10, 10, false, 1, 3, false, false, true, false},
      {-10, 10, true, 0, 0, true, true, false, false},  // undying counts as alive
      {-3, 0, false, 0, 0, true, false, false, false},  // no maximum: not restorative
  };
  for (const auto& c : cases) {
    Entity e;
    e.HP = c.hp;
    e.MaxHP = c.max;
    e.Undying = c.undying;
    e.Decay = c.decay;
    e.Dwell = c.dwell;
    EXPECT_EQ(OrdinaryTargetable(e), c.ordinary) << c.hp;
    EXPECT_EQ(restorativeTargetable(e), c.restorative) << c.hp;
    EXPECT_EQ(Dying(e), c.dying) << c.hp;
    EXPECT_EQ(Restorable(e), c.restorable) << c.hp;
    EXPECT_EQ(Alive(e), Holds(LifeState::Alive, c.hp, c.max, c.undying));
  }
}

}  // namespace
}  // namespace vellmark::sim
