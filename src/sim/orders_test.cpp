#include "sim/orders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sim/attack.h"
#include "sim/byteform.h"
#include "sim/combat.h"
#include "sim/death.h"
#include "sim/groups.h"
#include "sim/movement_services.h"
#include "sim/scratch.h"
#include "sim/tick.h"
#include "sim/walk.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"
#include "sim/sections_test.h"

namespace vellmark::sim {
namespace {

using simtest::closeSection;
using simtest::messageOf;
using simtest::Section;
using simtest::splitSection;
using testkit::simUnit;
using testkit::simWorld;

// Unit 1 of player 1 at (4, 4) attacking unit 2 of player 2 at (5, 4); unit 3 of player 2
// stands at (4, 5).
World fight() {
  World w = simWorld({simUnit(1, 4, 4, 1), simUnit(2, 5, 4, 2), simUnit(3, 4, 5, 2)});
  Entity& a = w.entities[0];
  a.AttackTarget = 2;
  a.HasAttackTarget = true;
  a.Reach = 1;
  return w;
}

TEST(PendingOrders, ReleaseBetweenCyclesWaitsOnlyForARunningCycle) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    bool attacking;
    AttackPhase phase;
    bool retreat;
    std::uint8_t want_pending;  // 0: the attack was cleared at once
  };
  const Case cases[] = {
      {"release between blows", 1, true, 0, false, 0},
      {"release mid-cycle", 1, true, 2, false, 1},
      {"pickup completion mid-cycle", 3, true, 5, false, 3},
      {"scroll waits only for the charge", 6, true, 2, false, 0},
      {"scroll during the charge", 6, true, 3, false, 6},
      {"no attack, a retreat continuation", 1, false, 0, true, 1},
  };
  for (const Case& c : cases) {
    World w = fight();
    Entity& e = w.entities[0];
    e.HasAttackTarget = c.attacking;
    e.AttackTarget = c.attacking ? 2 : 0;
    e.AttackPhase = c.phase;
    e.Retreat.Known = c.retreat;
    e.PendingAttackTarget = 3;
    e.HasPendingAttackTarget = true;
    releaseBetweenCycles(e, c.kind);
    EXPECT_FALSE(e.HasPendingAttackTarget) << c.name;
    EXPECT_EQ(e.PendingAttackTarget, 0u) << c.name;
    EXPECT_EQ(e.PendingOrder, PendingOrder{.Kind = c.want_pending}) << c.name;
    EXPECT_EQ(e.HasAttackTarget, c.want_pending != 0 && c.attacking) << c.name;
  }
}

TEST(PendingOrders, RequestedAttackIsThePendingVictimFirst) {
  World w = fight();
  Entity& e = w.entities[0];
  RequestedAttack r = RequestedAttackTarget(e);
  EXPECT_TRUE(r.Has);
  EXPECT_EQ(r.Target, 2u);
  e.PendingAttackTarget = 7;
  e.PendingAttackTargetKind = 1;
  e.HasPendingAttackTarget = true;
  r = RequestedAttackTarget(e);
  EXPECT_EQ(r.Target, 7u);
  EXPECT_EQ(r.Kind, 1);
}

TEST(PendingOrders, TakenOnlyFromAFreeLivingUnitOnTheMap) {
  struct Case {
    const char* name;
    std::function<void(Entity&)> setup;
    bool taken;
  };
  const Case cases[] = {
      {"free", [](Entity&) {}, true},
      {"mid-blow", [](Entity& e) { e.AttackPhase = 2; }, false},
      {"relaxing after the blow", [](Entity& e) { e.AttackCountdown = 3; }, false},
      {"in transit", [](Entity& e) { e.Transit = 4; }, false},
      {"off the map", [](Entity& e) { e.OffMap = true; }, false},
      {"dying", [](Entity& e) { e.HP = -3; }, false},
  };
  for (std::uint8_t kind : {1, 3}) {
    for (const Case& c : cases) {
      World w = fight();
      Entity& e = w.entities[0];
      e.PendingOrder.Kind = kind;
      c.setup(e);
      const Entity before = e;
      ASSERT_TRUE(takePendingOrders(w)) << c.name;
      const Entity& after = w.entities[0];
      if (c.taken) {
        EXPECT_EQ(after.PendingOrder, PendingOrder{}) << c.name;
        EXPECT_FALSE(after.HasAttackTarget) << c.name;
      } else {
        EXPECT_EQ(after, before) << c.name << " kind " << int(kind);
      }
    }
  }
}

