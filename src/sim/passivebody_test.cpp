#include "sim/passivebody.h"

#include <functional>

#include <gtest/gtest.h>

#include "sim/helpers_test.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

// A registered weapon with the game's own record and weapon definition, and no weight of its own.
ItemInstance registeredWeapon() {
  ItemInstance i{.ObjectID = 5,
                 .Code = 3,
                 .Kind = 1,
                 .Effects = {{.Kind = 41, .Mode = 0, .Operand = 9}},
                 .Price = 30};
  i.SourceEquipment.Class = 1;
  i.SourceEquipment.Definition = {.Present = true, .AttackType = 2, .Hands = 1, .Charge = 4};
  i.SourceEquipment.Spell = {.Present = true, .ID = 7};
  i.SourceEquipment.EffectsUnsupported = true;
  i.NativeRecord = NativeItemRecord{.Class = 1};
  return i;
}

World holdingsWorld(std::uint8_t dead_class) {
  World w = testkit::simWorld({testkit::simUnit(1, 3, 3, 2)});
  w.itemWeights = {{.Code = 3, .Weight = 7}};
  w.originalDead = {OriginalDeadRecord{.ID = 1, .Source = {.Class = dead_class}}};
  w.equipment[0][0] = registeredWeapon();
  return w;
}

TEST(PassiveItem, DropsIdentityRecordAndWeaponDefinition) {
  const World w = holdingsWorld(2);
  const ItemInstance got = passiveItem(w, registeredWeapon());
  ItemInstance want = registeredWeapon();
  want.ObjectID = 0;
  want.NativeRecord.reset();
  want.Weight = 7;
  want.WeightPresent = true;
  want.SourceEquipment.Definition = {};
  want.SourceEquipment.EffectsUnsupported = false;
  EXPECT_EQ(got, want);
  // A weight of its own is kept.
  ItemInstance weighed = registeredWeapon();
  weighed.Weight = -2;
  weighed.WeightPresent = true;
  EXPECT_EQ(passiveItem(w, weighed).Weight, -2);
}

TEST(PassiveStacks, CutIntoPiecesOfAtMost65535) {
  const World w = holdingsWorld(2);
  const ItemInstance five{.Code = 5, .Weight = 1, .WeightPresent = true};
  const std::vector<ItemStack> in = {{.Item = five, .Count = 70000},
                                     {.Item = five, .Count = 0},
                                     {.Item = registeredWeapon(), .Count = 2}};
  const std::vector<ItemStack> got = passiveStacks(w, in);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], (ItemStack{.Item = five, .Count = 65535}));
  EXPECT_EQ(got[1], (ItemStack{.Item = five, .Count = 4465}));
  EXPECT_EQ(got[2], (ItemStack{.Item = passiveItem(w, registeredWeapon()), .Count = 2}));
}

TEST(PassiveHoldings, HeldWeaponOfAClassOneBody) {
  struct Case {
    const char* name;
    std::uint8_t dead_class;
    bool second_item;
    bool keeps_weapon;
  };
  const Case cases[] = {
      {"class 1, weapon only", 1, false, false},
      {"class 2, weapon only", 2, false, true},
      {"no dead record", 0, false, true},
      {"class 1 with armour", 1, true, true},
  };
  for (const Case& c : cases) {
    World w = holdingsWorld(c.dead_class);
    if (c.dead_class == 0) w.originalDead.clear();
    if (c.second_item)
      w.equipment[0][4] = ItemInstance{.Code = 8, .Weight = 3, .WeightPresent = true};
    w.carried[0] = {{.Item = {.Code = 5, .Weight = 1, .WeightPresent = true}, .Count = 2}};
    const PassiveBody body = passiveHoldings(w, 0);
    EXPECT_EQ(body.ID, 1u) << c.name;
    EXPECT_FALSE(body.Body) << c.name;
    EXPECT_EQ(body.Worn[0], c.keeps_weapon ? passiveItem(w, registeredWeapon()) : ItemInstance{})
        << c.name;
    EXPECT_EQ(body.Worn[4].Code, c.second_item ? 8 : 0) << c.name;
    EXPECT_EQ(body.Carried.size(), 1u) << c.name;
    EXPECT_FALSE(holdsNothing(body)) << c.name;
  }
  EXPECT_TRUE(holdsNothing(PassiveBody{.ID = 4}));
}

