#include "sim/spellgraph.h"

#include <functional>

#include <gtest/gtest.h>

#include "sim/areadrivers.h"
#include "sim/effectorder.h"
#include "sim/effectpass.h"
#include "sim/spells.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

SavedEffect directDamage(std::uint8_t low, std::uint8_t spread) {
  SavedEffect e{.Class = kDirectDamageClass, .E0C = 1};
  e.DirectDamage[19] = low;
  e.DirectDamage[20] = spread;
  return e;
}

SavedSpellNode transport(std::uint32_t primary, std::uint32_t fallback, std::uint16_t countdown) {
  return {.Value = {.Class = kSpellTransportClass, .ST4C = countdown},
          .Spell = 1,
          .Primary = primary,
          .Fallback = fallback};
}

SavedSpellNode point(EntityID target) {
  return {.Value = {.Class = kPointEffectClass, .SE41 = 1, .PE48 = directDamage(2, 0)},
          .Spell = 1,
          .Target = target,
          .HasTarget = true};
}

SavedSpellNode area() {
  return {.Value = {.Class = kAreaEffectClass}, .Spell = 1};
}

// A transport (1) leading to a point at unit 1 (2), with an area fallback (3).
SavedSpellGraph baseGraph() {
  return {.Nodes = std::vector<SavedSpellNode>{transport(2, 3, 1), point(1), area()},
          .Roots = std::vector<std::uint32_t>{1}};
}

// A chain of n transports, the last one leading nowhere.
SavedSpellGraph chainGraph(std::uint32_t n) {
  SavedSpellGraph g{.Nodes = std::vector<SavedSpellNode>{}, .Roots = std::vector<std::uint32_t>{1}};
  for (std::uint32_t i = 1; i <= n; ++i) g.Nodes->push_back(transport(i < n ? i + 1 : 0, 0, 5));
  return g;
}

World graphWorld() {
  World w = testkit::simWorld({testkit::simUnit(1, 4, 4, 2), testkit::simUnit(2, 6, 4, 1)}, nullptr,
                              16, 16);
  w.spells = {SpellRule{.ID = 1, .TargetsUnit = true, .Damaging = true}};
  return w;
}

TEST(SavedSpellGraphChecks, RefuseGraphsThatBreakTheRules) {
  struct Case {
    const char* name;
    std::function<void(SavedSpellGraph&)> edit;
    bool ok;
  };
  const Case cases[] = {
      {"the base graph", [](SavedSpellGraph&) {}, true},
      {"a root of 0", [](SavedSpellGraph& g) { g.Roots->push_back(0); }, false},
      {"a root past the nodes", [](SavedSpellGraph& g) { g.Roots->push_back(4); }, false},
      {"a retired root", [](SavedSpellGraph& g) { (*g.Nodes)[0].Retired = true; }, false},
      {"a point with a primary", [](SavedSpellGraph& g) { (*g.Nodes)[1].Primary = 3; }, false},
      {"a fallback to a point", [](SavedSpellGraph& g) { (*g.Nodes)[0].Fallback = 2; }, false},
      {"a link to a retired node", [](SavedSpellGraph& g) { (*g.Nodes)[2].Retired = true; }, false},
      {"a target without HasTarget", [](SavedSpellGraph& g) { (*g.Nodes)[2].Target = 5; }, false},
      {"a transport that leads to itself", [](SavedSpellGraph& g) { (*g.Nodes)[0].Primary = 1; },
       false},
      {"a child inside a node",
       [](SavedSpellGraph& g) {
         (*g.Nodes)[0].Value.ST44 = std::make_shared<SavedSpellEffect>((*g.Nodes)[1].Value);
       },
       false},
      {"a chain of 16", [](SavedSpellGraph& g) { g = chainGraph(16); }, true},
      {"a chain of 17", [](SavedSpellGraph& g) { g = chainGraph(17); }, false},
  };
  for (const Case& c : cases) {
    World w = graphWorld();
    SavedSpellGraph g = baseGraph();
    c.edit(g);
    w.savedSpellGraph = g;
    EXPECT_EQ(!savedSpellGraphFault(w, false), c.ok) << c.name;
    // The import refuses the same graphs and leaves the world without one.
    World fresh = graphWorld();
    const Status st = ImportSavedSpellGraph(fresh, g);
    EXPECT_EQ(st ? "" : st.error().message(), c.ok ? "" : "sim: invalid saved spell graph")
        << c.name;
    EXPECT_EQ(fresh.savedSpellGraph.has_value(), c.ok) << c.name;
  }
}

