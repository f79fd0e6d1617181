#include "sim/nativebasis.h"

#include <functional>

#include <gtest/gtest.h>

#include "sim/death.h"
#include "sim/helpers_test.h"
#include "sim/motionprojection.h"
#include "sim/stride.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

std::string validated(const NativeActorBasis& b) {
  const auto err = Validate(b);
  return err ? err->message() : std::string();
}

TEST(NativeBasisValue, ValidateReportsTheFirstBrokenRule) {
  struct Case {
    const char* name;
    std::function<void(NativeActorBasis&)> edit;
    const char* want;
  };
  const char* base = "sim: invalid native actor base availability";
  const char* live = "sim: invalid native live block availability";
  const char* scalars = "sim: invalid native scalar availability";
  const Case cases[] = {
      {"empty", [](NativeActorBasis&) {}, ""},
      {"present base, nothing known, bytes held",
       [](NativeActorBasis& b) {
         b.BasePresent = true;
         b.Base[3] = 7;
       },
       ""},
      {"absent base with bytes", [](NativeActorBasis& b) { b.Base[3] = 7; }, base},
      {"base mask past its width, present",
       [](NativeActorBasis& b) {
         b.BasePresent = true;
         b.BaseKnown = 0x1000000;
       },
       base},
      {"full base mask", [](NativeActorBasis& b) { b = WithBase(b, {}); }, ""},
      {"present modifier holds anything",
       [](NativeActorBasis& b) {
         b.ModifierPresent = true;
         b.ModifierKnown = 5;
         b.Modifier[63] = 1;
       },
       ""},
      {"absent modifier with a mask", [](NativeActorBasis& b) { b.ModifierKnown = 1; },
       "sim: absent native actor modifier has residue"},
      {"absent body known", [](NativeActorBasis& b) { b.BodyKnown = true; },
       "sim: absent native actor body has residue"},
      {"absent attack with a byte", [](NativeActorBasis& b) { b.Attack[0] = 1; }, live},
      {"defence mask past its width",
       [](NativeActorBasis& b) {
         b.DefencePresent = true;
         b.DefenceKnown = 0x400000;
       },
       live},
      {"full defence mask",
       [](NativeActorBasis& b) {
         b.DefencePresent = true;
         b.DefenceKnown = 0x3FFFFF;
       },
       ""},
      {"absent scalars with a value", [](NativeActorBasis& b) { b.Scalars[20] = 1; }, scalars},
      {"scalar mask past its width",
       [](NativeActorBasis& b) {
         b.ScalarsPresent = true;
         b.ScalarKnown = 1u << 21;
       },
       scalars},
      {"absent block with a mask", [](NativeActorBasis& b) { b.BlockKnown = 1; },
       "sim: invalid native Block availability"},
      {"known byte scalar 0 above 255",
       [](NativeActorBasis& b) {
         b.ScalarsPresent = true;
         b.ScalarKnown = 1;
         b.Scalars[0] = 256;
       },
       "sim: native scalar 0 exceeds byte width"},
      {"unknown scalar 0 above 255",
       [](NativeActorBasis& b) {
         b.ScalarsPresent = true;
         b.Scalars[0] = 256;
       },
       ""},
      {"full scalar 3 at its largest",
       [](NativeActorBasis& b) {
         b.ScalarsPresent = true;
         b.ScalarKnown = 1u << 3;
         b.Scalars[3] = -1;
       },
       ""},
      {"word scalar 12 above 65535",
       [](NativeActorBasis& b) {
         b.ScalarsPresent = true;
         b.ScalarKnown = 1u << 12;
         b.Scalars[12] = 65536;
       },
       "sim: native scalar 12 exceeds word width"},
      {"the lower index is named",
       [](NativeActorBasis& b) {
         b.ScalarsPresent = true;
         b.ScalarKnown = (1u << 1) | (1u << 5);
         b.Scalars[1] = 70000;
         b.Scalars[5] = 300;
       },
       "sim: native scalar 1 exceeds word width"},
      {"a base fault goes before a scalar fault",
       [](NativeActorBasis& b) {
         b.Base[0] = 1;
         b.ScalarsPresent = true;
         b.ScalarKnown = 1;
         b.Scalars[0] = 300;
       },
       base},
  };
  for (const Case& c : cases) {
    NativeActorBasis b;
    c.edit(b);
    EXPECT_EQ(validated(b), c.want) << c.name;
  }
}

