#include "sim/flights.h"

#include <gtest/gtest.h>

#include "sim/effectpass.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

constexpr std::int32_t kCentre = 128;

std::int32_t fine(std::int32_t cell) {
  return cell * 256 + kCentre;
}

// A class whose shoot-offset entry k is 100 + k, centred at (10, 20) in a 30 by -7 selection.
FlightClass offsetClass(std::size_t entries, std::int32_t tile = 0) {
  FlightClass c{.Projectile = 7,
                .TileSize = tile,
                .CenterX = 10,
                .CenterY = 20,
                .SelectionWidth = 30,
                .SelectionHeight = -7};
  for (std::size_t k = 0; k < entries; ++k)
    c.ShootOffset.push_back(100 + static_cast<std::int32_t>(k));
  return c;
}

// Caster 1 at (2, 2) facing 0, target 2 at (6, 2); flights in the step when `release` is 0.
World flightWorld(bool second, std::map<std::int32_t, FlightPicture> pictures,
                  std::map<std::int32_t, FlightClass> classes = {}, std::uint8_t release = 0) {
  Entity caster = testkit::simUnit(1, 2, 2, 1);
  caster.Class = 1;
  Entity target = testkit::simUnit(2, 6, 2, 2);
  World w = testkit::simWorld({caster, target}, second ? testkit::dialectScript(1) : nullptr);
  SetFlightInputs(w, std::move(pictures), std::move(classes), nullptr, release, false, false);
  return w;
}

CastEvent castAt(std::uint16_t spell, bool at_cell = false) {
  return CastEvent{.Caster = 1,
                   .Target = 2,
                   .AtCell = at_cell,
                   .Spell = spell,
                   .Owner = 1,
                   .FromX = 2,
                   .FromY = 2,
                   .ToX = 6,
                   .ToY = 2};
}

TEST(FlightInputsTest, ClassesOffsetsAndSegments) {
  struct OffsetCase {
    const char* name;
    FlightClass cls;
    std::uint8_t facing;
    bool second;
    std::pair<std::int32_t, std::int32_t> want;
  };
  const OffsetCase offsets[] = {
      {"facing 0 uses pair 4", offsetClass(16), 0, false, {(108 - 10) * 8, (109 - 20) * 8}},
      {"facing 255 uses pair 3", offsetClass(16), 255, false, {(106 - 10) * 8, (107 - 20) * 8}},
      {"facing 128 uses pair 0", offsetClass(16), 128, false, {(100 - 10) * 8, (101 - 20) * 8}},
      {"a second record takes the selection centre", offsetClass(16), 0, true, {15 - 10, -3 - 20}},
      {"too few entries take the selection centre", offsetClass(9), 0, false, {5, -23}},
      {"a large footprint adds its half", offsetClass(16, 3), 128, false, {720 + 256, 648 + 256}},
  };
  for (const OffsetCase& c : offsets) {
    EXPECT_EQ(castOffset(c.cls, c.facing, c.second), c.want) << c.name;
  }

  struct SegmentCase {
    const char* name;
    FlightPicture pic;
    std::int32_t dx, dy, want;
  };
  const SegmentCase segs[] = {
      {"fixed ticks", {.Phases = 6, .LifeTicks = 9}, 30, 40, 9},
      {"phases", {.Phases = 6, .LifeTicks = 9, .LifePhases = true}, 30, 40, 6},
      {"negative divisor is fixed", {.LifeTicks = 9, .LifeDivisor = -5}, 3, 4, 9},
      {"by distance", {.LifeDivisor = 100}, 3, 4, 12},  // 5 * 256 / 100
      {"root rounds down", {.LifeDivisor = 256}, 3, 3, 4},
      {"at least one", {.LifeDivisor = 1000}, 1, 0, 1},
      {"own cell", {.LifeDivisor = 256}, 0, 0, 1},
  };
  for (const SegmentCase& c : segs) {
    EXPECT_EQ(segments(c.pic, c.dx, c.dy), c.want) << c.name;
  }

  // The class rule, when set, names the class instead of the unit's own.
  World w = flightWorld(false, {}, {{1, offsetClass(0)}, {5, {.Projectile = 33}}});
  EXPECT_EQ(flightClass(w, 1).Projectile, 7);
  EXPECT_EQ(flightClass(w, 2).Projectile, 0);
  EXPECT_EQ(flightClass(w, 9), FlightClass{});
  w.flightInputs->ClassRule = [](Entity e) { return e.ID == 2 ? 5 : 0; };
  EXPECT_EQ(flightClass(w, 2).Projectile, 33);
  EXPECT_EQ(flightClass(w, 1).Projectile, 0);

  // A fixed class stays.
  w.entities[1].ClientClassFixed = true;
  EXPECT_TRUE(SetClientClass(w, 1, 4));
  EXPECT_EQ(w.entities[0].Class, 4);
  EXPECT_FALSE(SetClientClass(w, 2, 4));
  EXPECT_FALSE(SetClientClass(w, 9, 4));
}

