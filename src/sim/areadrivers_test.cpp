#include "sim/areadrivers.h"

#include <functional>

#include <gtest/gtest.h>

#include "sim/areaeffects.h"
#include "sim/byteform.h"
#include "sim/cellplanes.h"
#include "sim/effectorder.h"
#include "sim/effectpass.h"
#include "sim/motions.h"
#include "sim/spellgraph.h"
#include "sim/spells.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

std::string faultText(const std::optional<Error>& e) {
  return e ? e->message() : "";
}

SavedSpellEffect areaEffect(std::uint8_t radius, std::uint16_t countdown,
                            std::optional<SavedEffect> payload = std::nullopt) {
  return {.Class = kAreaEffectClass,
          .AE48 = {0, radius, 0, 0},
          .AE4C = countdown,
          .AE44 = std::move(payload)};
}

// A first-game world with a unit at (5, 5) and the spells the drivers name.
World driverWorld() {
  World w = testkit::simWorld({testkit::simUnit(1, 5, 5, 2)}, nullptr, 32, 32);
  w.spells = {SpellRule{.ID = 2, .Area = true, .Radius = 2},
              SpellRule{.ID = 3, .Area = true, .Radius = 1}, SpellRule{.ID = 9, .Area = true}};
  return w;
}

SavedAreaDriver blast(std::uint32_t id, std::int32_t root) {
  return {
      .ID = id, .Root = root, .Identity = 0, .Key = 0x0505, .Layer = 255, .Mode = 1, .Spell = 2};
}

// A lasting area of identity 7 on layer 0 at (5, 5).
SavedAreaDriver lasting(std::vector<std::uint16_t> cells) {
  return {.ID = 5,
          .Root = 1,
          .Identity = 7,
          .Key = 0x0505,
          .Layer = 0,
          .Mode = 3,
          .Spell = 3,
          .Cells = std::move(cells)};
}

TEST(AreaDriverChecks, RefuseSetsThatDoNotHoldTogether) {
  const std::string invalid = "sim: invalid retained world-effect continuation";
  struct Case {
    const char* name;
    std::function<void(World&)> edit;
    std::string want;
  };
  const Case cases[] = {
      {"a sound set", [](World&) {}, ""},
      {"a repeated ID", [](World& w) { w.savedWorldEffects->Areas[1].ID = 4; }, invalid},
      {"an ID of 0", [](World& w) { w.savedWorldEffects->Areas[0].ID = 0; }, invalid},
      {"a root past the effects", [](World& w) { w.savedWorldEffects->Areas[1].Root = 2; },
       invalid},
      {"a root used twice", [](World& w) { w.savedWorldEffects->Areas[1].Root = 0; }, invalid},
      {"mode 4", [](World& w) { w.savedWorldEffects->Areas[0].Mode = 4; }, invalid},
      {"spell 30", [](World& w) { w.savedWorldEffects->Areas[0].Spell = 30; }, invalid},
      {"a blast on a layer", [](World& w) { w.savedWorldEffects->Areas[0].Layer = 1; }, invalid},
      {"a blast with cells", [](World& w) { w.savedWorldEffects->Areas[0].Cells = {0x0505}; },
       invalid},
      {"an effect of another class",
       [](World& w) { w.savedSpellEffects[0].Class = kPointEffectClass; }, invalid},
      {"a staged area of an arm without stages",
       [](World& w) {
         w.savedWorldEffects->Areas[1].Mode = 2;
         w.savedWorldEffects->Areas[1].Spell = 3;
       },
       invalid},
      {"a lasting area reusing a blast's identity",
       [](World& w) {
         w.savedWorldEffects->Areas[0].Identity = 7;
         w.savedWorldEffects->Areas[1] = lasting({});
       },
       invalid},
      {"lasting cells without saved planes",
       [](World& w) {
         w.savedWorldEffects->Areas[1] = lasting({0x0505});
         w.savedCellRecords = {SavedCellRecord{.Cell = 0x0505, .SpellEffects = {7}}};
       },
       "retained cloud lacks saved plane authority"},
      {"lasting cells that differ from the records",
       [](World& w) {
         w.savedWorldEffects->Areas[1] = lasting({0x0505});
         w.savedCellRecords = {SavedCellRecord{.Cell = 0x0506, .SpellEffects = {7}}};
       },
       invalid},
      {"a live projectile without its record",
       [](World& w) { w.savedWorldEffects->Projectiles = {{.ID = 1}}; }, invalid},
  };
  for (const Case& c : cases) {
    World w = driverWorld();
    w.savedSpellEffects = {areaEffect(1, 0), areaEffect(1, 3)};
    w.savedWorldEffects = SavedWorldEffects{.Areas = {blast(4, 0), blast(5, 1)}};
    c.edit(w);
    EXPECT_EQ(faultText(savedWorldEffectsFault(w)), c.want) << c.name;
    // The import refuses what the check refuses and leaves the world's own set alone.
    World before = driverWorld();
    const auto set = w.savedWorldEffects;
    before.savedSpellEffects = w.savedSpellEffects;
    before.savedCellRecords = w.savedCellRecords;
    const Status st = ImportOriginalWorldEffectDrivers(before, set);
    EXPECT_EQ(st ? "" : st.error().message(), c.want) << c.name;
    EXPECT_EQ(before.savedWorldEffects, c.want.empty() ? set : std::nullopt) << c.name;
  }
}

