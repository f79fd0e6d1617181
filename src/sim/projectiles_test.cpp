#include "sim/projectiles.h"

#include <gtest/gtest.h>

#include "sim/death.h"
#include "sim/helpers_test.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

// An archer (1) at (2, 2) aiming at unit 2 at (x, 2); the second game with `second`.
World shotWorld(bool second, std::int32_t target_x = 5) {
  Entity archer = testkit::simUnit(1, 2, 2, 1);
  archer.HasAttackTarget = true;
  archer.AttackTarget = 2;
  Entity target = testkit::simUnit(2, target_x, 2, 2);
  return testkit::simWorld({archer, target}, second ? testkit::dialectScript(1) : nullptr);
}

std::vector<std::uint16_t> idsOf(const World& w) {
  std::vector<std::uint16_t> out;
  for (const SavedProjectile& p : w.savedProjectiles.Items) out.push_back(p.ID);
  return out;
}

std::vector<std::uint16_t> driverIDs(const World& w) {
  std::vector<std::uint16_t> out;
  if (w.savedWorldEffects) {
    for (const SavedProjectileDriver& d : w.savedWorldEffects->Projectiles) out.push_back(d.ID);
  }
  return out;
}

TEST(ProjectileDirectionTest, SixteenthsClockwiseFromUp) {
  struct Case {
    std::int32_t dx, dy, want;
  };
  const Case cases[] = {{10, 0, 4}, {0, 10, 8},  {-10, -10, 14}, {3, -4, 1},
                        {0, 0, 4},  {0, -10, 0}, {-10, 0, 12},   {10, 10, 6},
                        {4, -3, 3}, {-3, 4, 9},  {-4, 1, 12},    {4, 1, 4},
                        {1, 4, 8},  {-1, -4, 0}, {8, 3, 5},      {-2147483647 - 1, 0, 12}};
  for (const Case& c : cases) {
    EXPECT_EQ(ProjectileDirection(c.dx, c.dy), c.want) << c.dx << "," << c.dy;
  }
}

TEST(ProjectileTableTest, IdentitiesGoWhereTheGameListsThem) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> ids;
    std::uint16_t id;
    std::vector<std::uint16_t> want;
  };
  const Case cases[] = {
      {"between keys", {0x0001, 0x0023, 0x0100}, 0x0012, {0x0001, 0x0012, 0x0023, 0x0100}},
      {"newest first within a key", {0x0001, 0x0012}, 0x0002, {0x0002, 0x0001, 0x0012}},
      {"key wraps at 17", {0x0001, 0x0012}, 0x0110, {0x0110, 0x0001, 0x0012}},
      {"past every key", {0x0001}, 0x00F0, {0x0001, 0x00F0}},
      {"empty", {}, 0x0042, {0x0042}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(insertProjectileID(c.ids, c.id), c.want) << c.name;
  }
}

