#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "sim/cellentry.h"
#include "sim/groupcommands.h"
#include "sim/grouppass.h"
#include "sim/helpers_test.h"
#include "sim/script.h"
#include "sim/scripts.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

World groupWorld(std::vector<Entity> units, int game) {
  World w = testkit::simWorld(std::move(units), game ? testkit::dialectScript(1) : nullptr);
  testkit::buildGroupTable(w);
  return w;
}

std::uint16_t rawCell(const SavedActorOrder& o, std::size_t off) {
  return static_cast<std::uint16_t>(o.Raw[off] | o.Raw[off + 1] << 8);
}

// A unit of player 2 at (5, 5), busy: walking to (9, 9) on a patrol, turning, posted elsewhere,
// and its order record naming a destination.
World busyWorld(int game) {
  Entity e = testkit::simUnit(1, 5, 5, 2);
  e.HasTarget = true;
  e.TargetX = e.TargetY = 9;
  e.ActorState = 10;
  e.PatrolHeadX = e.PatrolHeadY = 5;
  e.PatrolTailX = e.PatrolTailY = 9;
  e.PatrolLeg = 1;
  e.Facing = 0;
  e.DesiredFacing = 4;
  e.TurnRemaining = 3;
  e.PostX = e.PostY = 1;
  World w = groupWorld({e, testkit::simUnit(2, 12, 12, 1)}, game);
  SavedActorOrder* o = *ensureSavedOrder(w, 0);
  o->Raw[raw::kDestination] = 0x34;
  o->Raw[raw::kDestination + 1] = 0x12;
  o->State = 10;
  return w;
}

TEST(StandScriptedUnit, TheUnitStandsOnItsCellAndItsOrderRecordFollows) {
  struct Case {
    int game;
    std::uint8_t state;
    std::uint8_t reset;
  };
  for (const Case& c : {Case{0, 12, 1}, Case{1, 11, 0}, Case{1, 12, 0}}) {
    SCOPED_TRACE(testing::Message() << "game " << c.game << " state " << int{c.state});
    World w = busyWorld(c.game);
    ASSERT_EQ(messageOf(standScriptedUnit(w, 0, c.state, c.reset)), "");
    const Entity& e = w.entities[0];
    EXPECT_EQ(e.ActorState, c.state);
    EXPECT_EQ(e.PostX, 5);
    EXPECT_EQ(e.PostY, 5);
    EXPECT_FALSE(e.HasTarget);
    EXPECT_EQ(e.PatrolLeg, 0);
    EXPECT_EQ(e.PatrolTailX, 0);
    EXPECT_EQ(e.TurnRemaining, 0);
    EXPECT_EQ(e.DesiredFacing, e.Facing);
    const SavedActorOrder* o = savedOrder(w, 1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->State, c.state);
    EXPECT_TRUE(o->Authored);
    EXPECT_TRUE(o->Patrol.empty());
    EXPECT_EQ(rawCell(*o, raw::kPost), packCell(5, 5));
    // Only a reset forgets the destination the record held.
    EXPECT_EQ(rawCell(*o, raw::kDestination), c.reset ? 0 : 0x1234);
  }
}

TEST(StandScriptedUnit, AFallenUnitIsLeftAsItIs) {
  World w = busyWorld(0);
  w.entities[0].HP = -20;
  const Entity before = w.entities[0];
  const SavedActorOrder order = *savedOrder(w, 1);
  ASSERT_EQ(messageOf(standScriptedUnit(w, 0, 12, 1)), "");
  EXPECT_EQ(w.entities[0], before);
  EXPECT_EQ(*savedOrder(w, 1), order);
}

TEST(StandScriptedUnit, ScriptMovesStandTheUnitTheirGameStands) {
  // The first game's cell teleport stands the moved unit (state 12, destination reset).
  {
    World w = busyWorld(0);
    w.entities[0].HasTarget = false;
    w.casts = {
        {.FromX = 5, .FromY = 5, .ToX = 8, .ToY = 3, .Spell = 26, .Target = 1, .AtUnit = true}};
    ASSERT_EQ(messageOf(stepScriptCasts(w, nullptr)), "");
    const Entity& e = w.entities[0];
    EXPECT_EQ(e.X, 8);
    EXPECT_EQ(e.ActorState, 12);
    EXPECT_EQ(e.PostX, 8);
    EXPECT_EQ(e.PostY, 3);
    EXPECT_EQ(rawCell(*savedOrder(w, 1), raw::kDestination), 0);
  }
  // The second game's move instant stands a computer unit with state 11 and keeps the record's
  // destination; a unit of the player is only moved.
  const ScriptInstantFn move = secondGameScriptRows().instant.at(27);
  for (const std::uint32_t owner : {2u, 1u}) {
    SCOPED_TRACE(owner);
    World w = busyWorld(1);
    w.entities[0].Owner = owner;
    ASSERT_EQ(messageOf(move(w, nullptr, {.Args = {8, 3}, .Unit = 1, .HasUnit = true})), "");
    const Entity& e = w.entities[0];
    EXPECT_EQ(e.X, 8);
    EXPECT_EQ(e.ActorState, owner == 2 ? 11 : 10);
    EXPECT_EQ(e.PostX, owner == 2 ? 8 : 1);
    EXPECT_EQ(rawCell(*savedOrder(w, 1), raw::kDestination), 0x1234);
  }
}

