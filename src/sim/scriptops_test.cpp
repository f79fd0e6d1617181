#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sim/script.h"
#include "sim/scripts.h"
#include "sim/scripttrace.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::simUnit;

World scripted(ScriptDialect dialect, std::vector<Entity> units) {
  World w = testkit::simWorld(std::move(units), testkit::dialectScript(dialect));
  initializeKES2Script(w);
  fitScriptState(w);
  return w;
}

// Runs one check on a world and answers what it wrote (none: silence, with its reason).
struct CheckRun {
  std::optional<std::int32_t> value;
  ScriptSilence silence = 0;
};
CheckRun runOne(World& w, ScriptCheck c, std::int32_t index = 0) {
  const std::int32_t sentinel = -123456;
  setRegisterAt(w, c.Register, sentinel);
  ScriptTrace trace;
  const Status s = runCheck(w, index, &trace, c);
  EXPECT_TRUE(s) << s.error().message();
  const std::int32_t v = registerAt(w, c.Register);
  if (trace.Checks.back().Wrote) return {v, 0};
  EXPECT_EQ(v, sentinel);
  return {std::nullopt, trace.Checks.back().Silence};
}

Entity dying(EntityID id) {
  Entity e = simUnit(id, 2, 2);
  e.HP = -3;
  e.Decay = 1;
  e.Dwell = 5;
  return e;
}

Entity dead(EntityID id, std::int32_t hp = -3) {
  Entity e = simUnit(id, 2, 2);
  e.HP = hp;
  return e;
}

