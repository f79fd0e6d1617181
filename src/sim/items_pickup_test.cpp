#include <gtest/gtest.h>

#include <functional>

#include "sim/byteform.h"
#include "sim/headlessops.h"
#include "sim/helpers_test.h"
#include "sim/itempass.h"
#include "sim/items_ops.h"
#include "sim/motionfixtures_test.h"
#include "sim/movement_services.h"
#include "sim/structureuse.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

constexpr std::uint16_t kDocs = 3612;
constexpr std::uint16_t kSword = 40;

ItemInstance item(std::uint16_t code) {
  return ItemInstance{.Code = code, .Kind = 1, .Price = 5};
}

// The hero (1) of player 1 at (2,2), a mercenary (2) of player 1 at (8,8) standing on a sack of
// two quest documents, a sword and 30 gold, in either game.
World pickupWorld(std::uint8_t dialect) {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 8, 8)},
                              testkit::dialectScript(static_cast<ScriptDialect>(dialect)));
  for (Entity& e : w.entities) e.TypeID = 40;
  EXPECT_TRUE(pourSack(w, 8, 8, 30, std::vector{item(kDocs), item(kSword), item(kDocs)}));
  return w;
}

const SackDocuments kHero{.Code = kDocs, .Holder = 1, .Held = true};

TEST(SackPickupTest, DocumentsGoToTheirHolder) {
  for (std::uint8_t dialect : {0, 1}) {
    World w = pickupWorld(dialect);
    w.purses[1] = 5;
    auto r = PickUpSackUnderfoot(w, 2, kHero);
    ASSERT_TRUE(r.has_value()) << messageOf(r);
    const auto& [p, outcome] = *r;
    EXPECT_EQ(outcome, kPickupTaken);
    EXPECT_TRUE(w.sacks.empty());
    EXPECT_EQ(w.carried[1], (std::vector{ItemStack{item(kSword), 1}}));
    EXPECT_EQ(w.carried[0], (std::vector{ItemStack{item(kDocs), 2}}));
    ASSERT_EQ(p.Holders.size(), 2u);
    EXPECT_EQ(p.Holders[0].Holder, 2u);
    EXPECT_EQ(p.Holders[0].After, w.carried[1]);
    EXPECT_EQ(p.Holders[1].Holder, 1u);
    EXPECT_TRUE(p.Holders[1].Before.empty());
    EXPECT_EQ(p.Purse, (PurseCredit{1, 5, 35}));
    EXPECT_EQ(p.Sack.Gold, 30u);
    EXPECT_EQ(w.entities[1].ActorState, 2);
    // The tick after, a unit of a player that stands under no group goes idle; a unit of player
    // 0 stands.
    w.entities[0].ActorState = 2;
    w.entities[0].Owner = 0;
    ASSERT_TRUE(StepReported(w, {}));
    EXPECT_EQ(w.entities[1].ActorState, 11);
    EXPECT_EQ(w.entities[0].ActorState, 12);
  }
}

TEST(SackPickupTest, RefusedPickupsLeaveTheSack) {
  struct Case {
    const char* name;
    std::function<void(World&)> setup;
    SackDocuments documents;
  };
  const Case cases[] = {
      {"no starting hero", [](World&) {}, SackDocuments{.Code = kDocs}},
      {"the holder is gone", [](World&) {},
       SackDocuments{.Code = kDocs, .Holder = 7, .Held = true}},
      // The holder cannot receive: the sack must not end in the taker's pack.
      {"the holder has no container", [](World& w) { w.entities[0].ActorLoad = {.Present = true}; },
       kHero},
  };
  for (std::uint8_t dialect : {0, 1}) {
    for (const Case& c : cases) {
      World w = pickupWorld(dialect);
      c.setup(w);
      const World before = w;
      auto r = PickUpSackUnderfoot(w, 2, c.documents);
      ASSERT_TRUE(r.has_value()) << c.name << messageOf(r);
      EXPECT_EQ(r->second, kPickupRefused) << c.name;
      EXPECT_EQ(r->first, (SackPickup{.Taker = 2, .Sack = publicSack(before.sacks[0])})) << c.name;
      EXPECT_EQ(w.sacks, before.sacks) << c.name;
      EXPECT_EQ(w.carried, before.carried) << c.name;
      EXPECT_EQ(w.purses, before.purses) << c.name;
      EXPECT_EQ(w.entities, before.entities) << c.name;
    }
  }
}

