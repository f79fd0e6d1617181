#include "sim/originaldead.h"

#include <functional>

#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/death.h"
#include "sim/helpers_test.h"
#include "sim/passivebody.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

// The world as its byte form reads back; a world that cannot be written or read fails the test.
World readBack(const World& w) {
  World back;
  auto form = MarshalBinary(w);
  EXPECT_TRUE(form) << form.error().message();
  if (!form) return back;
  const Status st = UnmarshalBinary(back, *form);
  EXPECT_TRUE(st) << st.error().message();
  return back;
}

const ItemInstance kSword{.Code = 0x0109, .Kind = 1, .Weight = 12, .WeightPresent = true};
const ItemInstance kRing{.Code = 0x0502, .Kind = 5, .Weight = 1, .WeightPresent = true};

// Unit 1 stays; unit 2, at column 4 and row 2, is removed: a body at -700 health and decay stage
// 4 with 40 maximum health, holding a sword and a ring.
World departingWorld() {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 4, 2)});
  Entity& e = w.entities[1];
  e.HP = -700;
  e.MaxHP = 40;
  e.Decay = 4;
  e.CorpseDecayed = true;
  w.equipment[1][0] = kSword;
  w.equipment[1][11] = kRing;
  return w;
}

Status removeTwo(World& w) {
  const EntityID gone[] = {2};
  auto removed = remove(w, gone);
  if (!removed) return std::unexpected(removed.error());
  EXPECT_TRUE(*removed);
  return {};
}

TEST(RetireOriginalDead, AnUnboundBodyPastRemovalLeavesATerminalRow) {
  struct Case {
    const char* name;
    std::function<void(Entity&)> edit;
    bool row;
    bool passive;  // keeps its holdings as a passive body
    bool record;   // the body keeps its own entity record
  };
  const Case cases[] = {
      {"a map unit", [](Entity& e) { e.MapUnitID = 3; }, true, true, false},
      {"no map unit", [](Entity&) {}, true, true, true},
      {"health -600", [](Entity& e) { e.HP = -600; }, false, false, false},
      {"still dying far past removal",
       [](Entity& e) {
         e.Decay = 1;
         e.CorpseDecayed = false;
       },
       true, false, false},
  };
  for (const Case& c : cases) {
    World w = departingWorld();
    c.edit(w.entities[1]);
    const Entity gone = w.entities[1];
    ASSERT_TRUE(removeTwo(w)) << c.name;
    ASSERT_EQ(w.entities.size(), 1u) << c.name;
    EXPECT_TRUE(w.originalDead.empty()) << c.name;
    if (!c.row) {
      EXPECT_TRUE(w.currentTerminalActors.empty()) << c.name;
    } else {
      const CurrentTerminalActor want{.ID = 2,
                                      .Cell = 0x0204,
                                      .HP = gone.HP,
                                      .Stage = gone.Decay,
                                      .MapUnitID = gone.MapUnitID,
                                      .Worn = 0x801,
                                      .MaxHP = 40,
                                      .MaxHPPresent = true};
      EXPECT_EQ(w.currentTerminalActors, std::vector<CurrentTerminalActor>{want}) << c.name;
    }
    ASSERT_EQ(w.passiveBodies.size(), c.passive ? 1u : 0u) << c.name;
    if (!c.passive) continue;
    const PassiveBody& b = w.passiveBodies[0];
    EXPECT_EQ(b.Worn[0], kSword) << c.name;
    EXPECT_EQ(b.Worn[11], kRing) << c.name;
    EXPECT_EQ(b.Body.has_value(), c.record) << c.name;
    if (b.Body) {
      EXPECT_EQ(*b.Body, passiveEntity(gone)) << c.name;
    }
    // What the removal keeps, the byte form keeps.
    const World back = readBack(w);
    EXPECT_EQ(back.currentTerminalActors, w.currentTerminalActors) << c.name;
    EXPECT_EQ(back.passiveBodies, w.passiveBodies) << c.name;
  }
}

