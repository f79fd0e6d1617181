#include <gtest/gtest.h>

#include "sim/items_registry.h"
#include "sim/savedobjectsworld.h"
#include "sim/world.h"
#include "testkit/savedobjects_builder.h"
#include "testkit/savedobjects_world.h"

namespace vellmark::sim {
namespace {

using testkit::kGroundSack;
using testkit::kPackBlade;
using testkit::kPackStones;
using testkit::kRegistryUnit;
using testkit::kSackPotions;
using testkit::savedRegistryWorld;

const Sack* sackOn(const World& w, std::int32_t x, std::int32_t y) {
  for (const Sack& s : w.sacks) {
    if (s.X == x && s.Y == y) return &s;
  }
  return nullptr;
}

const SavedObjectContainer& contents(const World& w, const Sack& s) {
  return *w.savedObjects->container(testkit::sackOf(s.ObjectID));
}

TEST(SavedGround, GoldAloneMakesABoundSack) {
  World w = savedRegistryWorld();
  ASSERT_TRUE(putGroundObjectAt(w, 0, 3, 4, 12, std::nullopt, ItemStack{}));
  const Sack* s = sackOn(w, 3, 4);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->ObjectID, 0u);
  EXPECT_EQ(s->runtimeID, 0u);
  const SavedSackObject& record = *w.savedObjects->sack(s->ObjectID);
  EXPECT_EQ(record.Gold, 12u);
  EXPECT_EQ(record.Coverage.Unknown, kUnknownTokenFields);
  EXPECT_EQ(record.Token.T18, 2);
  EXPECT_NE(record.Token.RuntimeID, 0u);
  EXPECT_EQ(record.Token.Position[2], 3);
  EXPECT_EQ(record.Token.Position[3], 4);
  EXPECT_EQ(record.Token.T1C, 12u);
  const SavedObjectContainer& box = contents(w, *s);
  EXPECT_TRUE(box.Items.empty());
  EXPECT_EQ(box.InsertIndex, 10000u);
  EXPECT_EQ(box.Coverage.Unknown, kUnknownStacking | kUnknownAccumulator);
  EXPECT_EQ(testkit::savedObjectsFault(w), "");

  // More gold poured in reaches the registry sack and nothing else.
  const SavedObjects before = *w.savedObjects;
  ASSERT_TRUE(pourSack(w, 3, 4, 5, {}));
  EXPECT_EQ(w.savedObjects->sack(s->ObjectID)->Gold, 17u);
  SavedObjects want = before;
  want.sack(s->ObjectID)->Gold = 17;
  EXPECT_EQ(*w.savedObjects, want);
}

TEST(SavedGround, APutOffTheMapChangesNothing) {
  World w = savedRegistryWorld();
  const World before = w;
  EXPECT_FALSE(putGroundObjectAt(w, 0, w.bounds.Width, 0, 5, std::nullopt, ItemStack{}));
  EXPECT_EQ(w.sacks, before.sacks);
  EXPECT_EQ(w.savedObjects, before.savedObjects);
}

TEST(SavedGround, AWholePackOnAnEmptyCellKeepsItsStacksApart) {
  World w = savedRegistryWorld();
  w.carried[0].push_back(ItemStack{ItemInstance{.Code = 9, .Weight = 1, .WeightPresent = true}, 3});
  ASSERT_TRUE(syncSavedPack(w, 0));
  const SavedObjectContainer pack = *w.savedObjects->container(testkit::packOf(kRegistryUnit));
  const LoadBefore load = beginLoadMutation(w, 0);
  ASSERT_TRUE(dropSavedPackAt(w, 0, 8, 6, 6));
  ASSERT_TRUE(finishLoadMutation(w, 0, load));
  EXPECT_TRUE(w.carried[0].empty());
  const Sack* s = sackOn(w, 6, 6);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Gold, 8u);
  EXPECT_EQ(s->ItemInstances.size(), 5u + 1 + 3);
  const SavedObjectContainer& box = contents(w, *s);
  EXPECT_EQ(box.Items, (std::vector<SavedObjectID>{kPackStones, kPackBlade, 0, 0, 0}));
  EXPECT_EQ(box.InsertIndex, pack.InsertIndex);
  EXPECT_EQ(box.Accumulator, pack.Accumulator);
  EXPECT_EQ(box.Coverage, pack.Coverage);
  EXPECT_EQ(testkit::savedObjectsFault(w), "");
}

