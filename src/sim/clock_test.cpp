#include "sim/clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/tick.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::dialectScript;
using testkit::simUnit;
using testkit::simWorld;

World clockTestWorld(int game, std::uint64_t tick) {
  World w = simWorld({simUnit(1, 2, 2)}, game == 1 ? dialectScript(1) : nullptr);
  w.tick = tick;
  return w;
}

ScriptTrace stepTraced(World& w) {
  ScriptTrace trace;
  auto st = stepWorld(w, {}, &trace, nullptr, nullptr);
  EXPECT_TRUE(st.has_value()) << st.error().message();
  return trace;
}

TEST(ClockTest, FirstGamePhases) {
  struct Case {
    std::uint32_t start;
    bool pass;            // the script pass runs in this step
    bool just_ran;        // ScriptPassJustRan after the step
    bool report;          // the outcome report runs at the end phase
    std::uint32_t after;  // the sub-tick after the step
  };
  const Case cases[] = {
      {5, false, false, false, 6},
      {6, true, true, false, 7},
      {14, false, false, true, 15},
      {15, false, false, false, 16},
      {0xFFFFFFFF, false, false, false, 0},
      // Past 2^31 the phases keep their places in the cycle.
      {0x80000006u, true, true, false, 0x80000007u},
      {0x8000000Eu, false, false, true, 0x8000000Fu},
  };
  for (const auto& c : cases) {
    World w = clockTestWorld(0, c.start);
    const std::uint32_t full = w.fullTick;
    const ScriptTrace t = stepTraced(w);
    EXPECT_EQ(t.Tick, c.start) << c.start;
    EXPECT_EQ(t.Pass, c.pass) << c.start;
    EXPECT_EQ(t.Report, c.report) << c.start;
    EXPECT_EQ(w.tick, c.after) << c.start;
    EXPECT_EQ(ScriptPassJustRan(w), c.just_ran) << c.start;
    EXPECT_EQ(w.fullTick, full + (c.report ? 1 : 0)) << c.start;
  }
}

TEST(ClockTest, SecondGamePhases) {
  World w = clockTestWorld(1, 0);
  EXPECT_FALSE(ScriptPassJustRan(w));
  std::vector<std::uint64_t> passes, reports;
  for (int i = 0; i < 32; ++i) {
    const std::uint64_t start = w.tick;
    const ScriptTrace t = stepTraced(w);
    EXPECT_EQ(t.Tick, start);
    if (t.Pass) passes.push_back(start);
    if (t.Report) reports.push_back(start);
    EXPECT_EQ(ScriptPassJustRan(w), start % 16 == 6) << start;
  }
  EXPECT_EQ(passes, (std::vector<std::uint64_t>{6, 22}));
  EXPECT_EQ(reports, (std::vector<std::uint64_t>{15, 31}));
  EXPECT_EQ(w.tick, 32u);
  EXPECT_EQ(w.fullTick, 0u);
  EXPECT_FALSE(w.hasSessionClock);
  // The native tick does not wrap at 32 bits.
  World big = clockTestWorld(1, 0xFFFFFFFFULL);
  stepTraced(big);
  EXPECT_EQ(big.tick, 0x100000000ULL);
}

TEST(ClockTest, OutcomeRows) {
  struct Case {
    int game;
    std::uint32_t won, lost;
    std::uint8_t outcome, want;
  };
  const Case cases[] = {
      // First game: exactly 1 counts.
      {0, 1, 0, 0, 1},
      {0, 2, 0, 0, 0},
      {0, 1, 1, 0, 2},
      {0, 0, 2, 0, 0},
      {0, 0, 1, 1, 2},  // won is evaluated again and can become lost
      {0, 1, 0, 2, 2},  // lost is never evaluated again
      // Second game: any positive loss, any nonzero win.
      {1, 2, 0, 0, 1},
      {1, 0, 3, 0, 2},
      {1, 5, 3, 1, 2},
      {1, 7, 0, 2, 2},
  };
  for (const auto& c : cases) {
    World w = clockTestWorld(c.game, c.game == 1 ? 15 : 14);
    w.won = c.won;
    w.lost = c.lost;
    w.outcome = c.outcome;
    const ScriptTrace t = stepTraced(w);
    EXPECT_TRUE(t.Report);
    EXPECT_EQ(w.outcome, c.want) << c.game << " " << c.won << " " << c.lost;
    EXPECT_EQ(t.Outcome, c.want);
    EXPECT_EQ(t.Won, c.won);
    EXPECT_EQ(t.Lost, c.lost);
  }
}