TEST(RetireOriginalDead, AUnitWithAGameBindingGainsAHeldRecord) {
  World w = departingWorld();
  Entity& e = w.entities[1];
  e.HP = 10;
  e.Decay = 0;
  e.CorpseDecayed = false;
  e.MapUnitID = 6;
  e.SourceBinding = {.Class = 2, .ArchiveIndex = 7, .Identity = 0x99, .GroupOwnerKey = 5};
  e.ActorLoad.ContainerPresent = true;
  e.ActorLoad.InsertIndex = 3;
  e.ActorLoad.Accumulator = -2;
  SavedActorMotion m{.Entity = 2, .Current = false, .Issue = "left"};
  m.Position = {.Cell = 0x0909, .PackedCell = 0x0909, .FineX = 3, .FineY = 4, .TerrainKey = 77};
  w.savedMotion = SavedActorMotionState{.Motions = {m}};
  ASSERT_TRUE(removeTwo(w));
  EXPECT_TRUE(w.currentTerminalActors.empty());
  ASSERT_EQ(w.originalDead.size(), 1u);
  const OriginalDeadRecord& d = w.originalDead[0];
  EXPECT_EQ(d.ID, 2u);
  OriginalDeadSource want{.Identity = 0x99,
                          .TerrainKey = 77,
                          .OwnerKey = 5,
                          .ArchiveIndex = 7,
                          .MapUnitID = 6,
                          .Class = 2,
                          .ContainerPresent = true,
                          .ContainerTail = {3, 0xFFFFFFFE},
                          .MaxHP = 40,
                          .MaxHPPresent = true};
  EXPECT_EQ(d.Source, want);
  const DeadState gone{.Cell = 0x0204, .FineX = 128, .FineY = 128, .Stage = 5, .HP = -10001};
  EXPECT_EQ(d.State, gone);
  EXPECT_EQ(d.Current, gone);
  EXPECT_FALSE(d.HeldWeapon.Present);
  const SavedActorPosition moved{.Cell = 0x0204, .PackedCell = 0x0204, .TerrainKey = 77};
  EXPECT_EQ(w.savedMotion->Motions[0].Position, moved) << "a body not yet gone moves to its cell";
  // Its holdings stay with the held record; a bound unit keeps no entity record.
  ASSERT_EQ(w.passiveBodies.size(), 1u);
  EXPECT_FALSE(w.passiveBodies[0].Body);
  const World back = readBack(w);
  EXPECT_EQ(back.originalDead, w.originalDead);
  EXPECT_EQ(back.passiveBodies, w.passiveBodies);
}

TEST(RetireOriginalDead, ABoundRecordBecomesHeldAndGone) {
  World w = departingWorld();
  OriginalDeadRecord d{.ID = 2,
                       .Source = {.Identity = 0x44, .ArchiveIndex = 4, .MapUnitID = 6, .Class = 1}};
  d.State = {.RuntimeID = 5, .Cell = 0x0101, .FineX = 128, .FineY = 128, .Stage = 3, .HP = -30};
  w.originalDead = {d};
  w.entities[1].MapUnitID = 6;
  w.equipment[1][11] = ItemInstance{};
  ASSERT_TRUE(removeTwo(w));
  ASSERT_EQ(w.originalDead.size(), 1u);
  const OriginalDeadRecord& got = w.originalDead[0];
  const DeadState gone{.Cell = 0x0204, .FineX = 128, .FineY = 128, .Stage = 5, .HP = -10001};
  EXPECT_EQ(got.Current, gone);
  EXPECT_EQ(got.State, gone) << "a map unit's saved state follows";
  EXPECT_EQ(got.Source.MaxHP, 40);
  EXPECT_TRUE(got.Source.MaxHPPresent);
  EXPECT_TRUE(w.currentTerminalActors.empty()) << "a record was there: no terminal row";
  EXPECT_TRUE(w.passiveBodies.empty()) << "a class-1 body keeps only its held weapon";
  EXPECT_EQ(readBack(w).originalDead, w.originalDead);
}

