#include "sim/regen.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::int32_t kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kI32Min = std::numeric_limits<std::int32_t>::min();

TEST(Regenerate, StepsOfOneValue) {
  struct Case {
    const char* name;
    std::int32_t v, max, period;
    std::uint8_t h;
    std::int32_t scale, regen, mult, phase, span;
    Regenerated want;
  };
  const Case cases[] = {
      // 1 x 100 x 100 / 100 = 100 hundredths: one point.
      {"mana whole pass", 50, 100, 100, 0, 1, 0, 1, 0, 0, {51, 0}},
      // 2 x 50 x 120 / 30 = 400 hundredths.
      {"health whole pass", 10, 50, 30, 0, 2, 20, 1, 0, 0, {14, 0}},
      {"tripled after rest", 10, 50, 30, 0, 2, 20, 3, 0, 0, {22, 0}},
      {"carried hundredths add", 10, 50, 30, 60, 2, 20, 1, 0, 0, {14, 60}},
      {"full keeps hundredths", 50, 50, 30, 37, 2, 20, 1, 0, 0, {50, 37}},
      {"above maximum untouched", 60, 50, 30, 37, 2, 20, 1, 0, 0, {60, 37}},
      {"no period", 10, 50, 0, 5, 2, 20, 1, 0, 0, {10, 5}},
      {"no maximum", -3, 0, 30, 5, 2, 20, 1, 0, 0, {-3, 5}},
      // 4990 + 400 = 5390: capped at 50, the hundredths kept.
      {"capped keeps hundredths", 49, 50, 30, 90, 2, 20, 1, 0, 0, {50, 90}},
      // 1 x 100 x 1 / 100 = 1; -500 + 1 = -499 floors to -5 and 1.
      {"floor of a negative total", -5, 100, 100, 0, 1, -99, 1, 0, 0, {-5, 1}},
      // 2 x 50 x -100 / 100 = -100: a negative amount lands whole in the last phase only.
      {"negative amount early phase", 10, 50, 100, 0, 2, -200, 1, 10, 64, {10, 0}},
      {"negative amount last phase", 10, 50, 100, 0, 2, -200, 1, 63, 64, {9, 0}},
      // A negative current amount also defers to the last phase.
      {"negative current early phase", -5, 50, 30, 0, 2, 20, 1, 0, 64, {-5, 0}},
      {"negative current last phase", -5, 50, 30, 0, 2, 20, 1, 63, 64, {-1, 0}},
      // Beyond 64 bits: 2 x (2^31-1) x (2^31+99) x 3 ends in 54 hundredths.
      {"wide capped", 0, kI32Max, 1, 0, 2, kI32Max, 3, 0, 0, {kI32Max, 54}},
      // A total far below the field stops at its floor.
      {"wide floor", kI32Min + 5, kI32Max, 1, 7, 2, kI32Min, 3, 0, 0, {kI32Min, 71}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(regenerate(c.v, c.max, c.period, c.h, c.scale, c.regen, c.mult, c.phase, c.span),
              c.want)
        << c.name;
    EXPECT_EQ(regenerateWide(c.v, c.max, c.period, c.h, c.scale, c.regen, c.mult, c.phase, c.span),
              c.want)
        << c.name;
  }
}

TEST(Regenerate, SmoothSharesAddUpToTheWholePass) {
  // 100 hundredths over 16 phases: shares of 6 or 7, one point by phase 15.
  Regenerated r{50, 0};
  std::int64_t before = 5000;
  for (std::int32_t f = 0; f < 16; ++f) {
    r = regenerate(r.value, 100, 100, r.hundredths, 1, 0, 1, f, 16);
    const std::int64_t now = 100 * std::int64_t{r.value} + r.hundredths;
    EXPECT_TRUE(now - before == 6 || now - before == 7) << f;
    before = now;
  }
  EXPECT_EQ(r, (Regenerated{51, 0}));
}

TEST(Regenerate, NarrowAndWideAgree) {
  std::mt19937_64 gen(7);
  std::uniform_int_distribution<std::int32_t> any(kI32Min, kI32Max);
  std::uniform_int_distribution<std::int32_t> small(-300, 300);
  for (int i = 0; i < 20000; ++i) {
    const bool big = i % 2 == 0;
    const std::int32_t v = big ? any(gen) : small(gen);
    const std::int32_t max = big ? any(gen) : small(gen);
    const std::int32_t period = big ? any(gen) : small(gen);
    const auto h = static_cast<std::uint8_t>(gen() % 100);
    const std::int32_t regen = big ? any(gen) : small(gen);
    const std::int32_t span = (i % 3 == 0) ? 0 : 64;
    const auto phase = static_cast<std::int32_t>(gen() % 64);
    const std::int32_t scale = 1 + static_cast<std::int32_t>(gen() % 2);
    const std::int32_t mult = (gen() % 2) ? 1 : 3;
    ASSERT_EQ(regenerate(v, max, period, h, scale, regen, mult, phase, span),
              regenerateWide(v, max, period, h, scale, regen, mult, phase, span))
        << v << " " << max << " " << period << " " << regen;
  }
}

Entity regenTestUnit(EntityID id, std::uint32_t runtime) {
  Entity e;
  e.ID = id;
  e.HP = 10;
  e.MaxHP = 50;
  e.HealthRegenPeriod = 30;
  e.HealthRegeneration = 20;  // 400 hundredths a health pass
  e.Mana = 5;
  e.MaxMana = 100;
  e.ManaRegenPeriod = 100;  // 100 hundredths a mana pass
  e.SourceBinding.RuntimeID = runtime;
  return e;
}

World regenTestWorld(bool second, bool smooth) {
  World w;
  w.game = newGameProfile(second ? 1 : 0);
  w.smoothRegen = smooth;
  w.entities = {regenTestUnit(1, 0), regenTestUnit(2, 1), regenTestUnit(3, 2)};
  return w;
}

// Runs the second game's pass over ticks [begin, end).
void regenTestRun(World& w, std::uint64_t begin, std::uint64_t end) {
  for (std::uint64_t t = begin; t < end; ++t) {
    w.tick = t;
    ASSERT_TRUE(regenPass(w).has_value());
  }
}

TEST(RegenPass, NativeFormSpreadsHealthOverFourSlots) {
  World w = regenTestWorld(true, false);
  // Ticks 12, 28, 44, 60: mana four times; health once for runtime identities 0, 1 and 2 in
  // slots 0, 1 and 2 (ticks 12, 28 and 44).
  regenTestRun(w, 0, 29);
  EXPECT_EQ(w.entities[0].Mana, 7);
  EXPECT_EQ(w.entities[0].HP, 14);
  EXPECT_EQ(w.entities[1].HP, 14);
  EXPECT_EQ(w.entities[2].HP, 10);
  regenTestRun(w, 29, 64);
  for (const Entity& e : w.entities) {
    EXPECT_EQ(e.Mana, 9) << e.ID;
    EXPECT_EQ(e.HP, 14) << e.ID;
  }
}

std::int64_t regenTestAmount(std::int32_t value, std::uint8_t hundredths) {
  return 100 * std::int64_t{value} + hundredths;
}

TEST(RegenPass, SmoothFormGainsTheNativeAmountsBetweenNativeTicks) {
  World native = regenTestWorld(true, false);
  World smooth = regenTestWorld(true, true);
  // The smooth form starts mid-span, so whole windows are compared from the first native tick
  // of each value on: mana every 16 ticks, a unit's health every 64.
  std::vector<std::int64_t> mana_mark(3, -1), hp_mark(3, -1);
  int windows = 0;
  for (std::uint64_t t = 0; t < 300; ++t) {
    native.tick = smooth.tick = t;
    ASSERT_TRUE(regenPass(native).has_value());
    ASSERT_TRUE(regenPass(smooth).has_value());
    if (t % 16 != 12) continue;
    for (std::size_t i = 0; i < 3; ++i) {
      const Entity& s = smooth.entities[i];
      const std::int64_t mana = regenTestAmount(s.Mana, s.ManaHundredths);
      if (mana_mark[i] >= 0) {
        EXPECT_EQ(mana - mana_mark[i], 100) << t;
      }
      mana_mark[i] = mana;
      if ((t / 16) % 4 != s.SourceBinding.RuntimeID % 4) continue;
      const std::int64_t hp = regenTestAmount(s.HP, s.HealthHundredths);
      if (hp_mark[i] >= 0) {
        EXPECT_EQ(hp - hp_mark[i], 400) << t;
        ++windows;
      }
      hp_mark[i] = hp;
    }
  }
  EXPECT_GE(windows, 9);
}

TEST(RegenPass, RestBonusLifeStateAndMapPresence) {
  World w = regenTestWorld(true, false);
  w.entities[0].ActionClock = {true, 0u - 69u};  // ended 81 ticks before tick 12
  w.entities[1].ActionClock = {true, 0u - 68u};
  w.entities[2].HP = 0;  // the second game regenerates only health above 0
  w.entities.push_back(regenTestUnit(4, 0));
  w.entities[3].OffMap = true;
  w.entities[1].SourceBinding.RuntimeID = 0;
  w.entities[0].ActorLoad.Source.Class = 1;
  w.tick = 12;
  ASSERT_TRUE(regenPass(w).has_value());
  EXPECT_EQ(w.entities[0].HP, 22);
  EXPECT_EQ(w.entities[0].Mana, 8);
  EXPECT_EQ(w.entities[0].ActorLoad.Source.Stats[8], 22);
  EXPECT_EQ(w.entities[0].ActorLoad.Source.Stats[11], 8);
  EXPECT_EQ(w.entities[1].HP, 14);
  EXPECT_EQ(w.entities[1].ActorLoad.Source.Stats[8], 0);  // no source record to mirror into
  EXPECT_EQ(w.entities[2].HP, 0);
  EXPECT_EQ(w.entities[2].Mana, 5);
  EXPECT_EQ(w.entities[3].HP, 10);
  EXPECT_EQ(w.entities[3].Mana, 5);
}

TEST(RegenPass, BodyLossOfTheSecondGame) {
  World w = regenTestWorld(true, false);
  w.entities[0].HP = -9;
  w.entities[0].Decay = 1;
  w.entities[1].HP = -9;
  w.entities[1].Decay = 1;
  w.entities[1].OffMap = true;
  w.entities[2].HP = -20;
  w.entities[2].Decay = 2;
  regenTestRun(w, 0, 200);  // body-loss ticks 12, 76, 140
  EXPECT_EQ(w.entities[0].HP, -10);
  EXPECT_EQ(w.entities[1].HP, -9);
  EXPECT_EQ(w.entities[2].HP, -20);

  World first = regenTestWorld(false, false);
  first.entities[0].HP = -9;
  first.entities[0].Decay = 1;
  regenTestRun(first, 0, 13);
  EXPECT_EQ(first.entities[0].HP, -9);
}

TEST(RegenPass, RefusesTheGameOwnCurrentRecordBeforeChangingAnything) {
  World w = regenTestWorld(true, false);
  w.entities[2].CurrentProfileBasis = 1;
  const World before = w;
  w.tick = 12;
  auto st = regenPass(w);
  ASSERT_FALSE(st.has_value());
  EXPECT_NE(st.error().message().find("not available yet"), std::string::npos);
  EXPECT_EQ(w.entities, before.entities);
}

TEST(SessionRegen, FirstGameNativeAndSmoothSteps) {
  World native = regenTestWorld(false, false);
  World smooth = regenTestWorld(false, true);
  // Session ticks run 0..15 within each full tick; the native form applies at tick 12 of every
  // full tick, health when the full tick count is a multiple of 4. The smooth form gains the
  // same between those ticks.
  std::int64_t mana_mark = -1, hp_mark = -1;
  for (std::uint32_t f = 0; f < 12; ++f) {
    for (std::uint64_t t = 0; t < 16; ++t) {
      native.tick = smooth.tick = f * 16 + t;
      if (t == 12) {
        ASSERT_TRUE(regenerateSessionPhase(native, f).has_value());
      }
      ASSERT_TRUE(regenerateActorsSmooth(smooth, static_cast<std::uint32_t>(t), f).has_value());
      if (t != 12) continue;
      const Entity& s = smooth.entities[0];
      const std::int64_t mana = regenTestAmount(s.Mana, s.ManaHundredths);
      if (mana_mark >= 0) {
        EXPECT_EQ(mana - mana_mark, 100) << f;
      }
      mana_mark = mana;
      if (f % 4 != 0) continue;
      const std::int64_t hp = regenTestAmount(s.HP, s.HealthHundredths);
      if (hp_mark >= 0) {
        EXPECT_EQ(hp - hp_mark, 400) << f;
      }
      hp_mark = hp;
    }
  }
  EXPECT_EQ(native.entities[0].Mana, 17);
  EXPECT_EQ(native.entities[0].HP, 22);
}

}  // namespace
}  // namespace vellmark::sim