TEST(PendingOrders, AReleaseMidCycleEndsTheAttackWithoutANewBlow) {
  World w = fight();
  w.entities[1].HP = w.entities[1].MaxHP = 100;
  Entity& e = w.entities[0];
  e.AttackPhase = 2;
  e.AttackCountdown = 3;
  releaseBetweenCycles(e, 1);
  ASSERT_EQ(w.entities[0].PendingOrder.Kind, 1);
  for (int tick = 0; tick < 12; ++tick) {
    auto step = StepReported(w, {});
    ASSERT_TRUE(step) << step.error().message();
  }
  EXPECT_FALSE(w.entities[0].HasAttackTarget);
  EXPECT_EQ(w.entities[0].PendingOrder, PendingOrder{});
  EXPECT_EQ(w.entities[0].AttackPhase, 0);
  EXPECT_EQ(w.entities[1].HP, 100) << "no blow after the release";
}

TEST(PendingOrders, PickupAndScrollRowsAreNeverConsumed) {
  World w = fight();
  w.entities[0].PendingOrder = {.Kind = 2, .X = 6, .Y = 6};
  w.entities[0].AttackPhase = 2;
  w.entities[1].PendingOrder = {.Kind = 6};
  ASSERT_TRUE(takePendingOrders(w));
  EXPECT_FALSE(w.entities[0].PendingOrder.RowAdmitted) << "the blow still runs";
  w.entities[0].AttackPhase = 0;
  for (int tick = 0; tick < 2; ++tick) ASSERT_TRUE(takePendingOrders(w));
  EXPECT_EQ(w.entities[0].PendingOrder,
            (PendingOrder{.Kind = 2, .RowAdmitted = true, .X = 6, .Y = 6}));
  EXPECT_TRUE(w.entities[0].HasAttackTarget);
  EXPECT_EQ(w.entities[1].PendingOrder, PendingOrder{.Kind = 6});
}

TEST(PendingOrders, ACastRowIsAdmittedOnTheFirstTickAndWaitsOutACharge) {
  World w = fight();
  w.entities[0].PendingOrder = {.Kind = 4, .Target = 2, .Spell = 9};
  ASSERT_TRUE(takePendingOrders(w));
  EXPECT_EQ(w.entities[0].PendingOrder,
            (PendingOrder{.Kind = 4, .RowAdmitted = true, .Target = 2, .Spell = 9}));
  EXPECT_EQ(w.entities[0].AdmittedBookSpell, 9);
  EXPECT_TRUE(w.entities[0].HasAttackTarget) << "admitting the row leaves the attack";

  // A book cast charging holds even the admission of a new row.
  World c = fight();
  c.entities[0].PendingOrder = {.Kind = 5, .Spell = 9, .X = 3, .Y = 3};
  c.bookCasts.push_back({.Caster = 1, .Spell = 9, .Phase = 1, .Paid = true});
  ASSERT_TRUE(takePendingOrders(c));
  EXPECT_FALSE(c.entities[0].PendingOrder.RowAdmitted);
  EXPECT_EQ(c.entities[0].AdmittedBookSpell, 0);
}

TEST(PendingAttacks, TakenWhenTheBlowEndsAndDroppedWhenTheVictimIsLost) {
  struct Case {
    const char* name;
    std::function<void(World&)> setup;
    AttackPhase phase;
    bool kept;        // the pending attack is still there
    EntityID active;  // the attack target afterwards
  };
  const Case cases[] = {
      {"waits for the blow", [](World&) {}, 2, true, 2},
      {"taken between blows", [](World&) {}, 0, false, 3},
      {"victim a corpse", [](World& w) { w.entities[2].HP = -10; }, 2, false, 2},
      {"victim off the map", [](World& w) { w.entities[2].OffMap = true; }, 2, false, 2},
      {"victim gone", [](World& w) { w.entities.pop_back(); }, 2, false, 2},
      {"names the unit itself", [](World& w) { w.entities[0].PendingAttackTarget = 1; }, 2, false,
       2},
  };
  for (const Case& c : cases) {
    World w = fight();
    Entity& e = w.entities[0];
    e.AttackPhase = c.phase;
    e.PendingAttackTarget = 3;
    e.HasPendingAttackTarget = true;
    c.setup(w);
    ASSERT_TRUE(takePendingAttacks(w)) << c.name;
    const Entity& after = w.entities[0];
    EXPECT_EQ(after.HasPendingAttackTarget, c.kept) << c.name;
    EXPECT_EQ(after.AttackTarget, c.active) << c.name;
    if (!c.kept) {
      EXPECT_EQ(after.PendingAttackTarget, 0u) << c.name;
    }
  }
}

