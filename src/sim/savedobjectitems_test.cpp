// The item commands of a unit whose holdings are registered go through the registry and leave a
// world that still agrees with it; a refused command leaves both as they were.
#include <gtest/gtest.h>

#include <functional>

#include "sim/items_ops.h"
#include "sim/items_registry.h"
#include "sim/savedobjectsworld.h"
#include "sim/world.h"
#include "testkit/savedobjects_builder.h"
#include "testkit/savedobjects_world.h"

namespace vellmark::sim {
namespace {

using testkit::kPackBlade;
using testkit::kPackStones;
using testkit::kRegistryUnit;
using testkit::kWornRing;
using testkit::savedRegistryWorld;

bool succeeded(const Status& s) {
  return s.has_value();
}
bool succeeded(const Result<bool>& r) {
  return r.has_value() && *r;
}

TEST(RegisteredItemCommands, ChangeTheRegistryWithTheWorld) {
  struct Case {
    const char* name;
    std::function<bool(World&)> run;
    std::function<void(const World&)> check;
  };
  const Case cases[] = {
      {"dropping a whole stack",
       [](World& w) { return succeeded(dropFromContainer(w, 0, 0, 3, 3, true)); },
       [](const World& w) {
         ASSERT_EQ(w.carried[0].size(), 1u);
         ASSERT_EQ(w.sacks.size(), 2u);
         const Sack& s = w.sacks[1];
         EXPECT_EQ(s.ItemInstances.size(), 5u);
         EXPECT_EQ(s.ItemInstances[0].ObjectID, kPackStones);
       }},
      {"dropping one unit",
       [](World& w) { return succeeded(dropFromContainer(w, 0, 0, 3, 3, false)); },
       [](const World& w) {
         EXPECT_EQ(w.carried[0][0].Count, 4u);
         EXPECT_EQ(w.sacks[1].ItemInstances.size(), 1u);
         EXPECT_NE(w.sacks[1].ItemInstances[0].ObjectID, kPackStones);
       }},
      {"dropping the worn ring",
       [](World& w) { return succeeded(dropFromEquipment(w, 0, 3, 3, 3)); },
       [](const World& w) {
         EXPECT_TRUE(w.equipment[0][2] == ItemInstance{});
         EXPECT_EQ(w.sacks[1].ItemInstances[0].ObjectID, kWornRing);
       }},
      {"wearing the blade", [](World& w) { return succeeded(equip(w, 0, 1, 1, 0, {})); },
       [](const World& w) {
         EXPECT_EQ(w.equipment[0][0].ObjectID, kPackBlade);
         EXPECT_EQ(w.carried[0].size(), 1u);
       }},
      {"taking off the ring", [](World& w) { return succeeded(unequip(w, 0, 3)); },
       [](const World& w) { EXPECT_EQ(w.carried[0].back().Item.ObjectID, kWornRing); }},
      {"using up a stone", [](World& w) { return succeeded(consumeCarriedUnit(w, 0, 0)); },
       [](const World& w) {
         EXPECT_EQ(w.carried[0][0].Count, 4u);
         EXPECT_EQ(w.savedObjects->item(kPackStones)->Value.Count, 4u);
       }},
      {"selling the blade",
       [](World& w) {
         const std::int64_t sold[] = {1};
         return succeeded(TradeCarried(w, kRegistryUnit, sold, {}, 9));
       },
       [](const World& w) {
         EXPECT_EQ(w.carried[0].size(), 1u);
         EXPECT_TRUE(w.savedObjects->item(kPackBlade)->Retired);
         EXPECT_EQ(w.purses[1], 9u);
       }},
      {"swapping pack stacks",
       [](World& w) { return succeeded(rearrangeCarried(w, 0, 0, 1, true)); },
       [](const World& w) {
         EXPECT_EQ(w.carried[0][0].Item.ObjectID, kPackBlade);
         EXPECT_EQ(w.savedObjects->Containers[0].Items,
                   (std::vector<SavedObjectID>{kPackBlade, kPackStones}));
       }},
  };
  for (const Case& c : cases) {
    World w = savedRegistryWorld();
    ASSERT_TRUE(c.run(w)) << c.name;
    EXPECT_EQ(testkit::savedObjectsFault(w), "") << c.name;
    c.check(w);
  }
}

TEST(RegisteredItemCommands, ARefusedCommandChangesNothing) {
  // The registry holds a stone count the pack does not show, so every take of the stones is
  // refused by the registry.
  World w = savedRegistryWorld();
  w.savedObjects->item(kPackStones)->Value.Count = 6;
  const World before = w;
  EXPECT_TRUE(dropFromContainer(w, 0, 0, 3, 3, true));
  auto used = consumeCarriedUnit(w, 0, 0);
  ASSERT_TRUE(used.has_value());
  EXPECT_FALSE(*used);
  EXPECT_EQ(w.carried, before.carried);
  EXPECT_EQ(w.sacks, before.sacks);
  EXPECT_EQ(w.savedObjects, before.savedObjects);
}

}  // namespace
}  // namespace vellmark::sim
