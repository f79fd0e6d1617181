#include "sim/identities.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/byteform.h"
#include "testkit/simworld.h"
#include "testkit/world_builder.h"

namespace vellmark::sim {
namespace {

using testkit::simUnit;
using testkit::simWorld;

TEST(EntityIDFloorTest, Reserve) {
  World w = simWorld({});
  w.entityIDFloor = 5;
  const std::vector<EntityID> ids{7, 3};
  ReserveEntityIDs(w, ids);
  EXPECT_EQ(w.entityIDFloor, 8u);
  ReserveEntityIDs(w, {});
  EXPECT_EQ(w.entityIDFloor, 8u);
  const std::vector<EntityID> low{1};
  ReserveEntityIDs(w, low);
  EXPECT_EQ(w.entityIDFloor, 8u);  // never falls
  const std::vector<EntityID> top{0xFFFFFFFF};
  ReserveEntityIDs(w, top);
  EXPECT_EQ(w.entityIDFloor, 1ULL << 32);
  EXPECT_FALSE(entityIDFloorFault(1ULL << 32).has_value());
  ASSERT_TRUE(entityIDFloorFault((1ULL << 32) + 1).has_value());
  EXPECT_EQ(entityIDFloorFault((1ULL << 32) + 1)->message(),
            "sim: entity identity floor 4294967297 exceeds namespace");
}

TEST(EntityIDFloorTest, ObservableIdentities) {
  const ScriptRef script = *NewScript({{.Register = 0, .Unit = 90, .HasUnit = true},
                                       {.Register = 1, .Unit = 500, .HasUnit = false}},  // not counted
                                      {{.Unit = 20, .HasUnit = true, .Unit2 = 60, .HasUnit2 = true}},
                                      {});
  World w = simWorld({simUnit(1, 0, 0), simUnit(2, 1, 0), simUnit(40, 2, 0)}, script);
  w.originalDead.push_back({.ID = 55});
  w.entityIDFloor = 0;
  reserveObservableEntityIDs(w);
  EXPECT_EQ(w.entityIDFloor, 91u);
}

TEST(EntityIDFloorTest, Split) {
  std::vector<std::uint8_t> form(50, 0xAA);
  const std::uint64_t floor = 0x0000000100000000ULL;
  for (int i = 0; i < 8; ++i) form[42 + i] = static_cast<std::uint8_t>(floor >> (8 * i));
  auto r = splitEntityIDFloor(form);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->floor, floor);
  EXPECT_EQ(r->rest.size(), 42u);

  auto shortForm = splitEntityIDFloor(std::vector<std::uint8_t>(41, 0));
  ASSERT_FALSE(shortForm.has_value());
  EXPECT_EQ(shortForm.error().message(), "sim: truncated entity identity floor");
  form[42] = 1;  // 2^32 + 1
  auto over = splitEntityIDFloor(form);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message(), "sim: entity identity floor 4294967297 exceeds namespace");
}

World carrierWorld(std::vector<std::uint32_t> actor_ids) {
  std::vector<Entity> units;
  EntityID id = 1;
  for (std::uint32_t rid : actor_ids) {
    Entity e = simUnit(id++, 0, 0);
    e.SourceBinding.RuntimeID = rid;
    units.push_back(e);
  }
  return simWorld(units);
}

TEST(RuntimeIDTest, LowestFree) {
  World empty = simWorld({});
  EXPECT_EQ(RuntimeIDMarks(empty), (std::vector<std::uint16_t>{0}));
  EXPECT_EQ(NextRuntimeID(empty), 1u);

  std::vector<std::uint32_t> ids;
  for (std::uint32_t i = 1; i <= 63; ++i) ids.push_back(i);
  ids.push_back(65);
  World w = carrierWorld(ids);
  EXPECT_EQ(allocateRuntimeID(w), 64u);

  RuntimeIDSet full;
  full.words.fill(~std::uint64_t{0});
  EXPECT_EQ(full.lowestFree(), 0u);
  full.clear(65535);
  EXPECT_EQ(full.lowestFree(), 65535u);
  // Only the low 16 bits place an identity.
  RuntimeIDSet s = RuntimeIDSet::withZero();
  s.mark(0x10001);
  EXPECT_TRUE(s.has(1));
}