TEST(PendingAttacks, AStructureMustStillBeAPhysicalTarget) {
  World w = fight();
  w.structures.push_back({.ID = 40, .Field42 = 5, .Width = 1, .Height = 1, .Attach = 1});
  Entity& e = w.entities[0];
  e.PendingAttackTarget = 40;
  e.PendingAttackTargetKind = 1;
  e.HasPendingAttackTarget = true;
  EXPECT_TRUE(pendingAttackValid(w, 0));
  w.structures[0].Field42 = 0x8001;  // negative health
  EXPECT_FALSE(pendingAttackValid(w, 0));
  w.structures[0].Field42 = 5;
  w.structures[0].Attach = 2;
  EXPECT_FALSE(pendingAttackValid(w, 0));
}

TEST(PendingOrders, FaultsNameTheFirstBrokenRule) {
  struct Case {
    const char* name;
    std::function<void(World&)> setup;
    std::string want;
  };
  auto order = [](PendingOrder p) { return [p](World& w) { w.entities[0].PendingOrder = p; }; };
  const Case cases[] = {
      {"release", order({.Kind = 1}), ""},
      {"pickup with collect",
       order({.Kind = 2, .RowAdmitted = true, .X = 15, .Y = 0, .Collect = true}), ""},
      {"absent with a spell", order({.Spell = 3}), "sim: absent pending order carries operands"},
      {"kind 7", order({.Kind = 7}), "sim: pending order conflicts with actor state"},
      {"collect on a release", order({.Kind = 1, .Collect = true}),
       "sim: pending order conflicts with actor state"},
      {"dead unit",
       [&](World& w) {
         w.entities[0].PendingOrder.Kind = 1;
         w.entities[0].HP = -20;
       },
       "sim: pending order conflicts with actor state"},
      {"also a pending attack",
       [&](World& w) {
         w.entities[0].PendingOrder.Kind = 1;
         w.entities[0].PendingAttackTarget = 3;
         w.entities[0].HasPendingAttackTarget = true;
       },
       "sim: pending order conflicts with actor state"},
      {"admitted release", order({.Kind = 1, .RowAdmitted = true}),
       "sim: admitted pending row conflicts with retained progress"},
      {"admitted while in a blow",
       [&](World& w) {
         w.entities[0].PendingOrder = {.Kind = 4, .RowAdmitted = true, .Target = 2, .Spell = 1};
         w.entities[0].AttackPhase = 2;
       },
       "sim: admitted pending row conflicts with retained progress"},
      {"admitted pickup while walking a stride",
       [&](World& w) {
         w.entities[0].PendingOrder = {.Kind = 2, .RowAdmitted = true, .X = 1, .Y = 1};
         w.entities[0].Transit = 3;
       },
       ""},
      {"cast wait beside a release",
       [&](World& w) {
         w.entities[0].PendingOrder.Kind = 1;
         w.entities[0].CastWait = 2;
       },
       "sim: pending order conflicts with admitted cast"},
      {"cast wait beside a cast row",
       [&](World& w) {
         w.entities[0].PendingOrder = {.Kind = 4, .Target = 2, .Spell = 1};
         w.entities[0].CastWait = 2;
       },
       ""},
      {"scroll cast beside a release",
       [&](World& w) {
         w.entities[0].PendingOrder.Kind = 1;
         w.scrollCasts.push_back({.Caster = 1});
       },
       "sim: pending order conflicts with admitted cast"},
      {"book cast beside a release",
       [&](World& w) {
         w.entities[0].PendingOrder.Kind = 1;
         w.bookCasts.push_back({.Caster = 1, .Spell = 1, .Phase = 1, .Paid = true});
       },
       "sim: pending order conflicts with book cast"},
      {"cast row behind a paid charge",
       [&](World& w) {
         w.entities[0].PendingOrder = {.Kind = 5, .Spell = 1, .X = 2, .Y = 2};
         w.bookCasts.push_back({.Caster = 1, .Spell = 1, .Phase = 1, .Paid = true});
       },
       ""},
      {"release with a target", order({.Kind = 1, .Target = 2}),
       "sim: pending order carries unused operands"},
      {"pickup with a spell", order({.Kind = 2, .Spell = 2}),
       "sim: pickup order carries cast operands"},
      {"actor cast with a cell", order({.Kind = 4, .Target = 2, .Spell = 1, .X = 1}),
       "sim: actor cast carries cell operands"},
      {"cell cast with a target", order({.Kind = 5, .Target = 2, .Spell = 1}),
       "sim: pending order cell is invalid"},
      {"pickup off the map", order({.Kind = 2, .X = 16, .Y = 0}),
       "sim: pending order cell is invalid"},
      {"cell cast at a negative row", order({.Kind = 5, .Spell = 1, .X = 0, .Y = -1}),
       "sim: pending order cell is invalid"},
      {"actor cast without a spell", order({.Kind = 4, .Target = 2}),
       "sim: pending cast has no spell"},
      {"pickup completion outside its state", order({.Kind = 3}),
       "sim: pickup completion has no completion state"},
      {"pickup completion outside a group",
       [&](World& w) {
         w.entities[0].PendingOrder.Kind = 3;
         w.entities[0].ActorState = 2;
       },
       "sim: entity 1 pickup completion requires group order zero"},
      {"pickup completion under a group at rest",
       [&](World& w) {
         w.entities[0].PendingOrder.Kind = 3;
         w.entities[0].ActorState = 2;
         w.entities[0].CommandGroup = 4;
         w.groups.push_back({.owner = 1, .group = 4});
       },
       ""},
      {"scroll row without a scroll", order({.Kind = 6}),
       "sim: pending scroll has no waiting pointer"},
      {"scroll row whose scroll started",
       [&](World& w) {
         w.entities[0].PendingOrder.Kind = 6;
         w.scrollCasts.push_back({.Caster = 1, .Started = true});
       },
       "sim: pending scroll has no waiting pointer"},
      {"scroll row with a waiting scroll",
       [&](World& w) {
         w.entities[0].PendingOrder.Kind = 6;
         w.scrollCasts.push_back({.Caster = 1});
       },
       ""},
  };
  for (const Case& c : cases) {
    World w = fight();
    c.setup(w);
    const auto err = pendingOrderFault(w);
    EXPECT_EQ(err ? err->message() : "", c.want) << c.name;
  }
}

