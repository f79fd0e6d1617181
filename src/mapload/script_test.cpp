#include "mapload/script.h"

#include <gtest/gtest.h>

#include "testkit/zmp_builder.h"

namespace vellmark::mapload {
namespace {

namespace zf = testkit::zmpfile;

constexpr std::uint32_t kNumber = 1, kGroup = 2, kPlayer = 3, kUnit = 4, kCellX = 5, kCellY = 6,
                        kItem = 8, kStructure = 9;

zf::Node node(std::uint32_t id, std::uint32_t opcode,
              std::vector<std::pair<std::uint32_t, std::uint32_t>> slots, std::string label = "") {
  return zf::typedNode(id, opcode, slots, std::move(label));
}

zmp::ScriptNode mapNode(std::uint32_t id, std::uint32_t opcode,
                        std::vector<std::pair<std::uint32_t, std::uint32_t>> slots) {
  zmp::ScriptNode n{.Opcode = opcode, .ID = id};
  for (std::size_t i = 0; i < slots.size(); ++i) {
    n.Type[i] = slots[i].first;
    n.Value[i] = slots[i].second;
  }
  return n;
}

struct MapPlan {
  int game = 0;
  std::vector<zf::Node> actions;
  std::vector<zf::Node> conditions;
  std::vector<zf::Trigger7> triggers;
  std::optional<std::vector<zf::XTrigger>> extended;
  std::uint32_t variables = 0;
  std::vector<zf::Unit1> units1;
  std::vector<zf::Unit2> units2;
};

zmp::Map openMap(const MapPlan& s) {
  zf::MapLayout layout = zf::basicMap(s.game, 16, 16);
  layout.script = zf::scriptSection(s.actions, s.conditions, s.triggers);
  if (s.extended)
    layout.extra = {{.type = 100, .payload = zf::scriptRecordPayload(s.variables, *s.extended)}};
  std::vector<zf::Bytes> units;
  for (const auto& u : s.units1) units.push_back(zf::unitRecord1(u));
  for (const auto& u : s.units2) units.push_back(zf::unitRecord2(u));
  if (!units.empty()) layout.units = units;
  const zf::Bytes bytes = zf::build(layout);
  auto map = s.game == 1 ? zmp::OpenKES2(bytes) : zmp::Open(bytes);
  EXPECT_TRUE(map) << (map ? "" : map.error().message());
  return map ? *map : zmp::Map{};
}

CompiledScript compile(const MapPlan& s, const ScriptRefs& refs = {}) {
  const zmp::Map map = openMap(s);
  return s.game == 1 ? CompileKES2Script(&map, refs) : CompileScript(&map, refs);
}

std::string errorOf(const CompiledScript& c) {
  return c.error ? c.error->message() : std::string("no error");
}

zf::Trigger7 trigger(std::array<std::uint32_t, 3> left, std::array<std::uint32_t, 3> right,
                     std::array<std::uint32_t, 4> acts, std::uint32_t once = 0) {
  return {.left = left, .right = right, .acts = acts, .once = once};
}

TEST(ScriptBinding, SlotsBecomeArgumentsAndReferences) {
  ScriptRefs refs;
  refs.Units = {{5, 50}, {8500, 85}, {10001, 77}};
  refs.HasHero = true;
  refs.Hero = 1;
  refs.Structures = {{3, 300}};
  const auto first = scriptprofile::For(0, false);
  const auto second = scriptprofile::For(1, false);
  struct Case {
    const char* name;
    zmp::ScriptNode node;
    bool second_game;
    std::array<std::int32_t, 10> args;
    NodeBinding binding;
    std::size_t unresolved = 0;
    std::size_t late = 0;
  };
  const Case cases[] = {
      {"numbers and cells",
       mapNode(1, 3, {{kNumber, 7}, {0, 9}, {kCellX, 2}, {kCellY, 3}}),
       false,
       {7, 2, 3},
       {}},
      {"untyped as a number",
       mapNode(1, 3, {{kNumber, 7}, {0, 9}, {kCellX, 2}}),
       true,
       {7, 9, 2},
       {}},
      {"item",
       mapNode(1, 12, {{kItem, 100}, {kItem, 5}}),
       false,
       {},
       {.Item = 3708, .HasItem = true}},
      {"three players",
       mapNode(1, 10, {{kPlayer, 2}, {kPlayer, 3}, {kPlayer, 4}}),
       false,
       {},
       {.Player = 2, .Player2 = 3, .HasPlayer = true, .HasPlayer2 = true, .playerSlots = 3}},
      {"first group wins",
       mapNode(1, 22, {{kGroup, 6}, {kGroup, 7}}),
       false,
       {},
       {.Group = 6, .HasGroup = true, .groupTaken = true}},
      {"units",
       mapNode(1, 18, {{kUnit, 5}, {kUnit, 500}, {kUnit, 5}}),
       false,
       {},
       {.unresolved = true, .Unit = 50, .HasUnit = true, .unitSlots = 3},
       1},
      {"a role without a unit",
       mapNode(1, 16, {{kUnit, 10005}}),
       false,
       {},
       {.unresolved = true, .roleUnresolved = true, .unitSlots = 1},
       1},
      {"first game looks 8500 up",
       mapNode(1, 16, {{kUnit, 8500}}),
       false,
       {},
       {.Unit = 85, .HasUnit = true, .unitSlots = 1}},
      {"second game leaves 8500 late",
       mapNode(1, 16, {{kUnit, 8500}}),
       true,
       {},
       {.unitSlots = 1, .lateRefs = 1},
       0,
       1},
      {"late group",
       mapNode(1, 32, {{kGroup, 9000}, {kGroup, 4}}),
       true,
       {},
       {.lateRefs = 1, .groupTaken = true, .LateGroup = true},
       0,
       1},
      {"map unit 10001 wins in the second game",
       mapNode(1, 16, {{kUnit, 10001}}),
       true,
       {},
       {.Unit = 77, .HasUnit = true, .unitSlots = 1}},
      {"the hero in the first game",
       mapNode(1, 16, {{kUnit, 10001}}),
       false,
       {},
       {.Unit = 1, .HasUnit = true, .unitSlots = 1}},
      {"structures until one resolves",
       mapNode(1, 26, {{kStructure, 0x10009}, {kStructure, 0x10003}, {kStructure, 4}}),
       false,
       {},
       {.unresolved = true, .Structure = 300, .HasStructure = true},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptReport report;
    const BoundNode b =
        bindScriptParams(refs, c.node, report, true, c.second_game ? second : first);
    EXPECT_EQ(b.args, c.args);
    EXPECT_EQ(b.binding, c.binding);
    EXPECT_EQ(report.Unresolved.size(), c.unresolved);
    EXPECT_EQ(report.Late.size(), c.late);
  }
  ScriptReport report;
  bindScriptParams(refs, mapNode(4, 16, {{kUnit, 8500}}), report, true, second);
  EXPECT_EQ(report.Late, (std::vector<ScriptUnresolved>{{true, 0, 4, 16, 8500}}));
  EXPECT_EQ(String(1), "structure");
  EXPECT_EQ(String(9), "unit");
}

TEST(ScriptCompile, EmptyScriptsAndMissingMaps) {
  const CompiledScript none = CompileScript(nullptr, {});
  EXPECT_EQ(none.program, nullptr);
  EXPECT_FALSE(none.error);
  const CompiledScript first = compile({.game = 0});
  EXPECT_EQ(first.program, nullptr);
  EXPECT_FALSE(first.error);
  EXPECT_TRUE(first.report.Empty());
  const CompiledScript second = compile({.game = 1});
  ASSERT_NE(second.program, nullptr) << errorOf(second);
  EXPECT_TRUE(second.program->Empty());
  EXPECT_EQ(second.program->Dialect(), 1);
}

TEST(ScriptCompile, FirstGameScriptWithTheReportItGives) {
  ScriptRefs refs;
  refs.Units = {{3, 30}};
  const MapPlan plan{
      .game = 0,
      .actions = {node(11, 2, {{kNumber, 40}}), node(12, 4, {}), node(13, 16, {{kUnit, 10005}}),
                  node(14, 0x10002, {{kCellX, 12}, {kCellY, 40}}), node(15, 0x10003, {}),
                  node(16, 16, {{kUnit, 500}})},
      .conditions = {node(21, 5, {{kUnit, 3}}), node(22, 0x10002, {{kNumber, 1}})},
      .triggers = {trigger({21, 0, 0}, {22, 0, 0}, {11, 12, 99, 0}, 1),
                   trigger({0, 21, 0}, {0, 22, 0}, {12, 0, 0, 0}),
                   trigger({21, 77, 0}, {22, 22, 0}, {14, 16, 0, 0})},
  };
  const CompiledScript c = compile(plan, refs);
  ASSERT_NE(c.program, nullptr) << errorOf(c);
  const sim::Script& p = *c.program;
  ASSERT_EQ(p.Instants().size(), 4u);  // the role node is kept: the party is not on a roster
  EXPECT_EQ(p.Instants()[3].Op, 16);
  EXPECT_FALSE(p.Instants()[3].HasUnit);
  EXPECT_EQ(p.Instants()[0].Slot, 0);
  ASSERT_EQ(p.Checks().size(), 2u);
  EXPECT_EQ(p.Checks()[0].Unit, 30u);
  EXPECT_EQ(p.Checks()[1].Register, 1);
  ASSERT_EQ(p.Triggers().size(), 2u);
  const sim::ScriptTrigger& t0 = p.Triggers()[0];
  EXPECT_TRUE(t0.Once);
  EXPECT_EQ(t0.Pairs[0], (sim::ScriptPair{0, 1, 0, true, 0}));
  EXPECT_FALSE(t0.Pairs[1].Used);
  // Action 99 names no node: the slot runs instant 0, as the records have it, and is reported.
  EXPECT_EQ(t0.Instants, (std::array<std::int32_t, 4>{0, 1, 0, -1}));
  const sim::ScriptTrigger& t2 = p.Triggers()[1];
  EXPECT_EQ(t2.Latch, 2);
  EXPECT_EQ(t2.Pairs[1], (sim::ScriptPair{0, 1, 0, true, 0}));           // check 77 reads check 0
  EXPECT_EQ(t2.Instants, (std::array<std::int32_t, 4>{-1, 3, -1, -1}));  // 14 is build time

  EXPECT_EQ(c.report.DroppedTriggers, (std::vector<int>{1}));
  EXPECT_EQ(c.report.DropCells, (std::vector<ScriptCell>{{12, 40}}));
  EXPECT_EQ(c.report.DiscardedActions, (std::vector<std::uint32_t>{0x10003}));
  EXPECT_EQ(c.report.Raises, (std::vector<ScriptRaise>{{0, 40}}));
  EXPECT_EQ(c.report.Dangling, (std::vector<ScriptDangling>{{0, false, 99}, {2, true, 77}}));
  EXPECT_EQ(c.report.Unresolved.size(), 2u);
  EXPECT_TRUE(c.report.OmittedActions.empty());

  // With the party bound onto the roster the role node is left out, and references to it run
  // instant 0 in the first game.
  refs.Roster = true;
  MapPlan rostered = plan;
  rostered.triggers = {trigger({21, 0, 0}, {22, 0, 0}, {13, 0, 0, 0})};
  const CompiledScript r = compile(rostered, refs);
  ASSERT_NE(r.program, nullptr) << errorOf(r);
  EXPECT_EQ(r.report.OmittedActions, (std::vector<std::uint32_t>{13}));
  EXPECT_EQ(r.program->Triggers()[0].Instants[0], 0);
  EXPECT_TRUE(r.report.Dangling.empty());
}

TEST(ScriptCompile, SecondGameRules) {
  const MapPlan plan{
      .game = 1,
      .actions = {node(11, 4, {}), node(12, 16, {{kUnit, 600}}),
                  node(13, 0x10002, {{kNumber, 300}, {kNumber, 40}}), node(14, 2, {{0, 8}})},
      .conditions = {node(21, 5, {{kUnit, 3}, {kNumber, 0}}),
                     node(22, 0x10002, {{kNumber, 9}, {kUnit, 999}}), node(23, 4, {{kUnit, 601}}),
                     node(24, 19, {{kUnit, 8200}})},
      .triggers = {trigger({21, 0, 0}, {22, 0, 0}, {11, 12, 14, 0}),
                   trigger({23, 0, 0}, {21, 0, 0}, {11, 0, 0, 0}),
                   trigger({24, 0, 0}, {21, 0, 0}, {11, 0, 0, 0})},
      .units2 = {{.hp = 0, .unit_id = 3}},
  };
  ScriptRefs refs;
  refs.Units = {{3, 0}};
  const CompiledScript c = compile(plan, refs);
  ASSERT_NE(c.program, nullptr) << errorOf(c);
  const sim::Script& p = *c.program;
  EXPECT_EQ(p.Dialect(), 1);
  ASSERT_EQ(p.Instants().size(), 2u);
  EXPECT_EQ(p.Instants()[1].Slot, 2);  // slots count omitted nodes
  EXPECT_EQ(p.Instants()[1].Args[0], 8);
  ASSERT_EQ(p.Checks().size(), 3u);
  EXPECT_EQ(p.Checks()[0].Args[1], 1);  // its unit is placed with a recorded health of 0
  EXPECT_EQ(p.Checks()[1].Args, (std::array<std::int32_t, 10>{9}));
  EXPECT_TRUE(p.Checks()[2].Late);
  ASSERT_EQ(p.Triggers().size(), 2u);
  // The omitted action stays an empty slot.
  EXPECT_EQ(p.Triggers()[0].Instants, (std::array<std::int32_t, 4>{0, -1, 1, -1}));
  EXPECT_EQ(c.report.OmittedActions, (std::vector<std::uint32_t>{12}));
  EXPECT_EQ(c.report.OmittedChecks, (std::vector<std::uint32_t>{23}));
  EXPECT_EQ(c.report.OmittedTriggers, (std::vector<int>{1}));
  EXPECT_EQ(c.report.PackedCoordinates, (std::vector<std::uint16_t>{10284}));
  EXPECT_EQ(c.report.Raises, (std::vector<ScriptRaise>{{0, 8}}));
  EXPECT_TRUE(c.report.Dangling.empty());
}

TEST(ScriptCompile, ExtendedScripts) {
  MapPlan plan{
      .game = 0,
      .actions = {node(11, 2, {{kNumber, 5}, {kNumber, 1}}, "hello"),
                  node(12, 2, {{kNumber, 6}, {kNumber, 1}}, "hello"),
                  node(13, 2, {{kNumber, 7}, {kNumber, 0}}, "bye"), node(14, 0x10002, {})},
      .conditions = {node(21, 19, {{kNumber, 200}}), node(22, 0x4105, {{kUnit, 1}})},
      .extended = std::vector<zf::XTrigger>{{.once = 1,
                                             .checks = {{0, 21, 22, 0}, {1, 21, 99, 3}},
                                             .acts = {11, 12, 13, 14, 55}}},
      .variables = 300,
  };
  ScriptRefs refs;
  refs.Units = {{1, 10}};
  const CompiledScript c = compile(plan, refs);
  ASSERT_NE(c.program, nullptr) << errorOf(c);
  const sim::Script& p = *c.program;
  EXPECT_TRUE(p.Extended());
  EXPECT_EQ(p.Variables(), 300u);
  ASSERT_EQ(p.Triggers().size(), 1u);
  const sim::ScriptTrigger& t = p.Triggers()[0];
  EXPECT_EQ(t.Conditions, (std::vector<sim::ScriptPair>{{0, 1, 0, true, 0}, {0, -1, 3, true, 1}}));
  EXPECT_EQ(t.Actions, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(c.report.Dialogues, (std::vector<std::string>{"hello"}));
  EXPECT_EQ(c.report.Raises, (std::vector<ScriptRaise>{{0, 0x100000}, {0, 0x100000}, {0, 7}}));
  EXPECT_EQ(c.report.Dangling, (std::vector<ScriptDangling>{{0, true, 99}, {0, false, 55}}));
  EXPECT_EQ(c.report.ActionOf, (std::map<std::uint32_t, std::int32_t>{{11, 0}, {12, 1}, {13, 2}}));
  EXPECT_EQ(c.report.CheckOf, (std::map<std::uint32_t, std::int32_t>{{21, 0}, {22, 1}}));

  // The map reader's refusal comes back unchanged; the program builder's is wrapped.
  plan.variables = 5000;
  EXPECT_EQ(errorOf(compile(plan, refs)),
            "zmp: the script record: variables is 5000, the extended machine holds 4096");
  zmp::Script script = *openMap({.game = 0,
                                 .actions = plan.actions,
                                 .conditions = plan.conditions,
                                 .extended = plan.extended,
                                 .variables = 300})
                            .Script();
  script.Variables = 5000;
  EXPECT_EQ(errorOf(compileScriptFrom(refs, script, 0)),
            "mapload: compiling the map's script: sim: an extended script holds 5000 variables, "
            "at most 4096");
}

TEST(ScriptCompile, Refusals) {
  struct Case {
    const char* name;
    MapPlan plan;
    const char* error;
  };
  const Case cases[] = {
      {"undying without a unit",
       {.actions = {node(7, 0x4100, {{kNumber, 1}})}},
       "mapload: script node 7 (Set undying (Vellmark)) names no unit"},
      {"health bound without a unit",
       {.conditions = {node(8, 0x4101, {{kNumber, 1}})}},
       "mapload: script node 8 (Health below (Vellmark)) names no unit"},
      {"a late unit counts as named",
       {.game = 1, .conditions = {node(8, 0x4101, {{kUnit, 9000}, {kNumber, 1}})}},
       nullptr},
  };
  for (const Case& c : cases) {
    const CompiledScript r = compile(c.plan);
    EXPECT_EQ(errorOf(r), c.error ? c.error : "no error") << c.name;
    if (c.error) {
      EXPECT_EQ(r.program, nullptr) << c.name;
    }
  }
}

TEST(ScriptCompile, TriggerRecordLimits) {
  // A type-7 record holds three pairs and four actions; a script handed over in any other way
  // is held to the same record.
  zmp::Script s;
  s.Actions = {mapNode(1, 4, {})};
  s.Conditions = {mapNode(2, 5, {})};
  struct Case {
    zmp::ScriptTrigger trigger;
    const char* error;
  };
  for (const Case& c : {
           Case{{.Left = {2, 2, 2, 2}, .Right = {2}, .Acts = {1, 1}},
                "mapload: trigger 1 holds 4 pairs and 2 actions, past the record's 3 and 4"},
           Case{{.Left = {2}, .Cmp = {0}, .Acts = {1, 1, 1, 1, 1}},
                "mapload: trigger 1 holds 1 pairs and 5 actions, past the record's 3 and 4"},
       }) {
    s.Triggers = {{.Left = {2}, .Right = {2}, .Acts = {1}}, c.trigger};
    const CompiledScript r = compileScriptFrom({}, s, 0);
    EXPECT_EQ(errorOf(r), c.error);
    EXPECT_EQ(r.program, nullptr);
  }
}

TEST(ScriptUnits, MapUnitsThenTheParty) {
  const MapPlan plan{.game = 0,
                     .units1 = {{.owner = 3, .unit_id = 9},
                                {.owner = 2, .unit_id = 9},
                                {.owner = 4, .unit_id = 5},
                                {.owner = 4, .unit_id = 5}}};
  const zmp::Map map = openMap(plan);
  const auto units = ScriptUnits(&map, {});
  ASSERT_TRUE(units);
  EXPECT_EQ(*units, (std::map<std::uint16_t, sim::EntityID>{{5, 3}, {9, 0}}));
  std::vector<PartyMember> party(3);
  party[1].Saved = Saved{.MapUnitID = 0};
  party[2].Saved = Saved{.MapUnitID = 9};
  EXPECT_EQ(ScriptUnits(&map, party)->at(9), 6u);
  EXPECT_EQ(ScriptUnits(nullptr, party)->at(9), 2u);
  EXPECT_FALSE(ScriptUnits(nullptr, {}).has_value());
}

}  // namespace
}  // namespace vellmark::mapload
