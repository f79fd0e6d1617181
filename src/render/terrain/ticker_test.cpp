#include "render/terrain/ticker.h"

#include <gtest/gtest.h>

namespace vellmark::terrain {
namespace {

TEST(Ticker, AccumulatesWholeTicks) {
  Ticker t = NewTicker(62000);
  EXPECT_EQ(t.AdvanceMicros(100000), 1);
  EXPECT_EQ(t.Remainder(), 38000);
  EXPECT_EQ(t.AdvanceMicros(30000), 1);
  EXPECT_EQ(t.Remainder(), 6000);
  EXPECT_EQ(t.Count(), 2u);
  EXPECT_EQ(t.AdvanceMicros(0), 0);
  EXPECT_EQ(t.AdvanceMicros(-5), 0);
  EXPECT_EQ(t.Remainder(), 6000);
  t.AdvanceOne();
  EXPECT_EQ(t.Count(), 3u);
  EXPECT_EQ(t.Remainder(), 6000);
  t.SetPeriod(0);
  EXPECT_EQ(t.Period(), 1);
  t.Restore(0xFFFFFFFFu, 0);
  EXPECT_EQ(t.AdvanceMicros(2), 2);
  EXPECT_EQ(t.Count(), 1u);  // the count wraps
  t.ResetPhase();
  EXPECT_EQ(t.Remainder(), 0);
  Ticker huge = NewTicker(3);
  huge.Restore(0, 2);
  EXPECT_EQ(huge.AdvanceMicros(INT64_MAX), INT64_MAX / 3);
}

TEST(Ticker, SpeedsAndLadder) {
  const std::int64_t want[17] = {1000000, 500000, 250000, 125000, 100000, 83000,
                                 71000,   62000,  50000,  41000,  35000,  31000,
                                 15625,   7812,   3906,   1953,   976};
  for (int k = 0; k < 17; ++k) EXPECT_EQ(CadencePeriod(k), want[k]) << k;
  EXPECT_EQ(CadencePeriod(-3), 1000000);
  EXPECT_EQ(CadencePeriod(40), 976);
  struct Rung {
    std::int64_t period, rung;
  };
  for (const Rung r : {Rung{62000, 7}, Rung{70000, 7}, Rung{2000000, 0}, Rung{1, 16}}) {
    EXPECT_EQ(CadenceRung(r.period), r.rung) << r.period;
  }
  EXPECT_EQ(SpeedIndexOf(62000), (std::pair<std::int64_t, bool>{4, true}));
  EXPECT_EQ(SpeedIndexOf(83333), (std::pair<std::int64_t, bool>{0, false}));
  EXPECT_EQ(SpeedIndexOf(15625), (std::pair<std::int64_t, bool>{0, false}));
  EXPECT_EQ(SpeedIndexPeriod(9), 31000);
  EXPECT_EQ(TicksPerSecond(-1), 8);
  EXPECT_EQ(RateOf(976), 1024);
  EXPECT_EQ(RateOf(0), 1024);
  EXPECT_EQ(RateOf(2000000), 1);
}

TEST(Ticker, WaterCyclesThroughItsGroups) {
  struct Case {
    std::uint16_t word;
    std::int64_t col, row;
    std::uint32_t count;
    AnimatedTile want;
  };
  const Case cases[] = {
      {0x0245, 0, 0, 0, {36, 5, true}},  // group 9: phase 1
      {0x0245, 0, 0, 4, {40, 5, true}},   {0x0245, 0, 0, 12, {32, 5, true}},
      {0x0245, 1, 1, 0, {44, 5, true}},    // (9 + 2) & 3 = 3
      {0x0A30, 0, 0, 0, {163, 0, false}},  // group 40 is not limited
      {0x0071, 5, 5, 99, {7, 1, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveAnimated(c.word, c.col, c.row, c.count), c.want) << c.word << " " << c.count;
  }
}

}  // namespace
}  // namespace vellmark::terrain