TEST(NativeBasisValue, PresenceKnownPositionsAndBuilders) {
  NativeActorBasis b;
  EXPECT_FALSE(HasValues(b));
  EXPECT_FALSE(BaseByteKnown(b, 0)) << "an absent base knows nothing";
  b.ModifierPresent = true;
  b.ModifierKnown = 1u << 4;
  b.Modifier[4] = 9;
  const NativeActorBasis with = WithBase(b, {1, 2, 3});
  EXPECT_EQ(with.Modifier, b.Modifier);
  EXPECT_EQ(with.ModifierKnown, b.ModifierKnown);
  EXPECT_TRUE(BaseByteKnown(with, 23));
  EXPECT_FALSE(BaseByteKnown(with, 24));
  EXPECT_FALSE(BaseByteKnown(with, -1));
  EXPECT_TRUE(ModifierByteKnown(with, 4));
  EXPECT_FALSE(ModifierByteKnown(with, 5));
  EXPECT_TRUE(hasCoreValues(with));
  EXPECT_FALSE(hasScalarValues(with));
  const NativeActorBasis body = WithBody({}, 77);
  EXPECT_TRUE(body.BodyKnown && body.Body == 77 && hasCoreValues(body));

  NativeActorBasis s;
  s.ScalarsPresent = true;
  s.ScalarKnown = 1u << 20;
  s.BlockPresent = true;
  s.BlockKnown = 0x3FF;
  EXPECT_TRUE(HasValues(s) && hasScalarValues(s) && !hasCoreValues(s));
  EXPECT_TRUE(ScalarIsKnown(s, 20));
  EXPECT_FALSE(ScalarIsKnown(s, -1));
  EXPECT_TRUE(BlockByteKnown(s, 9));
  EXPECT_FALSE(BlockByteKnown(s, 10));

  NativeActorBasis live;
  live.AttackPresent = true;
  live.AttackKnown = 1u << 23;
  EXPECT_TRUE(HasValues(live) && !hasCoreValues(live) && !hasScalarValues(live));
  EXPECT_TRUE(AttackByteKnown(live, 23));
  EXPECT_FALSE(DefenceByteKnown(live, 0));
}

NativeActorBasis scalarBasis(std::uint32_t known, std::int32_t value) {
  NativeActorBasis b;
  b.ScalarsPresent = true;
  b.ScalarKnown = known;
  b.Scalars.fill(value);
  return b;
}

OriginalDeadRecord deadRecord(EntityID id, std::uint8_t stage, std::int16_t hp) {
  OriginalDeadRecord d;
  d.ID = id;
  d.Current.Stage = stage;
  d.Current.HP = hp;
  return d;
}

// Units 1 and 2 (unit 2 source-backed); identities 7 and 8 held by terminal actors, 9 by a dead
// record past stage 0 and 10 by one at stage 0.
World ownerWorld() {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 4, 2)});
  w.entities[1].ActorLoad.Source.Class = 1;
  w.currentTerminalActors = {{.ID = 7, .HP = -9}, {.ID = 8, .HP = -10}};
  w.originalDead = {deadRecord(9, 2, -20), deadRecord(10, 0, -20)};
  return w;
}

TEST(RemovedNativeBases, RemovedBasisNowMarksBodiesPastTheirDeath) {
  World w = ownerWorld();
  w.originalDead.push_back(deadRecord(11, 1, -20));
  const NativeActorBasis b = scalarBasis((1u << 18) | (1u << 19) | 1u, 3);
  NativeActorBasis terminal = b;
  terminal.Scalars[18] = terminal.Scalars[19] = 16;
  struct Case {
    EntityID id;
    NativeActorBasis want;
  };
  const Case cases[] = {
      {7, b},         // a terminal actor at -9
      {8, terminal},  // a terminal actor at -10
      {9, terminal},  // a dead record at stage 2 and -20
      {11, b},        // a dead record at stage 1
      {12, b},        // no owner at all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nativeRemovedBasisNow(w, {c.id, b}).Basis, c.want) << c.id;
  }
  // Only known scalars are written.
  const NativeActorBasis unknown = scalarBasis(1u, 3);
  EXPECT_EQ(nativeRemovedBasisNow(w, {8, unknown}).Basis, unknown);
  EXPECT_TRUE(RemovedNativeActorBases(w).empty());
  w.removedNativeBases = {{8, b}};
  ASSERT_EQ(RemovedNativeActorBases(w).size(), 1u);
  EXPECT_EQ(RemovedNativeActorBases(w)[0].Basis, terminal);
  EXPECT_EQ(w.removedNativeBases[0].Basis, b) << "the read-out leaves the world's list alone";
}

