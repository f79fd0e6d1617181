#include <gtest/gtest.h>

#include <functional>

#include "sim/world.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

World threeUnits() {
  return testkit::simWorld(
      {testkit::simUnit(3, 1, 1, 2), testkit::simUnit(5, 2, 1, 2), testkit::simUnit(7, 3, 1, 2)});
}

SavedGroup groupOf(std::uint32_t id, std::vector<SavedGroupMember> members) {
  SavedGroup g;
  g.ID = id;
  g.Selector = id;
  g.Owner = {.Class = 1, .Owner = 2};
  g.Members = std::move(members);
  return g;
}

SavedActorOrder orderOf(EntityID id, std::uint32_t state) {
  SavedActorOrder o;
  o.Entity = id;
  o.State = state;
  return o;
}

// Two groups over the three units, with an order for each of them.
SavedGroupState validTable() {
  SavedGroupState t;
  t.Groups = {groupOf(1, {{3, true, 11}, {5, true, 12}}),
              groupOf(2, {{7, true, 0}, {0, false, 0}})};
  t.Orders = {orderOf(3, 11), orderOf(5, 11), orderOf(7, 12)};
  t.HighWater = 2;
  return t;
}

void setEscortKey(SavedActorOrder& o, std::uint32_t key) {
  for (int i = 0; i < 4; ++i)
    o.Raw[raw::kEscortKey + i] = static_cast<std::uint8_t>(key >> (8 * i));
}

TEST(SavedGroupTable, ValidityRulesInOrder) {
  const World w = threeUnits();
  ASSERT_FALSE(savedGroupsFault(validTable(), w.entities, w.originalDead));
  EXPECT_FALSE(savedGroupsFault(std::nullopt, w.entities, w.originalDead));
  struct Case {
    const char* name;
    std::function<void(SavedGroupState&)> mutate;
    const char* want;  // empty: still valid
  };
  const Case cases[] = {
      {"zero identity", [](auto& t) { t.Groups[1].ID = 0; },
       "sim: duplicate or zero saved Group identity 0"},
      {"repeated identity", [](auto& t) { t.Groups[1].ID = 1; },
       "sim: duplicate or zero saved Group identity 1"},
      {"reference class 3", [](auto& t) { t.Groups[0].Reference.Class = 3; },
       "sim: invalid saved Group reference"},
      {"class 0 with an archive", [](auto& t) { t.Groups[0].Reference.Archive = 1; },
       "sim: invalid saved Group reference"},
      {"class 2 with an owner", [](auto& t) { t.Groups[1].Owner = {.Class = 2, .Owner = 1}; },
       "sim: invalid saved Group reference"},
      {"class 1 with anything",
       [](auto& t) { t.Groups[1].Reference = {.Key = 9, .Archive = 4, .Class = 1, .Owner = 8}; },
       ""},
      {"class 2 with key and archive",
       [](auto& t) { t.Groups[1].Reference = {.Key = 9, .Archive = 4, .Class = 2}; }, ""},
      {"archive repeated across groups", [](auto& t) { t.Groups[1].Members[0].Archive = 12; },
       "sim: repeated saved Group archive member 12"},
      {"archive 0 repeated", [](auto& t) { t.Groups[0].Members[0].Archive = 0; }, ""},
      {"member not in the world", [](auto& t) { t.Groups[1].Members[0].Entity = 8; },
       "sim: invalid saved Group member 8"},
      {"member bound twice", [](auto& t) { t.Groups[1].Members[0].Entity = 3; },
       "sim: invalid saved Group member 3"},
      {"unbound member with an identity", [](auto& t) { t.Groups[1].Members[1].Entity = 4; },
       "sim: unbound Group member has native identity"},
      {"order of a stranger", [](auto& t) { t.Orders[2].Entity = 4; },
       "sim: invalid saved actor order 4"},
      {"second order", [](auto& t) { t.Orders[2].Entity = 5; }, "sim: invalid saved actor order 5"},
      {"unbound escort with a target", [](auto& t) { t.Orders[0].EscortTarget = 5; },
       "sim: unbound saved escort has native identity"},
      {"bound escort of a guard",
       [](auto& t) {
         t.Orders[0].EscortBound = true;
         t.Orders[0].EscortTarget = 5;
       },
       "sim: invalid saved escort binding for actor 3"},
      {"container without a registry", [](auto& t) { t.Groups[0].ContainerID = 1; },
       "sim: saved Group 1 has an unknown Player container"},
      {"high water below an identity", [](auto& t) { t.HighWater = 1; },
       "sim: invalid saved Player registry bounds or Group highwater"},
      {"containers decreasing",
       [](auto& t) {
         t.Players = {{1, 1}, {2, 2}};
         t.PlayersPresent = true;
         t.Groups[0].ContainerID = 2;
         t.Groups[1].ContainerID = 1;
       },
       "sim: saved Group Player container traversal is not ordered"},
      {"container after a container-less group",
       [](auto& t) {
         t.Players = {{1, 1}};
         t.PlayersPresent = true;
         t.Groups[1].ContainerID = 1;
       },
       "sim: saved Group Player container traversal is not ordered"},
      {"formations without players", [](auto& t) { t.FormationsPresent = true; },
       "sim: formations do not cover exact Players"},
      {"command identifier read unsigned",
       [](auto& t) {
         t.Players = {{1, 65535}};
         t.PlayersPresent = true;
         t.Formations = {{.PlayerID = 1, .CommandID = -1}};
         t.FormationsPresent = true;
       },
       ""},
      {"command identifier of another slot",
       [](auto& t) {
         t.Players = {{1, 259}};
         t.PlayersPresent = true;
         t.Formations = {{.PlayerID = 1, .CommandID = 3}};
         t.FormationsPresent = true;
       },
       "sim: formation Player identity or command identifier mismatch"},
      {"formation owner without formations", [](auto& t) { t.Groups[0].OwnerID = 1; },
       "sim: Group 1 has invalid exact formation owner"},
  };
  for (const Case& c : cases) {
    SavedGroupState t = validTable();
    c.mutate(t);
    const auto err = savedGroupsFault(t, w.entities, w.originalDead);
    EXPECT_EQ(err ? err->message() : "", c.want) << c.name;
  }
}