TEST(ProjectileTableTest, InsertHandsOutIdentitiesAndKeepsOrders) {
  World w = shotWorld(false);
  w.savedProjectiles.FreeIndex = 0xFFFF;
  EXPECT_EQ(insertProjectile(w, {.Phases = 3}, {.X = 7}), 0u);
  EXPECT_EQ(w.savedProjectiles.FreeIndex, 0);
  EXPECT_EQ(insertProjectile(w, {}, {.X = 8}), 0u);  // identity 0 sorts before 0xFFFF
  EXPECT_EQ(insertProjectile(w, {}, {.X = 9}), 1u);
  EXPECT_EQ(driverIDs(w), (std::vector<std::uint16_t>{0, 1, 0xFFFF}));
  EXPECT_EQ(w.savedWorldEffects->Projectiles[2].Phases, 3);
  // Keys: 0xFFFF is 4095 % 17 = 15, 0 and 1 are 0; newest first within a key.
  EXPECT_EQ(w.savedProjectiles.IDs, (std::vector<std::uint16_t>{1, 0, 0xFFFF}));
  EXPECT_EQ(idsOf(w), w.savedProjectiles.IDs);
  EXPECT_EQ(w.savedProjectiles.Items[0].X, 9);

  // A counter that wraps onto a held identity drops the old record and its driver first.
  w.savedProjectiles.FreeIndex = 0;
  insertProjectile(w, {.Phases = 5}, {.X = 10});
  EXPECT_EQ(w.savedProjectiles.IDs, (std::vector<std::uint16_t>{0, 1, 0xFFFF}));
  EXPECT_EQ(projectileByID(w, 0)->X, 10);
  EXPECT_EQ(driverIDs(w), (std::vector<std::uint16_t>{0, 1, 0xFFFF}));
  EXPECT_EQ(w.savedWorldEffects->Projectiles[0].Phases, 5);

  // Records out of step with the identity list are sorted into it by the next insertion; a
  // record whose identity is not listed goes first.
  SetSavedProjectiles(w, 0x30, {0x0001, 0x0023}, {{.ID = 0x0023}, {.ID = 0x0099}, {.ID = 0x0001}});
  insertProjectile(w, {}, {});
  EXPECT_EQ(w.savedProjectiles.IDs, (std::vector<std::uint16_t>{0x0001, 0x0023, 0x0030}));
  EXPECT_EQ(idsOf(w), (std::vector<std::uint16_t>{0x0099, 0x0001, 0x0023, 0x0030}));
}

TEST(ProjectileTableTest, EitherGameGetsADriverSetOnInsert) {
  for (bool second : {false, true}) {
    World w = shotWorld(second);
    w.savedWorldEffects.reset();
    insertProjectile(w, {}, {});
    ASSERT_TRUE(w.savedWorldEffects.has_value()) << second;
    EXPECT_EQ(driverIDs(w), std::vector<std::uint16_t>{0});
  }
}

TEST(ProjectileTableTest, ImportRefusesRepeatedIdentities) {
  World w = shotWorld(false);
  SetSavedProjectiles(w, 3, {1}, {{.ID = 1}});
  const SavedProjectiles before = CopySavedProjectiles(w);
  auto st = ImportOriginalProjectiles(w, 9, {0xab, 2}, {{.ID = 0xab}, {.ID = 2}, {.ID = 0xab}});
  EXPECT_EQ(messageOf(st), "sim: saved projectiles have duplicate id 00ab");
  EXPECT_EQ(w.savedProjectiles, before);
  ASSERT_TRUE(ImportOriginalProjectiles(w, 9, {2, 0xab}, {{.ID = 2}, {.ID = 0xab}}));
  EXPECT_EQ(w.savedProjectiles.FreeIndex, 9);
  EXPECT_EQ(idsOf(w), (std::vector<std::uint16_t>{2, 0xab}));
}