TEST(RuntimeIDTest, CarriersInOrder) {
  World w = carrierWorld({4, 0});
  OriginalDeadRecord staged{.ID = 50};
  staged.Current.Stage = 2;
  staged.Current.RuntimeID = 11;
  staged.State.RuntimeID = 99;  // not carried while the terminal state has a stage
  OriginalDeadRecord fresh{.ID = 51};
  fresh.State.RuntimeID = 12;
  w.originalDead = {staged, fresh};
  w.savedStructures.push_back({.RuntimeID = 13});
  w.savedObjects = SavedObjects{};
  w.savedObjects->Sacks = {{.ID = 1, .Token = {.RuntimeID = 14}, .Retired = false},
                           {.ID = 2, .Token = {.RuntimeID = 15}, .Retired = true}};
  w.sacks = {Sack{.runtimeID = 16}};
  std::vector<std::uint32_t> seen;
  eachRuntimeIDOwner(w, [&](std::uint32_t id) { seen.push_back(id); });
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{4, 0, 11, 12, 13, 14, 16}));
  w.runtimeOrphans = {20};
  EXPECT_EQ(RuntimeIDMarks(w), (std::vector<std::uint16_t>{0, 4, 11, 12, 13, 14, 16, 20}));
}

TEST(RuntimeIDTest, InsertSacksAndActors) {
  World w = carrierWorld({1, 3});
  w.sacks = {Sack{}, Sack{.X = 1}, Sack{.X = 2}};
  InsertSackRuntimeIDs(w);
  EXPECT_EQ(SackRuntimeIDs(w), (std::vector<std::uint32_t>{2, 4, 5}));

  // Actors: one that has one keeps it, an off-map one is passed over, one whose original dead
  // record (stage 0) carries an identity keeps 0, the rest get the lowest free in list order.
  World a = carrierWorld({0, 0, 0, 7, 0});
  a.entities[1].OffMap = true;
  OriginalDeadRecord dead{.ID = 3};
  dead.State.RuntimeID = 2;
  a.originalDead = {dead};
  const std::vector<EntityID> ids{5, 4, 2, 3, 1, 77};
  InsertActorRuntimeIDs(a, ids);
  std::vector<std::uint32_t> got;
  for (const auto& e : a.entities) got.push_back(e.SourceBinding.RuntimeID);
  EXPECT_EQ(got, (std::vector<std::uint32_t>{3, 0, 0, 7, 1}));

  insertActorRuntimeID(a, 2);  // still off the map
  EXPECT_EQ(a.entities[1].SourceBinding.RuntimeID, 0u);
  a.entities[1].OffMap = false;
  insertActorRuntimeID(a, 2);
  EXPECT_EQ(a.entities[1].SourceBinding.RuntimeID, 4u);

  // With every identity taken an actor keeps 0.
  World full = carrierWorld({0});
  for (std::uint32_t n = 1; n < 65536; ++n)
    full.runtimeOrphans.push_back(static_cast<std::uint16_t>(n));
  insertActorRuntimeID(full, 1);
  EXPECT_EQ(full.entities[0].SourceBinding.RuntimeID, 0u);
  EXPECT_EQ(allocateRuntimeID(full), 0u);
}

TEST(RuntimeIDTest, LoadedMarks) {
  const std::vector<RuntimeIDLoad> sack_first{{9, true}, {1, false}};
  const std::vector<RuntimeIDLoad> actor_first{{1, false}, {9, true}};
  auto marks = [](const RuntimeIDSet& s) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t n = 0; n < 65536; ++n) {
      if (s.has(n)) out.push_back(n);
    }
    return out;
  };
  EXPECT_EQ(marks(loadedRuntimeIDMarks(sack_first)), (std::vector<std::uint32_t>{0, 1, 9}));
  EXPECT_EQ(marks(loadedRuntimeIDMarks(actor_first)), (std::vector<std::uint32_t>{0, 1, 2, 9}));

  const std::vector<std::uint32_t> released{9, 0x10000};
  EXPECT_EQ(RuntimeIDsAfterLoad(actor_first, released, 3), (std::vector<std::uint32_t>{3, 4, 5}));
  const std::vector<std::uint32_t> release_two{2};
  EXPECT_EQ(RuntimeIDsAfterLoad(actor_first, release_two, 2), (std::vector<std::uint32_t>{2, 3}));
  EXPECT_TRUE(RuntimeIDsAfterLoad(actor_first, {}, 0).empty());
}

