#include "sim/groupregistry.h"

#include <gtest/gtest.h>

#include "sim/bookcasts.h"
#include "sim/grouppass.h"
#include "sim/world.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

// A loaded table (not constructed from the map) of two groups, 1 and 2, without registries.
World loadedWorld() {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2, 1), testkit::simUnit(2, 5, 5, 2)});
  SavedGroupState t;
  SavedGroup a;
  a.ID = 1;
  a.Selector = 1;
  a.Owner = {.Class = 1, .Owner = 1};
  a.Members = {{.Entity = 1, .Bound = true}};
  SavedGroup b = a;
  b.ID = 2;
  b.Selector = 2;
  b.Owner = {.Class = 1, .Owner = 2};
  b.Members = {{.Entity = 2, .Bound = true}};
  t.Groups = {a, b};
  t.HighWater = 2;
  w.savedGroups = t;
  return w;
}

TEST(GroupRegistry, PlayerImportsBindExactOrderedContainers) {
  const std::vector<SavedGroupPlayer> players{{.ID = 1, .Slot = 1}, {.ID = 2, .Slot = 2}};
  struct Case {
    const char* name;
    std::vector<SavedGroupContainer> containers;
    const char* error;  // null: bound
  };
  const Case cases[] = {
      {"both in player 1", {{1, 1}, {2, 1}}, nullptr},
      {"one per player", {{1, 1}, {2, 2}}, nullptr},
      {"a group twice",
       {{1, 1}, {1, 2}},
       "sim: Player container mappings are not exact ordered identities"},
      {"a player 0",
       {{1, 0}, {2, 1}},
       "sim: Player container mappings are not exact ordered identities"},
      {"too few", {{1, 1}}, "sim: Player container counts are invalid"},
      {"another group", {{1, 1}, {3, 1}}, "sim: Player containers do not cover every saved Group"},
      // In order for the import, but the table's containers then decrease.
      {"decreasing",
       {{1, 2}, {2, 1}},
       "sim: saved Group Player container traversal is not ordered"},
      {"unknown player", {{1, 1}, {2, 7}}, "sim: saved Group 2 has an unknown Player container"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = loadedWorld();
    const World before = w;
    const Status s = ImportSavedGroupPlayers(w, players, c.containers);
    EXPECT_EQ(messageOf(s), c.error ? c.error : "");
    if (c.error) {
      EXPECT_TRUE(w.savedGroups == before.savedGroups);
      continue;
    }
    EXPECT_EQ(SavedGroupPlayers(w), std::pair(players, true));
    EXPECT_EQ(w.savedGroups->Groups[1].ContainerID, c.containers[1].PlayerID);
    // A second import is refused.
    EXPECT_EQ(messageOf(ImportSavedGroupPlayers(w, players, c.containers)),
              "sim: initial Player containers require an unbound saved Group registry");
  }
}

TEST(GroupRegistry, FormationsMatchPlayersByUnsignedCommandIdentifier) {
  struct Case {
    std::uint32_t slot;
    std::int16_t command;
    bool bound;
  };
  for (const Case& c : {Case{65535, -1, true}, Case{259, 3, false}, Case{2, 2, true}}) {
    SCOPED_TRACE(c.slot);
    World w = loadedWorld();
    const SavedGroupPlayer players[] = {{.ID = 1, .Slot = 1}, {.ID = 2, .Slot = c.slot}};
    const SavedGroupContainer containers[] = {{1, 1}, {2, 2}};
    ASSERT_EQ(messageOf(ImportSavedGroupPlayers(w, players, containers)), "");
    const SavedPlayerFormation formations[] = {{.PlayerID = 1, .CommandID = 1, .Mode = 1},
                                               {.PlayerID = 2, .CommandID = c.command}};
    const SavedGroupOwner owners[] = {{1, 1}, {2, 0}};
    const Status s = ImportSavedPlayerFormations(w, formations, owners);
    EXPECT_EQ(messageOf(s),
              c.bound ? "" : "sim: formation Player identity or command identifier mismatch");
    EXPECT_EQ(SavedPlayerFormations(w).second, c.bound);
    if (!c.bound) continue;
    EXPECT_EQ(w.savedGroups->Groups[0].OwnerID, 1u);
    // The formation mode is the formation's, found by the slot's low 16 bits.
    EXPECT_EQ(CommandFormationMode(w, 1), std::pair(std::uint8_t{1}, true));
    ASSERT_EQ(messageOf(setCommandFormation(w, c.slot, 2)), "");
    EXPECT_EQ(w.savedGroups->Formations[1].Mode, 2);
    EXPECT_EQ(CommandFormationMode(w, 77), std::pair(std::uint8_t{0}, false));
  }
  // Refusals: no players bound; owners out of order; an owner naming another group.
  World w = loadedWorld();
  EXPECT_EQ(messageOf(ImportSavedPlayerFormations(w, {}, {})),
            "sim: formation import requires unbound exact Players");
  const SavedGroupPlayer players[] = {{.ID = 1, .Slot = 1}};
  const SavedGroupContainer containers[] = {{1, 1}, {2, 1}};
  ASSERT_EQ(messageOf(ImportSavedGroupPlayers(w, players, containers)), "");
  const SavedPlayerFormation one[] = {{.PlayerID = 1, .CommandID = 1}};
  const SavedGroupOwner backwards[] = {{2, 1}, {1, 1}};
  EXPECT_EQ(messageOf(ImportSavedPlayerFormations(w, one, backwards)),
            "sim: formation Group owners are not strictly ordered");
  const SavedGroupOwner elsewhere[] = {{1, 1}, {5, 1}};
  EXPECT_EQ(messageOf(ImportSavedPlayerFormations(w, one, elsewhere)),
            "sim: formation owner names another Group");
  const SavedGroupOwner short_list[] = {{1, 1}};
  EXPECT_EQ(messageOf(ImportSavedPlayerFormations(w, one, short_list)),
            "sim: formation owners do not cover every Group");
  EXPECT_FALSE(SavedPlayerFormations(w).second);
}

TEST(GroupRegistry, SlotFormationsWithoutTheRegistry) {
  World w = loadedWorld();
  ASSERT_EQ(messageOf(setCommandFormation(w, 3, 1)), "");
  EXPECT_EQ(CommandFormationMode(w, 3), std::pair(std::uint8_t{1}, true));
  const auto before = w.formations;
  ASSERT_EQ(messageOf(setCommandFormation(w, 60, 1)), "");
  EXPECT_EQ(w.formations, before);
  EXPECT_EQ(CommandFormationMode(w, 60), std::pair(std::uint8_t{2}, false));
}

TEST(GroupRegistry, PruningDropsOnlyTheHumanPlayersEmptyGroupsAndUndoes) {
  World w = loadedWorld();
  // Group 2 belongs to slot 2, a computer slot: empty, it stays.
  w.savedGroups->Groups[1].Members.clear();
  auto [changed, undo] = PruneGroupsForSaveUndo(w);
  EXPECT_FALSE(changed);
  EXPECT_EQ(w.savedGroups->Groups.size(), 2u);
  // Group 1 belongs to slot 1, the human player's: empty, it goes, and the unit bound to it
  // is rebound to the group now holding it.
  w.savedGroups->Groups[0].Members.clear();
  SavedGroup extra;
  extra.ID = 3;
  extra.Selector = 9;
  extra.Owner = {.Key = 4, .Class = 1, .Owner = 1};
  extra.Members = {{.Entity = 1, .Bound = true}};
  w.savedGroups->Groups.push_back(extra);
  w.savedGroups->HighWater = 3;
  w.entities[0].SourceBinding.GroupIndex = 1;
  w.entities[0].SourceBinding.GroupSelector = 1;
  const World before = w;
  {
    GroupPruneScope scope(w);
    EXPECT_TRUE(scope.changed());
    std::vector<std::uint32_t> ids;
    for (const SavedGroup& g : w.savedGroups->Groups) ids.push_back(g.ID);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{2, 3}));
    const SourceBinding& b = w.entities[0].SourceBinding;
    EXPECT_EQ(b.GroupIndex, 3u);
    EXPECT_EQ(b.GroupSelector, 9u);
    EXPECT_EQ(b.GroupOwnerKey, 4u);
    EXPECT_EQ(b.GroupOwnerSlot, 1);
    EXPECT_TRUE(b.GroupOwnerResolved);
  }
  // The scope's end put the table and the bindings back exactly.
  EXPECT_TRUE(w.savedGroups == before.savedGroups);
  EXPECT_TRUE(w.entities == before.entities);
  // A table the map constructed is never pruned.
  w.savedGroups->fresh = true;
  EXPECT_FALSE(PruneGroupsForSaveUndo(w).first);
}