TEST(DecayHeldDead, OneCallAtATime) {
  struct Case {
    const char* name;
    std::uint8_t stage;
    std::int16_t hp;
    bool due;
    std::uint8_t want_stage;
    std::int16_t want_hp;
  };
  const Case cases[] = {
      {"not due: the stage follows the health", 2, -25, false, 3, -25},
      {"not due: the stage never falls", 4, -12, false, 4, -12},
      {"due at -40", 3, -40, true, 4, -41},
      {"due at -600", 4, -600, true, 5, -10001},
      {"a body not yet a corpse", 1, -5, true, 1, -5},
  };
  for (const Case& c : cases) {
    World w = testkit::simWorld({testkit::simUnit(1, 2, 2)});
    OriginalDeadRecord d{.ID = 4, .Source = {.Identity = 9, .ArchiveIndex = 1, .Class = 2}};
    d.State = {.RuntimeID = 8, .Cell = 0x0101, .Stage = c.stage, .HP = c.hp};
    d.Current = d.State;
    w.originalDead = {d};
    ASSERT_TRUE(decayHeldDead(w, c.due)) << c.name;
    EXPECT_EQ(w.originalDead[0].Current.Stage, c.want_stage) << c.name;
    EXPECT_EQ(w.originalDead[0].Current.HP, c.want_hp) << c.name;
    EXPECT_EQ(w.originalDead[0].State.Stage, c.want_stage)
        << c.name << ": the save's state follows";
  }
}

TEST(DecayHeldDead, AHeldCorpseSinksToGone) {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2)});
  OriginalDeadRecord corpse{.ID = 4, .Source = {.Identity = 9, .ArchiveIndex = 1, .Class = 2}};
  corpse.State = {
      .RuntimeID = 8, .Cell = 0x0101, .FineX = 128, .FineY = 128, .Stage = 2, .HP = -10};
  corpse.Current = corpse.State;
  OriginalDeadRecord mapped = corpse;
  mapped.ID = 5;
  mapped.Source.MapUnitID = 3;
  w.originalDead = {corpse, mapped};
  ASSERT_TRUE(decayHeldDead(w, false));
  EXPECT_EQ(w.originalDead[0].Current.HP, -10) << "nothing is due";
  for (int k = 0; k < 590; ++k) ASSERT_TRUE(decayHeldDead(w, true));
  EXPECT_EQ(w.originalDead[0].Current.HP, -600);
  EXPECT_EQ(w.originalDead[0].Current.Stage, 4);
  EXPECT_EQ(w.originalDead[0].State, w.originalDead[0].Current);
  {
    // A corpse decayed this far is one the byte form reads back.
    World held = w;
    held.originalDead.pop_back();
    EXPECT_EQ(readBack(held).originalDead, held.originalDead);
  }
  ASSERT_TRUE(decayHeldDead(w, true));
  const DeadState gone{.Cell = 0x0101, .FineX = 128, .FineY = 128, .Stage = 5, .HP = -10001};
  EXPECT_EQ(w.originalDead[0].Current, gone);
  EXPECT_EQ(w.originalDead[0].State, gone);
  EXPECT_EQ(w.originalDead[1], mapped) << "a map unit's record does not decay while held";

  // A bound record of a map unit follows its body.
  World bound = testkit::simWorld({testkit::simUnit(1, 2, 2)});
  mapped.ID = 1;
  mapped.Current = {};
  bound.originalDead = {mapped};
  bound.entities[0].HP = -70000;
  bound.entities[0].Decay = 4;
  ASSERT_TRUE(updateOriginalDead(bound, bound.entities[0]));
  EXPECT_EQ(bound.originalDead[0].State.HP, std::int16_t(-70000 + 65536));
  EXPECT_EQ(bound.originalDead[0].State.Stage, 4);
}

}  // namespace
}  // namespace vellmark::sim

