#include "sim/refusedwalk.h"

#include <gtest/gtest.h>

#include <functional>

#include "sim/groups.h"
#include "sim/movement_services.h"
#include "sim/occupancy.h"
#include "sim/scratch.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::dialectScript;
using testkit::simUnit;
using testkit::simWorld;

// Unit 1 (player 2, a computer side) and unit 2; unit 1 in a game-form group of `kind` when
// given, with a game-form order in `state` when given.
World walker(int game, std::optional<std::uint8_t> kind, std::optional<std::uint32_t> state,
             bool stood_down = false) {
  World w =
      simWorld({simUnit(1, 2, 2, 2), simUnit(2, 9, 9, 1)}, game == 1 ? dialectScript(1) : nullptr);
  SavedGroupState t;
  if (kind) {
    SavedGroup g{.ContainerID = 2, .Members = {{.Entity = 1, .Bound = true}}};
    g.AI[32] = *kind;
    t.Groups.push_back(g);
  }
  if (state) t.Orders.push_back({.Entity = 1, .State = *state, .stoodDown = stood_down});
  if (kind || state) w.savedGroups = t;
  return w;
}

TEST(RefusedWalks, WalkingGroupsAndOrders) {
  struct Case {
    const char* name;
    World w;
    bool walks;
  };
  const Case cases[] = {
      {"no group", walker(0, std::nullopt, std::nullopt), false},
      {"walking group", walker(0, 4, std::nullopt), true},
      {"standing group", walker(0, 17, std::nullopt), false},
      {"order in state 1", walker(0, 17, 1), true},
      {"stood down in a walking group", walker(0, 5, 12, true), false},
      {"at a post in a walking group", walker(0, 5, 12), true},
  };
  for (const Case& c : cases) EXPECT_EQ(walksAtStateOne(c.w, 0), c.walks) << c.name;
}

TEST(RefusedWalks, EachGamesArmAnswers) {
  struct Case {
    const char* name;
    World w;
    std::uint8_t actor_state;
    std::uint8_t want;
  };
  const Case first[] = {
      {"plain walk", walker(0, std::nullopt, std::nullopt), 1, 2},
      {"walking group", walker(0, 4, std::nullopt), 1, 1},
      {"retreating", walker(0, 4, std::nullopt), 22, 2},
      {"patrolling", walker(0, 4, std::nullopt), 10, 0},
      {"order patrols", walker(0, 4, 10), 1, 0},
  };
  for (const Case& c : first) {
    World w = c.w;
    w.entities[0].ActorState = c.actor_state;
    EXPECT_EQ(legacyRefusedWalkArm(w, 0), c.want) << c.name;
  }
  const Case second[] = {
      {"patrolling", walker(1, std::nullopt, std::nullopt), 10, 3},
      {"ignoring refusals", walker(1, std::nullopt, std::nullopt), 24, 0},
      {"walking state", walker(1, std::nullopt, std::nullopt), 1, 1},
      {"no order", walker(1, std::nullopt, std::nullopt), 3, 2},
      {"order patrols over the unit's state", walker(1, 17, 10), 1, 3},
      {"stood down at a post of a walking group", walker(1, 4, 12, true), 3, 1},
      {"at a post of a standing group", walker(1, 17, 12), 3, 2},
  };
  for (const Case& c : second) {
    World w = c.w;
    w.entities[0].ActorState = c.actor_state;
    EXPECT_EQ(repickRefusedWalkArm(w, 0), c.want) << c.name;
  }
  // The second game's profile never answers through the first game's rules.
  World s = walker(1, std::nullopt, std::nullopt);
  EXPECT_EQ(legacyRefusedWalkArm(s, 0), 0);
}

TEST(RefusedWalks, OnlyTheFirstGamesComputerUnitsRefuseAtOnce) {
  struct Case {
    const char* name;
    int game;
    std::function<void(World&)> setup;
    bool want;
  };
  const Case cases[] = {
      {"route ends there", 0, [](World&) {}, true},
      {"route ends elsewhere", 0,
       [](World& w) {
         w.routes[0].back() = {6, 6};
       },
       false},
      {"no route", 0, [](World& w) { w.routes[0].clear(); }, false},
      {"attacking", 0,
       [](World& w) {
         w.entities[0].AttackTarget = 2;
         w.entities[0].HasAttackTarget = true;
       },
       false},
      {"second game", 1, [](World&) {}, false},
  };
  for (const Case& c : cases) {
    World w = walker(c.game, std::nullopt, std::nullopt);
    w.routes[0] = {{3, 3}, {4, 4}};
    c.setup(w);
    EXPECT_EQ(refusesWalkAtOnce(w, 0, 4, 4), c.want) << c.name;
  }
  World player = walker(0, std::nullopt, std::nullopt);
  player.entities[0].Owner = 1;
  player.routes[0] = {{4, 4}};
  EXPECT_FALSE(refusesWalkAtOnce(player, 0, 4, 4)) << "the player's own unit";
}

TEST(RefusedWalks, APursuitEndingInReachIsNotRefused) {
  struct Case {
    const char* name;
    std::uint8_t reach;
    bool acquired;
    bool want;
  };
  const Case cases[] = {
      {"reach 1 closes on the victim", 1, false, false},
      {"reach 0 never strikes", 0, false, true},
      {"an acquired pursuit is not plain", 0, true, false},
  };
  for (const Case& c : cases) {
    World w = walker(0, std::nullopt, std::nullopt);
    Entity& e = w.entities[0];
    e.AttackTarget = 2;
    e.HasAttackTarget = true;
    e.Reach = c.reach;
    e.AcquirePursuit = c.acquired;
    ScratchHandle s = tickRouteScratch(w);
    EXPECT_EQ(pursuitRefused(w, *s, 0), c.want) << c.name;
    releaseRouteScratch(std::move(s));
  }
}

}  // namespace
}  // namespace vellmark::sim