TEST(UnitShotTest, SegmentsFollowTheDistanceAndTheHookRunsBeforeEachMovingStep) {
  struct Case {
    const char* name;
    std::int32_t target_x;  // the archer stands at 2
    std::int64_t late;
    std::size_t starts;     // pre-move calls
    bool left;              // the record is still in flight after the release
    std::int32_t segments;  // left after the release
  };
  const Case cases[] = {
      // A cell is 256 fine units: one segment, stepped once at release.
      {"one segment", 3, 0, 1, true, 0},
      {"two segments", 4, 0, 1, true, 1},  // 512 / 200 = 2
      {"late shot steps twice", 4, 1, 2, true, 0},
      {"same cell", 2, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    World w = shotWorld(false, c.target_x);
    std::vector<std::pair<std::int32_t, std::int32_t>> calls;
    const bool ok =
        ReleaseUnitShot(w, 1, 20, 4, 16, -8, c.late, [&](std::int32_t x, std::int32_t y) {
          calls.push_back({x, y});
        });
    ASSERT_TRUE(ok) << c.name;
    EXPECT_EQ(calls.size(), c.starts) << c.name;
    if (!calls.empty()) {
      EXPECT_EQ(calls[0],
                (std::pair<std::int32_t, std::int32_t>{2 * 256 + 128 + 16, 2 * 256 + 128 - 8}))
          << c.name;
    }
    EXPECT_EQ(!w.savedProjectiles.Items.empty(), c.left) << c.name;
    if (c.left) {
      const SavedProjectile& p = w.savedProjectiles.Items[0];
      EXPECT_EQ(p.ActionSegments, c.segments) << c.name;
      EXPECT_EQ(p.ActionTarget, 2) << c.name;
      EXPECT_EQ(p.ActionX, c.target_x * 256 + 128) << c.name;
      EXPECT_EQ(p.Dir, 4) << c.name;
      ASSERT_EQ(driverIDs(w), std::vector<std::uint16_t>{0}) << c.name;
      EXPECT_TRUE(w.savedWorldEffects->Projectiles[0].HasTarget) << c.name;
    } else {
      // Arrived at its first step: the record is gone and the cleared driver with it.
      EXPECT_TRUE(driverIDs(w).empty()) << c.name;
      EXPECT_TRUE(w.savedProjectiles.IDs.empty()) << c.name;
    }
  }
}

TEST(UnitShotTest, MissingPiecesMakeNothing) {
  struct Case {
    const char* name;
    std::int32_t picture;
    void (*change)(World&);
  };
  const Case cases[] = {
      {"no picture", 0, [](World&) {}},
      {"negative picture", -3, [](World&) {}},
      {"no attack target", 20, [](World& w) { w.entities[0].HasAttackTarget = false; }},
      {"target gone", 20, [](World& w) { w.entities[0].AttackTarget = 9; }},
      {"target identity 0", 20, [](World& w) { w.entities[0].AttackTarget = 0; }},
      {"missing structure", 20, [](World& w) { w.entities[0].AttackTargetKind = 1; }},
      {"unknown target kind", 20, [](World& w) { w.entities[0].AttackTargetKind = 2; }},
  };
  for (const Case& c : cases) {
    World w = shotWorld(false);
    c.change(w);
    EXPECT_FALSE(ReleaseUnitShot(w, 1, c.picture, 4, 0, 0, 0, nullptr)) << c.name;
    EXPECT_FALSE(ReleaseUnitShot(w, 7, c.picture, 4, 0, 0, 0, nullptr)) << c.name;
    EXPECT_EQ(w.savedProjectiles, SavedProjectiles{}) << c.name;
  }
}

TEST(ProjectileStepTest, FliesItsSegmentsThenArrives) {
  World w = shotWorld(false);
  // A point projectile of three segments: no target, no mark.
  const std::size_t at = insertProjectile(
      w, {.Phases = 2, .Owner = 1},
      {.X = 0, .Y = 0, .Action = 1, .ActionX = 300, .ActionY = -90, .ActionSegments = 3});
  std::vector<std::pair<std::int32_t, std::int32_t>> points;
  for (int step = 0; step < 3; ++step) {
    auto mark = stepSavedProjectile(w, w.savedWorldEffects->Projectiles[at]);
    EXPECT_FALSE(mark.has_value());
    const SavedProjectile& p = w.savedProjectiles.Items.at(0);
    points.push_back({p.X, p.Y});
    EXPECT_EQ(p.ActionPhase, step + 1);
    EXPECT_EQ(p.Phase, (step + 1) / 2 % 2);
    EXPECT_EQ(p.LastAction, 1);
  }
  // Each step covers the rest divided by the steps left, truncating toward zero.
  EXPECT_EQ(points, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                        {100, -30}, {200, -60}, {300, -90}}));
  EXPECT_FALSE(w.savedWorldEffects->Projectiles[at].Retired);
  stepSavedProjectile(w, w.savedWorldEffects->Projectiles[at]);
  EXPECT_TRUE(w.savedWorldEffects->Projectiles[at].Retired);
  EXPECT_TRUE(w.savedProjectiles.Items.empty());
  EXPECT_TRUE(w.savedProjectiles.IDs.empty());
  // A retired driver stays as it is.
  EXPECT_FALSE(stepSavedProjectile(w, w.savedWorldEffects->Projectiles[at]).has_value());
}