namespace vellmark::sim {
namespace {

TEST(DeadStateFault, LateCorpsesAndGoneBodies) {
  struct Case {
    const char* name;
    DeadState state;
    bool map_bound;
    bool sound;
  };
  const DeadState corpse{.RuntimeID = 5, .Cell = 0x0102, .FineX = 3, .FineY = 4, .Stage = 2};
  const auto at = [&](std::int16_t hp, std::int8_t timer = 0) {
    DeadState s = corpse;
    s.HP = hp;
    s.Timer = timer;
    return s;
  };
  DeadState centred = at(-10);
  centred.FineX = centred.FineY = 128;
  DeadState off_centre = centred;
  off_centre.FineX = 127;
  DeadState outside = centred;
  outside.Cell = 0x1002;
  const DeadState gone{.Cell = 0x0102, .FineX = 128, .FineY = 128, .Stage = 5, .HP = -10001};
  DeadState gone_with_runtime = gone;
  gone_with_runtime.RuntimeID = 3;
  const Case cases[] = {
      {"health -9", at(-9), true, false},
      {"health -10", at(-10), true, true},
      {"health -600", at(-600), true, true},
      {"health -601", at(-601), true, false},
      {"a running timer", at(-10, 1), true, false},
      {"off its map unit, off centre", at(-10), false, false},
      {"off its map unit, centred", centred, false, true},
      {"fine 127, 128", off_centre, false, false},
      {"a row past the map", outside, false, false},
      {"gone", gone, false, true},
      {"gone with a runtime identity", gone_with_runtime, false, false},
  };
  for (const Case& c : cases) {
    const auto err = deadStateFaultWithPosition(c.state, 16, 16, c.map_bound);
    EXPECT_EQ(!err, c.sound) << c.name;
  }
  EXPECT_EQ(deadStateFaultWithPosition(at(-9), 16, 16, true)->message(),
            "unsupported late-dead state: stage 2 HP -9 timer 0 runtime 5 cell 0x102 fine 3,4");
}

TEST(DeadSourceFault, IdentityClassContainerAndWeapon) {
  OriginalDeadRecord base{.ID = 3, .Source = {.Identity = 0x30, .ArchiveIndex = 3, .Class = 1}};
  base.State = {.Cell = 0x0101, .FineX = 128, .FineY = 128, .Stage = 5, .HP = -10001};
  struct Case {
    const char* name;
    std::function<void(OriginalDeadRecord&)> edit;
    std::string want;
  };
  const std::string identity = "invalid original dead identity/class";
  const std::string weapon = "unsupported original dead held-Weapon binding";
  const auto armed = [](OriginalDeadRecord& d) {
    d.HeldWeapon.Present = true;
    d.HeldWeapon.Identity = 0x31;
    d.HeldWeapon.ArchiveIndex = 4;
  };
  const Case cases[] = {
      {"sound", [](OriginalDeadRecord&) {}, ""},
      {"a held weapon", armed, ""},
      {"maximum health without its flag", [](auto& d) { d.Source.MaxHP = 5; },
       "absent original dead maximum health carries state"},
      {"identity 0", [](auto& d) { d.Source.Identity = 0; }, identity},
      {"class 0", [](auto& d) { d.Source.Class = 0; }, identity},
      {"class 6", [](auto& d) { d.Source.Class = 6; }, identity},
      {"an archived class without its index", [](auto& d) { d.Source.ArchiveIndex = 0; }, identity},
      {"a generated class with an index", [](auto& d) { d.Source.Class = 4; }, identity},
      {"a generated class short of gone",
       [](auto& d) {
         d.Source.Class = 5;
         d.Source.ArchiveIndex = 0;
         d.State = {
             .RuntimeID = 2, .Cell = 0x0101, .FineX = 128, .FineY = 128, .Stage = 3, .HP = -30};
       },
       identity},
      {"a container tail without a container", [](auto& d) { d.Source.ContainerTail[1] = 1; },
       "absent original dead container carries tail"},
      {"an absent weapon with state", [](auto& d) { d.HeldWeapon.W50 = 1; },
       "absent original dead weapon carries state"},
      {"a weapon on class 2",
       [&](auto& d) {
         armed(d);
         d.Source.Class = 2;
       },
       weapon},
      {"a weapon below stage 5",
       [&](auto& d) {
         armed(d);
         d.State = {
             .RuntimeID = 2, .Cell = 0x0101, .FineX = 128, .FineY = 128, .Stage = 3, .HP = -30};
       },
       weapon},
      {"a weapon of the actor's own identity",
       [&](auto& d) {
         armed(d);
         d.HeldWeapon.Identity = 0x30;
       },
       weapon},
      {"a state past the map", [](auto& d) { d.State.Cell = 0x0110; },
       "unsupported late-dead state: stage 5 HP -10001 timer 0 runtime 0 cell 0x110 fine "
       "128,128"},
  };
  for (const Case& c : cases) {
    OriginalDeadRecord d = base;
    c.edit(d);
    const auto err = deadSourceFault(16, 16, d);
    EXPECT_EQ(err ? err->message() : "", c.want) << c.name;
  }
}

TEST(ValidHeldDeadContinuation, WhatHeldDecayCanReach) {
  const DeadState source{
      .RuntimeID = 4, .Cell = 0x0101, .FineX = 128, .FineY = 128, .Stage = 2, .HP = -15};
  const auto now = [&](std::uint8_t stage, std::int16_t hp) {
    DeadState s = source;
    s.Stage = stage;
    s.HP = hp;
    return s;
  };
  DeadState moved = now(3, -25);
  moved.Cell = 0x0102;
  DeadState gone = now(5, -10001);
  gone.RuntimeID = 0;
  DeadState gone_kept_runtime = now(5, -10001);
  struct Case {
    const char* name;
    DeadState from;
    DeadState to;
    bool valid;
  };
  const Case cases[] = {
      {"unchanged", source, source, true},
      {"stage 3 at -25", source, now(3, -25), true},
      {"stage 3 on the threshold -20", source, now(3, -20), true},
      {"stage 3 at -19", source, now(3, -19), false},
      {"stage 4 at -25", source, now(4, -25), false},
      {"health rose", now(3, -30), now(3, -20), false},
      {"moved", source, moved, false},
      {"gone", source, gone, true},
      {"gone keeping its runtime identity", source, gone_kept_runtime, false},
      {"from gone, anything else", gone, now(5, -10002), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(validHeldDeadContinuation(c.from, c.to), c.valid) << c.name;
  }
}

// Unit 2 is a late corpse bound to the save's record of map unit 5; actor 8 is a held corpse
// without a map unit, actor 9 a map unit whose body is gone.
World deadRecordsWorld() {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 4, 2)});
  Entity& e = w.entities[1];
  e.HP = -30;
  e.Decay = 3;
  e.CorpseDecayed = true;
  e.SuppressCorpseLoot = true;
  e.MapUnitID = 5;
  OriginalDeadRecord bound{
      .ID = 2, .Source = {.Identity = 0x20, .ArchiveIndex = 2, .MapUnitID = 5, .Class = 2}};
  bound.State = {.RuntimeID = 7, .Cell = 0x0204, .FineX = 128, .FineY = 128, .Stage = 2, .HP = -15};
  OriginalDeadRecord held{.ID = 8, .Source = {.Identity = 0x80, .ArchiveIndex = 8, .Class = 2}};
  held.State = {.RuntimeID = 9, .Cell = 0x0101, .FineX = 128, .FineY = 128, .Stage = 2, .HP = -15};
  held.Current = held.State;
  held.Current.Stage = 3;
  held.Current.HP = -25;
  OriginalDeadRecord gone{
      .ID = 9, .Source = {.Identity = 0x90, .ArchiveIndex = 9, .MapUnitID = 6, .Class = 1}};
  gone.State = {.Cell = 0x0303, .FineX = 128, .FineY = 128, .Stage = 5, .HP = -10001};
  gone.Current = gone.State;
  w.originalDead = {bound, held, gone};
  return w;
}