TEST(RuntimeIDTest, RestoreOrphansAndActors) {
  World w = carrierWorld({3, 0, 0});
  const std::vector<RuntimeIDLoad> loads{{3, false}, {7, false}};
  RestoreRuntimeIDs(w, loads);
  EXPECT_EQ(w.runtimeOrphans, (std::vector<std::uint16_t>{7}));
  EXPECT_EQ(allocateRuntimeID(w), 1u);
  for (int i = 0; i < 8; ++i) {
    const auto id = allocateRuntimeID(w);
    EXPECT_NE(id, 7u);
    w.sacks.push_back(Sack{.runtimeID = id});
  }
  RestoreRuntimeIDs(w, {});
  EXPECT_TRUE(w.runtimeOrphans.empty());

  // Actors with an original dead record are never restored, whatever its stage.
  World a = carrierWorld({5, 5, 5});
  OriginalDeadRecord dead{.ID = 2};
  dead.Current.Stage = 3;
  a.originalDead = {dead};
  const std::vector<ActorRuntimeIDLoad> actors{{1, 0}, {2, 40}, {3, 41}, {9, 42}};
  RestoreActorRuntimeIDs(a, actors);
  EXPECT_EQ(a.entities[0].SourceBinding.RuntimeID, 0u);
  EXPECT_EQ(a.entities[1].SourceBinding.RuntimeID, 5u);
  EXPECT_EQ(a.entities[2].SourceBinding.RuntimeID, 41u);
}

TEST(RuntimeIDTest, RestoreGroundSacks) {
  World w = simWorld({});
  w.sacks = {Sack{}, Sack{.ObjectID = 4}};
  const World before = w;
  const std::vector<std::uint32_t> one{3};
  auto few = RestoreGroundSackRuntimeIDs(w, one);
  ASSERT_FALSE(few.has_value());
  EXPECT_EQ(few.error().message(), "sim: 1 Sack runtime ids for 2 Sacks");
  const std::vector<std::uint32_t> zero{3, 0};
  auto taken = RestoreGroundSackRuntimeIDs(w, zero);
  ASSERT_FALSE(taken.has_value());
  EXPECT_EQ(taken.error().message(), "sim: Sack 1 cannot take runtime id 0x0");
  EXPECT_EQ(w.sacks, before.sacks);

  World c = simWorld({});
  c.sacks = {Sack{}, Sack{.X = 1}};
  c.runtimeOrphans = {6};
  const std::vector<std::uint32_t> clash{5, 6};
  auto carried = RestoreGroundSackRuntimeIDs(c, clash);
  ASSERT_FALSE(carried.has_value());
  EXPECT_EQ(carried.error().message(), "sim: runtime orphan bit 6 is carried");
  EXPECT_EQ(c.sacks[0].runtimeID, 0u);
  const std::vector<std::uint32_t> good{5, 0};
  ASSERT_TRUE(RestoreGroundSackRuntimeIDs(c, good).has_value());
  EXPECT_EQ(SackRuntimeIDs(c), (std::vector<std::uint32_t>{5, 0}));
}

TEST(RuntimeIDTest, Faults) {
  struct Case {
    std::vector<std::uint16_t> orphans;
    std::vector<Sack> sacks;
    const char* message;  // empty: no fault
  };
  const Case cases[] = {
      {{2, 5}, {}, ""},
      {{4, 4}, {}, "sim: runtime orphan bits are not canonical"},
      {{0, 2}, {}, "sim: runtime orphan bits are not canonical"},
      {{5, 3}, {}, "sim: runtime orphan bits are not canonical"},
      {{3, 8}, {Sack{.runtimeID = 8}}, "sim: runtime orphan bit 8 is carried"},
      {{}, {Sack{.ObjectID = 1, .runtimeID = 8}}, "sim: Sack runtime id has two carriers"},
  };
  for (const auto& c : cases) {
    World w = simWorld({});
    w.runtimeOrphans = c.orphans;
    w.sacks = c.sacks;
    auto err = runtimeIDFault(w);
    if (std::string(c.message).empty()) {
      EXPECT_FALSE(err.has_value());
    } else {
      ASSERT_TRUE(err.has_value()) << c.message;
      EXPECT_EQ(err->message(), c.message);
    }
  }
  // A registry object names a sack's identity through its token.
  World r = simWorld({});
  r.savedObjects = SavedObjects{.Sacks = {{.ID = 4, .Token = {.RuntimeID = 33}}}};
  r.sacks = {Sack{.ObjectID = 4}, Sack{.ObjectID = 5, .runtimeID = 0}};
  EXPECT_EQ(SackRuntimeIDs(r), (std::vector<std::uint32_t>{33, 0}));
}

