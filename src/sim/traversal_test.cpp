#include "sim/traversal.h"

#include <gtest/gtest.h>

#include <vector>

#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::simUnit;
using testkit::simWorld;

World traversalWorld(std::vector<EntityID> on, std::vector<EntityID> off = {}) {
  std::vector<Entity> units;
  for (EntityID id : on) units.push_back(simUnit(id, 0, 0));
  for (EntityID id : off) {
    units.push_back(simUnit(id, 0, 0));
    units.back().OffMap = true;
  }
  return simWorld(units);
}

using Ids = std::vector<EntityID>;

TEST(TraversalTest, ImplicitFollowsTheUnitList) {
  World w = traversalWorld({9, 3, 5}, {4});
  EXPECT_EQ(ActorTraversal(w), (Ids{3, 5, 9}));
  EXPECT_FALSE(w.actorTraversal.has_value());
  // Leaving and coming back moves an actor to the end.
  unlinkActorTraversal(w, 5);
  appendActorTraversal(w, 5);
  EXPECT_EQ(ActorTraversal(w), (Ids{3, 9, 5}));
  // Appending one already listed only makes the order explicit.
  World x = traversalWorld({3, 5});
  appendActorTraversal(x, 3);
  ASSERT_TRUE(x.actorTraversal.has_value());
  EXPECT_EQ(*x.actorTraversal, (Ids{3, 5}));
  unlinkActorTraversal(x, 42);  // not listed: no error
  EXPECT_EQ(*x.actorTraversal, (Ids{3, 5}));
  // An empty explicit order stays explicit.
  World e = traversalWorld({}, {2});
  ASSERT_TRUE(RestoreActorTraversal(e, {}).has_value());
  ASSERT_TRUE(e.actorTraversal.has_value());
  EXPECT_TRUE(ActorTraversal(e).empty());
}

TEST(TraversalTest, StrictRestore) {
  struct Case {
    Ids list;
    const char* message;  // empty: installed
  };
  const Case cases[] = {
      {{5, 3}, ""},
      {{5, 5, 3}, "sim: invalid on-map actor traversal"},
      {{5}, "sim: incomplete on-map actor traversal"},
      {{5, 3, 8}, "sim: invalid on-map actor traversal"},       // off the map
      {{5, 3, 5, 3}, "sim: oversized on-map actor traversal"},  // longer than the unit list
      {{5, 77}, "sim: invalid on-map actor traversal"},
  };
  for (const auto& c : cases) {
    World w = traversalWorld({3, 5}, {8});
    const auto before = w.actorTraversal;
    auto st = RestoreActorTraversal(w, c.list);
    if (std::string(c.message).empty()) {
      ASSERT_TRUE(st.has_value());
      EXPECT_EQ(ActorTraversal(w), c.list);
    } else {
      ASSERT_FALSE(st.has_value());
      EXPECT_EQ(st.error().message(), c.message);
      EXPECT_EQ(w.actorTraversal, before);
    }
  }
}

TEST(TraversalTest, LenientRestore) {
  World w = traversalWorld({3, 9}, {7});
  ASSERT_TRUE(restoreActionActorTraversal(w, Ids{9, 7}).has_value());
  EXPECT_EQ(ActorTraversal(w), (Ids{9, 3}));
  auto bad = restoreActionActorTraversal(w, Ids{9, 4});
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message(), "sim: invalid on-map actor traversal");
  EXPECT_EQ(ActorTraversal(w), (Ids{9, 3}));
  EXPECT_FALSE(restoreActionActorTraversal(w, Ids{9, 9}).has_value());
}

TEST(TraversalTest, RebuildFromTheGroupTable) {
  World w = traversalWorld({1, 2, 3, 4, 6}, {5});
  EXPECT_FALSE(RebuildLoadedActorTraversal(w).has_value());
  SavedGroupState t;
  t.PlayersPresent = true;
  t.Players = {{2}, {1}};
  SavedGroup g1{.ContainerID = 1};
  g1.Members = {{3, true}, {5, true}, {1, true}};
  SavedGroup g2{.ContainerID = 2};
  g2.Members = {{4, true}, {2, false}, {4, true}, {99, true}};
  t.Groups = {g1, g2};
  w.savedGroups = t;
  ASSERT_TRUE(RebuildLoadedActorTraversal(w).has_value());
  // Player 2's group first; the unbound member 2 and the ungrouped 6 join at the end in list
  // order; the off-map 5 and the unknown 99 are left out.
  EXPECT_EQ(ActorTraversal(w), (Ids{4, 3, 1, 2, 6}));
  // Without players the groups are taken in table order.
  w.savedGroups->PlayersPresent = false;
  ASSERT_TRUE(RebuildLoadedActorTraversal(w).has_value());
  EXPECT_EQ(ActorTraversal(w), (Ids{3, 1, 4, 2, 6}));
}

}  // namespace
}  // namespace vellmark::sim