TEST(FlightInputsTest, InputsSetTheFireBallBurstPhases) {
  World w = testkit::simWorld({testkit::simUnit(1, 1, 1)});
  EXPECT_FALSE(HasFlightInputs(w));
  // The fire-ball arm is 2: its burst picture is 13.
  SetFlightInputs(w, {{13, {.Present = true, .Phases = 6}}}, {}, nullptr, 0, false, false);
  EXPECT_TRUE(HasFlightInputs(w));
  EXPECT_EQ(w.burst.phases, 6);
  SetFlightInputs(w, {}, {}, nullptr, 0, false, false);
  EXPECT_EQ(w.burst.phases, 0);
}

TEST(CastFlightTest, ReleasedCastsStartFlightsAndReportRecords) {
  // Spell 3 flies as picture 14; spell 6 as picture 20, which lands marks in the first game.
  const FlightPicture homing{.Present = true, .Phases = 4, .Homes = true, .LifeDivisor = 256};
  struct Case {
    const char* name;
    std::uint16_t spell;
    FlightPicture pic;
    bool at_cell;
    bool rider;
    std::size_t records, starts, marks;
    bool homes;
  };
  const Case cases[] = {
      {"a homing cast", 3, homing, false, false, 1, 1, 0, true},
      {"at a cell it does not home", 3, homing, true, false, 1, 1, 0, false},
      {"a rider makes none", 3, homing, false, true, 0, 0, 0, false},
      {"a mark on the first step", 6, homing, false, false, 1, 1, 1, true},
      // No picture: no segments, retired by its first step without a start.
      {"no flight picture", 9, homing, false, false, 1, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t picture = c.spell == 9 ? 999 : c.spell * 2 + 8;
    World w = flightWorld(false, {{picture, c.pic}}, {{1, offsetClass(16)}});
    std::vector<CastEvent> casts{castAt(c.spell, c.at_cell)};
    casts[0].Rider = c.rider;
    const Released got = ReleaseCasts(w, casts);
    EXPECT_TRUE(casts[0].Produced);
    EXPECT_EQ(casts[0].Records.size(), c.records);
    EXPECT_EQ(got.FlightStarts.size(), c.starts);
    EXPECT_EQ(got.ProjectileMarks.size(), c.marks);
    if (c.starts == 1) {
      // Leaves the caster's cell centre shifted by the offset of facing 0.
      EXPECT_EQ(got.FlightStarts[0],
                (FlightStart{.ID = 0, .Picture = picture, .X = fine(2) + 784, .Y = fine(2) + 712}));
      ASSERT_EQ(w.savedProjectiles.Items.size(), 1u);
      const SavedProjectile& p = w.savedProjectiles.Items[0];
      EXPECT_EQ(p.ActionSegments, 3);  // four cells, one stepped
      EXPECT_EQ(w.savedWorldEffects->Projectiles[0].HasTarget, c.homes);
      EXPECT_EQ(w.savedWorldEffects->Projectiles[0].Owner, 1u);
      EXPECT_EQ(p.ActionTarget, c.homes ? 2 : 0);
    }
    if (c.marks == 1) {
      EXPECT_EQ(got.ProjectileMarks[0].Target, 2u);
    }
    if (c.spell == 9) {
      EXPECT_TRUE(w.savedProjectiles.Items.empty());
      EXPECT_EQ(w.savedProjectiles.FreeIndex, 1);
    }
  }
}

TEST(CastFlightTest, SecondRecordsAndStartPoints) {
  const FlightPicture twin{.Present = true, .Phases = 2, .LifeDivisor = 256, .SecondRecord = true};
  World w = flightWorld(false, {{14, twin}}, {{1, offsetClass(16)}});
  // The caster has moved on since the cast: a second-record cast starts from the cast cell.
  w.entities[0].X = 3;
  std::vector<CastEvent> casts{castAt(3)};
  const Released got = ReleaseCasts(w, casts);
  EXPECT_EQ(casts[0].Records, (std::vector<std::uint16_t>{0, 1}));
  ASSERT_EQ(got.FlightStarts.size(), 2u);
  // The selection-centre offset, not the shoot offset, for a second-record picture.
  EXPECT_EQ(got.FlightStarts[0], (FlightStart{0, 14, fine(2) + 5, fine(2) - 23}));
  EXPECT_EQ(got.FlightStarts[1], (FlightStart{1, 14, fine(6) + 5, fine(2) - 23}));

  // With the moved-caster profile the flight leaves where the caster stands now.
  World moved = flightWorld(false, {{14, twin}}, {{1, offsetClass(16)}});
  moved.flightInputs->Profile.StartFromMovedCaster = true;
  moved.entities[0].X = 3;
  std::vector<CastEvent> again{castAt(3)};
  EXPECT_EQ(ReleaseCasts(moved, again).FlightStarts[0].X, fine(3) + 5);

  // A caster that left the world: the cast cell.
  World gone = flightWorld(false, {{14, {.Present = true, .LifeDivisor = 256}}});
  std::vector<CastEvent> lone{castAt(3)};
  lone[0].Caster = 9;
  EXPECT_EQ(ReleaseCasts(gone, lone).FlightStarts.at(0), (FlightStart{0, 14, fine(2), fine(2)}));
}

TEST(CastFlightTest, WithoutInputsOrEventsNothingIsReleased) {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 6, 2, 2)});
  std::vector<CastEvent> casts{castAt(3)};
  const Released got = ReleaseCasts(w, casts);
  EXPECT_TRUE(got.FlightStarts.empty());
  EXPECT_FALSE(casts[0].Produced);
  std::vector<CastEvent> none;
  World with = flightWorld(false, {});
  EXPECT_TRUE(ReleaseCasts(with, none).FlightStarts.empty());
  EXPECT_EQ(with.savedProjectiles, SavedProjectiles{});
}