TEST(PendingAttacks, FaultsNameTheFirstBrokenRule) {
  struct Case {
    const char* name;
    std::function<void(Entity&)> setup;
    std::string want;
  };
  const Case cases[] = {
      {"valid", [](Entity&) {}, ""},
      {"kind 2", [](Entity& e) { e.PendingAttackTargetKind = 2; },
       "sim: pending attack conflicts with actor or movement state"},
      {"with a walk goal", [](Entity& e) { e.HasTarget = true; },
       "sim: pending attack conflicts with actor or movement state"},
      {"with a stall", [](Entity& e) { e.Stall = 1; },
       "sim: pending attack conflicts with actor or movement state"},
      {"repeats the victim", [](Entity& e) { e.PendingAttackTarget = 2; },
       "sim: pending attack repeats its active victim"},
      {"missing structure", [](Entity& e) { e.PendingAttackTargetKind = 1; },
       "sim: pending attack names an invalid structure"},
      {"itself", [](Entity& e) { e.PendingAttackTarget = 1; },
       "sim: pending attack names an invalid actor"},
      {"nobody", [](Entity& e) { e.PendingAttackTarget = 9; },
       "sim: pending attack names an invalid actor"},
      {"absent with a target",
       [](Entity& e) {
         e.HasPendingAttackTarget = false;
         e.PendingAttackTargetKind = 1;
         e.PendingAttackTarget = 0;
       },
       "sim: absent pending attack carries operands"},
  };
  for (const Case& c : cases) {
    World w = fight();
    Entity& e = w.entities[0];
    e.PendingAttackTarget = 3;
    e.HasPendingAttackTarget = true;
    c.setup(e);
    const auto err = pendingAttackFault(w);
    EXPECT_EQ(err ? err->message() : "", c.want) << c.name;
  }
  World w = fight();
  w.entities[0].PendingAttackTarget = 3;
  w.entities[0].HasPendingAttackTarget = true;
  w.entities[2].HP = -10;
  EXPECT_EQ(pendingAttackFault(w)->message(), "sim: pending attack names an invalid actor");
  w.entities[2].Undying = true;
  EXPECT_FALSE(pendingAttackFault(w)) << "an undying body stays a victim";
}