TEST(ScriptChecks, UnitValuesOfTheCommonCatalogue) {
  Entity walker = simUnit(1, 10, 4, 2);
  walker.HP = 7;
  Entity target = simUnit(3, 12, 9, 3);
  target.MapUnitID = 77;
  walker.AttackTarget = 3;
  walker.HasAttackTarget = true;
  World w = scripted(0, {walker, simUnit(2, 4, 4, 2), target, dead(4), dying(5)});
  w.relations.Set(2, 3, 0xFE);
  w.sacks.push_back({.X = 5, .Y = 1});
  w.structures.push_back({.ID = 8, .Field42 = 0xFFFE});
  w.carried[0].push_back({.Item = {.Code = 0x300}, .Count = 1});
  struct Case {
    const char* name;
    ScriptCheck check;
    std::optional<std::int32_t> value;
    ScriptSilence silence = 0;
  };
  const Case cases[] = {
      {"inside box", {.Op = 2, .Args = {10, 4, 11, 4}, .Unit = 1, .HasUnit = true}, 1},
      {"outside box", {.Op = 2, .Args = {11, 4, 12, 5}, .Unit = 1, .HasUnit = true}, 0},
      {"near cell", {.Op = 3, .Args = {8, 6, 2}, .Unit = 1, .HasUnit = true}, 1},
      {"not near", {.Op = 3, .Args = {7, 6, 2}, .Unit = 1, .HasUnit = true}, 0},
      {"health", {.Op = 4, .Args = {6}, .Unit = 1, .HasUnit = true}, 7},
      {"property 15",
       {.Op = 4, .Args = {15}, .Unit = 1, .HasUnit = true},
       std::nullopt,
       kSilenceProperty},
      {"no unit",
       {.Op = 4, .Args = {6}, .Unit = 99, .HasUnit = true},
       std::nullopt,
       kSilenceNoUnit},
      {"dying counts as alive", {.Op = 5, .Unit = 5, .HasUnit = true}, 1},
      {"dead is not", {.Op = 5, .Unit = 4, .HasUnit = true}, 0},
      {"distance", {.Op = 6, .Unit = 1, .Unit2 = 3, .HasUnit = true, .HasUnit2 = true}, 5},
      {"second unit missing",
       {.Op = 6, .Unit = 1, .Unit2 = 9, .HasUnit = true, .HasUnit2 = true},
       255},
      {"second unit dead",
       {.Op = 6, .Unit = 1, .Unit2 = 4, .HasUnit = true, .HasUnit2 = true},
       255},
      {"far cell keeps 8 bits", {.Op = 7, .Args = {310, 4}, .Unit = 1, .HasUnit = true}, 44},
      {"units of player", {.Op = 8, .Player = 2, .HasPlayer = true}, 2},
      {"units without player", {.Op = 8}, std::nullopt, kSilenceNoPlayer},
      {"attack target", {.Op = 9, .Unit = 1, .HasUnit = true}, 77},
      {"relation bits",
       {.Op = 10, .Player = 2, .Player2 = 3, .HasPlayer = true, .HasPlayer2 = true},
       2},
      {"relation of slot 50",
       {.Op = 10, .Player = 2, .Player2 = 50, .HasPlayer = true, .HasPlayer2 = true},
       0},
      {"no effect", {.Op = 11}, std::nullopt, kSilenceNoEffect},
      {"holds item", {.Op = 12, .Unit = 1, .HasUnit = true, .Item = 0x300, .HasItem = true}, 1},
      {"item not given", {.Op = 17, .Unit = 1, .HasUnit = true, .Item = 0x300}, 0},
      {"sack by low bytes", {.Op = 14, .Args = {261, 257}}, 1},
      {"nearest of player", {.Op = 15, .Args = {0, 9, 4}, .Player = 2, .HasPlayer = true}, 1},
      {"nearest of nobody", {.Op = 15, .Args = {0, 9, 4}, .Player = 7, .HasPlayer = true}, 255},
      {"item distance",
       {.Op = 16, .Args = {0, 12, 4}, .Unit = 1, .HasUnit = true, .Item = 0x300, .HasItem = true},
       2},
      {"item distance without item",
       {.Op = 16, .Args = {0, 12, 4}, .Unit = 2, .HasUnit = true, .Item = 0x300, .HasItem = true},
       255},
      {"variable", {.Op = 19, .Args = {93}}, 0},
      {"structure value signed", {.Op = 21, .Structure = 8, .HasStructure = true}, -2},
      {"structure missing",
       {.Op = 21, .Structure = 9, .HasStructure = true},
       std::nullopt,
       kSilenceNoStructure},
      {"health below", {.Op = 0x4101, .Args = {8}, .Unit = 1, .HasUnit = true}, 1},
      {"group check without group", {.Op = 1}, std::nullopt, kSilenceNoGroup},
      {"group check without group table", {.Op = 1, .Group = 4, .HasGroup = true}, 0},
      {"leftcell on the plain machine",
       {.Op = 0x4105, .Unit = 1, .HasUnit = true},
       std::nullopt,
       kSilenceNotDispatched},
      {"second-game code in the first game", {.Op = 23}, std::nullopt, kSilenceNotDispatched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptCheck k = c.check;
    k.Register = 40;
    const CheckRun r = runOne(w, k);
    EXPECT_EQ(r.value, c.value);
    if (!c.value) {
      EXPECT_EQ(r.silence, c.silence);
    }
  }
}

TEST(ScriptChecks, TheGamesCountUnitsDifferently) {
  Entity felled = simUnit(2, 1, 1, 4);
  felled.HP = 0;
  Entity gone = dead(3);
  gone.Owner = 4;
  gone.CorpseDecayed = true;
  Entity body = dead(4);
  body.Owner = 4;
  body.Decay = 1;
  for (auto [dialect, count] : {std::pair{0, 1}, {1, 3}}) {
    World w =
        scripted(static_cast<ScriptDialect>(dialect), {simUnit(1, 1, 1, 4), felled, gone, body});
    // First game: the felled unit and the bodies are dead; second: listed until decayed.
    EXPECT_EQ(runOne(w, {.Op = 8, .Register = 5, .Player = 4, .HasPlayer = true}).value, count)
        << dialect;
    // The felled unit answers 1 when the second argument asks for it.
    EXPECT_EQ(runOne(w, {.Op = 5, .Register = 5, .Args = {0, 1}, .Unit = 2, .HasUnit = true}).value,
              1);
  }
}

TEST(ScriptChecks, DepartedUnitsAreFoundByTheirTerminalRecords) {
  World w = scripted(0, {});
  w.currentTerminalActors = {{.ID = 7, .Cell = 0x0305, .HP = -4, .Stage = 3},
                             {.ID = 8, .Cell = 0x0102, .HP = 0, .Stage = 2}};
  EXPECT_EQ(runOne(w, {.Op = 5, .Register = 1, .Unit = 7, .HasUnit = true}).value, 0);
  EXPECT_EQ(runOne(w, {.Op = 5, .Register = 1, .Unit = 8, .HasUnit = true}).value, 1);
  EXPECT_EQ(runOne(w, {.Op = 7, .Register = 1, .Args = {5, 9}, .Unit = 7, .HasUnit = true}).value,
            6);
  EXPECT_EQ(
      runOne(w, {.Op = 12, .Register = 1, .Unit = 7, .HasUnit = true, .Item = 1, .HasItem = true})
          .value,
      0);
}

TEST(ScriptChecks, VIPChecksRaiseTheLossCounterOnEveryPass) {
  Entity a = dead(1, -10);
  Entity b = dead(2, -15);
  World w = scripted(0, {a, b, simUnit(3, 0, 0)});
  for (EntityID u : {1u, 2u, 3u}) {
    runOne(w, {.Op = 18, .Register = static_cast<std::int32_t>(u), .Unit = u, .HasUnit = true});
  }
  EXPECT_EQ(w.lost, 2u);
}

TEST(ScriptChecks, LateAndConstantChecksLeaveTheirRegister) {
  World w = scripted(0, {simUnit(1, 0, 0)});
  ScriptCheck late{.Op = 4, .Register = 3, .Args = {6}, .Unit = 1, .HasUnit = true, .Late = true};
  EXPECT_EQ(runOne(w, late).silence, kSilenceLate);
  EXPECT_EQ(runOne(w, {.Op = 0x10002, .Register = 3, .Args = {5}}).silence, kSilenceConstant);
}

TEST(ScriptChecks, LeftCellRemembersItsUnitsCell) {
  ScriptCheck left{.Op = 0x4105, .Register = 0, .Unit = 1, .HasUnit = true};
  World w = testkit::simWorld({simUnit(1, 3, 3)}, *NewExtendedScript(0, 0, {left}, {}, {}));
  fitScriptState(w);
  ASSERT_EQ(w.scriptCells.size(), 1u);
  ASSERT_TRUE(runCheck(w, 0, nullptr, left));
  EXPECT_EQ(checkResult(w, 0), 0);
  EXPECT_EQ(w.scriptCells[0], (ScriptCell{3, 3, true}));
  ASSERT_TRUE(runCheck(w, 0, nullptr, left));
  EXPECT_EQ(checkResult(w, 0), 0);
  w.entities[0].X = 4;
  ASSERT_TRUE(runCheck(w, 0, nullptr, left));
  EXPECT_EQ(checkResult(w, 0), 1);
}

Status run(World& w, ScriptInstant in, CastObservation* obs = nullptr) {
  return runInstantObserved(w, obs, in);
}

TEST(ScriptInstants, TheCommonCatalogueChangesTheWorld) {
  World w = scripted(0, {simUnit(1, 2, 2, 3)});
  w.structures.push_back({.ID = 6});
  w.purses[3] = 10;
  w.attached = {{.Target = 1, .Spell = 300, .Remaining = 9},
                {.Target = 1, .Spell = 44, .Remaining = 9}};
  CastObservation obs;
  struct Case {
    const char* name;
    ScriptInstant in;
    std::function<void(const World&)> want;
  };
  const Case cases[] = {
      {"set variable",
       {.Op = 3, .Args = {12, -5}},
       [](const World& x) { EXPECT_EQ(x.registers[12], -5); }},
      {"variable 150 is beyond the first game",
       {.Op = 3, .Args = {150, 5}},
       [](const World& x) { EXPECT_EQ(registerAt(x, 150), 0); }},
      {"add one", {.Op = 8, .Args = {12}}, [](const World& x) { EXPECT_EQ(x.registers[12], -4); }},
      {"win", {.Op = 4}, [](const World& x) { EXPECT_EQ(x.won, 1u); }},
      {"lose", {.Op = 5}, [](const World& x) { EXPECT_EQ(x.lost, 1u); }},
      {"formation",
       {.Op = 7, .Args = {4}, .Player = 3, .HasPlayer = true},
       [](const World& x) { EXPECT_EQ(x.formations[3], 4); }},
      {"relation keeps the high bits",
       {.Op = 10, .Args = {2, 3, 0}},
       [](const World& x) { EXPECT_EQ(x.relations.Byte(2, 3), 0); }},
      {"relation adds the value",
       {.Op = 10, .Args = {2, 3, 0xFE}},
       [](const World& x) { EXPECT_EQ(x.relations.Byte(2, 3), 0xFE); }},
      {"relation 1 on 0xFE",
       {.Op = 10, .Args = {2, 3, 1}},
       [](const World& x) { EXPECT_EQ(x.relations.Byte(2, 3), 0xFD); }},
      {"relation of slot 0",
       {.Op = 10, .Args = {0, 3, 1}},
       [](const World& x) { EXPECT_EQ(x.relations.Byte(2, 3), 0xFD); }},
      {"cast at cell with power 65536",
       {.Op = 21, .Args = {1, 2, 259, 4, 7, 65536}},
       [](const World& x) {
         EXPECT_EQ(x.casts.back(),
                   (detail::ScriptCast{
                       .FromX = 1, .FromY = 2, .ToX = 3, .ToY = 4, .Spell = 7, .Power = 99}));
       }},
      {"gold wraps",
       {.Op = 23, .Args = {-11}, .Player = 3, .HasPlayer = true},
       [&](const World& x) {
         EXPECT_EQ(x.purses[3], 0xFFFFFFFFu);
         EXPECT_EQ(obs.purseCredits.back(), (PurseCredit{3, 10, 0xFFFFFFFF}));
       }},
      {"structure value",
       {.Op = 26, .Args = {0x12345}, .Structure = 6, .HasStructure = true},
       [](const World& x) { EXPECT_EQ(x.structures[0].Field42, 0x2345); }},
      {"effect time by the whole spell argument",
       {.Op = 30, .Args = {300, 5}, .Unit = 1, .HasUnit = true},
       [](const World& x) {
         EXPECT_EQ(x.attached[0].Remaining, 9);
         EXPECT_EQ(x.attached[1].Remaining, 9);
       }},
      {"effect time",
       {.Op = 30, .Args = {44, 0x10005}, .Unit = 1, .HasUnit = true},
       [](const World& x) { EXPECT_EQ(x.attached[1].Remaining, 5); }},
      {"defence",
       {.Op = 34, .Args = {15, 0x18000}, .Unit = 1, .HasUnit = true},
       [](const World& x) { EXPECT_EQ(x.entities[0].Defence, 0x8000); }},
      {"health down",
       {.Op = 34, .Args = {6, 4}, .Unit = 1, .HasUnit = true},
       [](const World& x) { EXPECT_EQ(x.entities[0].HP, 4); }},
      {"undying",
       {.Op = 0x4100, .Args = {5}, .Unit = 1, .HasUnit = true},
       [](const World& x) { EXPECT_TRUE(x.entities[0].Undying); }},
      {"mortal",
       {.Op = 0x4100, .Args = {0}, .Unit = 1, .HasUnit = true},
       [](const World& x) { EXPECT_FALSE(x.entities[0].Undying); }},
      {"missing unit",
       {.Op = 34, .Args = {6, 1}, .Unit = 9, .HasUnit = true},
       [](const World& x) { EXPECT_EQ(x.entities[0].HP, 4); }},
      {"unsupported", {.Op = 9, .Args = {1}}, [](const World& x) { EXPECT_EQ(x.won, 1u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Status s = run(w, c.in, &obs);
    ASSERT_TRUE(s) << s.error().message();
    c.want(w);
  }
}

TEST(ScriptInstants, GlobalsAreSetOnlyWhenDeclared) {
  World w = scripted(0, {});
  ASSERT_TRUE(SeatScriptGlobals(w, {{5, 1}, {2, 7}}));
  EXPECT_EQ(w.globals, (std::vector<ScriptGlobal>{{2, 7}, {5, 1}}));
  ASSERT_TRUE(run(w, {.Op = 0x4103, .Args = {5, 40}}));
  ASSERT_TRUE(run(w, {.Op = 0x4104, .Args = {2, -10}}));
  ASSERT_TRUE(run(w, {.Op = 0x4104, .Args = {3, 1}}));
  EXPECT_EQ(w.globals, (std::vector<ScriptGlobal>{{2, -3}, {5, 40}}));
  EXPECT_EQ(runOne(w, {.Op = 0x4102, .Register = 1, .Args = {5}}).value, 40);
  EXPECT_EQ(runOne(w, {.Op = 0x4102, .Register = 1, .Args = {4}}).value, 0);

  struct Case {
    std::vector<ScriptGlobal> list;
    const char* error;
  };
  for (const Case& c : {Case{{{3, 1}, {3, 2}}, "sim: global 3 stands twice or out of order"},
                        Case{{{0, 1}}, "sim: global 0 is outside 1..1024"},
                        Case{{{1025, 1}}, "sim: global 1025 is outside 1..1024"}}) {
    const Status s = SeatScriptGlobals(w, c.list);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message(), c.error);
    EXPECT_EQ(w.globals.size(), 2u);
  }
}

TEST(ScriptInstants, UnitsLeaveAndReturnToTheMap) {
  World w = scripted(0, {simUnit(1, 2, 2), simUnit(2, 9, 9)});
  ASSERT_TRUE(run(w, {.Op = 16, .Unit = 1, .HasUnit = true}));
  EXPECT_TRUE(w.entities[0].OffMap);
  ASSERT_TRUE(run(w, {.Op = 17, .Unit = 1, .HasUnit = true}));
  EXPECT_FALSE(w.entities[0].OffMap);
  // The same unit twice does nothing; otherwise the second stands near the first's cell.
  ASSERT_TRUE(run(w, {.Op = 18, .Unit = 1, .HasUnit = true, .Unit2 = 1, .HasUnit2 = true}));
  EXPECT_FALSE(w.entities[0].OffMap);
  ASSERT_TRUE(run(w, {.Op = 18, .Unit = 1, .HasUnit = true, .Unit2 = 2, .HasUnit2 = true}));
  EXPECT_TRUE(w.entities[0].OffMap);
  EXPECT_LE(std::abs(w.entities[1].X - 2), 2);
  EXPECT_LE(std::abs(w.entities[1].Y - 2), 2);
  ASSERT_TRUE(run(w, {.Op = 16, .Unit = 7, .HasUnit = true}));
}

TEST(ScriptInstants, ServicesNotBuiltYetRefuseInWords) {
  Entity holder = simUnit(1, 2, 2);
  World w = scripted(0, {holder, simUnit(2, 3, 3)});
  w.carried[0].push_back({.Item = {.Code = 9}, .Count = 1});
  struct Case {
    ScriptInstant in;
    const char* error;  // null: nothing to do, so nothing is refused
  };
  const Case cases[] = {
      {{.Op = 12, .Unit = 1, .HasUnit = true, .Item = 9, .HasItem = true},
       "sim: giving a unit a new item is not available yet"},
      {{.Op = 13, .Unit = 1, .HasUnit = true, .Item = 8, .HasItem = true}, nullptr},
      {{.Op = 20, .Unit = 2, .HasUnit = true}, nullptr},
      {{.Op = 28, .Unit = 1, .HasUnit = true, .Unit2 = 2, .HasUnit2 = true},
       "sim: giving a unit's items to another is not available yet"},
      {{.Op = 6, .Args = {1}, .Group = 3, .HasGroup = true}, nullptr},
      {{.Op = 0x4106, .Args = {5, 5, 6, 6}}, nullptr},
      {{.Op = 34, .Args = {6, 0x18000}, .Unit = 1, .HasUnit = true}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.Op);
    const Status s = run(w, c.in);
    EXPECT_EQ(s ? std::string("none") : s.error().message(), c.error ? c.error : "none");
  }
  EXPECT_EQ(w.entities[0].HP, -32768);
  // A cast at a unit is queued only while its spell takes the unit: a spell without a row takes
  // the living alone.
  const std::size_t queued = w.casts.size();
  ASSERT_TRUE(run(w, {.Op = 24, .Args = {1, 1, 3, 0}, .Unit = 2, .HasUnit = true}));
  EXPECT_EQ(w.casts.size(), queued + 1);
  w.entities[1].HP = -20;
  ASSERT_TRUE(run(w, {.Op = 24, .Args = {1, 1, 3, 0}, .Unit = 2, .HasUnit = true}));
  EXPECT_EQ(w.casts.size(), queued + 1);
  // A cast at a unit that is not there is queued all the same, at power 99.
  ASSERT_TRUE(run(w, {.Op = 24, .Args = {1, 2, 3, 0}, .Unit = 40, .HasUnit = true}));
  EXPECT_EQ(w.casts.back(),
            (detail::ScriptCast{
                .FromX = 1, .FromY = 2, .Spell = 3, .Power = 99, .Target = 40, .AtUnit = true}));
}

TEST(ScriptCasts, TheOutwardCopyWidensTheQueueInOrder) {
  World w = scripted(0, {simUnit(1, 2, 2)});
  // Cells and spells at the top of their byte range stay unsigned when widened.
  ASSERT_TRUE(run(w, {.Op = 21, .Args = {255, 254, 253, 252, 0x1FF, 0}}));
  w.casts.push_back(
      {.FromX = 200, .FromY = 201, .Spell = 0x80, .Power = 65535, .Target = 1, .AtUnit = true});
  const std::vector<ScriptCast> want = {
      {.FromX = 255, .FromY = 254, .ToX = 253, .ToY = 252, .Spell = 255, .Power = 99},
      {.FromX = 200, .FromY = 201, .Spell = 128, .Power = 65535, .Target = 1, .AtUnit = true},
  };
  EXPECT_EQ(ScriptCasts(w), want);
  EXPECT_EQ(w.casts.size(), 2u);  // a copy: the queue stays
  EXPECT_TRUE(ScriptCasts(World{}).empty());
}

TEST(ScriptCasts, TheQueueResolvesOnceATick) {
  World w = scripted(0, {simUnit(1, 2, 2)});
  w.spells = {{.ID = 3, .Area = true}, {.ID = 5}};
  struct Case {
    const char* name;
    detail::ScriptCast cast;
    const char* error;  // null: dropped without an event
  };
  const Case cases[] = {
      {"no rule", {.Spell = 9, .Power = 99, .Target = 1, .AtUnit = true}, nullptr},
      {"a point spell at a cell", {.ToX = 2, .ToY = 2, .Spell = 5, .Power = 99}, nullptr},
      {"a point spell at a missing unit",
       {.Spell = 5, .Power = 99, .Target = 40, .AtUnit = true},
       nullptr},
      {"an area spell at a missing unit",
       {.Spell = 3, .Power = 99, .Target = 40, .AtUnit = true},
       nullptr},
      {"an area spell at a cell",
       {.ToX = 4, .ToY = 4, .Spell = 3, .Power = 99},
       "sim: landing an area spell is not available yet"},
      {"a point spell at a unit",
       {.Spell = 5, .Power = 99, .Target = 1, .AtUnit = true},
       "sim: landing a point spell is not available yet"},
      {"a relocation whose unit left the cell",
       {.ToX = 1, .Spell = 26, .Target = 1, .AtUnit = true},
       nullptr},
      {"the first game's relocation",
       {.FromX = 2, .FromY = 2, .ToX = 1, .Spell = 26, .Target = 1, .AtUnit = true},
       nullptr},
  };
  for (const Case& c : cases) {
    w.casts = {c.cast};
    CastObservation obs;
    const Status s = stepScriptCasts(w, &obs);
    EXPECT_EQ(s ? std::string("none") : s.error().message(), c.error ? c.error : "none") << c.name;
    EXPECT_TRUE(w.casts.empty()) << c.name;
    EXPECT_TRUE(obs.scriptCasts.empty()) << c.name;
  }
}

}  // namespace
}  // namespace vellmark::sim