// A held dead record: the actor's body is gone and the record keeps its state.
OriginalDeadRecord heldDead(EntityID id, std::uint8_t dead_class) {
  OriginalDeadRecord d{.ID = id, .Source = {.Identity = id, .Class = dead_class}};
  d.State = {.Cell = 0x0101, .FineX = 128, .FineY = 128, .Stage = 5, .HP = -10001};
  d.Current = d.State;
  return d;
}

const ItemInstance kStone{.Code = 0x0201, .Weight = 1, .WeightPresent = true};

TEST(PassiveBodyOwner, TerminalRowsAndHeldRecords) {
  struct Case {
    const char* name;
    std::function<void(World&)> setup;
    bool owner;
  };
  const Case cases[] = {
      {"nothing of it kept", [](World&) {}, false},
      {"terminal row at stage 2, health -601",
       [](World& w) { w.currentTerminalActors = {{.ID = 9, .HP = -601, .Stage = 2}}; }, true},
      {"terminal row at stage 1, health -601",
       [](World& w) { w.currentTerminalActors = {{.ID = 9, .HP = -601, .Stage = 1}}; }, false},
      {"terminal row at stage 1, health -600",
       [](World& w) { w.currentTerminalActors = {{.ID = 9, .HP = -600, .Stage = 1}}; }, true},
      {"held dead record", [](World& w) { w.originalDead = {heldDead(9, 4)}; }, true},
      {"bound dead record",
       [](World& w) {
         w.originalDead = {heldDead(9, 4)};
         w.originalDead[0].Current = {};
       },
       false},
      {"a terminal row decides before a record",
       [](World& w) {
         w.currentTerminalActors = {{.ID = 9, .HP = -700, .Stage = 1}};
         w.originalDead = {heldDead(9, 4)};
       },
       false},
  };
  for (const Case& c : cases) {
    World w = testkit::simWorld({testkit::simUnit(1, 3, 3)});
    c.setup(w);
    EXPECT_EQ(passiveBodyOwner(w, 9), c.owner) << c.name;
  }
}

// Unit 1 lives; 7 and 9 departed, 7 as a terminal actor of no map unit, 9 as a held corpse.
World departedWorld() {
  World w = testkit::simWorld({testkit::simUnit(1, 3, 3)});
  w.itemWeights = {{.Code = 3, .Weight = 7}};
  w.currentTerminalActors = {{.ID = 7, .Cell = 0x0303, .HP = -700, .Stage = 5}};
  w.originalDead = {heldDead(9, 4)};
  return w;
}

TEST(RestorePassiveBodies, PutsBodiesInPassiveForm) {
  World w = departedWorld();
  PassiveBody body{.ID = 7, .Body = testkit::simUnit(7, 3, 3)};
  body.Body->HasKillCredit = true;
  body.Body->KillCreditSource = 1;
  body.Worn[0] = registeredWeapon();
  body.Carried = {{.Item = kStone, .Count = 70000}};
  PassiveBody corpse{.ID = 9, .Carried = {{.Item = kStone, .Count = 1}}};
  const PassiveBody given[] = {corpse, body};
  ASSERT_TRUE(RestorePassiveBodies(&w, given));
  const std::vector<PassiveBody> got = PassiveBodies(w);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].ID, 7u) << "sorted by identity";
  EXPECT_EQ(got[0].Worn[0], passiveItem(w, registeredWeapon()));
  EXPECT_EQ(got[0].Worn[0].ObjectID, 0u);
  EXPECT_FALSE(got[0].Worn[0].NativeRecord);
  EXPECT_EQ(got[0].Worn[0].Weight, 7) << "the table weight of its code";
  ASSERT_EQ(got[0].Carried.size(), 2u);
  EXPECT_EQ(got[0].Carried[0].Count, 65535u);
  EXPECT_EQ(got[0].Carried[1].Count, 4465u);
  ASSERT_TRUE(got[0].Body);
  EXPECT_EQ(*got[0].Body, passiveEntity(*body.Body));
  EXPECT_EQ(got[1], corpse);

  // A body that holds nothing takes the body of its identity away; another replaces it.
  const PassiveBody emptied[] = {PassiveBody{.ID = 9}};
  ASSERT_TRUE(RestorePassiveBodies(&w, emptied));
  ASSERT_EQ(w.passiveBodies.size(), 1u);
  EXPECT_EQ(w.passiveBodies[0].ID, 7u);
  const PassiveBody smaller[] = {PassiveBody{.ID = 7, .Carried = {{.Item = kStone, .Count = 2}}}};
  ASSERT_TRUE(RestorePassiveBodies(&w, smaller));
  EXPECT_EQ(w.passiveBodies, std::vector<PassiveBody>(std::begin(smaller), std::end(smaller)));
}