TEST(AreaDriverChecks, TheFirstGameAlwaysHoldsASet) {
  World first = driverWorld();
  ASSERT_TRUE(ImportOriginalWorldEffectDrivers(first, std::nullopt));
  EXPECT_EQ(first.savedWorldEffects, SavedWorldEffects{});
  World second = testkit::simWorld({}, testkit::dialectScript(1));
  ASSERT_TRUE(ImportOriginalWorldEffectDrivers(second, std::nullopt));
  EXPECT_FALSE(second.savedWorldEffects.has_value());
}

TEST(AreaDriverTick, ABlastLandsOnceRetiresAndBursts) {
  World w = driverWorld();
  SavedEffect damage{.Class = kDirectDamageClass, .E0C = 2};
  damage.DirectDamage[19] = 3;
  w.savedSpellEffects = {areaEffect(2, 0, damage)};
  ASSERT_TRUE(ImportOriginalWorldEffectDrivers(w, SavedWorldEffects{.Areas = {blast(4, 0)}}));
  EXPECT_EQ(currentEffectPopulation(w), (std::vector<WorldEffectRef>{{2, 4}}));
  const std::int32_t hp = w.entities[0].HP;
  ASSERT_TRUE(stepSavedWorldEffects(w, nullptr));
  const std::int32_t hit = w.entities[0].HP;
  EXPECT_LT(hit, hp);
  EXPECT_EQ(w.entities[0].SpellFX, 4);
  EXPECT_EQ(w.entities[0].SpellFXSpell, 2);
  const SavedAreaDriver& d = w.savedWorldEffects->Areas[0];
  EXPECT_EQ(d.Root, -1);
  EXPECT_EQ(d.ID, 4u);
  EXPECT_TRUE(w.savedSpellEffects.empty());
  EXPECT_TRUE(currentEffectPopulation(w).empty());
  // A 3 x 3 grid of bursts around the blast, released after the walk and stepped once.
  ASSERT_EQ(w.savedProjectiles.Items.size(), 9u);
  EXPECT_EQ(w.savedProjectiles.Items[0].ActionSegments, 21);
  // Once the bursts are gone the finished set is dropped; the first game keeps an empty one.
  for (int tick = 0; tick < 22; ++tick) ASSERT_TRUE(stepSavedWorldEffects(w, nullptr));
  EXPECT_EQ(w.savedWorldEffects, SavedWorldEffects{});
  // It landed once.
  EXPECT_EQ(w.entities[0].HP, hit);
}

