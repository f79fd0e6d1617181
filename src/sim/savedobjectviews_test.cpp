#include <gtest/gtest.h>

#include <functional>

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
using testkit::kSackPotions;
using testkit::kWornRing;
using testkit::savedRegistryWorld;

TEST(SavedItemViews, StackForItemTakesTheRegistryCount) {
  const World w = savedRegistryWorld();
  ItemInstance one = w.carried[0][0].Item;
  EXPECT_EQ(stackForItem(w.savedObjects, one).Count, 5u);
  EXPECT_EQ(stackForItem(w.savedObjects, one).Item, one);
  EXPECT_EQ(stackForItem(std::nullopt, one).Count, 1u);
  one.ObjectID = 77;
  EXPECT_EQ(stackForItem(w.savedObjects, one).Count, 1u);
}

TEST(SavedItemViews, RewriteFollowsTheRegistryValue) {
  // Each case changes the registry item, then rewrites its views given the view before.
  struct Case {
    const char* name;
    SavedObjectID id;
    std::function<void(World&)> change;
    std::uint32_t previous;
    bool ok;
    std::function<void(const World&)> check;
  };
  const Case cases[] = {
      {"a pack stack takes the new count", kPackStones,
       [](World& w) { w.savedObjects->item(kPackStones)->Value.Count = 4; }, 5, true,
       [](const World& w) {
         EXPECT_EQ(w.carried[0][0].Count, 4u);
         EXPECT_EQ(w.carried[0][1].Item.ObjectID, kPackBlade);
       }},
      {"a sack run grows with the count", kSackPotions,
       [](World& w) { w.savedObjects->item(kSackPotions)->Value.Count = 5; }, 2, true,
       [](const World& w) {
         ASSERT_EQ(w.sacks[0].ItemInstances.size(), 5u);
         EXPECT_EQ(w.sacks[0].Items, std::vector<std::uint16_t>(5, 0x0301));
         for (const ItemInstance& i : w.sacks[0].ItemInstances) EXPECT_EQ(i.ObjectID, kSackPotions);
       }},
      {"a sack run shorter than the previous view", kSackPotions,
       [](World& w) { w.savedObjects->item(kSackPotions)->Value.Count = 5; }, 3, false, nullptr},
      {"a previous view of no units", kSackPotions, nullptr, 0, false, nullptr},
      {"a price change reaches the worn ring", kWornRing,
       [](World& w) { w.savedObjects->item(kWornRing)->Value.Item.Price = 41; }, 1, true,
       [](const World& w) { EXPECT_EQ(w.equipment[0][2].Price, 41); }},
      {"an unknown item", 99, nullptr, 1, false, nullptr},
      {"a retired item", kPackBlade,
       [](World& w) { w.savedObjects->item(kPackBlade)->Retired = true; }, 1, false, nullptr},
  };
  for (const Case& c : cases) {
    World w = savedRegistryWorld();
    if (c.change) c.change(w);
    ItemStack previous =
        w.savedObjects->item(c.id) ? w.savedObjects->item(c.id)->Value : ItemStack{};
    previous.Count = c.previous;
    EXPECT_EQ(syncSavedItemViews(w, c.id, -1, {}, previous), c.ok) << c.name;
    if (c.check) c.check(w);
  }
}

TEST(SavedItemViews, AWornWeaponWithoutItsSpellEffectDropsTheWeaponSpell) {
  World w = savedRegistryWorld();
  ItemInstance blade = w.carried[0][1].Item;
  blade.Effects = {{.Kind = kEffectWeaponSpell, .Operand = 0xFFFE0007}};
  w.savedObjects->item(kPackBlade)->Value.Item.Effects = blade.Effects;
  w.carried[0][1].Item = blade;
  const ItemStack previous = w.carried[0][1];
  // The blade is worn in the weapon slot as well as carried: the view rewrite follows it there.
  w.equipment[1][0] = blade;
  Entity& e = w.entities[1];
  e.WeaponSpell = 7;
  e.WeaponSpellLevel = -2;
  e.WeaponSpellSource = 1;
  w.savedObjects->item(kPackBlade)->Value.Item.Effects.clear();
  ASSERT_TRUE(syncSavedItemViews(w, kPackBlade, -1, {}, previous));
  EXPECT_TRUE(w.equipment[1][0].Effects.empty());
  EXPECT_EQ(w.entities[1].WeaponSpell, 0);
  EXPECT_EQ(w.entities[1].WeaponSpellSource, 0);
}

TEST(SavedItemViews, ExceptedAndDeferredUnitsFinishTheirOwnLoad) {
  for (int mode : {0, 1, 2}) {
    World w = savedRegistryWorld();
    w.entities[0].Load = -1;  // recomputed only when the rewrite finishes the unit's load
    const ItemStack previous = w.carried[0][0];
    w.savedObjects->item(kPackStones)->Value.Count = 4;
    const std::size_t deferred[] = {0};
    ASSERT_TRUE(syncSavedItemViews(
        w, kPackStones, mode == 1 ? 0 : -1,
        mode == 2 ? std::span<const std::size_t>(deferred) : std::span<const std::size_t>{},
        previous));
    EXPECT_EQ(w.entities[0].Load == -1, mode != 0) << mode;
  }
}

TEST(SavedItemViews, AScrollBeingReadTakesTheNewValue) {
  World w = savedRegistryWorld();
  w.scrollCasts.push_back({.Caster = testkit::kRegistryUnit, .Item = w.carried[0][1].Item});
  w.savedObjects->item(kPackBlade)->Value.Item.Price = 61;
  ASSERT_TRUE(syncSavedItemViews(w, kPackBlade, -1, {}, w.carried[0][1]));
  EXPECT_EQ(w.scrollCasts[0].Item.Price, 61);
  EXPECT_EQ(w.carried[0][1].Item.Price, 61);
  EXPECT_EQ(w.sacks[0].ObjectID, kGroundSack);
}

}  // namespace
}  // namespace vellmark::sim