TEST(Admission, BusyCodeAndProgressByWhatHoldsTheUnit) {
  struct Case {
    const char* name;
    std::function<void(Entity&)> setup;
    std::uint8_t busy, progress;
    bool transit;
  };
  const Case cases[] = {
      {"free", [](Entity&) {}, 0, 0, false},
      {"in a blow", [](Entity& e) { e.AttackPhase = 3; }, 1, 1, false},
      {"relaxing", [](Entity& e) { e.AttackCountdown = 2; }, 0, 1, false},
      {"cast wait", [](Entity& e) { e.CastWait = 4; }, 2, 0, false},
      {"walking over a blow",
       [](Entity& e) {
         e.Transit = 2;
         e.AttackPhase = 3;
       },
       3, 3, true},
      {"retreat continuation",
       [](Entity& e) {
         e.Retreat = {.Known = true, .Progress = 2};
         e.Transit = 2;
       },
       3, 2, true},
  };
  for (const Case& c : cases) {
    World w = fight();
    c.setup(w.entities[0]);
    const Admission a = admission(w, 0);
    EXPECT_EQ(a.busy, c.busy) << c.name;
    EXPECT_EQ(a.progress, c.progress) << c.name;
    EXPECT_EQ(a.inTransit, c.transit) << c.name;
    EXPECT_EQ(a.savedOrder, 0) << c.name;
    EXPECT_FALSE(a.stoneCursed) << c.name;
    EXPECT_EQ(ActorOrderProgress(w, 1), c.progress) << c.name;
  }
}

TEST(HeldOrders, AStoppedTargetOrderTakesOnlyTheTargetOrder) {
  for (std::uint8_t kind : {2, 3}) {
    World w = fight();
    w.entities[0].HeldOrder = kind == 2 ? HeldOrder{.Kind = 2, .Target = 2, .Phase = 5}
                                        : HeldOrder{.Kind = 3, .Complete = 4};
    const HeldOrder before = w.entities[0].HeldOrder;
    stopTargetOrder(w, 0);
    EXPECT_FALSE(w.entities[0].HasAttackTarget);
    EXPECT_EQ(w.entities[0].HeldOrder, kind == 2 ? HeldOrder{} : before) << int(kind);
  }
}

// A unit of each game whose game-form order has progress byte `progress`.
World withSavedOrder(int game, std::uint8_t progress) {
  World w = simWorld({simUnit(1, 4, 4), simUnit(2, 9, 9)},
                     game == 1 ? testkit::dialectScript(1) : nullptr);
  SavedActorOrder o{.Entity = 1};
  o.Raw[9] = progress;
  w.savedGroups = SavedGroupState{.Orders = {o}};
  return w;
}

TEST(Admission, SavedOrderHoldsSecondGameUnitsOnly) {
  struct Case {
    int game;
    std::uint8_t progress;
    std::uint8_t code;   // the saved-order code
    std::uint8_t after;  // the progress byte after runPrimaryCell
    bool ran;
  };
  const Case cases[] = {
      {1, 0, 0, 0, false},  {1, 3, 0, 3, false},     {1, 4, 5, 0, true},
      {1, 254, 5, 0, true}, {1, 255, 6, 255, false}, {0, 200, 0, 200, false},
  };
  for (const Case& c : cases) {
    World w = withSavedOrder(c.game, c.progress);
    const Admission a = admission(w, 0);
    EXPECT_EQ(a.savedOrder, c.code) << c.game << " " << int(c.progress);
    EXPECT_EQ(a.progress, c.progress) << "a saved progress byte is the unit's progress";
    RouteScratch scratch;
    EXPECT_EQ(runPrimaryCell(w, scratch, 0), c.ran) << c.game << " " << int(c.progress);
    EXPECT_EQ(savedOrder(w, 1)->Raw[9], c.after);
  }
  // A saved progress of 1 ends once the unit's blow cycle has; a retreat continuation overrides.
  World w = withSavedOrder(1, 1);
  EXPECT_EQ(admission(w, 0).progress, 0);
  w.entities[0].AttackCountdown = 2;
  EXPECT_EQ(admission(w, 0).progress, 1);
  w.entities[0].Retreat = {.Known = true, .Progress = 4};
  const Admission r = admission(w, 0);
  EXPECT_EQ(r.progress, 4);
  EXPECT_EQ(r.savedOrder, 0);
}

TEST(Admission, OrderProgressOfAdmittedRows) {
  World w = fight();
  EXPECT_EQ(ActorOrderProgress(w, 99), 0) << "no such unit";
  Entity& e = w.entities[0];
  e.AttackPhase = 2;
  e.PendingOrder = {.Kind = 5, .RowAdmitted = true, .Spell = 1};
  EXPECT_EQ(ActorOrderProgress(w, 1), 2);
  e.PendingOrder = {.Kind = 2, .RowAdmitted = true, .X = 2, .Y = 2};
  EXPECT_EQ(ActorOrderProgress(w, 1), 1) << "a pickup not yet walking reports the blow";
  e.Transit = 1;
  EXPECT_EQ(ActorOrderProgress(w, 1), 3);
}