TEST(SavedGround, APackOnASackGoesOneUnitAtATimeAndJoins) {
  World w = savedRegistryWorld();
  // The sack at (0,0) already holds a stone: the pack's five join it.
  ItemInstance stone = w.carried[0][0].Item;
  ASSERT_TRUE(dropSavedCarried(w, 0, 0, 2, 2, false));
  const Sack* under = sackOn(w, 2, 2);
  ASSERT_NE(under, nullptr);
  ASSERT_EQ(under->ItemInstances.size(), 1u);
  ASSERT_TRUE(dropSavedPackAt(w, 0, 0, 2, 2));
  under = sackOn(w, 2, 2);
  const SavedObjectContainer& box = contents(w, *under);
  ASSERT_EQ(box.Items.size(), 2u) << "the stones joined, the blade has its own entry";
  EXPECT_EQ(w.savedObjects->item(box.Items[0])->Value.Count, 5u);
  EXPECT_EQ(box.Items[1], kPackBlade);
  EXPECT_EQ(under->ItemInstances.size(), 6u);
  stone.ObjectID = box.Items[0];
  EXPECT_EQ(under->ItemInstances[0], stone);
  EXPECT_EQ(testkit::savedObjectsFault(w), "");
}

TEST(SavedGround, ADeathDropOnAFullSackKeepsOnlyTheGold) {
  World w = savedRegistryWorld();
  w.build.DeathSackCap = 1;
  ASSERT_TRUE(dropDeathPackAt(w, 0, 4, 0, 0));
  EXPECT_TRUE(w.carried[0].empty());
  EXPECT_EQ(w.sacks[0].Gold, 34u);
  EXPECT_EQ(w.sacks[0].ItemInstances.size(), 2u);
  EXPECT_TRUE(w.savedObjects->item(kPackStones)->Retired);
  EXPECT_TRUE(w.savedObjects->item(kPackBlade)->Retired);
  EXPECT_EQ(testkit::savedObjectsFault(w), "");
}

TEST(SavedGround, TerminalLootOfAUnitThatLeavesNoRewards) {
  World w = savedRegistryWorld();
  w.entities[0].SuppressRewards = true;
  ASSERT_TRUE(terminalSavedNative(w, 0, 0, 0, false));
  EXPECT_TRUE(w.carried[0].empty());
  EXPECT_EQ(w.equipment[0], WornSlots{});
  EXPECT_TRUE(w.savedObjects->item(testkit::kWornRing)->Retired);
  EXPECT_TRUE(w.savedObjects->item(kPackStones)->Retired);
  EXPECT_EQ(testkit::savedObjectsFault(w), "");

  World kept = savedRegistryWorld();
  const World before = kept;
  ASSERT_TRUE(terminalSavedNative(kept, 0, 0, 0, false)) << "no loot cell: left as it is";
  EXPECT_EQ(kept.carried, before.carried);
  EXPECT_EQ(kept.savedObjects, before.savedObjects);
}

TEST(SavedGround, SackSlotsFollowTheRuns) {
  World w = savedRegistryWorld();
  w.sacks[0].ItemInstances.push_back(ItemInstance{.Code = 0x444});
  ASSERT_TRUE(syncSavedSackSlots(w, 0));
  const SavedObjectContainer& box = contents(w, w.sacks[0]);
  EXPECT_EQ(box.Items, (std::vector<SavedObjectID>{kSackPotions, 0}));
  EXPECT_EQ(box.Coverage.Unknown & (kUnknownStacking | kUnknownAccumulator),
            kUnknownStacking | kUnknownAccumulator);
  w.sacks[0].ItemInstances.erase(w.sacks[0].ItemInstances.begin());
  EXPECT_FALSE(syncSavedSackSlots(w, 0)) << "a run shorter than its item's count";
  EXPECT_EQ(w.sacks[0].ObjectID, kGroundSack);
}

}  // namespace
}  // namespace vellmark::sim