// The runtime-identity section closes a form: payload, its length, the version before, "RID1".
std::vector<std::uint8_t> runtimeIDSection(std::vector<std::uint8_t> inner,
                                           std::vector<std::uint8_t> payload) {
  const std::uint8_t prior = inner[0];
  const auto len = static_cast<std::uint32_t>(payload.size());
  inner[0] = 128;
  inner.insert(inner.end(), payload.begin(), payload.end());
  for (int i = 0; i < 4; ++i) inner.push_back(static_cast<std::uint8_t>(len >> (8 * i)));
  inner.push_back(prior);
  for (char c : std::string("RID1")) inner.push_back(static_cast<std::uint8_t>(c));
  return inner;
}

// A rich world whose sections after the runtime-identity section are empty, so that the
// section is the form's outermost.
World runtimeIDFormWorld(std::uint8_t dialect) {
  World w = testkit::RichWorld(dialect);
  for (auto& e : w.entities) {
    e.CorpseDecayed = false;
    e.SuppressRewards = false;
    e.Walk = {};
  }
  testkit::buildGroupTable(w);
  return w;
}

TEST(RuntimeIDTest, ByteFormSection) {
  for (std::uint8_t dialect : {0, 1}) {
    World w = runtimeIDFormWorld(dialect);
    ASSERT_GE(w.sacks.size(), 2u);
    auto plain = MarshalBinary(w);
    ASSERT_TRUE(plain) << plain.error().message();
    // Nothing to carry: no section, and what the section would wrap comes before it in order.
    ASSERT_LT((*plain)[0], 128);

    w.runtimeOrphans = {4, 700};
    w.sacks[1].runtimeID = 9;
    auto form = MarshalBinary(w);
    ASSERT_TRUE(form) << form.error().message();
    // The form's tail: orphans 4 and 700, one sack entry (index 1, identity 9).
    const std::vector<std::uint8_t> payload{2, 0, 0, 0, 4, 0, 0xBC, 2, 1, 0,
                                            0, 0, 1, 0, 0, 0, 9,    0, 0, 0};
    EXPECT_EQ(*form, runtimeIDSection(*plain, payload));
    World back;
    ASSERT_TRUE(UnmarshalBinary(back, *form));
    EXPECT_EQ(back.runtimeOrphans, w.runtimeOrphans);
    EXPECT_EQ(SackRuntimeIDs(back), SackRuntimeIDs(w));
    auto again = MarshalBinary(back);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *form);

    const std::vector<std::vector<std::uint8_t>> malformed{
        {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0},  // one byte too many
        {0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0},  // sack twice
        {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},                          // identity 0
        {0, 0, 0, 0, 1, 0, 0, 0, 99, 0, 0, 0, 9, 0, 0, 0},                         // no such sack
        {1, 0, 0, 0, 0, 0, 0, 0, 0, 0},                                            // orphan 0
        {1, 0, 1, 0, 0, 0, 0, 0},  // count past 65,536
        {0, 0, 0},                 // too short
    };
    for (const auto& p : malformed) {
      World target = runtimeIDFormWorld(dialect);
      const World before = target;
      auto st = UnmarshalBinary(target, runtimeIDSection(*plain, p));
      ASSERT_FALSE(st.has_value()) << p.size();
      EXPECT_EQ(st.error().message(), "malformed runtime id section") << p.size();
      EXPECT_EQ(target.sacks, before.sacks);
      EXPECT_EQ(target.runtimeOrphans, before.runtimeOrphans);
    }
  }
}

}  // namespace
}  // namespace vellmark::sim