TEST(CastFlightTest, ScriptCastsFlyByTheirArmsForm) {
  // Arm 13 has form 1 (five segments), arm 14 form 2 (one step at a zero distance), arm 1 none.
  struct Case {
    std::uint16_t spell;
    std::size_t records;
    std::int32_t left;
  };
  const Case cases[] = {{13, 1, 4}, {14, 1, 8}, {1, 0, 0}};
  for (const Case& c : cases) {
    const std::int32_t picture = c.spell * 2 + 8;
    World w = flightWorld(false, {{picture, {.Present = true, .Phases = 3, .LifeTicks = 9}}});
    std::vector<ScriptCastEvent> casts{
        {.Spell = c.spell, .FromX = 1, .FromY = 1, .ToX = 4, .ToY = 5}};
    const Released got = ReleaseScriptCasts(w, casts);
    EXPECT_TRUE(casts[0].Produced) << c.spell;
    EXPECT_EQ(casts[0].Records.size(), c.records) << c.spell;
    if (c.records == 0) continue;
    EXPECT_EQ(got.FlightStarts, (std::vector<FlightStart>{{0, picture, fine(1), fine(1)}}));
    const SavedProjectile& p = w.savedProjectiles.Items.at(0);
    EXPECT_EQ(p.ActionSegments, c.left) << c.spell;
    EXPECT_EQ(p.ActionPhase, 0) << c.spell;  // from -1
    EXPECT_EQ((std::pair{p.ActionX, p.ActionY}), (std::pair{fine(4), fine(5)}));
    EXPECT_EQ(p.Dir, 0) << c.spell;
  }
}