TEST(AreaDriverTick, AStagedAreaPaintsEveryThirdTickAndRetiresOnItsLastStage) {
  World w = driverWorld();
  w.savedSpellEffects = {areaEffect(0, 0)};
  ASSERT_TRUE(ImportOriginalWorldEffectDrivers(
      w, SavedWorldEffects{
             .Areas = {{.ID = 1, .Root = 0, .Key = 0x1010, .Layer = 255, .Mode = 2, .Spell = 9}}}));
  // The arm of spell 9 has six stages.
  std::vector<int> stage_ticks;
  int retired = 0;
  for (int tick = 1; tick <= 20 && retired == 0; ++tick) {
    const std::size_t before = w.savedSpellEffects.empty() ? 0 : w.savedSpellEffects[0].AE48[3];
    ASSERT_TRUE(stepSavedWorldEffects(w, nullptr));
    if (w.savedWorldEffects->Areas.empty() || w.savedWorldEffects->Areas[0].Root < 0) {
      retired = tick;
      stage_ticks.push_back(tick);
    } else if (w.savedSpellEffects[0].AE48[3] != before) {
      stage_ticks.push_back(tick);
    }
  }
  EXPECT_EQ(stage_ticks, (std::vector<int>{1, 4, 7, 10, 13, 16}));
  EXPECT_EQ(retired, 16);
}

TEST(AreaDriverTick, ALastingAreaCountsDownAndRetiresTheTickAfterZero) {
  World w = driverWorld();
  SavedSpellEffect painted = areaEffect(1, 17);
  painted.AE48[0] = 1;
  w.savedSpellEffects = {painted};
  ASSERT_TRUE(ImportOriginalWorldEffectDrivers(w, SavedWorldEffects{.Areas = {{.ID = 1,
                                                                               .Root = 0,
                                                                               .Identity = 9,
                                                                               .Key = 0x0505,
                                                                               .Layer = 0,
                                                                               .Mode = 3,
                                                                               .Spell = 3}}}));
  for (int tick = 1; tick <= 17; ++tick) {
    ASSERT_TRUE(stepSavedWorldEffects(w, nullptr));
    ASSERT_EQ(w.savedWorldEffects->Areas[0].Root, 0) << tick;
    EXPECT_EQ(w.savedSpellEffects[0].AE4C, 17 - tick);
  }
  ASSERT_TRUE(stepSavedWorldEffects(w, nullptr));
  EXPECT_EQ(w.savedWorldEffects, SavedWorldEffects{});
  EXPECT_TRUE(w.savedSpellEffects.empty());
}

TEST(AreaDriverTick, ClearingALayerTakesTheCellFromTheDriverThatOwnedIt) {
  World w = driverWorld();
  w.savedCellRecords = {
      SavedCellRecord{.Cell = 0x0505, .LayerCount = 2, .SpellEffects = {4, 0, 9}}};
  w.savedWorldEffects = SavedWorldEffects{
      .Areas = {
          {.ID = 1, .Identity = 9, .Layer = 2, .Mode = 3, .Spell = 8, .Cells = {0x0505, 0x0506}},
          {.ID = 2, .Identity = 4, .Layer = 0, .Mode = 3, .Spell = 3, .Cells = {0x0505}},
          {.ID = 3, .Identity = 9, .Layer = 1, .Mode = 3, .Spell = 7, .Cells = {0x0505}}}};
  clearSavedAreaLayer(w, 0x0505, 2);
  EXPECT_EQ(w.savedCellRecords[0].LayerCount, 1);
  EXPECT_EQ(w.savedCellRecords[0].SpellEffects, (std::array<std::uint32_t, 6>{4, 0, 0, 0, 0, 0}));
  const auto& areas = w.savedWorldEffects->Areas;
  EXPECT_EQ(areas[0].Cells, (std::vector<std::uint16_t>{0x0506}));
  EXPECT_EQ(areas[1].Cells, (std::vector<std::uint16_t>{0x0505}));
  EXPECT_EQ(areas[2].Cells, (std::vector<std::uint16_t>{0x0505}));
}