TEST(ClockTest, InitialAndRestoredClocks) {
  World w = clockTestWorld(0, 0);
  w.hasSessionClock = false;
  w.tick = (7ULL << 32) | 31;
  initSessionClock(w);
  EXPECT_TRUE(w.hasSessionClock);
  EXPECT_EQ(w.tick, 31u);
  EXPECT_EQ(w.fullTick, 2u);
  w.tick = 100;
  initSessionClock(w);  // a present clock is left alone
  EXPECT_EQ(w.fullTick, 2u);

  World n = clockTestWorld(1, 5);
  EXPECT_FALSE(RestoreCurrentClock(n, 3, true).has_value());
  EXPECT_EQ(RestoreCurrentClock(n, 3, true).error().message(), "sim: invalid current clock");
  ASSERT_TRUE(RestoreCurrentClock(n, 3, false).has_value());
  EXPECT_EQ(n.tick, (3ULL << 32) | 5);
  EXPECT_FALSE(n.hasSessionClock);
  ASSERT_TRUE(RestoreCurrentClock(n, 0, true).has_value());
  EXPECT_EQ(n.tick, 5u);
  EXPECT_TRUE(n.hasSessionClock);

  World f = clockTestWorld(0, 31);
  f.hasSessionClock = false;
  f.fullTick = 0;
  ASSERT_TRUE(RestoreCurrentClock(f, 0, false).has_value());
  EXPECT_TRUE(f.hasSessionClock);
  EXPECT_EQ(f.fullTick, 2u);
}

std::vector<std::uint8_t> clockPayload(std::size_t size, std::uint64_t tick, std::uint8_t presence,
                                       std::uint32_t full) {
  std::vector<std::uint8_t> p(size, 0);
  for (int i = 0; i < 8; ++i) p[1 + i] = static_cast<std::uint8_t>(tick >> (8 * i));
  p[size - 5] = presence;
  for (int i = 0; i < 4; ++i) p[size - 4 + i] = static_cast<std::uint8_t>(full >> (8 * i));
  return p;
}

TEST(ClockTest, SessionClockSuffix) {
  auto ok = splitSessionClock(clockPayload(40, 17, 1, 3));
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->rest.size(), 35u);
  EXPECT_TRUE(ok->presence);
  EXPECT_EQ(ok->fullTick, 3u);

  struct Bad {
    std::vector<std::uint8_t> payload;
    const char* message;
  };
  const Bad bad[] = {
      {clockPayload(38, 0, 0, 0), "sim: truncated session clock suffix"},
      {clockPayload(39, 0, 2, 0), "sim: session clock presence 2 is not 0 or 1"},
      {clockPayload(39, 0, 0, 5), "sim: absent session clock carries a full counter"},
      {clockPayload(39, 1ULL << 32, 1, 0), "sim: source session subtick exceeds uint32"},
  };
  for (const auto& b : bad) {
    auto r = splitSessionClock(b.payload);
    ASSERT_FALSE(r.has_value()) << b.message;
    EXPECT_EQ(r.error().message(), b.message);
  }

  World w = clockTestWorld(0, 9);
  w.fullTick = 0x01020304;
  bytesio::Writer out;
  appendSessionClock(w, out);
  EXPECT_EQ(out.data(), (std::vector<std::uint8_t>{1, 4, 3, 2, 1}));
}

}  // namespace
}  // namespace vellmark::sim