// Units 1 (player 2, with a known player key 0x51) and 2, 3, 4 (player 3); unit 5 of player 4.
World handOverWorld() {
  std::vector<Entity> units;
  for (EntityID id = 1; id <= 5; ++id) {
    const std::uint32_t owner = id == 1 ? 2 : id == 5 ? 4 : 3;
    units.push_back(testkit::simUnit(id, static_cast<std::int32_t>(2 * id), 3, owner));
  }
  World w = groupWorld(std::move(units), 1);
  SavedGroupState& t = *w.savedGroups;
  t.Players = {{.ID = 20, .Slot = 2}, {.ID = 30, .Slot = 3}, {.ID = 40, .Slot = 4}};
  t.PlayersPresent = true;
  for (SavedGroup& g : t.Groups) {
    const Entity& first =
        w.entities[static_cast<std::size_t>(indexOfEntity(w.entities, g.Members.front().Entity))];
    g.ContainerID = first.Owner * 10;
    g.Selector = first.Owner * 100;
  }
  std::stable_sort(t.Groups.begin(), t.Groups.end(), [](const SavedGroup& a, const SavedGroup& b) {
    return a.ContainerID < b.ContainerID;
  });
  NativeActorBasis& b = w.entities[0].NativeBasis;
  b.ScalarsPresent = true;
  b.ScalarKnown = 0x10;
  b.Scalars[4] = 0x51;
  return w;
}

void knowKey(World& w, EntityID id, std::uint32_t key, bool known = true) {
  NativeActorBasis& b =
      w.entities[static_cast<std::size_t>(indexOfEntity(w.entities, id))].NativeBasis;
  b.ScalarsPresent = true;
  b.ScalarKnown = known ? 0x10 : 0;
  b.Scalars[4] = static_cast<std::int32_t>(key);
}

TEST(HandOver, TheUnitJoinsACommandGroupOfItsNewPlayerAndStands) {
  World w = handOverWorld();
  const std::size_t groups = w.savedGroups->Groups.size();
  const std::uint32_t high = w.savedGroups->HighWater;
  ASSERT_EQ(messageOf(handOver(w, 0, 3)), "");
  const Entity& e = w.entities[0];
  EXPECT_EQ(e.Owner, 3u);
  EXPECT_EQ(e.ActorState, 12);
  EXPECT_EQ(e.PostX, 2);
  ASSERT_EQ(w.savedGroups->Groups.size(), groups + 1);
  const SavedGroup& g = w.savedGroups->Groups[*savedGroupOf(w, 1)];
  EXPECT_EQ(g.ID, high + 1);
  EXPECT_EQ(g.ContainerID, 30u);
  EXPECT_EQ(g.Owner, (SavedGroupReference{.Class = 1, .Owner = 3}));
  EXPECT_EQ(g.AI[ai::kOrder], 3);
  EXPECT_EQ(e.CommandGroup, g.Selector);
  // It sits after the groups of player 3's container and before player 4's.
  const std::size_t at = *savedGroupOf(w, 1);
  EXPECT_EQ(w.savedGroups->Groups[at - 1].ContainerID, 30u);
  EXPECT_EQ(w.savedGroups->Groups[at + 1].ContainerID, 40u);
  // Its old group is left empty, not dropped.
  EXPECT_TRUE(
      std::any_of(w.savedGroups->Groups.begin(), w.savedGroups->Groups.end(),
                  [](const SavedGroup& o) { return o.ContainerID == 20 && o.Members.empty(); }));
  EXPECT_EQ(savedOrder(w, 1)->State, 12u);
}

TEST(HandOver, AGroupOfAnUnknownOrSharedSlotHasNoContainer) {
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared);
    World w = handOverWorld();
    if (shared) w.savedGroups->Players.push_back({.ID = 50, .Slot = 6});
    w.savedGroups->Players.push_back({.ID = 60, .Slot = shared ? 6u : 7u});
    ASSERT_EQ(messageOf(handOver(w, 0, 6)), "");
    EXPECT_EQ(w.entities[0].Owner, 6u);
    const SavedGroup& g = w.savedGroups->Groups.back();
    EXPECT_EQ(g.Members.front().Entity, 1u);
    EXPECT_EQ(g.ContainerID, 0u);
  }
}