TEST(AreaDriverTick, RetiringMovesLaterRootsDown) {
  World w = driverWorld();
  w.savedSpellEffects = {areaEffect(0, 0), areaEffect(0, 0), areaEffect(0, 0), areaEffect(0, 0),
                         areaEffect(0, 0)};
  SavedWorldEffects set;
  for (std::int32_t r = 0; r < 5; ++r)
    set.Areas.push_back(blast(static_cast<std::uint32_t>(r + 1), r));
  ASSERT_TRUE(ImportOriginalWorldEffectDrivers(w, set));
  w.savedSpellEffects[3].AE4C = 77;
  retireSavedArea(w, 2);
  ASSERT_EQ(w.savedSpellEffects.size(), 4u);
  EXPECT_EQ(w.savedSpellEffects[2].AE4C, 77);
  std::vector<std::int32_t> roots;
  for (const SavedAreaDriver& d : w.savedWorldEffects->Areas) roots.push_back(d.Root);
  EXPECT_EQ(roots, (std::vector<std::int32_t>{0, 1, -1, 2, 3}));
  EXPECT_FALSE(savedWorldEffectsFault(w));
}

std::uint16_t cell(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint16_t>(x + 256 * y);
}

// A world with game-form cell planes, a unit standing at (5, 5), and a lasting area of `spell`
// on `layer` at (5, 5), identity 7, not painted yet.
World unpaintedWorld(std::uint16_t spell, std::uint8_t layer, std::uint8_t direction) {
  World w = driverWorld();
  w.spells = {SpellRule{.ID = 3, .Area = true, .Distribution = 4}, SpellRule{.ID = 8, .Area = true},
              SpellRule{.ID = 19, .Area = true, .Distribution = 4}};
  SavedCellPlanes planes;
  planes.Costs = {255, 1, 2, 3, 4, 9, 6, 7, 8, 10, 11};
  EXPECT_TRUE(ConstructSavedCellPlanes(w, planes, {}, false, {}));
  SavedSpellEffect e = areaEffect(1, 20);
  e.AE48[2] = static_cast<std::uint8_t>(direction << 5);
  w.savedSpellEffects = {e};
  EXPECT_TRUE(ImportOriginalWorldEffectDrivers(w, SavedWorldEffects{.Areas = {{.ID = 1,
                                                                               .Root = 0,
                                                                               .Identity = 7,
                                                                               .Key = cell(5, 5),
                                                                               .Layer = layer,
                                                                               .Mode = 3,
                                                                               .Spell = spell}}}));
  return w;
}

TEST(AreaDriverPaint, ALastingAreaPaintsItsShapeOntoTheCellLayersOnItsFirstTick) {
  struct Case {
    const char* name;
    std::uint16_t spell;
    std::uint8_t layer;
    std::uint8_t direction;
    bool wall_shape;
    bool scorches;
    bool blocks;
  };
  const Case cases[] = {
      {"a poison cloud: the diamond of its radius", 8, 2, 0, false, false, false},
      {"a wall of fire: the wall shape, scorched", 3, 0, 2, true, true, false},
      {"a wall of earth: the wall shape but the unit's cell, walls set", 19, 3, 6, true, false,
       true},
  };
  for (const Case& c : cases) {
    World w = unpaintedWorld(c.spell, c.layer, c.direction);
    CellKeys want =
        canonicalCells(c.wall_shape ? wallCells(w, 5, 5, c.direction) : diamondCells(w, 5, 5, 1));
    if (c.blocks) std::erase(want, cell(5, 5));
    ASSERT_TRUE(stepSavedWorldEffects(w, nullptr)) << c.name;
    const SavedAreaDriver& d = w.savedWorldEffects->Areas[0];
    EXPECT_EQ(d.Cells, want) << c.name;
    EXPECT_EQ(w.savedSpellEffects[0].AE48[0], 1) << c.name;
    EXPECT_EQ(w.savedSpellEffects[0].AE4C, 20) << c.name << ": painting is the whole tick";
    for (std::uint16_t k : want) {
      const SavedCellRecord* r = cellRecordOf(w, k);
      ASSERT_NE(r, nullptr) << c.name << " " << k;
      EXPECT_EQ(r->SpellEffects[c.layer], 7u) << c.name << " " << k;
      EXPECT_EQ(r->LayerCount, 1) << c.name << " " << k;
      const SavedActorCell* a = motionCell(w, k);
      ASSERT_NE(a, nullptr) << c.name << " " << k;
      EXPECT_EQ(a->Payload[2], 1) << c.name << " " << k;
      EXPECT_EQ(payloadOwner(*a, c.layer), 7u) << c.name << " " << k;
      const std::size_t at = static_cast<std::size_t>(keyY(k) * w.bounds.Width + keyX(k));
      EXPECT_EQ((w.grid[at] & 4) != 0, c.blocks) << c.name << " " << k;
    }
    EXPECT_EQ(w.scorchedCells, c.scorches ? want : std::vector<std::uint16_t>{}) << c.name;
    EXPECT_EQ(w.costWindow.hold, 0) << c.name;
    EXPECT_EQ(faultText(savedWorldEffectsFault(w)), "") << c.name;
    // The countdown starts on the next tick.
    ASSERT_TRUE(stepSavedWorldEffects(w, nullptr)) << c.name;
    EXPECT_EQ(w.savedSpellEffects[0].AE4C, 19) << c.name;
  }
}