TEST(RestorePassiveBodies, RefusalsKeepThePreviousList) {
  const PassiveBody stone{.ID = 9, .Carried = {{.Item = kStone, .Count = 1}}};
  struct Case {
    const char* name;
    PassiveBody body;
    std::string want;
  };
  PassiveBody live = stone;
  live.ID = 1;
  PassiveBody unowned = stone;
  unowned.ID = 4;
  PassiveBody bodied = stone;
  bodied.Body = testkit::simUnit(9, 3, 3);
  PassiveBody other_body{.ID = 7, .Body = testkit::simUnit(8, 3, 3)};
  other_body.Worn[2] = kStone;
  PassiveBody mapped = other_body;
  mapped.Body->ID = 7;
  mapped.Body->MapUnitID = 2;
  PassiveBody bound = other_body;
  bound.Body->ID = 7;
  bound.Body->SourceBinding.Class = 2;
  PassiveBody codeless = stone;
  codeless.Carried[0].Item.Code = 0;
  codeless.Carried[0].Item.WeightPresent = false;
  const Case cases[] = {
      {"a live unit's identity", live, "sim: invalid passive body 1"},
      {"an identity that owns no body", unowned, "sim: invalid passive body 4"},
      {"a record for a held corpse", bodied, "sim: passive body 9 has no departed native owner"},
      {"a record of another identity", other_body,
       "sim: passive body 7 has no departed native owner"},
      {"a record with a map unit", mapped, "sim: passive body 7 has no departed native owner"},
      {"a record with a game binding", bound, "sim: passive body 7 has no departed native owner"},
      {"a stack without a code", codeless, "sim: invalid passive carried item on 9"},
  };
  for (const Case& c : cases) {
    World w = departedWorld();
    w.passiveBodies = {stone};
    const PassiveBody given[] = {c.body};
    EXPECT_EQ(simtest::messageOf(RestorePassiveBodies(&w, given)), c.want) << c.name;
    EXPECT_EQ(w.passiveBodies, std::vector<PassiveBody>{stone}) << c.name;
  }
  const PassiveBody given[] = {stone};
  EXPECT_EQ(simtest::messageOf(RestorePassiveBodies(nullptr, given)),
            "sim: passive body restore has no world");
}

TEST(PassiveBodiesFault, TheListsRules) {
  struct Case {
    const char* name;
    std::function<void(World&)> edit;
    std::string want;
  };
  const Case cases[] = {
      {"sound", [](World&) {}, ""},
      {"more bodies than rows", [](World& w) { w.currentTerminalActors.clear(); },
       "sim: more passive bodies than terminal rows"},
      {"out of order", [](World& w) { std::swap(w.passiveBodies[0], w.passiveBodies[1]); },
       "sim: invalid passive body 7"},
      {"holds nothing", [](World& w) { w.passiveBodies[1].Carried.clear(); },
       "sim: invalid passive body 9"},
      {"a worn item with a registry identity",
       [](World& w) {
         w.passiveBodies[0].Worn[3] = kStone;
         w.passiveBodies[0].Worn[3].ObjectID = 2;
       },
       "sim: invalid passive worn item on 7"},
      {"a worn item with a weapon definition",
       [](World& w) {
         w.passiveBodies[0].Worn[3] = kStone;
         w.passiveBodies[0].Worn[3].SourceEquipment.Definition.Hands = 2;
       },
       "sim: invalid passive worn item on 7"},
      {"a stack of none", [](World& w) { w.passiveBodies[1].Carried[0].Count = 0; },
       "sim: invalid passive carried item on 9"},
      {"a stack of 65536", [](World& w) { w.passiveBodies[1].Carried[0].Count = 65536; },
       "sim: invalid passive carried item on 9"},
      {"a stack with a game-form record",
       [](World& w) { w.passiveBodies[1].Carried[0].Item.NativeRecord = NativeItemRecord{}; },
       "sim: invalid passive carried item on 9"},
  };
  for (const Case& c : cases) {
    World w = departedWorld();
    w.passiveBodies = {{.ID = 7, .Carried = {{.Item = kStone, .Count = 1}}},
                       {.ID = 9, .Carried = {{.Item = kStone, .Count = 2}}}};
    c.edit(w);
    const auto err = passiveBodiesFault(w);
    EXPECT_EQ(err ? err->message() : "", c.want) << c.name;
  }
}