TEST(CastFlightTest, AreaPaintsBurstOnEveryCellOfAPresentPicture) {
  for (bool present : {true, false}) {
    World w = flightWorld(false, {{15, {.Present = present, .Phases = 5, .CellLife = 3}}});
    std::vector<AreaPaint> paints{{.Spell = 3, .Owner = 2, .Cells = {{1, 1}, {4, 2}}}};
    ReleaseAreaPaints(w, paints);
    EXPECT_TRUE(paints[0].Produced);
    ASSERT_EQ(w.savedProjectiles.Items.size(), present ? 2u : 0u);
    if (!present) continue;
    for (const SavedProjectile& p : w.savedProjectiles.Items) {
      EXPECT_EQ(p.Picture, 15);
      EXPECT_EQ(p.ActionSegments, 2);
      EXPECT_EQ(p.X, p.ActionX);
    }
    EXPECT_EQ(w.savedWorldEffects->Projectiles[1].Owner, 2u);
    EXPECT_EQ(w.savedWorldEffects->Projectiles[1].Phases, 5);
  }
}

TEST(UnitShotFlightTest, RunsFollowTheAttackPhase) {
  struct Case {
    const char* name;
    std::uint8_t phase;
    FlightRun before;
    FlightRun after;
    bool shoots;
  };
  const Case cases[] = {
      {"a wind-up starts a run", 1, {}, {true, 1, 1, 0}, true},
      {"an active run counts on", 1, {true, 1, 1, 4}, {true, 1, 1, 5}, false},
      {"a change of phase restarts", 3, {true, 1, 1, 4}, {true, 3, 3, 0}, false},
      {"the count holds at the top", 2, {true, 1, 1, 0xFFFFFFFF}, {true, 1, 2, 0xFFFFFFFF}, false},
      {"a run of kind 3 never shoots", 2, {true, 3, 3, 0}, {true, 3, 2, 1}, false},
      {"no wind-up, no run", 2, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlightClass cls{.Projectile = 7, .ShootDelay = 1};
    World w = flightWorld(false, {{7, {.Phases = 2}}}, {{1, cls}});
    Entity& e = w.entities[0];
    e.Reach = 6;
    e.HasAttackTarget = true;
    e.AttackTarget = 2;
    e.AttackPhase = c.phase;
    e.FlightRun = c.before;
    CastObservation rec;
    produceUnitShots(w, rec);
    EXPECT_EQ(w.entities[0].FlightRun, c.after);
    EXPECT_EQ(rec.flightStarts.size(), c.shoots ? 1u : 0u);
    EXPECT_EQ(w.savedProjectiles.Items.size(), c.shoots ? 1u : 0u);
  }
}

TEST(UnitShotFlightTest, WhoShootsAndWhen) {
  struct Case {
    const char* name;
    void (*change)(World&);
    bool shoots;
    FlightRun after;
  };
  const FlightRun started{true, 1, 1, 0};
  const Case cases[] = {
      {"an archer in reach", [](World&) {}, true, started},
      {"out of reach", [](World& w) { w.entities[0].Reach = 3; }, false, started},
      {"a short reach clears", [](World& w) { w.entities[0].Reach = 1; }, false, {}},
      {"no missile clears", [](World& w) { w.flightInputs->Classes[1].Projectile = 0; }, false, {}},
      {"turning clears", [](World& w) { w.entities[0].TurnRemaining = 2; }, false, {}},
      {"no target clears", [](World& w) { w.entities[0].HasAttackTarget = false; }, false, {}},
      {"dead clears", [](World& w) { w.entities[0].HP = -20; }, false, {}},
      {"a later delay waits", [](World& w) { w.flightInputs->Classes[1].ShootDelay = 3; }, false,
       started},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = flightWorld(false, {{7, {.Phases = 2}}}, {{1, {.Projectile = 7, .ShootDelay = 1}}});
    Entity& e = w.entities[0];
    e.Reach = 6;
    e.HasAttackTarget = true;
    e.AttackTarget = 2;
    e.AttackPhase = 1;
    c.change(w);
    CastObservation rec;
    produceUnitShots(w, rec);
    EXPECT_EQ(rec.flightStarts.size(), c.shoots ? 1u : 0u);
    EXPECT_EQ(w.entities[0].FlightRun, c.after);
  }
}

TEST(UnitShotFlightTest, AZeroDelayShotStepsTwiceAtRelease) {
  FlightClass cls = offsetClass(16);
  cls.ShootDelay = 0;
  World w = flightWorld(false, {{7, {.Phases = 2}}}, {{1, cls}});
  Entity& e = w.entities[0];
  e.Reach = 6;
  e.HasAttackTarget = true;
  e.AttackTarget = 2;
  e.AttackPhase = 1;
  CastObservation rec;
  produceUnitShots(w, rec);
  // Both steps report the start hook's point: the archer's centre and the offset of facing 0.
  ASSERT_EQ(rec.flightStarts.size(), 2u);
  EXPECT_EQ(rec.flightStarts[0], (FlightStart{0, 7, fine(2) + 784, fine(2) + 712}));
  EXPECT_EQ(rec.flightStarts[1].ID, 0);
  EXPECT_NE(rec.flightStarts[1].X, rec.flightStarts[0].X);
  // 1024 fine units from centre to centre: 5 segments, two of them flown.
  EXPECT_EQ(w.savedProjectiles.Items.at(0).ActionSegments, 3);
}

TEST(UnitShotFlightTest, WindUpFromTheActionClock) {
  struct Case {
    const char* name;
    bool second;
    std::uint8_t phase;
    std::int32_t charge, relax;
    bool known;
    std::int64_t end_after;  // ticks after the world's tick
    std::optional<std::int64_t> want;
  };
  const Case cases[] = {
      {"charge and relax", false, 1, 10, 5, true, 12, 3},
      {"negative relax counts as none", false, 3, 10, -5, true, 4, 6},
      {"zero charge in the first game is 1", false, 1, 0, 0, true, 0, 1},
      {"zero charge in the second game is 256", true, 1, 0, 0, true, 6, 250},
      {"negative charge is 1", false, 1, -4, 2, true, 3, 0},
      {"past the total", false, 1, 10, 5, true, -1, std::nullopt},
      {"before the start", false, 1, 10, 5, true, 16, std::nullopt},
      {"not winding up", false, 2, 10, 5, true, 12, std::nullopt},
      {"unknown clock", false, 1, 10, 5, false, 12, std::nullopt},
  };
  for (const Case& c : cases) {
    World w = flightWorld(c.second, {});
    w.tick = 100;
    Entity& e = w.entities[0];
    e.AttackPhase = c.phase;
    e.AttackCharge = c.charge;
    e.AttackRelax = c.relax;
    e.ActionClock = {c.known, c.known ? static_cast<std::uint32_t>(100 + c.end_after) : 0u};
    EXPECT_EQ(WindUpElapsed(w, 1), c.want) << c.name;
  }
  World w = flightWorld(false, {});
  EXPECT_EQ(WindUpElapsed(w, 9), std::nullopt);
}

TEST(UnitShotFlightTest, PreparedRunsStartFromTheWindUp) {
  World w = flightWorld(false, {}, {{1, {.Projectile = 7}}});
  w.tick = 50;
  Entity& e = w.entities[0];
  e.Reach = 4;
  e.AttackPhase = 3;
  e.AttackCharge = 4;
  e.ActionClock = {true, 52};
  w.entities[1].FlightRun = {true, 1, 1, 9};  // no missile: cleared
  ASSERT_TRUE(prepareFlightRuns(w));
  EXPECT_EQ(w.entities[0].FlightRun, (FlightRun{true, 3, 3, 2}));
  EXPECT_EQ(w.entities[1].FlightRun, FlightRun{});
  // An active run is left alone; without a clock a run starts at 1.
  w.entities[0].AttackPhase = 1;
  ASSERT_TRUE(prepareFlightRuns(w));
  EXPECT_EQ(w.entities[0].FlightRun, (FlightRun{true, 3, 3, 2}));
  w.entities[0].FlightRun = {};
  w.entities[0].ActionClock = {};
  ASSERT_TRUE(prepareFlightRuns(w));
  EXPECT_EQ(w.entities[0].FlightRun, (FlightRun{true, 1, 1, 1}));
  // The client profile leaves runs to the front end.
  w.flightInputs->Profile.Release = 1;
  w.entities[0].FlightRun = {};
  ASSERT_TRUE(prepareFlightRuns(w));
  EXPECT_EQ(w.entities[0].FlightRun, FlightRun{});
}

TEST(UnitShotFlightTest, ClientShotsFollowTheFrontEndsClock) {
  struct Case {
    const char* name;
    std::uint8_t release;
    bool drawn;
    std::optional<std::int32_t> frame;
    bool shoots;
  };
  const Case cases[] = {
      {"the shot frame", 1, true, 1, true},        {"another frame", 1, true, 2, false},
      {"no answer", 1, true, std::nullopt, false}, {"no art", 1, false, 1, false},
      {"the step profile", 0, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = flightWorld(true, {{7, {.Phases = 2, .Drawn = c.drawn}}},
                          {{1, {.Projectile = 7, .ShootDelay = 2}}}, c.release);
    w.flightInputs->Profile.ShotsNeedArt = true;
    Entity& e = w.entities[0];
    e.Reach = 6;
    e.HasAttackTarget = true;
    e.AttackTarget = 2;
    const Released got = ReleaseClientShots(w, [&](EntityID id) -> std::optional<std::int32_t> {
      if (id != 1) return std::nullopt;
      return c.frame;
    });
    EXPECT_EQ(got.FlightStarts.size(), c.shoots ? 1u : 0u);
    EXPECT_TRUE(got.ProjectileMarks.empty());
  }
}

TEST(UnitShotFlightTest, TheStepReportsShotsAndCastFlights) {
  // An archer already mid-wind-up with its shot due: the step releases it and reports its start;
  // the projectile then flies on in the following steps.
  World w = flightWorld(false, {{7, {.Phases = 2}}}, {{1, {.Projectile = 7, .ShootDelay = 2}}});
  Entity& e = w.entities[0];
  e.Reach = 6;
  e.HasAttackTarget = true;
  e.AttackTarget = 2;
  e.AttackPhase = 1;
  e.AttackCharge = 30;
  e.ActionClock = {true, static_cast<std::uint32_t>(w.tick + 30)};
  auto report = StepReported(w, {});
  ASSERT_TRUE(report) << report.error().message();
  ASSERT_EQ(report->flightStarts.size(), 1u);
  EXPECT_EQ(report->flightStarts[0].Picture, 7);
  EXPECT_EQ(w.savedProjectiles.Items.size(), 1u);
}

}  // namespace
}  // namespace vellmark::sim
