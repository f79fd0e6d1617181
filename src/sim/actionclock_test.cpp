#include "sim/actionclock.h"

#include <gtest/gtest.h>

#include <vector>

#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::dialectScript;
using testkit::simUnit;
using testkit::simWorld;

Entity clockUnit(EntityID id, bool regen) {
  Entity e = simUnit(id, 0, 0);
  if (regen) e.HealthRegenPeriod = 16;
  return e;
}

TEST(ActionClockTest, SpellMomentsByGame) {
  for (int game : {0, 1}) {
    World w =
        simWorld({clockUnit(1, true), clockUnit(2, false)}, game == 1 ? dialectScript(1) : nullptr);
    w.tick = 1000;
    for (auto& e : w.entities) {
      e.AttackRelax = 12;
      e.AttackCharge = 3;  // counts as 8
      e.TurnRemaining = 2;
    }
    startSpellAction(w, 0, 0);
    startSpellAction(w, 1, 0);
    EXPECT_FALSE(w.entities[1].ActionClock.Known) << game;  // no regeneration, no clock
    if (game == 0) {
      EXPECT_EQ(w.entities[0].ActionClock, (ActionClock{true, 1022}));
    } else {
      EXPECT_FALSE(w.entities[0].ActionClock.Known);
      startSpellAction(w, 0, 2);
      EXPECT_EQ(w.entities[0].ActionClock, (ActionClock{true, 1000}));
    }
  }
  // The end wraps at 32 bits.
  World big = simWorld({clockUnit(1, true)});
  big.tick = 0xFFFFFFFFULL;
  big.entities[0].AttackCharge = 8;
  startSpellAction(big, 0, 1);
  EXPECT_EQ(big.entities[0].ActionClock.End, 7u);
}

TEST(ActionClockTest, Estimates) {
  struct Case {
    const char* name;
    std::uint16_t transit;
    std::uint8_t turn, cast_wait, phase;
    std::int32_t countdown, relax;
    std::uint32_t want;  // length
  };
  const Case cases[] = {
      {"idle", 0, 0, 0, 0, 0, 0, 0},
      {"transit", 9, 2, 1, 0, 0, 0, 9},
      {"phase 2 with transit", 9, 0, 0, 2, 7, 0, 9},
      {"phase 2", 0, 0, 0, 2, 7, 5, 7},
      {"phase 1", 0, 0, 0, 1, 7, 5, 12},
      {"phase 3 negative relax", 0, 0, 0, 3, 7, -5, 7},
      {"phase 4", 0, 3, 0, 4, 50, 50, 3},
  };
  for (const auto& c : cases) {
    Entity e = clockUnit(1, true);
    e.Transit = c.transit;
    e.TurnRemaining = c.turn;
    e.CastWait = c.cast_wait;
    e.AttackPhase = c.phase;
    e.AttackCountdown = c.countdown;
    e.AttackRelax = c.relax;
    World w = simWorld({e, clockUnit(2, false)});
    w.tick = 500;
    initializeActionClocks(w);
    EXPECT_EQ(w.entities[0].ActionClock, (ActionClock{true, 500 + c.want})) << c.name;
    EXPECT_FALSE(w.entities[1].ActionClock.Known) << c.name;
  }
  // A unit with a clock, and a dead unit, keep theirs.
  Entity known = clockUnit(1, true);
  known.ActionClock = {true, 3};
  Entity dead = clockUnit(2, true);
  dead.HP = -5;
  World w = simWorld({known, dead});
  w.tick = 40;
  initializeActionClocks(w);
  EXPECT_EQ(w.entities[0].ActionClock, (ActionClock{true, 3}));
  EXPECT_FALSE(w.entities[1].ActionClock.Known);
}