TEST(SavedGroupTable, EscortBindingNeedsOneMatchingSource) {
  World w = threeUnits();
  w.entities[1].SourceBinding = {.Class = 4, .Identity = 77};  // class 4 reads as 1
  SavedActorOrder o = orderOf(3, 8);
  o.EscortBound = true;
  o.EscortTarget = 5;
  setEscortKey(o, 77);
  EXPECT_TRUE(savedEscortBindingValid(w.entities, w.originalDead, o));
  SavedGroupState t = validTable();
  t.Orders[0] = o;
  EXPECT_FALSE(savedGroupsFault(t, w.entities, w.originalDead));

  struct Case {
    const char* name;
    std::function<void(World&, SavedActorOrder&)> mutate;
  };
  const Case invalid[] = {
      {"key 0", [](World&, SavedActorOrder& o) { setEscortKey(o, 0); }},
      {"target not a unit", [](World&, SavedActorOrder& o) { o.EscortTarget = 4; }},
      {"escorting itself", [](World&, SavedActorOrder& o) { o.EscortTarget = 3; }},
      {"two units share the key",
       [](World& w, SavedActorOrder&) {
         w.entities[2].SourceBinding = {.Class = 2, .Identity = 77};
       }},
      {"a dead record of another unit shares it",
       [](World& w, SavedActorOrder&) {
         OriginalDeadRecord d;
         d.ID = 7;
         d.Source.Identity = 77;
         d.Source.Class = 3;
         w.originalDead = {d};
       }},
      {"the matching unit has class 6",
       [](World& w, SavedActorOrder&) { w.entities[1].SourceBinding.Class = 6; }},
  };
  for (const Case& c : invalid) {
    World copy = w;
    SavedActorOrder bad = o;
    c.mutate(copy, bad);
    EXPECT_FALSE(savedEscortBindingValid(copy.entities, copy.originalDead, bad)) << c.name;
  }
  // A dead record of the same unit adds nothing new.
  OriginalDeadRecord same;
  same.ID = 5;
  same.Source.Identity = 77;
  same.Source.Class = 1;
  w.originalDead = {same};
  EXPECT_TRUE(savedEscortBindingValid(w.entities, w.originalDead, o));
  // A bound escort must be an unauthored escort order.
  t.Orders[0].Authored = true;
  EXPECT_EQ(savedGroupsFault(t, w.entities, w.originalDead)->message(),
            "sim: invalid saved escort binding for actor 3");
}