TEST(RemovedNativeBases, RestoreChecksEveryRecordBeforeChangingAnything) {
  const NativeActorBasis b = WithBody({}, 5);
  NativeActorBasis broken = WithBody({}, 1);
  broken.Base[0] = 1;
  struct Case {
    const char* name;
    std::vector<NativeActorBasisRecord> records;
    const char* want;
  };
  const char* membership = "sim: invalid native actor basis membership";
  const Case cases[] = {
      {"out of order", {{9, b}, {7, b}}, membership},
      {"twice", {{7, b}, {7, b}}, membership},
      {"no values", {{7, {}}}, membership},
      {"source-backed unit", {{2, b}}, membership},
      {"no terminal owner", {{10, b}}, membership},
      {"no owner at all", {{40, b}}, membership},
      {"a bad basis after a good one",
       {{1, b}, {7, broken}},
       "sim: invalid native actor base availability"},
  };
  for (const Case& c : cases) {
    World w = ownerWorld();
    const World before = w;
    EXPECT_EQ(messageOf(RestoreNativeActorBases(w, c.records)), c.want) << c.name;
    EXPECT_EQ(w.entities, before.entities) << c.name;
    EXPECT_EQ(w.removedNativeBases, before.removedNativeBases) << c.name;
  }

  std::vector<NativeActorBasisRecord> many(65536, {7, b});
  World w = ownerWorld();
  EXPECT_EQ(messageOf(RestoreNativeActorBases(w, many)),
            "sim: too many native actor basis records");
}

TEST(RemovedNativeBases, RestoreReplacesWholeBasesAndKeepsTheListSorted) {
  World w = ownerWorld();
  w.entities[0].NativeBasis = scalarBasis(1, 4);
  w.removedNativeBases = {{9, WithBody({}, 1)}};
  ASSERT_TRUE(RestoreNativeActorBases(w, {}));
  const NativeActorBasis base = WithBase({}, {1});
  const NativeActorBasis body = WithBody({}, 2);
  const std::vector<NativeActorBasisRecord> records = {{1, base}, {8, body}, {9, body}};
  const Status st = RestoreNativeActorBases(w, records);
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(w.entities[0].NativeBasis, base) << "a record replaces the unit's scalars too";
  EXPECT_EQ(w.removedNativeBases, (std::vector<NativeActorBasisRecord>{{8, body}, {9, body}}));
}

TEST(RemovedNativeBases, TheWritersCheckRefusesUnsoundBases) {
  const NativeActorBasis b = WithBody({}, 5);
  struct Case {
    const char* name;
    std::function<void(World&)> edit;
    const char* want;
  };
  const char* owner = "sim: invalid removed native actor basis owner";
  const Case cases[] = {
      {"sound",
       [&](World& w) {
         w.removedNativeBases = {{7, b}, {9, b}};
       },
       ""},
      {"out of order",
       [&](World& w) {
         w.removedNativeBases = {{9, b}, {7, b}};
       },
       owner},
      {"a unit's identity",
       [&](World& w) {
         w.removedNativeBases = {{1, b}};
       },
       owner},
      {"no owner",
       [&](World& w) {
         w.removedNativeBases = {{10, b}};
       },
       owner},
      {"no values",
       [&](World& w) {
         w.removedNativeBases = {{7, {}}};
       },
       owner},
      {"a retained basis that fails its check",
       [&](World& w) {
         w.removedNativeBases = {{7, {}}};
         w.removedNativeBases[0].Basis.BodyPresent = true;
         w.removedNativeBases[0].Basis.ModifierKnown = 1;
       },
       "sim: absent native actor modifier has residue"},
      {"a unit's basis that fails its check",
       [&](World& w) { w.entities[0].NativeBasis.Block[0] = 1; },
       "sim: invalid native Block availability"},
      {"source-backed", [&](World& w) { w.entities[1].NativeBasis = b; },
       "sim: native actor basis has a source-backed owner"},
  };
  for (const Case& c : cases) {
    World w = ownerWorld();
    c.edit(w);
    const auto err = nativeBasisFault(w);
    EXPECT_EQ(err ? err->message() : std::string(), c.want) << c.name;
  }
}

