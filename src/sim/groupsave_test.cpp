#include "sim/groupsave.h"

#include <gtest/gtest.h>

#include "sim/helpers_test.h"
#include "sim/script.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

SavedGroup group(std::uint32_t id, std::uint32_t selector, std::vector<SavedGroupMember> members) {
  SavedGroup g;
  g.ID = id;
  g.Selector = selector;
  g.Members = std::move(members);
  return g;
}

World fourUnits() {
  return testkit::simWorld({testkit::simUnit(1, 3, 3, 1), testkit::simUnit(2, 8, 8, 2),
                            testkit::simUnit(3, 9, 8, 2), testkit::simUnit(4, 12, 3, 2)});
}

TEST(SavedGroupIssues, EveryIssueOfTheTableIsWordedOnce) {
  World w = fourUnits();
  testkit::buildGroupTable(w);
  SavedGroupState& t = *w.savedGroups;
  // Groups 1 and 2 share selector 5, and group 2, which is active, holds a member the save did
  // not materialise; group 3 marches in formation without an owner.
  t.Groups = {group(1, 5, {{.Entity = 1, .Bound = true}}),
              group(2, 5, {{.Entity = 2, .Bound = true}, {.Archive = 7}}),
              group(3, 6, {{.Entity = 3, .Bound = true}}),
              group(4, 7, {{.Entity = 4, .Bound = true}})};
  t.Groups[1].AI[ai::kActive] = 1;
  t.Groups[2].AI[ai::kOrder] = 4;
  t.FormationsPresent = true;
  t.Formations = {{.PlayerID = 1, .TriggerID = 3},
                  {.PlayerID = 2, .TriggerID = 4},
                  {.PlayerID = 3, .TriggerID = 4}};
  SavedActorOrder patrol{.Entity = 4, .State = 10, .Authored = true, .Patrol = {0x0101}};
  patrol.Raw[raw::kCursor] = 2;
  patrol.Raw[raw::kCursor + 1] = 2;
  t.Orders = {
      {.Entity = 1, .State = 9}, {.Entity = 2, .State = 22}, {.Entity = 3, .State = 23}, patrol};
  const ScriptCheck count{.Op = 1, .Register = 1, .Group = 5, .HasGroup = true};
  ScriptCheck again = count;
  again.Register = 2;
  auto script = NewScript({count, again},
                          {{.Op = 7, .Player = 3, .HasPlayer = true},
                           {.Op = 7, .Player = 4, .HasPlayer = true},
                           {.Op = 7, .Player = 9, .HasPlayer = true},
                           {.Op = 6, .Args = {4}, .Group = 5, .HasGroup = true}},
                          {});
  ASSERT_TRUE(script) << messageOf(script);
  w.script = *script;
  const std::string unresolved = "sim: saved Group selector 5 has unmaterialized members";
  std::vector<std::string> want = {
      "Group 1: " + unresolved,
      "Group 2: " + unresolved,
      "Group 2: member archive 7 is unmaterialized",
      "Group 2: primary dispatch has unmaterialized members",
      "Group 3: formation movement lacks an exact Player owner",
      "actor 1: saved state 9 continuation unsupported",
      "actor 2: saved state 22 continuation unsupported",
      "actor 3: saved state 23 continuation unsupported",
      "actor 4: patrol cursor is absent from ring",
      "count: " + unresolved,
      "formation trigger: Player+08 4 is absent or ambiguous",
      "formation trigger: Player+08 9 is absent or ambiguous",
      "command: " + unresolved,
  };
  EXPECT_EQ(SavedGroupIssues(w), want);

  // An authored state 22, and state 23 where the game has the support order, continue; a table
  // whose selectors resolve and whose formations are absent has none of the group issues.
  t.Orders[1].Authored = true;
  w.game.orders.supportOrder = true;
  t.Groups[1].Members.pop_back();
  t.FormationsPresent = false;
  want = {"actor 1: saved state 9 continuation unsupported",
          "actor 4: patrol cursor is absent from ring"};
  EXPECT_EQ(SavedGroupIssues(w), want);
  EXPECT_TRUE(SavedGroupIssues(fourUnits()).empty());
}

TEST(SavedGroupConstruction, AdoptingRegistryAndMemberArchives) {
  // A world without a table lends a copy one constructed in the native form.
  World bare = fourUnits();
  World scratch;
  auto with = WithGroupRegistry(bare, scratch);
  ASSERT_TRUE(with) << messageOf(with);
  EXPECT_EQ(*with, &scratch);
  EXPECT_FALSE(bare.savedGroups);
  ASSERT_TRUE(scratch.savedGroups);
  EXPECT_EQ(*scratch.savedGroups, *constructedGroups(bare, true));
  EXPECT_EQ(scratch.entities, bare.entities);
  // A world with one is its own registry.
  EXPECT_EQ(*WithGroupRegistry(scratch, bare), &scratch);

  World w = fourUnits();
  EXPECT_FALSE(AdoptConstructedGroups(w, true));
  testkit::buildGroupTable(w);
  w.savedGroups->fresh = false;
  // Archives follow the units only in a constructed table.
  w.entities[1].SourceBinding.ArchiveIndex = 41;
  w.savedGroups->Groups.push_back(group(9, 9, {{.Archive = 5}}));
  const SavedGroupState before = *w.savedGroups;
  syncConstructedMemberArchives(w);
  EXPECT_EQ(*w.savedGroups, before);
  ASSERT_TRUE(AdoptConstructedGroups(w, false));
  EXPECT_TRUE(w.savedGroups->fresh);
  EXPECT_FALSE(w.savedGroups->native);
  syncConstructedMemberArchives(w);
  for (const SavedGroup& g : w.savedGroups->Groups) {
    for (const SavedGroupMember& m : g.Members) {
      EXPECT_EQ(m.Archive, m.Entity == 2 ? 41 : m.Bound ? 0 : 5) << m.Entity;
    }
  }
}

}  // namespace
}  // namespace vellmark::sim