TEST(ProjectileStepTest, AimsAtUnitsBodiesAndStructures) {
  struct Case {
    const char* name;
    bool second;
    std::int32_t picture;
    void (*setup)(World&, SavedProjectileDriver&);
    std::pair<std::int32_t, std::int32_t> aim;
    bool mark;
  };
  const Case cases[] = {
      {"first game marks with picture 20",
       false,
       20,
       [](World&, SavedProjectileDriver&) {},
       {5 * 256 + 128, 2 * 256 + 128},
       true},
      {"first game aims at the footprint centre",
       false,
       7,
       [](World& w, SavedProjectileDriver&) { w.entities[1].TokenSize = 2; },
       {5 * 256 + 256, 2 * 256 + 256},
       false},
      {"second game takes the cell centre whatever the size",
       true,
       56,
       [](World& w, SavedProjectileDriver&) { w.entities[1].TokenSize = 2; },
       {5 * 256 + 128, 2 * 256 + 128},
       true},
      {"a body with a runtime identity draws it",
       false,
       20,
       [](World& w, SavedProjectileDriver&) {
         w.originalDead.push_back(
             {.ID = 2, .Current = {.RuntimeID = 5, .Cell = 0x0907, .FineX = 3, .FineY = 4}});
       },
       {7 * 256 + 3, 9 * 256 + 4},
       true},
      {"a body without one leaves the aim",
       false,
       20,
       [](World& w, SavedProjectileDriver&) { w.originalDead.push_back({.ID = 2}); },
       {11, 12},
       false},
      {"a detached target leaves the aim",
       false,
       20,
       [](World&, SavedProjectileDriver& d) { d.TargetDetached = true; },
       {11, 12},
       false},
      {"a structure never marks",
       false,
       20,
       [](World& w, SavedProjectileDriver& d) {
         w.structures.push_back({.ID = 2, .Col = 6, .Row = 1});
         w.entities.pop_back();
         d.TargetStructure = true;
       },
       {6 * 256 + 128, 256 + 128},
       false},
      {"a missing structure leaves the aim",
       false,
       20,
       [](World&, SavedProjectileDriver& d) { d.TargetStructure = true; },
       {11, 12},
       false},
  };
  for (const Case& c : cases) {
    World w = shotWorld(c.second);
    w.entities[1].SourceBinding.RuntimeID = 77;
    SavedProjectileDriver d{.Target = 2, .HasTarget = true};
    c.setup(w, d);
    const std::size_t at = insertProjectile(w, d,
                                            {.Picture = c.picture,
                                             .Action = 1,
                                             .ActionTarget = 77,
                                             .ActionX = 11,
                                             .ActionY = 12,
                                             .ActionSegments = 5});
    CastObservation obs;
    w.castObservation = &obs;
    auto mark = stepSavedProjectile(w, w.savedWorldEffects->Projectiles[at]);
    w.castObservation = nullptr;
    const SavedProjectile& p = w.savedProjectiles.Items.at(0);
    EXPECT_EQ((std::pair{p.ActionX, p.ActionY}), c.aim) << c.name;
    EXPECT_EQ(mark.has_value(), c.mark) << c.name;
    EXPECT_EQ(obs.projectileMarks.size(), c.mark ? 1u : 0u) << c.name;
    if (mark) {
      EXPECT_EQ(mark->Target, 2u) << c.name;
      EXPECT_EQ(mark->Picture, c.picture) << c.name;
      EXPECT_EQ(mark->Binding.RuntimeID, 77u) << c.name;
    }
  }
}