TEST(GroupRegistry, KeepGroupsForSaveReturnsTheInputWhenNothingDrops) {
  const std::vector<int> records{5, 6, 7};
  auto [kept, flags] = KeepGroupsForSave<int>(
      records, [](std::size_t i) { return GroupKeep{.value = 0, .members = i, .known = true}; });
  EXPECT_EQ(kept, (std::vector<int>{6, 7}));
  EXPECT_EQ(flags, (std::vector<bool>{true, false, false}));
  auto [all, none] = KeepGroupsForSave<int>(
      records, [](std::size_t) { return GroupKeep{.value = 0, .members = 0, .known = false}; });
  EXPECT_EQ(all, records);
  EXPECT_TRUE(none.empty());
}

TEST(GroupRegistry, AStandingCasterTakesAGroupOfItsOwn) {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2, 2), testkit::simUnit(2, 3, 2, 2)});
  testkit::buildGroupTable(w);
  w.entities[0].TargetX = 9;
  w.entities[0].HasTarget = true;
  ASSERT_EQ(messageOf(standCaster(w, 0)), "");
  const Entity& e = w.entities[0];
  EXPECT_FALSE(e.HasTarget);
  EXPECT_EQ(e.ActorState, 12);
  EXPECT_EQ(e.PostX, 2);
  const SavedGroup& g = w.savedGroups->Groups[*savedGroupOf(w, 1)];
  EXPECT_EQ(g.Members.size(), 1u);
  EXPECT_EQ(g.AI[ai::kOrder], 0);
  EXPECT_EQ(savedOrder(w, 1)->State, 12u);
  EXPECT_EQ(savedOrder(w, 1)->Raw[raw::kPost], 2);
}

}  // namespace
}  // namespace vellmark::sim
