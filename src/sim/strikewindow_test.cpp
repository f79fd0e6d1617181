#include "sim/strikewindow.h"

#include <gtest/gtest.h>

#include "sim/groups.h"
#include "sim/helpers_test.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

// A world of the game given: units 1 and 3 of player 1 and 2 of player 2, all bound members
// of one game-form group of the given kind (AI byte 32) that builds missing orders; unit 4 of
// player 1 in no group. Only unit 1 has an order, struck once before and stamped.
World struckWorld(int game, std::uint8_t kind) {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 6, 6, 2),
                               testkit::simUnit(3, 9, 9), testkit::simUnit(4, 12, 3)},
                              game == 1 ? testkit::dialectScript(1) : nullptr);
  SavedActorOrder o{.Entity = 1};
  o.Strike = {.Attacker = 2, .Clock = 5, .Away = 0x0101, .Stamp = 9, .Held = true, .Stamped = true};
  SavedGroup g{.ID = 1,
               .Members = {{.Entity = 1, .Bound = true},
                           {.Entity = 2, .Bound = true},
                           {.Entity = 3, .Bound = true}}};
  g.AI[ai::kOrder] = kind;
  w.savedGroups = SavedGroupState{.Groups = {g}, .Orders = {o}, .fresh = true, .native = true};
  return w;
}

TEST(LoadedStrikes, ResumeInTheUnitsOrders) {
  const LoadedStrike full{.Entity = 1,
                          .Attacker = 2,
                          .Struck = true,
                          .Alarm = 3,
                          .Scans = 4,
                          .Notice = 0x0605,
                          .Clock = 77,
                          .Away = 0x0809};
  World w = struckWorld(1, kWindowedGroup);
  const LoadedStrike strikes[] = {
      full,
      // Only a stamp, on a unit of a windowed group: its missing order is built for it.
      {.Entity = 3, .Stamp = 12},
      // No order and no group to build one.
      {.Entity = 4, .Attacker = 2, .Struck = true},
      // Area hits alone.
      {.Entity = 2, .AreaHits = 5},
  };
  ASSERT_TRUE(ImportLoadedStrikes(w, strikes));

  const SavedActorOrder* one = savedOrder(w, 1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->Raw[kAlarmByte], 3);
  EXPECT_EQ(one->Raw[raw::kNoticeScans], 4);
  EXPECT_EQ(one->Raw[raw::kNoticeCell], 0x05);
  EXPECT_EQ(one->Raw[raw::kNoticeCell + 1], 0x06);
  // The earlier strike is replaced whole: no stamp was handed over, so none is kept.
  EXPECT_EQ(one->Strike, (SavedStrike{.Attacker = 2, .Clock = 77, .Away = 0x0809, .Held = true}));
  EXPECT_EQ(CommandStamp(one->Strike), kNoStamp);

  const SavedActorOrder* three = savedOrder(w, 3);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->State, 12u);
  EXPECT_EQ(three->Strike, (SavedStrike{.Stamp = 12, .Stamped = true}));

  EXPECT_EQ(savedOrder(w, 4), nullptr);
  EXPECT_EQ(savedOrder(w, 2), nullptr);
  EXPECT_EQ(w.entities[1].AreaHitCount, 5);
  EXPECT_EQ(w.entities[0].AreaHitCount, 0);
  EXPECT_EQ(w.savedGroups->Orders.size(), 2u);
}

TEST(LoadedStrikes, OrdersAreBuiltOnlyWhereTheWindowNeedsThem) {
  struct Case {
    const char* name;
    int game;
    std::uint8_t kind;
    LoadedStrike strike;
    bool built;
  };
  const Case cases[] = {
      {"a stamp in a windowed group", 1, kWindowedGroup, {.Entity = 3, .Stamp = 12}, true},
      {"a stamp in another group", 1, 4, {.Entity = 3, .Stamp = 12}, false},
      {"a blow in another group", 1, 4, {.Entity = 3, .Attacker = 1, .Struck = true}, true},
      {"a group that builds no orders", 1, 2, {.Entity = 3, .Attacker = 1, .Struck = true}, false},
      {"a stamp in the first game", 0, 1, {.Entity = 3, .Stamp = 12}, false},
      {"a blow in the first game", 0, 1, {.Entity = 3, .Attacker = 1, .Struck = true}, true},
  };
  for (const Case& c : cases) {
    World w = struckWorld(c.game, c.kind);
    ASSERT_TRUE(ImportLoadedStrikes(w, std::span(&c.strike, 1))) << c.name;
    const SavedActorOrder* o = savedOrder(w, 3);
    ASSERT_EQ(o != nullptr, c.built) << c.name;
    if (o) {
      EXPECT_EQ(o->Strike.Held, c.strike.Struck) << c.name;
    }
  }
}

TEST(LoadedStrikes, AStrikeNamingAnAbsentUnitIsRefusedWithNothingTaken) {
  const char* want = "sim: loaded strike names an actor the World does not hold";
  const LoadedStrike good{.Entity = 1, .Attacker = 2, .Struck = true, .Clock = 4};
  const LoadedStrike bad[] = {
      {.Entity = 8, .AreaHits = 2},
      {.Entity = 8, .Attacker = 2, .Struck = true},
      {.Entity = 1, .Attacker = 8, .Struck = true},
  };
  for (const LoadedStrike& b : bad) {
    World w = struckWorld(1, kWindowedGroup);
    w.entities[0].AreaHitCount = 1;
    const World before = w;
    const LoadedStrike list[] = {good, {.Entity = 1, .AreaHits = 6}, b};
    EXPECT_EQ(messageOf(ImportLoadedStrikes(w, list)), want);
    EXPECT_EQ(w.savedGroups, before.savedGroups);
    EXPECT_EQ(w.entities, before.entities);
  }
  // A strike that hands over nothing is passed over even for an absent unit.
  World w = struckWorld(1, kWindowedGroup);
  const LoadedStrike nothing{.Entity = 8};
  EXPECT_TRUE(ImportLoadedStrikes(w, std::span(&nothing, 1)));
}

}  // namespace
}  // namespace vellmark::sim