TEST(RemovedNativeBases, RemovalKeepsBasesOfHeldIdentitiesOnly) {
  const NativeActorBasis b = WithBody({}, 5);
  // Units 7 (held by a terminal actor), 9 (held by a dead record), 10 (not held), 11 (held,
  // source-backed) and 12 (held, no basis).
  std::vector<Entity> units;
  for (EntityID id : {7u, 9u, 10u, 11u, 12u}) {
    Entity e = testkit::simUnit(id, static_cast<std::int32_t>(id), 3);
    e.HP = -20;
    e.NativeBasis = id == 12 ? NativeActorBasis{} : b;
    units.push_back(e);
  }
  units[3].ActorLoad.Source.Class = 1;
  World w = testkit::simWorld(units);
  w.currentTerminalActors = {{.ID = 7, .HP = -3}, {.ID = 11}, {.ID = 12}};
  w.originalDead = {deadRecord(9, 2, -5)};
  const NativeActorBasis older = WithBody({}, 1);
  w.removedNativeBases = {{9, older}};
  const std::vector<EntityID> ids = {7, 9, 10, 11, 12};
  const auto removed = remove(w, ids);
  ASSERT_TRUE(removed) << removed.error().message();
  EXPECT_EQ(w.removedNativeBases, (std::vector<NativeActorBasisRecord>{{7, b}, {9, b}}));
}

}  // namespace
}  // namespace vellmark::sim