TEST(ProjectileStepTest, SecondGameRowsJumpToTheAimAndCountPhases) {
  World w = shotWorld(true);
  const std::size_t at = insertProjectile(w, {.Phases = 4},
                                          {.X = 5,
                                           .Y = 5,
                                           .Picture = 16,
                                           .Action = 1,
                                           .ActionX = 900,
                                           .ActionY = 40,
                                           .ActionSegments = 9});
  stepSavedProjectile(w, w.savedWorldEffects->Projectiles[at]);
  const SavedProjectile& p = w.savedProjectiles.Items.at(0);
  EXPECT_EQ((std::pair{p.X, p.Y}), (std::pair{900, 40}));
  EXPECT_EQ(p.Phase, 1);
  // Picture 54 stays and counts from zero.
  const std::size_t still = insertProjectile(
      w, {.Phases = 4},
      {.X = 5, .Y = 5, .Picture = 54, .Action = 1, .ActionX = 900, .ActionSegments = 9});
  stepSavedProjectile(w, w.savedWorldEffects->Projectiles[still]);
  const SavedProjectile* q = projectileByID(w, w.savedWorldEffects->Projectiles[still].ID);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ((std::pair{q->X, q->Y}), (std::pair{5, 5}));
  EXPECT_EQ(q->Phase, 0);
}

TEST(ProjectileStepTest, MidStrideUnitsAreAimedAtTheirStridePoint) {
  World w = shotWorld(true);
  Entity& e = w.entities[1];
  EXPECT_EQ(savedProjectileTargetPoint(w, e), (std::pair{5 * 256 + 128, 2 * 256 + 128}));
  e.Stride.Present = true;
  e.Stride.FromX = 5;
  e.Stride.FromY = 2;
  e.Stride.ToX = 6;
  e.Stride.ToY = 2;
  e.Stride.StepX = 64;
  e.TransitTotal = 4;
  e.Transit = 2;
  // Two of four steps of 64 fine units from the centre of (5, 2).
  EXPECT_EQ(savedProjectileTargetPoint(w, e), (std::pair{5 * 256 + 256, 2 * 256 + 128}));
  e.Transit = 0;  // the stride is over: the cell again
  EXPECT_EQ(savedProjectileTargetPoint(w, e), (std::pair{5 * 256 + 128, 2 * 256 + 128}));
}

TEST(ProjectileStepTest, RemovedTargetFreezesTheAimAndStopsMarks) {
  World w = shotWorld(false);
  const std::size_t at =
      insertProjectile(w, {.Target = 2, .HasTarget = true},
                       {.Picture = 20, .Action = 1, .ActionTarget = 2, .ActionSegments = 5});
  ASSERT_TRUE(stepSavedProjectile(w, w.savedWorldEffects->Projectiles[at]).has_value());
  w.entities[1].X = 6;
  const std::vector<EntityID> gone{2};
  ASSERT_TRUE(remove(w, gone));
  const SavedProjectileDriver& d = w.savedWorldEffects->Projectiles[at];
  EXPECT_TRUE(d.TargetDetached);
  const SavedProjectile& p = w.savedProjectiles.Items.at(0);
  EXPECT_EQ((std::pair{p.ActionX, p.ActionY}), (std::pair{6 * 256 + 128, 2 * 256 + 128}));
  EXPECT_FALSE(stepSavedProjectile(w, w.savedWorldEffects->Projectiles[at]).has_value());
}

TEST(ProjectileStepTest, TheTickStepsDriversAndClearsFinishedSets) {
  for (bool second : {false, true}) {
    World w = shotWorld(second);
    ASSERT_TRUE(ReleaseUnitShot(w, 1, 7, 2, 0, 0, 0, nullptr));  // 768 / 200: 3 segments
    w.entities[0].HasAttackTarget = false;
    w.entities[0].AttackTarget = 0;
    std::vector<std::size_t> in_flight;
    for (int t = 0; t < 4; ++t) {
      ASSERT_TRUE(stepWorld(w, {}, nullptr, nullptr, nullptr)) << second;
      in_flight.push_back(w.savedProjectiles.Items.size());
    }
    EXPECT_EQ(in_flight, (std::vector<std::size_t>{1, 1, 0, 0})) << second;
    // The first game keeps an empty set; the second holds none once all has finished.
    EXPECT_EQ(w.savedWorldEffects.has_value(), !second) << second;
    if (w.savedWorldEffects) {
      EXPECT_TRUE(w.savedWorldEffects->Projectiles.empty());
    }
  }
}