TEST(AreaDriverPaint, PaintingHappensOnceAndOnlyOnCellsTheGameFormTakes) {
  World w = unpaintedWorld(8, 2, 0);
  // The cost of (5, 4) is not known, so its game-form cell is refused.
  w.savedCellPlanes->CostKnown[cell(5, 4)] = 0;
  paintSavedArea(w, 0);
  CellKeys want = canonicalCells(diamondCells(w, 5, 5, 1));
  std::erase(want, cell(5, 4));
  EXPECT_EQ(w.savedWorldEffects->Areas[0].Cells, want);
  EXPECT_EQ(cellRecordOf(w, cell(5, 4)), nullptr);
  EXPECT_EQ(faultText(savedWorldEffectsFault(w)), "");
  const std::uint64_t once = Hash(w);
  paintSavedArea(w, 0);
  EXPECT_EQ(Hash(w), once) << "painted twice";

  // A driver that is not lasting, or has no spell rule, paints nothing.
  for (const auto& [mode, spell] : {std::pair{2, 8}, std::pair{3, 77}}) {
    World other = unpaintedWorld(8, 2, 0);
    other.savedWorldEffects->Areas[0].Mode = static_cast<std::uint8_t>(mode);
    other.savedWorldEffects->Areas[0].Spell = static_cast<std::uint16_t>(spell);
    const std::uint64_t before = Hash(other);
    paintSavedArea(other, 0);
    EXPECT_EQ(Hash(other), before) << mode << " " << spell;
  }
}

TEST(AreaDriverPaint, TheGraphNodeOfTheAreaIsMarkedPaintedToo) {
  World w = unpaintedWorld(8, 2, 0);
  SavedSpellNode node{.Value = w.savedSpellEffects[0], .Spell = 8};
  ASSERT_TRUE(ImportSavedSpellGraph(w, SavedSpellGraph{.Nodes = std::vector<SavedSpellNode>{node},
                                                       .Roots = std::vector<std::uint32_t>{1}}));
  paintSavedArea(w, 0);
  EXPECT_EQ((*w.savedSpellGraph->Nodes)[0].Value.AE48[0], 1);
  ASSERT_EQ(w.savedSpellEffects.size(), 1u);
  EXPECT_EQ(w.savedSpellEffects[0].AE48[0], 1);
  EXPECT_EQ(w.savedWorldEffects->Areas[0].Cells, canonicalCells(diamondCells(w, 5, 5, 1)));
  EXPECT_EQ(faultText(savedSpellGraphFault(w, true)), "");
}

}  // namespace
}  // namespace vellmark::sim