TEST(SavedSpellGraphChecks, CountsOfNodes) {
  for (const std::size_t n : {std::size_t{65534}, std::size_t{65535}}) {
    World w = graphWorld();
    w.savedSpellGraph = SavedSpellGraph{.Nodes = std::vector<SavedSpellNode>(n, area()),
                                        .Roots = std::vector<std::uint32_t>{}};
    EXPECT_EQ(!savedSpellGraphFault(w, false), n == 65534) << n;
  }
}

TEST(SavedSpellGraphTree, ASharedNodeIsBuiltOnceAndTheStrictCheckComparesTheTreeForm) {
  World w = graphWorld();
  SavedSpellGraph g = baseGraph();
  g.Nodes->push_back(transport(2, 0, 4));
  g.Roots->push_back(4);
  ASSERT_TRUE(ImportSavedSpellGraph(w, g));
  ASSERT_EQ(w.savedSpellEffects.size(), 2u);
  EXPECT_EQ(w.savedSpellEffects[0].ST44.get(), w.savedSpellEffects[1].ST44.get());
  EXPECT_EQ(w.savedSpellEffects[0].ST44->Class, kPointEffectClass);
  EXPECT_EQ(w.savedSpellEffects[0].ST48->Class, kAreaEffectClass);
  EXPECT_FALSE(w.savedSpellEffects[1].ST48);
  EXPECT_FALSE(savedSpellGraphFault(w, true));
  w.savedSpellEffects[1].ST4C = 9;
  EXPECT_TRUE(savedSpellGraphFault(w, true));
}

TEST(SavedSpellGraphTree, RetiringANodeUnlinksItAndRefreshingRootsTheDrivers) {
  World w = graphWorld();
  SavedSpellGraph g = baseGraph();
  g.Roots->push_back(2);
  g.Roots->push_back(3);
  w.savedWorldEffects =
      SavedWorldEffects{.Areas = {{.ID = 3, .Key = 0x0404, .Layer = 255, .Mode = 1, .Spell = 1},
                                  {.ID = 7, .Key = 0x0404, .Layer = 255, .Mode = 1, .Spell = 1}}};
  ASSERT_TRUE(ImportSavedSpellGraph(w, g));
  EXPECT_EQ(w.savedWorldEffects->Areas[0].Root, 2);
  EXPECT_EQ(w.savedWorldEffects->Areas[1].Root, -1);
  retireSavedSpellNode(w, 2);
  refreshSavedSpellGraph(w);
  const auto& nodes = *w.savedSpellGraph->Nodes;
  EXPECT_TRUE(nodes[1].Retired);
  EXPECT_EQ(nodes[0].Primary, 0u);
  EXPECT_EQ(nodes[0].Fallback, 3u);
  EXPECT_EQ(*w.savedSpellGraph->Roots, (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(w.savedWorldEffects->Areas[0].Root, 1);
  EXPECT_EQ(nodes.size(), 3u);
}

TEST(SavedSpellGraphWalk, AnEndingTransportHandsOnToItsPrimaryInTheSameTick) {
  World w = graphWorld();
  ASSERT_TRUE(ImportSavedSpellGraph(w, baseGraph()));
  EXPECT_EQ(currentEffectPopulation(w), (std::vector<WorldEffectRef>{{1, 1}}));
  const std::int32_t hp = w.entities[0].HP;
  ASSERT_TRUE(stepSavedWorldEffects(w, nullptr));
  // The point landed on unit 1 and retired; the fallback area was reached by no root and
  // retired too, and with no root left the graph is dropped.
  EXPECT_EQ(w.entities[0].HP, hp - 2);
  EXPECT_EQ(w.entities[0].SpellFX, 4);
  EXPECT_EQ(w.entities[1].HP, 10);
  EXPECT_FALSE(w.savedSpellGraph.has_value());
  EXPECT_TRUE(w.savedSpellEffects.empty());
  EXPECT_EQ(w.savedWorldEffects, SavedWorldEffects{});
}

TEST(SavedSpellGraphWalk, ATransportCountsDownBeforeItEnds) {
  World w = graphWorld();
  SavedSpellGraph g = baseGraph();
  (*g.Nodes)[0].Value.ST4C = 3;
  ASSERT_TRUE(ImportSavedSpellGraph(w, g));
  const std::int32_t hp = w.entities[0].HP;
  for (int tick = 1; tick <= 2; ++tick) {
    ASSERT_TRUE(stepSavedWorldEffects(w, nullptr));
    ASSERT_TRUE(w.savedSpellGraph.has_value());
    EXPECT_EQ(w.savedSpellEffects[0].ST4C, 3 - tick);
    EXPECT_EQ(w.entities[0].HP, hp);
  }
  ASSERT_TRUE(stepSavedWorldEffects(w, nullptr));
  EXPECT_EQ(w.entities[0].HP, hp - 2);
}

}  // namespace
}  // namespace vellmark::sim