TEST(Admission, AStrikeIsRetainedForANewCast) {
  struct Case {
    const char* name;
    std::function<void(Entity&)> setup;
    bool want;
  };
  const Case cases[] = {
      {"no attack",
       [](Entity& e) {
         e.HasAttackTarget = false;
         e.AttackPhase = 1;
       },
       false},
      {"between blows", [](Entity&) {}, false},
      {"charging", [](Entity& e) { e.AttackPhase = 1; }, true},
      {"striking", [](Entity& e) { e.AttackPhase = 3; }, true},
      {"relaxing", [](Entity& e) { e.AttackPhase = 2; }, false},
      {"a pickup waits", [](Entity& e) { e.PendingOrder.Kind = 2; }, true},
      {"a release waits", [](Entity& e) { e.PendingOrder.Kind = 1; }, false},
      {"retreat still busy", [](Entity& e) { e.Retreat = {.Known = true, .Progress = 1}; }, true},
      {"retreat done", [](Entity& e) { e.Retreat = {.Known = true, .Progress = 0}; }, false},
  };
  for (const Case& c : cases) {
    World w = fight();
    c.setup(w.entities[0]);
    EXPECT_EQ(retainsOldStrike(w, 0), c.want) << c.name;
  }
}

TEST(OrderState, SummarisesCastsScrollsAndBlows) {
  World w = fight();
  w.bookCasts.push_back({.Caster = 0});
  const std::pair<std::uint8_t, std::uint8_t> phases[] = {{5, 1}, {0, 2}, {1, 3},
                                                          {2, 5}, {3, 5}, {4, 5}};
  for (auto [phase, want] : phases) {
    w.bookCasts.resize(1);
    w.bookCasts.push_back({.Caster = 1, .Phase = phase});
    const OrderState s = orderState(w, w.entities[0]);
    EXPECT_EQ(s.book, want) << int(phase);
    EXPECT_EQ(s.bookIndex, 1u);
  }
  w.bookCasts[1].Phase = 1;
  w.bookCasts[1].Paid = true;
  EXPECT_EQ(orderState(w, w.entities[0]).book, 4);

  Entity& e = w.entities[1];
  EXPECT_EQ(orderState(w, e).book, 0);
  w.scrollCasts.push_back({.Caster = 2, .Queued = true});
  EXPECT_EQ(orderState(w, e).scroll, 1);
  w.scrollCasts[0].Started = true;
  EXPECT_EQ(orderState(w, e).scroll, 2);
  e.AttackCountdown = 1;
  e.PendingOrder.Kind = 4;
  e.Transit = 1;
  const OrderState s = orderState(w, e);
  EXPECT_TRUE(s.attacking);
  EXPECT_TRUE(s.castRow);
  EXPECT_TRUE(s.moving);
  EXPECT_FALSE(s.castWait);
}

TEST(PendingOrders, APickupMoveKeepsABusyUnitsAttack) {
  World w = fight();
  attachMoveOrder(w, 0, 6, 7, true);
  EXPECT_EQ(w.entities[0].PendingOrder,
            (PendingOrder{.Kind = 2, .RowAdmitted = true, .X = 6, .Y = 7}));
  EXPECT_FALSE(w.entities[0].HasAttackTarget) << "a free unit drops its attack between blows";

  World b = fight();
  b.entities[0].AttackPhase = 2;
  b.entities[0].PendingAttackTarget = 3;
  b.entities[0].HasPendingAttackTarget = true;
  attachMoveOrder(b, 0, 6, 7, true);
  EXPECT_EQ(b.entities[0].PendingOrder, (PendingOrder{.Kind = 2, .X = 6, .Y = 7}));
  EXPECT_TRUE(b.entities[0].HasAttackTarget);
  EXPECT_FALSE(b.entities[0].HasPendingAttackTarget);
}