TEST(SackPickupTest, UnderfootOutcomes) {
  World w = pickupWorld(1);
  EXPECT_EQ(PickUpSackUnderfoot(w, 9, kHero)->second, kPickupNone);
  EXPECT_EQ(PickUpSackUnderfoot(w, 1, kHero)->second, kPickupNone);  // no sack under the hero
  w.entities[1].Transit = 3;
  EXPECT_EQ(PickUpSackUnderfoot(w, 2, kHero)->second, kPickupNotArrived);
  w.entities[1].Transit = 0;
  w.entities[1].HasAttackTarget = true;
  w.entities[1].AttackPhase = 1;
  auto ordered = PickUpSackUnderfoot(w, 2, kHero);
  EXPECT_EQ(ordered->second, kPickupOrdered);
  EXPECT_EQ(ordered->first.Order, (Command{.Kind = kCommandPickUp, .Entity = 2, .X = 8, .Y = 8}));
  EXPECT_EQ(w.sacks.size(), 1u);
  // The headless runner names no holder, so the documents refuse the take.
  w.entities[1].HasAttackTarget = false;
  w.entities[1].AttackPhase = 0;
  auto headless = PickUpSackUnderfoot(w, 2);
  ASSERT_TRUE(headless.has_value());
  EXPECT_EQ(*headless, kSackRefused);
}

TEST(SackPickupTest, OrderWalkAndSettle) {
  for (std::uint8_t dialect : {0, 1}) {
    World w = pickupWorld(dialect);
    w.entities[1].X = w.entities[1].Y = 12;
    auto c = OrderSackPickup(w, 1, {8, 8});
    ASSERT_TRUE(c);
    EXPECT_FALSE(OrderSackPickup(w, 1, {7, 8}));
    ASSERT_TRUE(StepReported(w, {*c}));
    EXPECT_EQ(w.entities[0].PendingOrder.Kind, 2);
    std::vector<SackPickupSettled> settled;
    for (int tick = 0; tick < 400 && settled.empty(); ++tick) {
      auto s = SettleSackPickup(w, kHero);
      ASSERT_TRUE(s.has_value()) << messageOf(s);
      settled = *s;
      if (settled.empty()) {
        ASSERT_TRUE(StepReported(w, {}));
      }
    }
    ASSERT_EQ(settled.size(), 1u) << int(dialect);
    EXPECT_EQ(settled[0].Outcome, kPickupTaken);
    EXPECT_EQ(settled[0].Pickup.Taker, 1u);
    EXPECT_FALSE(settled[0].Pickup.Next);
    EXPECT_EQ(w.carried[0], (std::vector{ItemStack{item(kDocs), 2}, ItemStack{item(kSword), 1}}));
    EXPECT_EQ(w.entities[0].PendingOrder, PendingOrder{});
  }
}

TEST(SackPickupTest, SackGoneBeforeArrival) {
  World w = pickupWorld(1);
  w.entities[1].X = w.entities[1].Y = 12;
  auto c = OrderSackPickup(w, 1, {8, 8});
  ASSERT_TRUE(c);
  c->Spell = 1;
  ASSERT_TRUE(StepReported(w, {*c}));
  // Someone else takes it while the hero walks; another sack lies in sight of the cell.
  w.sacks.clear();
  ASSERT_TRUE(pourSack(w, 9, 10, 0, std::vector{item(kSword)}));
  w.entities[0].ScanRange = 4;
  std::vector<SackPickupSettled> settled;
  for (int tick = 0; tick < 400 && settled.empty(); ++tick) {
    settled = *SettleSackPickup(w, kHero);
    if (settled.empty()) {
      ASSERT_TRUE(StepReported(w, {}));
    }
  }
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_EQ(std::pair(w.entities[0].X, w.entities[0].Y), std::pair(8, 8));
  EXPECT_EQ(settled[0].Outcome, kPickupNone);
  EXPECT_EQ(settled[0].Pickup.Taker, 1u);
  EXPECT_TRUE(settled[0].Pickup.Next);
  EXPECT_EQ(settled[0].Pickup.Order,
            (Command{.Kind = kCommandPickUp, .Entity = 1, .X = 9, .Y = 10, .Spell = 1}));
  EXPECT_EQ(w.entities[0].ActorState, 2);
}