TEST(ActionClockTest, EstimateCountsCasts) {
  World w = simWorld({clockUnit(1, true), clockUnit(2, true), clockUnit(3, true)});
  w.tick = 10;
  for (auto& e : w.entities) {
    e.AttackRelax = 4;
    e.TurnRemaining = 1;
  }
  w.bookCasts.push_back({.Caster = 1, .Remaining = 6, .Phase = 1});
  w.bookCasts.push_back({.Caster = 2, .Remaining = 6, .Phase = 2});
  ScrollCast scroll{.Caster = 3, .Started = true};
  scroll.Remaining = 9;
  w.scrollCasts.push_back(scroll);
  initializeActionClocks(w);
  EXPECT_EQ(w.entities[0].ActionClock.End, 10u + 4 + 1 + 6);
  EXPECT_EQ(w.entities[1].ActionClock.End, 10u + 6);
  EXPECT_EQ(w.entities[2].ActionClock.End, 10u + 4 + 1 + 9);
}

std::vector<std::uint8_t> footerForm(std::uint32_t actors, std::vector<ActionClockRecord> records,
                                     std::uint32_t span_override = 0xFFFFFFFF) {
  std::vector<std::uint8_t> form(40, 0);
  for (int i = 0; i < 4; ++i) form[25 + i] = static_cast<std::uint8_t>(actors >> (8 * i));
  bytesio::Writer out;
  for (const auto& r : records) {
    out.u32(r.id);
    out.u32(r.end);
  }
  out.u32(span_override != 0xFFFFFFFF ? span_override
                                      : static_cast<std::uint32_t>(records.size() * 8));
  form.insert(form.end(), out.data().begin(), out.data().end());
  return form;
}

TEST(ActionClockTest, Footer) {
  Entity a = clockUnit(4, true);
  a.ActionClock = {true, 77};
  Entity b = clockUnit(9, true);
  World w = simWorld({a, b});
  bytesio::Writer out;
  appendActionClocks(w, out);
  EXPECT_EQ(out.data(), (std::vector<std::uint8_t>{4, 0, 0, 0, 77, 0, 0, 0, 8, 0, 0, 0}));
  World none = simWorld({b});
  bytesio::Writer empty;
  appendActionClocks(none, empty);
  EXPECT_EQ(empty.data(), (std::vector<std::uint8_t>{0, 0, 0, 0}));

  auto ok = splitActionClocks(footerForm(2, {{4, 77}, {9, 5}}));
  ASSERT_TRUE(ok.has_value()) << ok.error().message();
  EXPECT_EQ(ok->rest.size(), 40u);
  EXPECT_EQ(ok->records, (std::vector<ActionClockRecord>{{4, 77}, {9, 5}}));

  struct Bad {
    std::vector<std::uint8_t> form;
    const char* message;
  };
  const Bad bad[] = {
      {std::vector<std::uint8_t>(37, 0), "sim: truncated action clock footer"},
      {footerForm(2, {{4, 77}}, 12), "sim: action clock span exceeds actors or payload"},
      {footerForm(1, {{4, 77}, {9, 5}}), "sim: action clock span exceeds actors or payload"},
      {footerForm(5, {}, 16), "sim: action clock span exceeds actors or payload"},
      {footerForm(2, {{9, 77}, {9, 5}}), "sim: action clock IDs are not strictly ordered"},
      {footerForm(2, {{9, 77}, {4, 5}}), "sim: action clock IDs are not strictly ordered"},
  };
  for (const auto& c : bad) {
    auto r = splitActionClocks(c.form);
    ASSERT_FALSE(r.has_value()) << c.message;
    EXPECT_EQ(r.error().message(), c.message);
  }

  std::vector<Entity> units{clockUnit(4, false), clockUnit(9, false)};
  const std::vector<ActionClockRecord> records{{9, 12}};
  ASSERT_TRUE(applyActionClocks(units, records).has_value());
  EXPECT_EQ(units[1].ActionClock, (ActionClock{true, 12}));
  EXPECT_FALSE(units[0].ActionClock.Known);
  const std::vector<ActionClockRecord> missing{{5, 1}};
  auto miss = applyActionClocks(units, missing);
  ASSERT_FALSE(miss.has_value());
  EXPECT_EQ(miss.error().message(), "sim: action clock names missing actor 5");
}

}  // namespace
}  // namespace vellmark::sim