TEST(HandOver, ExhaustedIdentitiesLeaveTheUnitAsItWas) {
  World w = handOverWorld();
  w.savedGroups->HighWater = std::numeric_limits<std::uint32_t>::max();
  knowKey(w, 2, 0x77);
  const World before = w;
  ASSERT_EQ(messageOf(handOver(w, 0, 3)), "");
  EXPECT_EQ(w.entities, before.entities);
  EXPECT_EQ(*w.savedGroups, *before.savedGroups);
}

TEST(HandOver, ThePlayerKeyComesFromTheGroupsThenTheMostCommonKeyOfThePlayersUnits) {
  struct Case {
    const char* name;
    std::function<void(World&)> setup;
    std::uint32_t to;
    std::optional<std::uint32_t> key;  // none: scalar 4 becomes unknown
  };
  const Case cases[] = {
      {"a group's owner reference",
       [](World& w) {
         w.savedGroups->Groups[1].Owner = {.Key = 0x90, .Class = 1, .Owner = 3};
         w.savedGroups->Groups[2].Reference = {.Key = 0x91, .Class = 1, .Owner = 3};
         knowKey(w, 2, 0x77);
       },
       3, 0x90},
      {"an earlier group's own reference",
       [](World& w) {
         w.savedGroups->Groups[0].Reference = {.Key = 0x92, .Class = 1, .Owner = 3};
         w.savedGroups->Groups[1].Owner = {.Key = 0x90, .Class = 1, .Owner = 3};
       },
       3, 0x92},
      {"references without a key, of another class or another player are passed over",
       [](World& w) {
         w.savedGroups->Groups[0].Owner = {.Key = 0, .Class = 1, .Owner = 3};
         w.savedGroups->Groups[1].Owner = {.Key = 0x93, .Class = 2, .Owner = 3};
         w.savedGroups->Groups[2].Owner = {.Key = 0x94, .Class = 1, .Owner = 4};
         knowKey(w, 3, 0x66);
       },
       3, 0x66},
      {"the most common key; the smallest on a tie",
       [](World& w) {
         knowKey(w, 2, 0x70);
         knowKey(w, 3, 0x60);
         knowKey(w, 4, 0x70);
         knowKey(w, 5, 0x60);  // another player's
       },
       3, 0x70},
      {"a tie",
       [](World& w) {
         knowKey(w, 2, 0x70);
         knowKey(w, 3, 0x60);
       },
       3, 0x60},
      {"unknown and zero keys do not count",
       [](World& w) {
         knowKey(w, 2, 0x70, false);
         knowKey(w, 3, 0);
       },
       3, std::nullopt},
      {"staying with its own player", [](World& w) { knowKey(w, 2, 0x75); }, 2, 0x51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = handOverWorld();
    c.setup(w);
    ASSERT_EQ(messageOf(handOver(w, 0, c.to)), "");
    const NativeActorBasis& b = w.entities[0].NativeBasis;
    if (c.key) {
      EXPECT_EQ(b.ScalarKnown, 0x10u);
      EXPECT_EQ(static_cast<std::uint32_t>(b.Scalars[4]), *c.key);
    } else {
      EXPECT_EQ(b.ScalarKnown, 0u);
    }
  }
  // A unit without a known key keeps what it has.
  World w = handOverWorld();
  knowKey(w, 2, 0x70);
  knowKey(w, 1, 0x51, false);
  ASSERT_EQ(messageOf(handOver(w, 0, 3)), "");
  EXPECT_EQ(w.entities[0].NativeBasis.Scalars[4], 0x51);
  EXPECT_EQ(w.entities[0].NativeBasis.ScalarKnown, 0u);
}

TEST(HandOver, ScriptsGiveAUnitOrAWholeGroup) {
  World w = handOverWorld();
  ASSERT_EQ(
      messageOf(runInstantObserved(
          w, nullptr, {.Op = 19, .Unit = 1, .Player = 4, .HasUnit = true, .HasPlayer = true})),
      "");
  EXPECT_EQ(w.entities[0].Owner, 4u);
  // Player 3's units, one group, go to player 4 in member order: each in a group of its own.
  const SavedGroup& theirs = w.savedGroups->Groups[*savedGroupOf(w, 2)];
  const std::uint32_t selector = theirs.Selector;
  ASSERT_EQ(theirs.Members.size(), 3u);
  ASSERT_EQ(messageOf(runInstantObserved(
                w, nullptr,
                {.Op = 22, .Group = selector, .Player = 4, .HasGroup = true, .HasPlayer = true})),
            "");
  std::vector<std::uint32_t> selectors;
  for (EntityID id : {2u, 3u, 4u}) {
    const Entity& e = w.entities[static_cast<std::size_t>(indexOfEntity(w.entities, id))];
    EXPECT_EQ(e.Owner, 4u);
    selectors.push_back(e.CommandGroup);
  }
  EXPECT_LT(selectors[0], selectors[1]);
  EXPECT_LT(selectors[1], selectors[2]);
}

}  // namespace
}  // namespace vellmark::sim