TEST(OriginalDeadBlock, ReadsBackBoundHeldAndGoneRecords) {
  const World w = deadRecordsWorld();
  const std::vector<OriginalDeadRecord> view = OriginalDeadActors(w);
  DeadState body = w.originalDead[0].State;
  body.HP = -30;
  body.Stage = 3;
  EXPECT_EQ(view[0].Current, body) << "a bound record reads its body";
  EXPECT_EQ(view[0].Source.MaxHP, w.entities[1].MaxHP);
  EXPECT_EQ(view[1], w.originalDead[1]);
  EXPECT_TRUE(originalCorpseEntity(w, 2));
  EXPECT_FALSE(originalCorpseEntity(w, 8));
  EXPECT_EQ(readBack(w).originalDead, w.originalDead);

  World last = w;
  last.originalDead[2].ID = 4294967295u;
  EXPECT_EQ(NextEntityID(last), (std::pair<EntityID, bool>{0, false}));
  EXPECT_EQ(NextEntityID(w), (std::pair<EntityID, bool>{10, true}));
}

TEST(OriginalDeadBlock, RefusesRecordsTheWorldContradicts) {
  struct Case {
    const char* name;
    std::function<void(World&)> edit;
    std::string want;
  };
  const Case cases[] = {
      {"a held corpse whose health rose",
       [](World& w) {
         w.originalDead[1].State.Stage = 3;
         w.originalDead[1].State.HP = -30;
         w.originalDead[1].Current.HP = -20;
       },
       "sim: virtual dead actor 8 has invalid continuation"},
      {"a late corpse that keeps its loot",
       [](World& w) { w.entities[1].SuppressCorpseLoot = false; },
       "sim: late corpse 2 disagrees with current dead record"},
      {"a late corpse that carries a stack",
       [](World& w) { w.carried[1] = {{.Item = {.Code = 0x0201}, .Count = 1}}; },
       "sim: late corpse 2 disagrees with current dead record"},
      {"a late corpse that wears a ring", [](World& w) { w.equipment[1][3] = {.Code = 0x0502}; },
       "sim: late corpse 2 retains equipment"},
      {"a held map unit short of gone", [](World& w) { w.originalDead[1].Source.MapUnitID = 7; },
       "sim: late corpse 8 is absent"},
      {"a gone map unit that is still a unit", [](World& w) { w.originalDead[2].ID = 1; },
       "sim: terminal dead actor 1 is still an entity"},
      {"a gone map unit that moved", [](World& w) { w.originalDead[2].Current.Cell = 0x0304; },
       "sim: imported terminal tuple changed"},
      {"a held corpse that is still a unit", [](World& w) { w.originalDead[1].ID = 1; },
       "sim: virtual dead actor 1 is still an entity"},
      {"a repeated identity", [](World& w) { w.originalDead[2].Source.Identity = 0x80; },
       "sim: duplicate original dead binding"},
      {"a repeated map unit", [](World& w) { w.originalDead[2].Source.MapUnitID = 5; },
       "sim: duplicate original dead binding"},
      {"a weapon of a used archive index",
       [](World& w) {
         DeadWeapon& h = w.originalDead[2].HeldWeapon;
         h.Present = true;
         h.Identity = 0x91;
         h.ArchiveIndex = 8;
       },
       "sim: duplicate original dead held-Weapon identity"},
      {"class 0", [](World& w) { w.originalDead[1].Source.Class = 0; },
       "invalid original dead identity/class"},
  };
  for (const Case& c : cases) {
    World w = deadRecordsWorld();
    c.edit(w);
    auto form = MarshalBinary(w);
    ASSERT_TRUE(form) << c.name << ": " << form.error().message();
    World back;
    EXPECT_EQ(simtest::messageOf(UnmarshalBinary(back, *form)), c.want) << c.name;
  }
}

}  // namespace
}  // namespace vellmark::sim