TEST(HeldOrders, ValidityByKind) {
  struct Case {
    const char* name;
    HeldOrder order;
    std::int32_t hp;
    bool valid;
  };
  const Case cases[] = {
      {"none", {}, 10, true},
      {"none with a phase", {.Phase = 1}, 10, false},
      {"dead unit's action", {.Kind = 1, .Phase = 2}, -20, true},
      {"dead unit's action on a living unit", {.Kind = 1, .Phase = 2}, 10, false},
      {"dead unit's action with a target", {.Kind = 1, .Target = 2, .Phase = 2}, -20, false},
      {"dead unit's action of zeros", {.Kind = 1}, -20, false},
      {"target order", {.Kind = 2, .Target = 2, .Phase = 5}, 10, true},
      {"target order while dying", {.Kind = 2, .Target = 2, .Phase = 7}, -3, true},
      {"target order in phase 6", {.Kind = 2, .Target = 2, .Phase = 6}, 10, false},
      {"idle residue", {.Kind = 3, .Countdown = 255, .Complete = 1}, 10, true},
      {"idle residue too long", {.Kind = 3, .Countdown = 256}, 10, false},
      {"idle residue of zeros", {.Kind = 3}, 10, false},
      {"idle residue while dying", {.Kind = 3, .Complete = 1}, -3, false},
      {"kind 4", {.Kind = 4, .Phase = 5}, 10, false},
  };
  for (const Case& c : cases) {
    Entity e = simUnit(5, 1, 1);
    e.HP = c.hp;
    // Between -10 and 0 the unit is still dying; further down its body decays.
    e.Decay = c.hp >= 0 ? 0 : c.hp > -10 ? 1 : 2;
    e.Dwell = c.hp < 0 ? 5 : 0;
    e.HeldOrder = c.order;
    const auto err = heldOrderFault(e);
    EXPECT_EQ(!err, c.valid) << c.name;
    if (err) {
      EXPECT_EQ(err->message(), "sim: invalid held order for actor 5") << c.name;
    }
  }
  Entity revived = simUnit(5, 1, 1);
  revived.HeldOrder = {.Kind = 1, .Phase = 2};
  EXPECT_EQ(heldOrder(revived), HeldOrder{}) << "a revived unit writes no dead unit's action";
}

TEST(HeldOrders, RestoredAllOrNone) {
  World w = fight();
  const HeldOrderRecord good[] = {{1, {.Kind = 2, .Target = 2, .Phase = 5}},
                                  {3, {.Kind = 3, .Countdown = 4}}};
  ASSERT_TRUE(RestoreHeldOrders(w, good));
  EXPECT_EQ(w.entities[0].HeldOrder.Kind, 2);
  EXPECT_EQ(w.entities[2].HeldOrder, (HeldOrder{.Kind = 3, .Countdown = 4}));

  const World before = w;
  const HeldOrderRecord bad_order[] = {{2, {.Kind = 3, .Complete = 1}}, {1, {.Kind = 3}}};
  EXPECT_EQ(messageOf(RestoreHeldOrders(w, bad_order)), "sim: invalid held order for actor 1");
  EXPECT_EQ(w.entities, before.entities);
  const HeldOrderRecord missing[] = {{2, {.Kind = 3, .Complete = 1}},
                                     {8, {.Kind = 3, .Complete = 1}}};
  EXPECT_EQ(messageOf(RestoreHeldOrders(w, missing)), "sim: held order names no actor");
  const HeldOrderRecord empty[] = {{2, {}}};
  EXPECT_EQ(messageOf(RestoreHeldOrders(w, empty)), "sim: held order names no actor");
  EXPECT_EQ(w.entities, before.entities);
}

TEST(HeldOrders, ReleasedAtTheEndOfTicksOnceStale) {
  World w = simWorld({simUnit(1, 2, 2), simUnit(2, 8, 8), simUnit(3, 2, 8, 2), simUnit(4, 9, 9)});
  const HeldOrderRecord records[] = {{1, {.Kind = 2, .Target = 3, .Phase = 5}},
                                     {2, {.Kind = 3, .Countdown = 9}},
                                     {3, {.Kind = 3, .Complete = 2}}};
  ASSERT_TRUE(RestoreHeldOrders(w, records));
  w.entities[3].HP = -30;
  w.entities[3].HeldOrder = {.Kind = 1, .Phase = 4};
  // Unit 2 walks, unit 3 starts an attack.
  auto step = StepReported(w, {{.Kind = 0, .Entity = 2, .X = 12, .Y = 8}});
  ASSERT_TRUE(step) << step.error().message();
  w.entities[2].AttackTarget = 1;
  w.entities[2].HasAttackTarget = true;
  step = StepReported(w, {});
  ASSERT_TRUE(step) << step.error().message();
  EXPECT_EQ(w.entities[0].HeldOrder, HeldOrder{}) << "a target order lasts one tick";
  EXPECT_EQ(w.entities[1].HeldOrder.Kind, 3) << "walking keeps a unit idle";
  EXPECT_EQ(w.entities[2].HeldOrder, HeldOrder{}) << "an attack ends the idle residue";
  EXPECT_EQ(w.entities[3].HeldOrder.Kind, 1) << "the dead keep their action";
}