TEST(SavedGroupTable, ImportsAsAnUpdateAboveTheHighWater) {
  World w = threeUnits();
  const SavedGroupState base = validTable();
  ASSERT_EQ(messageOf(ImportOriginalGroups(w, base.Groups, base.Orders)), "");
  EXPECT_EQ(w.savedGroups->HighWater, 2u);
  EXPECT_FALSE(w.savedGroups->fresh);
  w.savedGroups->Players = {{4, 2}};
  w.savedGroups->PlayersPresent = true;

  // Keeping the old identities needs no high-water check, and the registry is carried.
  std::vector<SavedGroup> kept = {base.Groups[1]};
  ASSERT_EQ(messageOf(ImportSavedGroups(w, kept, {})), "");
  EXPECT_EQ(w.savedGroups->Players, (std::vector<SavedGroupPlayer>{{4, 2}}));
  EXPECT_EQ(w.savedGroups->HighWater, 2u);

  // Identity 1 was used before: a new group may not take it again.
  const SavedGroupState before = *w.savedGroups;
  std::vector<SavedGroup> reuse = {base.Groups[1], groupOf(1, {})};
  EXPECT_EQ(messageOf(ImportSavedGroups(w, reuse, {})), "sim: saved Group update reuses identity");
  EXPECT_EQ(*w.savedGroups, before);
  std::vector<SavedGroup> above = {base.Groups[1], groupOf(3, {})};
  ASSERT_EQ(messageOf(ImportSavedGroups(w, above, {})), "");
  EXPECT_EQ(w.savedGroups->HighWater, 3u);

  // An invalid update keeps the table in force; so does an invalid original import.
  const SavedGroupState in_force = *w.savedGroups;
  std::vector<SavedGroup> bad = {groupOf(4, {{9, true, 0}})};
  EXPECT_EQ(messageOf(ImportSavedGroups(w, bad, {})), "sim: invalid saved Group member 9");
  EXPECT_EQ(*w.savedGroups, in_force);
  EXPECT_EQ(messageOf(ImportOriginalGroups(w, bad, {})), "sim: invalid saved Group member 9");
  EXPECT_EQ(*w.savedGroups, in_force);

  // Over a table the world built, nothing is carried and no reuse is checked.
  w.savedGroups =
      SavedGroupState{.Players = {{4, 2}}, .PlayersPresent = true, .HighWater = 9, .fresh = true};
  ASSERT_EQ(messageOf(ImportSavedGroups(w, reuse, {})), "");
  EXPECT_FALSE(w.savedGroups->PlayersPresent);
  EXPECT_EQ(w.savedGroups->HighWater, 2u);
}

TEST(SavedGroupTable, ImportSettlesTheOrders) {
  World w = threeUnits();
  for (Entity& e : w.entities) e.attackNotice = {.Cell = 0x0203, .Scans = 2};
  SavedGroupState t = validTable();
  t.Groups[0].AI[ai::kOrder] = 4;  // a formation move
  t.Orders = {orderOf(3, 12), orderOf(5, 11), orderOf(7, 12)};
  t.Orders[2].stoodDown = true;  // group 2 stands: the flag is dropped
  ASSERT_EQ(messageOf(ImportOriginalGroups(w, t.Groups, t.Orders)), "");
  EXPECT_TRUE(w.savedGroups->Orders[0].stoodDown);
  EXPECT_FALSE(w.savedGroups->Orders[1].stoodDown);
  EXPECT_FALSE(w.savedGroups->Orders[2].stoodDown);
  for (const Entity& e : w.entities) EXPECT_EQ(e.attackNotice, AttackNotice{}) << e.ID;
}

TEST(SavedGroupTable, WalksLivingAndDetaching) {
  World w = threeUnits();
  SavedGroupState t = validTable();
  t.Groups[1].Members = {{7, true, 0}, {0, false, 0}, {3, true, 0}};
  t.Groups[0].Members = {{5, true, 0}};
  w.savedGroups = t;

  std::vector<std::size_t> seen;
  auto record = [&](std::size_t r) -> Status {
    seen.push_back(r);
    return {};
  };
  ASSERT_TRUE(walkSavedMembers(w, 2, record));
  EXPECT_EQ(seen, (std::vector<std::size_t>{2}));  // the unbound member stops the walk
  SavedLiving living = savedLiving(w, w.savedGroups->Groups[1]);
  EXPECT_FALSE(living.materialised);
  EXPECT_TRUE(living.rows.empty());

  // A step that removes the member after the current one: the walk follows the table anew.
  w.savedGroups->Groups[1].Members = {{7, true, 0}, {3, true, 0}};
  w.savedGroups->Groups[0].Members.push_back({0, false, 0});
  seen.clear();
  ASSERT_TRUE(walkSavedMembers(w, 2, [&](std::size_t r) -> Status {
    seen.push_back(r);
    EXPECT_TRUE(detachSavedMember(w, 3));
    return {};
  }));
  EXPECT_EQ(seen, (std::vector<std::size_t>{2}));
  EXPECT_EQ(w.savedGroups->Groups[1].Members, (std::vector<SavedGroupMember>{{7, true, 0}}));
  // Unbound members are not touched by the detach.
  EXPECT_EQ(w.savedGroups->Groups[0].Members.size(), 2u);

  w.savedGroups->Groups[1].Members = {{7, true, 0}, {3, true, 0}, {5, true, 0}};
  w.entities[0].HP = -20;       // unit 3 dead
  w.entities[1].OffMap = true;  // unit 5 off the map
  living = savedLiving(w, w.savedGroups->Groups[1]);
  EXPECT_TRUE(living.materialised);
  EXPECT_EQ(living.rows, (std::vector<std::size_t>{2}));
  // A missing group walks nothing.
  seen.clear();
  ASSERT_TRUE(walkSavedMembers(w, 99, record));
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace vellmark::sim