TEST(SackPickupTest, CompletingAPickupEndsAStructureUse) {
  World w = pickupWorld(0);
  ASSERT_TRUE(DeclareStructures(w, std::vector<Structure>{{.ID = 40,
                                                           .Field42 = 3,
                                                           .Col = 9,
                                                           .Row = 8,
                                                           .Width = 1,
                                                           .Height = 1,
                                                           .Attach = 1,
                                                           .Kind = 15}}));
  ASSERT_EQ(beginStructureUse(w, 1, 40).value(), true);
  const auto done = CompleteSackPickup(w, 2);
  ASSERT_TRUE(done) << messageOf(done);
  EXPECT_TRUE(*done);
  EXPECT_FALSE(usesStructure(w, 1));
  EXPECT_EQ(w.entities[1].ActorState, 2);
}

TEST(SackPickupTest, AUnitTheGamesRecordMovesArrivesAtItsCellsCentre) {
  struct Case {
    const char* name;
    std::function<void(SavedActorMotion&)> edit;
    bool arrived;
  };
  const Case cases[] = {
      {"at the centre", [](SavedActorMotion&) {}, true},
      {"off the centre", [](SavedActorMotion& m) { m.Position.FineX = 0x90; }, false},
      {"off the centre, not current",
       [](SavedActorMotion& m) {
         m.Position.FineY = 0x10;
         m.Current = false;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = pickupWorld(0);
    SavedActorMotion m = motiontest::standing(2, 8, 8);
    c.edit(m);
    w.savedMotion = SavedActorMotionState{.Motions = {m}};
    const auto arrived = SackPickupArrived(w, 2);
    ASSERT_TRUE(arrived) << messageOf(arrived);
    EXPECT_EQ(*arrived, c.arrived);
  }
}

TEST(SackPickupTest, CompletionKeepsTheGameFormOrderRecordsInStep) {
  World w = pickupWorld(0);
  testkit::buildGroupTable(w);
  for (const EntityID id : {1u, 2u}) {
    SCOPED_TRACE(id);
    const auto done = CompleteSackPickup(w, id);
    ASSERT_TRUE(done) << messageOf(done);
    ASSERT_TRUE(*done);
    const Entity& e = w.entities[id - 1];
    const SavedActorOrder* o = savedOrder(w, id);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->State, 2u);
    EXPECT_EQ(o->Raw[raw::kPost], e.X);
    EXPECT_EQ(o->Raw[raw::kPost + 1], e.Y);
  }
  // Each now has a command group of its own, with no order. Leaving the completion state: the
  // unit whose group is given one idles, the other stands, and their records follow.
  w.savedGroups->Groups[*savedGroupOf(w, 1)].AI[32] = 3;
  ASSERT_TRUE(stepPickupCompletions(w));
  EXPECT_EQ(w.entities[0].ActorState, 11);
  EXPECT_EQ(w.entities[1].ActorState, 12);
  EXPECT_EQ(savedOrder(w, 1)->State, 11u);
  EXPECT_EQ(savedOrder(w, 2)->State, 12u);
}

TEST(SackCollectTest, WhoCollectsAndWhere) {
  World first = pickupWorld(0);
  EXPECT_FALSE(OrderSackCollect(first, 2));
  World w = pickupWorld(1);
  EXPECT_EQ(OrderSackCollect(w, 2),
            (Command{.Kind = kCommandPickUp, .Entity = 2, .X = 8, .Y = 8, .Spell = 1}));
  w.entities[1].Owner = 2;
  EXPECT_FALSE(OrderSackCollect(w, 2));
  w.entities[1].Owner = 1;
  w.entities[1].TypeID = 70;
  EXPECT_FALSE(OrderSackCollect(w, 2));

  // Two sacks one ring away in the same column step: the later tested cell wins.
  World r = pickupWorld(1);
  r.entities[0].X = r.entities[0].Y = 12;
  r.entities[0].ScanRange = 3;
  ASSERT_TRUE(pourSack(r, 12, 13, 0, std::vector{item(kSword)}));
  ASSERT_TRUE(pourSack(r, 13, 12, 0, std::vector{item(kSword)}));
  EXPECT_EQ(OrderSackCollect(r, 1),
            (Command{.Kind = kCommandPickUp, .Entity = 1, .X = 13, .Y = 12, .Spell = 1}));
  // Out of sight nothing qualifies; a collecting taker then stands its ground.
  r.entities[0].ScanRange = 0;
  EXPECT_FALSE(OrderSackCollect(r, 1));
  const SackPickup last = collectNext(r, true, SackPickup{.Taker = 1});
  EXPECT_TRUE(last.Next);
  EXPECT_EQ(last.Order, (Command{.Kind = 7, .Entity = 1, .X = 3}));
  EXPECT_FALSE(collectNext(r, false, SackPickup{.Taker = 1}).Next);
}

TEST(SackPickupTest, CheatTakesEverySack) {
  World w = pickupWorld(1);
  ASSERT_TRUE(pourSack(w, 4, 4, 2, std::vector{item(kSword)}));
  std::vector<SackPickup> seen;
  ASSERT_TRUE(CheatPickupAll(w, 2, SackDocuments{.Code = kDocs},
                             [&](const SackPickup& p) { seen.push_back(p); }));
  EXPECT_TRUE(w.sacks.empty());
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(w.carried[1], (std::vector{ItemStack{item(kSword), 2}, ItemStack{item(kDocs), 2}}));
  EXPECT_EQ(messageOf(CheatPickupAll(w, 9, kHero, nullptr)),
            "sim: cheat pickup names absent entity 9");

  World refused = pickupWorld(1);
  refused.entities[0].ActorLoad = {.Present = true};
  EXPECT_EQ(messageOf(CheatPickupAll(refused, 1, kHero, nullptr)),
            "sim: cheat pickup refused the sack at (8,8)");
  EXPECT_EQ(refused.sacks.size(), 1u);
}

TEST(SackPickupTest, CompletionGroupsFault) {
  // Unit 2 of player 1 completes a pickup in command group 4.
  const GroupAI at_rest{.owner = 1, .group = 4, .order = 0};
  const GroupAI busy{.owner = 1, .group = 4, .order = 2};
  auto saved = [](std::uint8_t order, bool bound) {
    SavedGroup g{.ID = 7};
    g.AI[ai::kOrder] = order;
    g.Members = {{.Entity = 2, .Bound = bound}};
    return SavedGroupState{.Groups = {g}};
  };
  struct Case {
    const char* name;
    std::function<void(Entity&)> edit;
    std::vector<GroupAI> groups;
    std::optional<SavedGroupState> saved;
    bool valid;
  };
  const Case cases[] = {
      {"no group", nullptr, {}, std::nullopt, false},
      {"group at rest", nullptr, {at_rest}, std::nullopt, true},
      {"group with an order", nullptr, {busy}, std::nullopt, false},
      {"another owner's group", nullptr, {{.owner = 2, .group = 4}}, std::nullopt, false},
      {"no command group", [](Entity& e) { e.CommandGroup = 0; }, {at_rest}, std::nullopt, false},
      {"owner 50",
       [](Entity& e) { e.Owner = 50; },
       {{.owner = 50, .group = 4}},
       std::nullopt,
       false},
      {"owner 0 needs no group", [](Entity& e) { e.Owner = 0; }, {}, std::nullopt, true},
      {"another state", [](Entity& e) { e.ActorState = 11; }, {}, std::nullopt, true},
      // A saved group table decides alone: the group list is not asked.
      {"saved group at rest", nullptr, {}, saved(0, true), true},
      {"saved group with an order", nullptr, {at_rest}, saved(3, true), false},
      {"unbound saved member", nullptr, {at_rest}, saved(0, false), false},
  };
  for (const Case& c : cases) {
    World w = pickupWorld(1);
    w.entities[1].ActorState = 2;
    w.entities[1].CommandGroup = 4;
    if (c.edit) c.edit(w.entities[1]);
    auto err = pickupCompletionGroupsFault(w.entities, c.groups, c.saved);
    if (c.valid) {
      EXPECT_FALSE(err) << c.name << ": " << err->message();
    } else {
      ASSERT_TRUE(err) << c.name;
      EXPECT_EQ(err->message(), "sim: entity 2 pickup completion requires group order zero")
          << c.name;
    }
  }
}

// A saved world keeps a pickup completion only under a group at rest.
TEST(SackPickupTest, ByteFormChecksCompletionGroups) {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 8, 8)});
  w.entities[1].CommandGroup = 4;
  w.groups = {{.owner = 1, .group = 4}};
  w.entities[1].ActorState = 2;
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << messageOf(form);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form)) << messageOf(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.entities[1].ActorState, 2);

  w.groups[0].order = 2;
  auto busy = MarshalBinary(w);
  ASSERT_TRUE(busy) << messageOf(busy);
  World refused;
  EXPECT_EQ(messageOf(UnmarshalBinary(refused, *busy)),
            "sim: entity 2 pickup completion requires group order zero");
  EXPECT_TRUE(refused.entities.empty());
}

}  // namespace
}  // namespace vellmark::sim