TEST(ProjectileDriverCheckTest, DriversMustMatchTheirRecordsAndTargets) {
  struct Case {
    const char* name;
    void (*change)(World&, SavedProjectileDriver&, SavedProjectile&);
    bool ok;
  };
  using D = SavedProjectileDriver;
  using P = SavedProjectile;
  const Case cases[] = {
      {"a live unit target", [](World&, D&, P&) {}, true},
      {"a runtime identity that differs",
       [](World& w, D&, P&) { w.entities[1].SourceBinding.RuntimeID = 40; }, false},
      {"a body keeps the old runtime identity",
       [](World& w, D&, P&) {
         w.entities[1].SourceBinding.RuntimeID = 40;
         w.originalDead.push_back({.ID = 9});
         w.originalDead.push_back({.ID = 2, .Current = {.RuntimeID = 2}});
       },
       true},
      {"the unit is gone", [](World& w, D&, P&) { w.entities.pop_back(); }, false},
      {"detached from a unit that is gone",
       [](World& w, D& d, P&) {
         w.entities.pop_back();
         d.TargetDetached = true;
       },
       true},
      {"detached from a unit still here", [](World&, D& d, P&) { d.TargetDetached = true; }, false},
      {"a structure",
       [](World& w, D& d, P&) {
         w.structures.push_back({.ID = 2});
         d.TargetStructure = true;
       },
       true},
      {"a missing structure", [](World&, D& d, P&) { d.TargetStructure = true; }, false},
      {"structure and detached",
       [](World& w, D& d, P&) {
         w.structures.push_back({.ID = 2});
         d.TargetStructure = d.TargetDetached = true;
       },
       false},
      {"a point",
       [](World&, D& d, P& p) {
         d = {.ID = d.ID};
         p.ActionTarget = 0;
       },
       true},
      {"a target identity without a target", [](World&, D& d, P&) { d = {.ID = d.ID}; }, false},
      {"no target but a unit named",
       [](World&, D& d, P& p) {
         d.HasTarget = false;
         p.ActionTarget = 0;
       },
       false},
      {"a negative picture", [](World&, D&, P& p) { p.Picture = -1; }, false},
      {"too many segments", [](World&, D&, P& p) { p.ActionSegments = 65536; }, false},
      {"negative segments", [](World&, D&, P& p) { p.ActionSegments = -1; }, false},
      {"a negative phase", [](World&, D&, P& p) { p.ActionPhase = -1; }, false},
      {"steps past the top",
       [](World&, D&, P& p) {
         p.ActionPhase = 2147483647 - 10;
         p.ActionSegments = 10;
       },
       false},
      {"a height", [](World&, D&, P& p) { p.Z = 1; }, false},
      {"an aim height", [](World&, D&, P& p) { p.ActionZ = 1; }, false},
      {"no record", [](World& w, D&, P&) { w.savedProjectiles.Items.clear(); }, false},
      {"retired with no record",
       [](World& w, D& d, P&) {
         w.savedProjectiles.Items.clear();
         d.Retired = true;
       },
       true},
      {"retired with its record", [](World&, D& d, P&) { d.Retired = true; }, false},
  };
  for (const Case& c : cases) {
    World w = shotWorld(false);
    SavedProjectileDriver d{.ID = 4, .Target = 2, .HasTarget = true};
    w.savedProjectiles.Items = {{.ID = 4, .Picture = 7, .ActionTarget = 2, .ActionSegments = 3}};
    c.change(w, d, w.savedProjectiles.Items[0]);
    w.savedWorldEffects = SavedWorldEffects{.Projectiles = {{.ID = 1, .Retired = true}, d}};
    const auto fault = savedProjectileDriversFault(w);
    EXPECT_EQ(fault ? fault->message() : "",
              c.ok ? "" : "sim: invalid retained world-effect continuation")
        << c.name;
  }
  // Identities must ascend.
  World w = shotWorld(false);
  w.savedWorldEffects =
      SavedWorldEffects{.Projectiles = {{.ID = 1, .Retired = true}, {.ID = 1, .Retired = true}}};
  EXPECT_TRUE(savedProjectileDriversFault(w).has_value());
}

}  // namespace
}  // namespace vellmark::sim
