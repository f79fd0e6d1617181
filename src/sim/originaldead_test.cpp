#include "sim/originaldead.h"

#include <functional>

#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/death.h"
#include "sim/passivebody.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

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
    auto form = MarshalBinary(w);
    ASSERT_TRUE(form) << c.name << ": " << form.error().message();
    World back;
    ASSERT_TRUE(UnmarshalBinary(back, *form)) << c.name;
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
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  World back;
  const Status st = UnmarshalBinary(back, *form);
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(back.originalDead, w.originalDead);
  EXPECT_EQ(back.passiveBodies, w.passiveBodies);
}

TEST(RetireOriginalDead, ABoundRecordBecomesHeldAndGone) {
  World w = departingWorld();
  OriginalDeadRecord d{.ID = 2, .Source = {.Identity = 0x44, .MapUnitID = 6, .Class = 1}};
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
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  World back;
  const Status st = UnmarshalBinary(back, *form);
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(back.originalDead, w.originalDead);
}

TEST(DecayHeldDead, AHeldCorpseSinksToGone) {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2)});
  OriginalDeadRecord corpse{.ID = 4, .Source = {.Identity = 9, .Class = 4}};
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
    auto form = MarshalBinary(held);
    ASSERT_TRUE(form) << form.error().message();
    World back;
    const Status st = UnmarshalBinary(back, *form);
    ASSERT_TRUE(st) << st.error().message();
    EXPECT_EQ(back.originalDead, held.originalDead);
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