TEST(OrderSections, PendingOrdersRoundTripAndRefuseBadRecords) {
  World w = fight();
  EXPECT_EQ((*MarshalBinary(w))[0], 95) << "no pending order, no section";
  w.entities[0].PendingOrder = {.Kind = 5, .Spell = 300, .X = 7, .Y = 9};
  w.entities[1].PendingOrder = {.Kind = 2, .RowAdmitted = true, .X = 15, .Y = 15, .Collect = true};
  w.entities[2].Owner = 0;
  w.entities[2].PendingOrder.Kind = 3;
  w.entities[2].ActorState = 2;
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  ASSERT_EQ((*form)[0], 102);
  const Section s = splitSection(*form, 102);
  const Bytes want = {3, 0, 0, 0,  // count
                      1, 0, 0, 0, 5, 0x00, 44, 1, 0, 0, 0, 0, 7,  0, 0, 0, 9,  0, 0, 0,
                      2, 0, 0, 0, 2, 0xC0, 0,  0, 0, 0, 0, 0, 15, 0, 0, 0, 15, 0, 0, 0,
                      3, 0, 0, 0, 3, 0x00, 0,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0};
  EXPECT_EQ(s.payload, want);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form)) << messageOf(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.entities[0].PendingOrder, w.entities[0].PendingOrder);
  EXPECT_EQ(back.entities[1].PendingOrder, w.entities[1].PendingOrder);
  EXPECT_EQ(back.entities[2].ActorState, 2) << "a pickup completion restores its state";
  EXPECT_EQ(*MarshalBinary(back), *form);

  struct Bad {
    const char* name;
    std::function<void(Bytes&)> edit;
  };
  const Bad bads[] = {
      {"one byte short", [](Bytes& p) { p.pop_back(); }},
      {"count too high", [](Bytes& p) { p[0] = 4; }},
      {"count zero",
       [](Bytes& p) {
         p.assign({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
       }},
      {"out of order", [](Bytes& p) { std::swap(p[4], p[24]); }},
      {"one unit twice", [](Bytes& p) { p[24] = 1; }},
      {"names no unit", [](Bytes& p) { p[44] = 9; }},
      {"kind 0", [](Bytes& p) { p[8] = 0; }},
      {"state code without a retreat", [](Bytes& p) { p[9] = 4; }},
      {"collect on a cast", [](Bytes& p) { p[9] = 0x40; }},
  };
  for (const Bad& b : bads) {
    Section bad = s;
    b.edit(bad.payload);
    World r = fight();
    const World before = r;
    EXPECT_EQ(messageOf(UnmarshalBinary(r, closeSection(bad, 102))),
              "malformed pending order continuation")
        << b.name;
    EXPECT_EQ(r.entities, before.entities) << b.name;
  }
}

TEST(OrderSections, HeldOrdersRoundTripAndRefuseBadRecords) {
  World w = fight();
  w.entities[2].HP = -40;
  w.entities[2].Decay = 2;
  const HeldOrderRecord records[] = {{1, {.Kind = 2, .Target = 2, .Phase = 7}},
                                     {3, {.Kind = 1, .Phase = 3, .Complete = 0x01020304}}};
  ASSERT_TRUE(RestoreHeldOrders(w, records));
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  ASSERT_EQ((*form)[0], 118);
  const Section s = splitSection(*form, 118);
  const Bytes want = {2, 0, 0, 0,  // count
                      1, 0, 0, 0, 2, 2, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                      3, 0, 0, 0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 4, 3, 2, 1};
  EXPECT_EQ(s.payload, want);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form)) << messageOf(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.entities[0].HeldOrder, records[0].Order);
  EXPECT_EQ(back.entities[2].HeldOrder, records[1].Order);

  struct Bad {
    const char* name;
    std::function<void(Bytes&)> edit;
  };
  const Bad bads[] = {
      {"one byte long", [](Bytes& p) { p.push_back(0); }},
      {"count zero", [](Bytes& p) { p[0] = 0; }},
      {"out of order", [](Bytes& p) { std::swap(p[4], p[25]); }},
      {"names no unit", [](Bytes& p) { p[25] = 7; }},
      {"kind 0", [](Bytes& p) { p[8] = 0; }},
      {"invalid target order", [](Bytes& p) { p[13] = 6; }},
      {"dead unit's action on the living", [](Bytes& p) { p[25] = 2; }},
  };
  for (const Bad& b : bads) {
    Section bad = s;
    b.edit(bad.payload);
    World r = fight();
    const World before = r;
    EXPECT_EQ(messageOf(UnmarshalBinary(r, closeSection(bad, 118))), "malformed held order")
        << b.name;
    EXPECT_EQ(r.entities, before.entities) << b.name;
  }

  // A revived unit's dead action is not written, so the section goes.
  w.entities[2].HP = 10;
  w.entities[2].Decay = 0;
  w.entities[0].HeldOrder = {};
  form = MarshalBinary(w);
  ASSERT_TRUE(form);
  EXPECT_EQ((*form)[0], 95);
}

}  // namespace
}  // namespace vellmark::sim