namespace vellmark::sim {
namespace {

// A basis whose scalars and block are all known, each scalar 0 and each block byte 0x44.
NativeActorBasis knownScalars() {
  NativeActorBasis b;
  b.ScalarsPresent = true;
  b.ScalarKnown = (1u << 21) - 1;
  b.BlockPresent = true;
  b.BlockKnown = 0x3FF;
  b.Block.fill(0x44);
  return b;
}

TEST(NativeBasisNow, LiveValuesShowOnlyWhereTheyAreKnown) {
  Entity plain = testkit::simUnit(1, 5, 7);
  plain.NativeBasis = WithBody({}, 3);
  plain.OffMap = true;
  plain.ScanRange = 9;
  EXPECT_EQ(NativeBasisNow(plain), plain.NativeBasis) << "no scalars, no block: as stored";

  struct Case {
    const char* name;
    std::uint32_t known;
    std::function<void(Entity&)> edit;
    std::size_t scalar;
    std::int32_t stored;
    std::int32_t want;
  };
  const Case cases[] = {
      {"off map sets bit 3", 1u << 6, [](Entity& e) { e.OffMap = true; }, 6, 0x21, 0x29},
      {"on map clears bit 3", 1u << 6, [](Entity&) {}, 6, 0x29, 0x21},
      {"a fighter's class clears bit 2", 1u << 6,
       [](Entity& e) { e.NativeClass = {.Present = true, .Fighter = true}; }, 6, 0x25, 0x21},
      {"another class sets bit 2", 1u << 6, [](Entity& e) { e.NativeClass = {.Present = true}; }, 6,
       0x21, 0x25},
      {"no class leaves bit 2", 1u << 6, [](Entity&) {}, 6, 0x25, 0x25},
      {"unknown flags stay", 1u << 5, [](Entity& e) { e.OffMap = true; }, 6, 0x21, 0x21},
      {"scan range in the high byte", 1u << 12, [](Entity& e) { e.ScanRange = 9; }, 12, 0x00FF3412,
       9 * 256 + 0x12},
      {"a beast's experience", 1u << 3,
       [](Entity& e) {
         e.TypeID = 26;
         e.XPValue = 77;
       },
       3, 5, 77},
      {"a type 25 keeps its experience", 1u << 3,
       [](Entity& e) {
         e.TypeID = 25;
         e.XPValue = 77;
       },
       3, 5, 5},
      {"a humanoid keeps its experience", 1u << 3,
       [](Entity& e) {
         e.TypeID = 40;
         e.Humanoid = true;
         e.XPValue = 77;
       },
       3, 5, 5},
      {"the action clock's end", 1u << 15,
       [](Entity& e) {
         e.ActionClock = {true, 901};
       },
       15, 4, 901},
      {"a body past its marks", 1u << 18,
       [](Entity& e) {
         e.HP = -20;
         e.Decay = 2;
       },
       18, 4, 16},
  };
  for (const Case& c : cases) {
    Entity e = testkit::simUnit(1, 5, 7);
    e.NativeBasis.ScalarsPresent = true;
    e.NativeBasis.ScalarKnown = c.known;
    e.NativeBasis.Scalars[c.scalar] = c.stored;
    c.edit(e);
    EXPECT_EQ(NativeBasisNow(e).Scalars[c.scalar], c.want) << c.name;
  }
}

TEST(NativeBasisNow, PositionFollowsTheStrideOrTheCellAtRest) {
  World w = testkit::simWorld({testkit::simUnit(1, 5, 7)});
  Entity& e = w.entities[0];
  e.NativeBasis = knownScalars();
  auto block = [](const NativeActorBasis& b) {
    return std::array<std::uint8_t, 4>{b.Block[0], b.Block[1], b.Block[2], b.Block[3]};
  };
  using Four = std::array<std::uint8_t, 4>;
  EXPECT_EQ(block(NativeBasisNow(e)), (Four{0x44, 0x44, 0x44, 0x44})) << "no stride: as stored";
  EXPECT_EQ(block(nativeBasisNow(w, e)), (Four{5, 7, 128, 128})) << "at rest on its cell";
  EXPECT_EQ(nativeBasisNow(w, e).Block[4], 0x44) << "the rest of the block is never rewritten";
  e.OffMap = true;
  EXPECT_EQ(block(nativeBasisNow(w, e)), (Four{0x44, 0x44, 0x44, 0x44})) << "off the map";
  e.OffMap = false;

  retainStride(e, 4, 7, 5, 7, 16);
  e.TransitTotal = 16;
  e.Transit = 0;
  EXPECT_EQ(block(NativeBasisNow(e)), (Four{5, 7, 128, 128}));
  e.Transit = 16;
  EXPECT_EQ(block(NativeBasisNow(e)), (Four{4, 7, 128, 128})) << "the origin cell's centre";
  EXPECT_EQ(block(nativeBasisNow(w, e)), (Four{4, 7, 128, 128})) << "a stride goes first";
}

TEST(NativeBasisNow, OrderAndActionFollowTheUnitsState) {
  World w = testkit::simWorld({testkit::simUnit(1, 5, 7), testkit::simUnit(2, 6, 7)});
  for (Entity& e : w.entities) e.NativeBasis = knownScalars();
  Entity& dead = w.entities[0];
  dead.HP = -3;
  dead.Decay = 1;
  dead.ActorState = 4;
  dead.NativeBasis.Scalars[18] = 10;
  EXPECT_EQ(nativeBasisNow(w, dead).Scalars[18], 4) << "a dead unit drops a passing order state";
  dead.NativeBasis.Scalars[18] = 11;
  EXPECT_EQ(nativeBasisNow(w, dead).Scalars[18], 11);

  Entity& striker = w.entities[1];
  striker.HasAttackTarget = true;
  striker.AttackTarget = 1;
  struct Case {
    const char* name;
    std::uint8_t phase;
    bool admitted;
    std::int32_t want;  // -1: the action without the attack override
  };
  const Case cases[] = {
      {"a blow struck", 5, false, 0},
      {"a blow winding up", 1, false, 3},
      {"a later action pending", 1, true, -1},
  };
  for (const Case& c : cases) {
    striker.AttackPhase = c.phase;
    striker.PendingOrder.RowAdmitted = c.admitted;
    // Without the override the action is that of the unit's projected motion.
    SavedActorMotion fresh;
    fresh.Entity = striker.ID;
    const auto projected = ProjectActorMotion(w, w.Route(striker.ID), true, striker, fresh);
    ASSERT_TRUE(projected) << projected.error().message();
    const auto plain = static_cast<std::int32_t>(projected->ActorAction);
    EXPECT_EQ(nativeBasisNow(w, striker).Scalars[19], c.want < 0 ? plain : c.want) << c.name;
  }
}

}  // namespace
}  // namespace vellmark::sim
