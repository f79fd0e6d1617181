#include <gtest/gtest.h>

#include <algorithm>

#include "sim/groupwords.h"
#include "sim/players.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

std::uint32_t le32(const std::array<std::uint8_t, 76>& b, std::size_t off) {
  return std::uint32_t{b[off]} | std::uint32_t{b[off + 1]} << 8 | std::uint32_t{b[off + 2]} << 16 |
         std::uint32_t{b[off + 3]} << 24;
}

// Units of players 1, 2 and 0: two of player 2 in group 4 (one commanded into group 6), and a
// decayed corpse of player 2.
World mapWorld(ScriptDialect dialect = 0, ScriptRef script = nullptr) {
  std::vector<Entity> units = {testkit::simUnit(1, 2, 2, 1),   testkit::simUnit(2, 10, 10, 2),
                               testkit::simUnit(3, 12, 10, 2), testkit::simUnit(4, 5, 5, 0),
                               testkit::simUnit(5, 6, 6, 2),   testkit::simUnit(6, 7, 7, 2)};
  units[1].Group = 4;
  units[2].Group = 4;
  units[2].ScanRange = 3;
  units[2].SourceBinding.ArchiveIndex = 21;
  units[4].Group = 4;
  units[4].CommandGroup = 6;
  units[5].Group = 4;
  units[5].HP = -20;              // a corpse...
  units[5].CorpseDecayed = true;  // ...that has decayed: terminal
  if (!script && dialect) script = testkit::dialectScript(dialect);
  return testkit::simWorld(units, script, 32, 32);
}

TEST(FreezeGroups, RecordsOfOwnedGroups) {
  World w = mapWorld();
  w.entities[2].HP = -5;  // a dying member does not count toward the base
  w.entities[1].ScanRange = 9;
  auto frozen = freezeGroups(w.entities);
  ASSERT_TRUE(frozen);
  // Owner 0 has no record; keys ascend by owner then group.
  ASSERT_EQ(frozen->size(), 3u);
  EXPECT_EQ((*frozen)[0], (GroupAI{.owner = 1, .group = 0, .base = 8, .order = 3}));
  EXPECT_EQ((*frozen)[1], (GroupAI{.owner = 2, .group = 4, .base = 9, .order = 1}));
  EXPECT_EQ((*frozen)[2], (GroupAI{.owner = 2, .group = 6, .base = 8, .order = 1}));
  w.groups = *frozen;
  const FrozenGroup found = FrozenGroupAI(w, 2, 4);
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.base, 9);
  EXPECT_FALSE(FrozenGroupAI(w, 0, 0).found);
}

TEST(ConstructedGroups, OneGroupPerKeyWithOrders) {
  for (ScriptDialect dialect : {0, 1}) {
    World w = mapWorld(dialect);
    auto built = constructedGroups(w, false);
    ASSERT_TRUE(built) << built.error().message();
    const SavedGroupState& t = *built;
    EXPECT_TRUE(t.fresh);
    EXPECT_FALSE(t.native);
    EXPECT_FALSE(t.PlayersPresent);
    ASSERT_EQ(t.Groups.size(), 4u);
    EXPECT_EQ(t.HighWater, 4u);
    // Without current players the groups follow the owner numbers, first appearance within one.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keys;
    for (const SavedGroup& g : t.Groups) keys.push_back({g.Owner.Owner, g.Selector});
    EXPECT_EQ(keys, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                        {0, 0}, {1, 0}, {2, 4}, {2, 6}}));
    for (std::size_t i = 0; i < t.Groups.size(); ++i) {
      EXPECT_EQ(t.Groups[i].ID, i + 1);
      EXPECT_EQ(t.Groups[i].Owner.Class, 1);
      EXPECT_EQ(t.Groups[i].AI[ai::kActive], 1);
    }
    // Owner 0's group has its member and no orders; the corpse is nowhere.
    EXPECT_EQ(t.Groups[0].Members, (std::vector<SavedGroupMember>{{4, true, 0}}));
    EXPECT_EQ(t.Groups[2].Members, (std::vector<SavedGroupMember>{{2, true, 0}, {3, true, 21}}));
    ASSERT_EQ(t.Orders.size(), 4u);
    EXPECT_EQ(t.Orders[0].Entity, 1u);
    EXPECT_EQ(t.Orders[0].State, 12u);
    EXPECT_EQ(t.Orders[1].State, 11u);
    EXPECT_EQ(t.Orders[1].Raw[raw::kReach], 1);
    EXPECT_EQ(t.Orders[1].Raw[raw::kConstructed], 1);
    // Player 1 stands ground; the others guard, stored as 18 in the second game.
    EXPECT_EQ(t.Groups[1].AI[ai::kOrder], 3);
    EXPECT_EQ(t.Groups[2].AI[ai::kOrder], dialect ? 18 : 1);
    EXPECT_EQ(t.Groups[2].AI[ai::kCentreX], 11);
    // A sight reach of 4 is below the floor: 8, or 20 for the second game's stored guard.
    EXPECT_EQ(t.Groups[2].AI[ai::kSightReach], 4);
    EXPECT_EQ(t.Groups[2].AI[ai::kRadius], dialect ? 20 : 8);
    EXPECT_EQ(t.Groups[2].AI[ai::kNotice], t.Groups[2].AI[ai::kRadius]);
    EXPECT_EQ(t.Groups[3].AI[ai::kRadius], dialect ? 20 : 8);
    EXPECT_EQ(t.Groups[0].AI[ai::kOrder], 0);
  }
}

