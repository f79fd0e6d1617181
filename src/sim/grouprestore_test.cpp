#include "sim/grouprestore.h"

#include <gtest/gtest.h>

#include <functional>

#include "sim/players.h"
#include "sim/world.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

// An imported table of groups 7 (player 1's container, unit 1) and 8 (player 2's, unit 2),
// with players 1 and 2 of slots 1 and 2.
World importedWorld() {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2, 1), testkit::simUnit(2, 5, 5, 2)});
  SavedGroupState t;
  for (std::uint32_t id : {7u, 8u}) {
    SavedGroup g;
    g.ID = id;
    g.Selector = id;
    g.ContainerID = id - 6;
    g.Owner = {.Key = 90, .Archive = 3, .Class = 1, .Owner = id - 6};
    g.Members = {{.Entity = id - 6, .Bound = true}};
    t.Groups.push_back(g);
  }
  t.Players = {{.ID = 1, .Slot = 1}, {.ID = 2, .Slot = 2}};
  t.PlayersPresent = true;
  t.HighWater = 8;
  w.savedGroups = t;
  return w;
}

TEST(GroupContinuations, RestoreIdentitiesAuthorshipAndOwners) {
  World w = importedWorld();
  const GroupContinuation c[] = {{.Group = 7, .ID = 1, .Authored = true},
                                 {.Group = 8, .ID = 2, .KeylessOwner = 90}};
  ASSERT_EQ(messageOf(RestoreGroupContinuations(w, c, 12, {})), "");
  const SavedGroupState& t = *w.savedGroups;
  ASSERT_EQ(t.Groups.size(), 2u);
  EXPECT_EQ(t.Groups[0].ID, 1u);
  EXPECT_EQ(t.Groups[0].Selector, 7u);
  EXPECT_TRUE(t.Groups[0].Authored);
  EXPECT_EQ(t.Groups[0].Owner, (SavedGroupReference{.Class = 1, .Owner = 1}));
  EXPECT_EQ(t.Groups[1].Owner.Key, 0u);  // the keyless owner's key goes
  EXPECT_EQ(t.HighWater, 12u);
  EXPECT_EQ(GroupHighWater(w), 12u);
}

TEST(GroupContinuations, RefusalsLeaveTheWorldAsItWas) {
  struct Case {
    const char* name;
    std::vector<GroupContinuation> continuations;
    std::vector<std::uint32_t> absent;
    std::function<void(World&)> prepare;
    const char* error;
  };
  const auto none = [](World&) {};
  const Case cases[] = {
      {"one short",
       {{.Group = 7, .ID = 1}},
       {},
       none,
       "sim: incomplete current Group continuation"},
      {"repeated",
       {{.Group = 7, .ID = 1}, {.Group = 7, .ID = 2}},
       {},
       none,
       "sim: absent or repeated current Group"},
      {"authored root",
       {{.Group = 7, .ID = 1, .Authored = true, .RootOnly = true}, {.Group = 8, .ID = 2}},
       {},
       none,
       "sim: actor root cannot restore a native authored Group"},
      {"uncontained native",
       {{.Group = 7, .ID = 1, .Uncontained = true}, {.Group = 8, .ID = 2}},
       {},
       none,
       "sim: only an authored Group restores without a container"},
      {"authored with a reference",
       {{.Group = 7, .ID = 1, .Authored = true}, {.Group = 8, .ID = 2}},
       {},
       [](World& w) { w.savedGroups->Groups[0].Reference.Key = 4; },
       "sim: authored Group lacks its current owner"},
      {"absent player 0",
       {{.Group = 7, .ID = 1}, {.Group = 8, .ID = 2}},
       {0},
       none,
       "sim: absent current Player identity is unknown or repeated"},
      {"absent player owning a group",
       {{.Group = 7, .ID = 1}, {.Group = 8, .ID = 2}},
       {2},
       none,
       "sim: absent current Player still owns a native Group"},
      {"more absent than players",
       {{.Group = 7, .ID = 1}, {.Group = 8, .ID = 2}},
       {1, 2, 3},
       none,
       "sim: absent current Players lack their exact carrier"},
      // The result must still be a valid table: identities may not repeat.
      {"duplicate identities",
       {{.Group = 7, .ID = 1}, {.Group = 8, .ID = 1}},
       {},
       none,
       "sim: duplicate or zero saved Group identity 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = importedWorld();
    c.prepare(w);
    const World before = w;
    EXPECT_EQ(messageOf(RestoreGroupContinuations(w, c.continuations, 9, c.absent)), c.error);
    EXPECT_TRUE(w.savedGroups == before.savedGroups);
  }
}

TEST(GroupContinuations, RootGroupsGoAndAbsentPlayersLeaveEveryList) {
  World w = importedWorld();
  w.savedGroups->Groups[1].ContainerID = 1;  // player 2 holds no group now
  auto state = std::make_shared<CurrentPlayerState>();
  state->Players = w.savedGroups->Players;
  state->Participants = {{.PlayerID = 1, .Value = 0}, {.PlayerID = 2, .Value = 1}};
  state->ParticipantsPresent = true;
  w.currentPlayers = state;
  const GroupContinuation c[] = {{.Group = 7, .ID = 3}, {.Group = 8, .ID = 4, .RootOnly = true}};
  const std::uint32_t absent[] = {2};
  ASSERT_EQ(messageOf(RestoreGroupContinuations(w, c, 9, absent)), "");
  ASSERT_EQ(w.savedGroups->Groups.size(), 1u);
  EXPECT_EQ(w.savedGroups->Groups[0].ID, 3u);
  EXPECT_EQ(w.savedGroups->Players, (std::vector<SavedGroupPlayer>{{.ID = 1, .Slot = 1}}));
  EXPECT_EQ(w.currentPlayers->Players.size(), 1u);
  EXPECT_EQ(w.currentPlayers->Participants, (std::vector<PlayerParticipant>{{1, 0}}));
  // The state the world held before was not changed in place.
  EXPECT_EQ(state->Players.size(), 2u);
}

TEST(GroupContinuations, CarrierPresence) {
  World w = importedWorld();
  EXPECT_EQ(messageOf(RestoreGroupCarrierPresence(w, false, true)),
            "sim: invalid current Group carrier presence");
  EXPECT_TRUE(w.savedGroups->PlayersPresent);
  ASSERT_EQ(messageOf(RestoreGroupCarrierPresence(w, true, false)), "");
  EXPECT_TRUE(w.savedGroups->PlayersPresent);
  ASSERT_EQ(messageOf(RestoreGroupCarrierPresence(w, false, false)), "");
  EXPECT_FALSE(w.savedGroups->PlayersPresent);
  EXPECT_TRUE(w.savedGroups->Players.empty());
  EXPECT_EQ(w.savedGroups->Groups[0].ContainerID, 0u);
}

}  // namespace
}  // namespace vellmark::sim