namespace vellmark::sim {
namespace {

// Unit 1 lives; unit 2 is map unit 5, a body at stage 3 with 30 maximum health holding a sword;
// unit 3 is map unit 6, still standing with a stack of stones.
World importWorld() {
  World w = testkit::simWorld(
      {testkit::simUnit(1, 2, 2), testkit::simUnit(2, 4, 2), testkit::simUnit(3, 6, 2)});
  Entity& body = w.entities[1];
  body.HP = -30;
  body.MaxHP = 30;
  body.Decay = 3;
  body.MapUnitID = 5;
  body.SuppressCorpseLoot = true;
  w.entities[2].MapUnitID = 6;
  w.carried[2] = {{.Item = {.Code = 0x0201, .Weight = 1, .WeightPresent = true}, .Count = 4}};
  w.equipment[2][0] = kSword;
  return w;
}

// The save's record of map unit `map_unit` as entity `id`, archive `id`, in the given state.
OriginalDeadActor saved(EntityID id, std::uint16_t map_unit, std::uint16_t cell, std::uint8_t stage,
                        std::int16_t hp) {
  OriginalDeadActor a{.ID = id,
                      .Source = {.Identity = 0x100 + id,
                                 .ArchiveIndex = static_cast<std::uint16_t>(id),
                                 .MapUnitID = map_unit,
                                 .Class = 2}};
  a.State = {.RuntimeID = stage == 5 ? 0u : 40 + id,
             .Cell = cell,
             .FineX = 128,
             .FineY = 128,
             .Stage = stage,
             .HP = hp};
  return a;
}

TEST(ImportOriginalDeadActors, BodiesStayHeldOnesAreKeptAndGoneMapUnitsLeave) {
  World w = importWorld();
  OriginalDeadActor bound = saved(2, 5, 0x0204, 3, -30);
  bound.Source.MaxHPPresent = true;
  bound.Source.MaxHP = 44;
  OriginalDeadActor gone_unit = saved(3, 6, 0x0306, 5, -10001);
  OriginalDeadActor held = saved(8, 0, 0x0101, 3, -10001);  // a gone corpse written at stage 3
  const OriginalDeadActor actors[] = {bound, gone_unit, held};
  const EntityID current_dead[] = {2};
  ASSERT_TRUE(ImportOriginalDeadActors(&w, actors, current_dead));

  ASSERT_EQ(w.entities.size(), 2u) << "the gone map unit left";
  const Entity& body = w.entities[1];
  EXPECT_EQ(body.Decay, 3);
  EXPECT_TRUE(body.CorpseDecayed);
  EXPECT_EQ(body.MaxHP, 44);
  ASSERT_EQ(w.originalDead.size(), 3u);
  EXPECT_EQ(w.originalDead[0].Current, DeadState{}) << "bound";
  EXPECT_EQ(w.originalDead[1].Current, gone_unit.State) << "held at stage 5";
  const DeadState normalised{.Cell = 0x0101, .FineX = 128, .FineY = 128, .Stage = 5, .HP = -10001};
  EXPECT_EQ(w.originalDead[2].State, normalised);
  EXPECT_EQ(w.originalDead[2].Current, normalised);
  EXPECT_TRUE(w.passiveBodies.empty()) << "the gone map unit's holdings were emptied";
  EXPECT_TRUE(w.currentTerminalActors.empty());
  const World back = readBack(w);
  EXPECT_EQ(back.originalDead, w.originalDead);
  EXPECT_EQ(back.entities, w.entities);

  // A map unit short of gone is laid down where the save says, stripped of what it held.
  World late = importWorld();
  const OriginalDeadActor corpse[] = {saved(3, 6, 0x0307, 2, -12)};
  ASSERT_TRUE(ImportOriginalDeadActors(&late, corpse, {}));
  const Entity& laid = late.entities[2];
  EXPECT_EQ(laid.X, 7);
  EXPECT_EQ(laid.Y, 3);
  EXPECT_EQ(laid.HP, -12);
  EXPECT_EQ(laid.Decay, 2);
  EXPECT_TRUE(laid.SuppressCorpseLoot);
  EXPECT_TRUE(late.carried[2].empty());
  EXPECT_EQ(late.equipment[2], WornSlots{});
  EXPECT_EQ(readBack(late).originalDead, late.originalDead);

  World empty = importWorld();
  EXPECT_TRUE(ImportOriginalDeadActors(&empty, {}, {}));
  EXPECT_EQ(empty.entities, importWorld().entities);
}

TEST(ImportOriginalDeadActors, RefusalsLeaveTheWorldUnchanged) {
  struct Case {
    const char* name;
    std::vector<OriginalDeadActor> actors;
    std::vector<EntityID> current_dead;
    std::string want;
  };
  OriginalDeadActor armed = saved(9, 0, 0x0101, 5, -10001);
  armed.Source.Class = 1;
  armed.HeldWeapon = {.Present = true, .ArchiveIndex = 2, .Identity = 0x99};
  OriginalDeadActor twin = saved(9, 0, 0x0101, 5, -10001);
  twin.Source.Identity = 0x102;
  OriginalDeadActor class0 = saved(9, 0, 0x0101, 5, -10001);
  class0.Source.Class = 0;
  const Case cases[] = {
      {"a repeated current dead actor",
       {saved(2, 5, 0x0204, 3, -30)},
       {2, 2},
       "repeated current dead actor binding"},
      {"a record the checks refuse", {class0}, {}, "invalid original dead identity/class"},
      {"a repeated identity",
       {saved(2, 5, 0x0204, 3, -30), twin},
       {2},
       "ambiguous original dead actor 9"},
      {"a weapon of a used archive index",
       {saved(2, 5, 0x0204, 3, -30), armed},
       {2},
       "ambiguous original dead held-Weapon identity"},
      {"a current dead actor gone",
       {saved(2, 5, 0x0204, 5, -10001)},
       {2},
       "current dead actor 2 has no exact existing body"},
      {"a current dead actor still standing",
       {saved(3, 6, 0x0206, 3, -30)},
       {3},
       "current dead actor 3 has no exact existing body"},
      {"a current dead actor elsewhere",
       {saved(2, 5, 0x0205, 3, -30)},
       {2},
       "current dead actor 2 differs from its ordinary body"},
      {"a held record of a unit",
       {saved(1, 0, 0x0101, 5, -10001)},
       {},
       "original dead actor 1 collides with a live entity"},
      {"another map unit",
       {saved(3, 7, 0x0306, 5, -10001)},
       {},
       "original dead actor 3 has no unique map binding"},
      {"a current dead actor without its record",
       {},
       {2},
       "current dead actor 2 has no retained row"},
  };
  for (const Case& c : cases) {
    World w = importWorld();
    const auto before = MarshalBinary(w);
    ASSERT_TRUE(before) << c.name;
    EXPECT_EQ(simtest::messageOf(ImportOriginalDeadActors(&w, c.actors, c.current_dead)), c.want)
        << c.name;
    EXPECT_EQ(*MarshalBinary(w), *before) << c.name;
  }
  World registered = importWorld();
  registered.carried[2][0].Item.ObjectID = 4;
  const OriginalDeadActor owner[] = {saved(3, 6, 0x0306, 5, -10001)};
  EXPECT_EQ(simtest::messageOf(ImportOriginalDeadActors(&registered, owner, {})),
            "original dead import cannot replace bound object ownership");
  World twice = importWorld();
  ASSERT_TRUE(ImportOriginalDeadActors(&twice, owner, {}));
  EXPECT_EQ(simtest::messageOf(ImportOriginalDeadActors(&twice, owner, {})),
            "original dead import requires a fresh world");
  EXPECT_EQ(simtest::messageOf(ImportOriginalDeadActors(nullptr, owner, {})),
            "original dead import requires a fresh world");
}

}  // namespace
}  // namespace vellmark::sim