TEST(RetainPassiveBody, KeepsWhatADepartedOwnerHeld) {
  struct Case {
    const char* name;
    std::function<void(World&)> setup;
    bool kept;
    bool record;
  };
  const Case cases[] = {
      {"no terminal row or held record", [](World&) {}, false, false},
      {"a native terminal actor keeps its record",
       [](World& w) { w.currentTerminalActors = {{.ID = 1, .HP = -700, .Stage = 5}}; }, true, true},
      {"a map unit keeps no record",
       [](World& w) {
         w.currentTerminalActors = {{.ID = 1, .HP = -700, .Stage = 5}};
         w.entities[0].MapUnitID = 4;
       },
       true, false},
      {"a held record of class 2",
       [](World& w) {
         w.originalDead = {heldDead(1, 2)};
         w.entities[0].SourceBinding.Class = 2;
       },
       true, false},
      {"a held record of class 1: the held weapon goes",
       [](World& w) { w.originalDead = {heldDead(1, 1)}; }, false, false},
      {"a stage-1 terminal actor leaves no body",
       [](World& w) { w.currentTerminalActors = {{.ID = 1, .HP = -700, .Stage = 1}}; }, false,
       false},
  };
  for (const Case& c : cases) {
    World w = holdingsWorld(0);
    w.originalDead.clear();
    w.entities[0].HasKillCredit = true;
    w.entities[0].KillCreditSource = 3;
    c.setup(w);
    // An older body of the identity is replaced.
    w.passiveBodies = {{.ID = 1, .Carried = {{.Item = kStone, .Count = 1}}}};
    retainPassiveBody(w, 0);
    if (!c.kept) {
      EXPECT_EQ(w.passiveBodies.size(), 1u) << c.name;
      EXPECT_EQ(w.passiveBodies[0].Carried.size(), 1u) << c.name;
      continue;
    }
    ASSERT_EQ(w.passiveBodies.size(), 1u) << c.name;
    const PassiveBody& b = w.passiveBodies[0];
    EXPECT_TRUE(b.Carried.empty()) << c.name;
    EXPECT_EQ(b.Worn[0], passiveItem(w, registeredWeapon())) << c.name;
    EXPECT_EQ(b.Body.has_value(), c.record) << c.name;
    if (b.Body) {
      EXPECT_EQ(*b.Body, passiveEntity(w.entities[0])) << c.name;
    }
  }
}

TEST(PassiveEntity, ClearsOrdersAttacksAndCredit) {
  Entity e = testkit::simUnit(1, 3, 3, 2);
  e.attackNotice = {.Cell = 0x0303, .Scans = 2};
  e.AreaHitCount = 3;
  e.NativeBasis.BasePresent = true;
  e.KillCreditSource = 9;
  e.HasKillCredit = true;
  e.PendingOrder.Kind = 4;
  e.PendingAttackTarget = 2;
  e.HasPendingAttackTarget = true;
  e.AttackTarget = 2;
  e.HasAttackTarget = true;
  e.AttackCountdown = 5;
  e.Pursuit = {.Held = true, .Victim = 2};
  e.HasEscortTarget = true;
  e.EscortTarget = 2;
  e.HeldOrder = {.Kind = 2, .Target = 2};
  e.Purse = 40;
  const Entity got = passiveEntity(e);
  Entity want = testkit::simUnit(1, 3, 3, 2);
  want.Purse = 40;
  EXPECT_EQ(got, want);
  // Only a held order of kind 2 goes.
  e.HeldOrder = {.Kind = 1, .Target = 2};
  EXPECT_EQ(passiveEntity(e).HeldOrder, e.HeldOrder);
}

}  // namespace
}  // namespace vellmark::sim
