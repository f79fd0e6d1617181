#include "sim/script.h"

#include <gtest/gtest.h>

#include <string>

namespace vellmark::sim {
namespace {

std::string errorOf(const Result<ScriptRef>& r) {
  return r ? std::string("no error") : r.error().message();
}

ScriptCheck check(std::int32_t op, std::int32_t reg) {
  return {.Op = op, .Register = reg};
}

ScriptTrigger reading(std::int32_t left, std::int32_t right, std::int32_t latch = 0) {
  ScriptTrigger t = emptyTrigger();
  t.Pairs[0] = {left, right, 0, true, 0};
  t.Latch = latch;
  return t;
}

ScriptTrigger extendedTrigger(std::vector<ScriptPair> conditions, std::int32_t latch = 0) {
  ScriptTrigger t = emptyTrigger();
  t.Conditions = std::move(conditions);
  t.Latch = latch;
  return t;
}

ScriptPair cond(std::int32_t left, std::int32_t right, std::uint32_t group) {
  return {left, right, 0, true, group};
}

TEST(ScriptProgram, AnEmptyProgramBuildsOnEveryMachine) {
  for (auto build :
       {+[] { return NewScript({}, {}, {}); }, +[] { return NewKES2Script({}, {}, {}); },
        +[] { return NewExtendedScript(1, 0, {}, {}, {}); }}) {
    const auto s = build();
    ASSERT_TRUE(s) << errorOf(s);
    EXPECT_TRUE((*s)->Empty());
    EXPECT_TRUE((*s)->Unsupported().empty());
  }
  EXPECT_EQ((*NewKES2Script({}, {}, {}))->Dialect(), 1);
  EXPECT_EQ((*NewScript({}, {}, {}))->Registers(), 100);
  EXPECT_EQ((*NewKES2Script({}, {}, {}))->Registers(), 1000);
}

TEST(ScriptProgram, BuildsOrRefusesWithTheNamedLimit) {
  struct Case {
    const char* name;
    Result<ScriptRef> (*build)();
    const char* error;  // null: builds
  };
  const Case cases[] = {
      {"first game register 100", [] { return NewScript({check(5, 100)}, {}, {}); },
       "sim: script check 0 owns register 100, the file has 100"},
      {"second game register 999", [] { return NewKES2Script({check(5, 999)}, {}, {}); }, nullptr},
      {"negative register", [] { return NewScript({check(5, -1)}, {}, {}); },
       "sim: script check 0 owns register -1, the file has 100"},
      {"two owners",
       [] {
         return NewScript({check(5, 5), check(2, 1), check(6, 5)}, {}, {});
       },
       "sim: script checks 0 and 2 both own register 5"},
      {"plain latch 1000", [] { return NewScript({}, {}, {reading(0, 0, 1000)}); },
       "sim: script trigger 0 latches at 1000, the array holds 1000"},
      {"extended latch 9999",
       [] { return NewExtendedScript(0, 0, {}, {}, {extendedTrigger({}, 9999)}); }, nullptr},
      {"extended latch 10000",
       [] { return NewExtendedScript(0, 0, {}, {}, {extendedTrigger({}, 10000)}); },
       "sim: script trigger 0 latches at 10000, the array holds 10000"},
      {"groups skip one",
       [] {
         return NewExtendedScript(0, 0, {check(1, 0)}, {},
                                  {extendedTrigger({cond(0, 0, 0), cond(0, 0, 2)})});
       },
       "sim: extended script trigger 0 condition 1 is in group 2 after group 0"},
      {"first condition outside group 0",
       [] {
         return NewExtendedScript(0, 0, {check(1, 0)}, {}, {extendedTrigger({cond(0, 0, 1)})});
       },
       "sim: extended script trigger 0 condition 0 is in group 1 after group 0"},
      {"groups in steps",
       [] {
         return NewExtendedScript(0, 0, {check(1, 0)}, {},
                                  {extendedTrigger({cond(0, 0, 0), cond(0, 0, 0), cond(0, 0, 1),
                                                    cond(0, 0, 1), cond(0, 0, 2)})});
       },
       nullptr},
      {"extended pair reads -1",
       [] {
         return NewExtendedScript(0, 0, {check(1, 0)}, {}, {extendedTrigger({cond(-1, 0, 0)})});
       },
       nullptr},
      {"plain pair reads -1", [] { return NewScript({}, {}, {reading(-1, 0)}); },
       "sim: script trigger 0 pair 0 reads registers -1 and 0, the file has 100"},
      {"plain record pair in group 1",
       [] {
         ScriptTrigger t = reading(0, 0);
         t.Pairs[1] = {1, 1, 0, true, 1};
         return NewScript({}, {}, {t});
       },
       "sim: script trigger 0 pair 1 is in group 1, a record pair is in group 0"},
      {"plain trigger with a condition list",
       [] { return NewScript({}, {}, {extendedTrigger({cond(0, 0, 0)})}); },
       "sim: script trigger 0 holds a condition or action list outside an extended script"},
      {"extended trigger using a record pair",
       [] { return NewExtendedScript(0, 0, {check(1, 0)}, {}, {reading(0, 0)}); },
       "sim: extended script trigger 0 uses a record slot"},
      {"extended trigger with 65 actions",
       [] {
         ScriptTrigger t = extendedTrigger({});
         t.Actions.assign(65, 0);
         return NewExtendedScript(0, 0, {}, {{.Op = 4}}, {t});
       },
       "sim: extended script trigger 0 holds 0 conditions and 65 actions, at most 64 and 64"},
      {"slot past the instants",
       [] {
         ScriptTrigger t = reading(0, 0);
         t.Instants = {0, -1, 1, -1};
         return NewScript({}, {{.Op = 4}}, {t});
       },
       "sim: script trigger 0 instant slot 2 names instant 1 of 1"},
      {"action -1",
       [] {
         ScriptTrigger t = extendedTrigger({});
         t.Actions = {-1};
         return NewExtendedScript(0, 0, {}, {{.Op = 4}}, {t});
       },
       "sim: script trigger 0 instant slot 0 names instant -1 of 1"},
      {"4097 variables", [] { return NewExtendedScript(0, 4097, {}, {}, {}); },
       "sim: an extended script holds 4097 variables, at most 4096"},
      {"dialect 2", [] { return NewExtendedScript(2, 0, {}, {}, {}); },
       "sim: invalid script dialect 2"},
      {"10001 extended triggers",
       [] {
         return NewExtendedScript(0, 0, {}, {},
                                  std::vector<ScriptTrigger>(10001, extendedTrigger({})));
       },
       "sim: an extended script holds 10001 triggers, at most 10000"},
      {"undying 5",
       [] {
         return NewScript({}, {{.Op = 4}, {.Op = 0x4100, .Args = {5}}}, {});
       },
       "sim: script instant 1: undying is 1 (set) or 0 (clear), not 5"},
      {"health below -32768",
       [] { return NewScript({{.Op = 0x4101, .Register = 0, .Args = {-32768}}}, {}, {}); },
       nullptr},
      {"health below -32769",
       [] { return NewScript({{.Op = 0x4101, .Register = 0, .Args = {-32769}}}, {}, {}); },
       "sim: script check 0: health below -32769 is outside -32768..32767"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = c.build();
    EXPECT_EQ(errorOf(s), c.error ? c.error : "no error");
  }
  EXPECT_EQ((*NewExtendedScript(0, 0, {}, {}, {extendedTrigger({}, 9999)}))->Machine().latches,
            10000u);
}

TEST(ScriptProgram, GapsAndTheTriggersThatReadThem) {
  ScriptCheck late = check(20, 3);
  late.Late = true;
  const auto s =
      NewScript({check(5, 0), check(20, 1), check(0x4105, 2), late, check(0x4102, 4)},
                {{.Op = 6, .Args = {6}}, {.Op = 6, .Args = {17}}, {.Op = 9}},
                {reading(0, 0, 0), reading(1, 0, 1), reading(0, 2, 2), reading(3, 4, 3)});
  ASSERT_TRUE(s) << errorOf(s);
  const std::vector<ScriptGap> want{{0, 20, 1, 0}, {0, 0x4105, 2, 0}, {1, 6, 0, 6}, {1, 9, 2, 0}};
  EXPECT_EQ((*s)->Unsupported(), want);
  EXPECT_EQ((*s)->InertTriggers(), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_TRUE((*s)->Triggers()[1].Inert);
  EXPECT_FALSE((*s)->Triggers()[3].Inert);

  // The extended machine runs the leftcell check; the global check runs on both.
  const auto x = NewExtendedScript(0, 0, {check(0x4105, 0), check(0x4102, 1)}, {}, {});
  ASSERT_TRUE(x) << errorOf(x);
  EXPECT_TRUE((*x)->Unsupported().empty());
  // The second game's rows add their codes to its dialect only.
  EXPECT_TRUE((*NewKES2Script({check(23, 0)}, {{.Op = 36}}, {}))->Unsupported().empty());
  EXPECT_EQ((*NewScript({check(23, 0)}, {{.Op = 36}}, {}))->Unsupported().size(), 2u);
}

TEST(ScriptProgram, WithVIPTakesTheFirstFreeRegister) {
  const auto plain = NewScript({check(5, 0), check(5, 1), check(5, 2), check(5, 3)}, {}, {});
  const auto vip = (*plain)->WithVIP(42);
  ASSERT_TRUE(vip) << errorOf(vip);
  const ScriptCheck added = (*vip)->Checks().back();
  EXPECT_EQ(added, (ScriptCheck{.Op = 18, .Register = 4, .Unit = 42, .HasUnit = true}));
  EXPECT_EQ((*vip)->Checks().size(), 5u);

  const auto ext = NewExtendedScript(1, 0, {check(5, 2), check(5, 0), check(5, 1)}, {}, {});
  const auto evip = (*ext)->WithVIP(7);
  ASSERT_TRUE(evip) << errorOf(evip);
  EXPECT_EQ((*evip)->Checks().back().Register, 3);
  EXPECT_EQ((*evip)->Dialect(), 1);
  EXPECT_TRUE((*evip)->Extended());

  std::vector<ScriptCheck> all;
  for (int r = 0; r < 100; ++r) all.push_back(check(5, r));
  EXPECT_EQ(errorOf((*NewScript(all, {}, {}))->WithVIP(1)),
            "sim: cannot add a VIP check: all 100 registers are owned");
}

TEST(ScriptProgram, RecompileKeepsDialectMachineAndTriggers) {
  ScriptTrigger t = extendedTrigger({cond(0, 1, 0), cond(1, 0, 1)}, 1200);
  t.Actions = {0, 0};
  const auto s = NewExtendedScript(1, 300, {check(2, 0), check(3, 1)}, {{.Op = 4}}, {t});
  ASSERT_TRUE(s) << errorOf(s);
  const auto again = (*s)->Recompile((*s)->Checks(), (*s)->Instants(), (*s)->Triggers());
  ASSERT_TRUE(again) << errorOf(again);
  EXPECT_TRUE(sameScriptProgram(**s, **again));
  for (std::size_t i = 0; i < (*s)->Triggers().size(); ++i) {
    EXPECT_TRUE((*again)->Triggers()[i].Equal((*s)->Triggers()[i]));
  }
  EXPECT_EQ((*again)->Machine().latches, 1201u);
  EXPECT_EQ((*again)->Variables(), 300u);
}

TEST(ScriptProgram, RegisterOwner) {
  const auto s = NewScript({check(5, 9), check(5, 1), check(5, 2), check(7, 40)}, {}, {});
  const Script::Owner o = (*s)->RegisterOwner(40);
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.index, 3);
  EXPECT_EQ(o.check, check(7, 40));
  EXPECT_FALSE((*s)->RegisterOwner(41).ok);
  EXPECT_EQ((*s)->RegisterOwner(41).index, -1);
}

}  // namespace
}  // namespace vellmark::sim