TEST(ConstructedGroups, PlayersRankAndBindContainers) {
  World w = mapWorld();
  w.currentPlayers =
      std::make_shared<CurrentPlayerState>(CurrentPlayerState{.Players = {{7, 2}, {8, 1}, {9, 0}}});
  auto t = constructedGroups(w, false);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->PlayersPresent);
  EXPECT_EQ(t->Players, w.currentPlayers->Players);
  std::vector<std::uint32_t> owners, containers;
  for (const SavedGroup& g : t->Groups) {
    owners.push_back(g.Owner.Owner);
    containers.push_back(g.ContainerID);
  }
  EXPECT_EQ(owners, (std::vector<std::uint32_t>{2, 2, 1, 0}));
  EXPECT_EQ(containers, (std::vector<std::uint32_t>{7, 7, 8, 9}));
  EXPECT_FALSE(savedGroupsFault(*t, w.entities, w.originalDead));

  // Slot 0 has no player: owner order, nothing bound.
  w.currentPlayers =
      std::make_shared<CurrentPlayerState>(CurrentPlayerState{.Players = {{7, 2}, {8, 1}}});
  t = constructedGroups(w, false);
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->PlayersPresent);
  EXPECT_EQ(t->Groups[0].Owner.Owner, 0u);
  EXPECT_EQ(t->Groups[0].ContainerID, 0u);
}

TEST(ConstructedGroups, ScriptNamesAndNativeRecords) {
  ScriptInstant naming;
  naming.HasUnit = true;
  naming.Unit = 5;  // the commanded unit of player 2
  auto script = NewScript({}, {naming}, {});
  ASSERT_TRUE(script) << script.error().message();
  World w = mapWorld(0, *script);
  w.groups = {{.owner = 2,
               .group = 4,
               .base = 12,
               .order = 17,
               .commandedX = 20,
               .commandedY = 3,
               .roamCounter = 5}};
  auto t = constructedGroups(w, true);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->native);
  const SavedGroup& named = t->Groups[3];
  EXPECT_EQ(named.Selector, 6u);
  EXPECT_EQ(le32(named.AI, ai::kAlwaysActive), 1u);
  EXPECT_EQ(le32(t->Groups[2].AI, ai::kAlwaysActive), 0u);
  // The engine record rides into its group in the native form.
  const SavedGroup& roaming = t->Groups[2];
  EXPECT_EQ(roaming.AI[ai::kOrder], 17);
  EXPECT_EQ(roaming.AI[ai::kRoam], 5);
  EXPECT_EQ(roaming.AI[ai::kNotice], 12);
  EXPECT_EQ(roaming.AI[ai::kGoalX], 20);
  EXPECT_EQ(roaming.AI[ai::kGoalY], 3);
  auto plain = constructedGroups(w, false);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->Groups[2].AI[ai::kOrder], 1);
}

TEST(ConstructedGroups, AsConstructedUntilAnythingDiffers) {
  World w = mapWorld();
  EXPECT_FALSE(groupsAsConstructed(w));
  auto t = constructedGroups(w, false);
  ASSERT_TRUE(t);
  w.savedGroups = *t;
  EXPECT_TRUE(groupsAsConstructed(w));
  EXPECT_TRUE(GroupsConstructed(w));
  EXPECT_FALSE(GroupsNative(w));
  // The guard words hang on positions: a member that moves makes the table differ.
  World moved = w;
  moved.entities[1].X = 14;
  EXPECT_FALSE(groupsAsConstructed(moved));
  World active = w;
  active.savedGroups->Groups[0].AI[ai::kActive] = 0;
  EXPECT_FALSE(groupsAsConstructed(active));
  World native = w;
  native.savedGroups->native = true;
  EXPECT_FALSE(groupsAsConstructed(native));
  EXPECT_TRUE(GroupsNative(native));
  World imported = w;
  imported.savedGroups->fresh = false;
  EXPECT_FALSE(groupsAsConstructed(imported));
}

}  // namespace
}  // namespace vellmark::sim
