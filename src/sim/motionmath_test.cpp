#include <gtest/gtest.h>

#include "sim/heading.h"
#include "sim/profile.h"
#include "sim/speedword.h"
#include "sim/steprate.h"
#include "sim/turnstep.h"

namespace vellmark::sim {
namespace {

TEST(TurnStep, Table) {
  struct Case {
    int facing, desired, rate;
    bool in_progress;
    int want_facing, want_ticks;
  } cases[] = {
      {0, 32, 4, false, 32, 1},     // short new turns complete at once
      {0, 96, 4, false, 4, 24},     // one step of 4, 96/4 ticks
      {0, 128, 16, false, 16, 8},   // a half turn moves up
      {0, 192, 16, false, 240, 4},  // the short way round is down
      {0, 20, 4, true, 4, 5},       // in progress: no short-cut
      {10, 10, 4, true, 10, 0},     // arrived
      {0, 100, 0, false, 100, 1},   // rate byte 0 snaps
      {250, 10, 8, true, 2, 2},     // across 0, upwards
      {0, 100, 200, true, 100, 1},  // the step never overshoots
  };
  for (const auto& c : cases) {
    auto r = turnStep(static_cast<std::uint8_t>(c.facing), static_cast<std::uint8_t>(c.desired),
                      static_cast<std::uint8_t>(c.rate), c.in_progress);
    EXPECT_EQ(r.facing, c.want_facing) << c.facing << "->" << c.desired << " @" << c.rate;
    EXPECT_EQ(r.ticks, c.want_ticks) << c.facing << "->" << c.desired << " @" << c.rate;
  }
}

TEST(Heading, OfVectorsAndDirections) {
  struct Case {
    std::int64_t dx, dy;
    std::int32_t want;
  } cases[] = {{3, 1, 64},  {2, 1, 96},   {1, -3, 0},    {0, 5, -128}, {-1, 1, -96},
               {0, 0, -32}, {-5, 2, -64}, {-1, -1, -32}, {2, -2, 32}};
  for (const auto& c : cases) {
    EXPECT_EQ(headingOf(c.dx, c.dy), c.want) << c.dx << "," << c.dy;
  }
  // Direction k is the sign table's entry and has offset of those signs.
  for (int k = 0; k < 8; ++k) {
    auto off = directionOffset(static_cast<std::uint8_t>(k));
    EXPECT_EQ(directionOf(off.dx * 7, off.dy * 3), k);
  }
  EXPECT_FALSE(directionOf(0, 0).has_value());
}

TEST(StepRate, TicksPerStep) {
  struct Case {
    int rate;
    bool diagonal;
    int want;
  } cases[] = {{63, false, 5}, {63, true, 6},  {1, false, 256}, {1, true, 256},
               {32, false, 8}, {32, true, 12}, {46, true, 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(stepTicks(c.rate, c.diagonal), c.want) << c.rate << " " << c.diagonal;
  }
}

TEST(StepRate, RateLawOfBothGames) {
  struct Case {
    int row;
    bool non_ground;
    int speed, cost_from, cost_to, h_from, h_to;
    int want;
  } cases[] = {
      {0, false, 4, 8, 8, 0, 0, 4},      // 32 / 8
      {0, false, 4, 8, 8, 10, 0, 4},     // 32 + 5 = 37, / 8
      {0, false, 4, 1, 1, 0, 3, 30},     // 32 + floor(-96 / 64) = 30, / 1
      {1, false, 4, 1, 1, 0, 3, 31},     // 32 - (96 >> 6) = 31: the second game rounds up hill
      {0, false, 4, 1, 1, 200, 0, 16},   // 200 is -56 as a signed byte, clamped to -32
      {0, false, 4, 0, 0, 0, 0, 4},      // no cost: divide by 8
      {0, false, 4, 200, 100, 0, 0, 1},  // 300 mod 256 = 44, / 2 = 22: 32 / 22
      {0, false, 40, 1, 1, 0, 0, 63},    // clamped to 63
      {0, false, 0, 8, 8, 0, 0, 1},      // clamped to 1
      {0, true, 70, 8, 8, 0, 0, 63},     // not ground: the speed, clamped
      {1, true, 12, 200, 200, 9, 0, 12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(newGameProfile(static_cast<std::uint8_t>(c.row))
                  .rateOf(c.non_ground ? 1 : 0, 8, c.speed, static_cast<std::uint8_t>(c.cost_from),
                          static_cast<std::uint8_t>(c.cost_to), static_cast<std::uint8_t>(c.h_from),
                          static_cast<std::uint8_t>(c.h_to)),
              c.want)
        << "speed " << c.speed << " costs " << c.cost_from << "," << c.cost_to << " heights "
        << c.h_from << "," << c.h_to << " row " << c.row;
  }
}

TEST(SpeedWord, HumanUnderLoad) {
  struct Case {
    int speed, modifier, load, capacity;
    int word, modifier_back;
  } cases[] = {
      {20, 0, 45, 10, 16, 0},  // 20 - 45/10
      {20, 0, 300, 10, 6, 0},  // never below 6
      {20, 5, 3, 10, 20, 5},   // below capacity: speed - modifier + modifier
      {0, 5, 30, 10, 0, 5},    // no speed: unchanged
      {20, 5, 30, 0, 20, 5},   // no capacity: unchanged
      {5, -20, 10, 1, -5, 0},  // 25 - 10 = 15, -20: negative word drops the modifier
  };
  for (const auto& c : cases) {
    auto r = humanSpeedWord(c.speed, c.modifier, c.load, c.capacity);
    EXPECT_EQ(r.word, c.word) << c.speed << "/" << c.modifier << "/" << c.load;
    EXPECT_EQ(r.modifier, c.modifier_back) << c.speed << "/" << c.modifier << "/" << c.load;
  }
}

}  // namespace
}  // namespace vellmark::sim
