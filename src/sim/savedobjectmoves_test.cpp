#include <gtest/gtest.h>

#include "sim/death.h"
#include "sim/items_registry.h"
#include "sim/savedobjectsworld.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/savedobjects_builder.h"
#include "testkit/savedobjects_world.h"

namespace vellmark::sim {
namespace {

using testkit::kBladeSpell;
using testkit::kBookSpell;
using testkit::kPackBlade;
using testkit::kPackStones;
using testkit::kRegistryUnit;
using testkit::kWornRing;
using testkit::savedRegistryWorld;

TEST(SavedObjectMoves, TakingOneUnitSplitsABoundStack) {
  World w = savedRegistryWorld();
  w.entities[0].ActorLoad = {
      .Present = true, .ContainerPresent = true, .InsertIndex = 9, .Accumulator = 13};
  w.savedObjects->Containers[0].InsertIndex = 9;
  TakenObject one = takeCarriedObject(w, 0, 0, false, {});
  ASSERT_TRUE(one.ok);
  EXPECT_EQ(one.value.Count, 1u);
  const SavedObjectID split = one.value.Item.ObjectID;
  EXPECT_GT(split, kPackStones);
  ASSERT_NE(w.savedObjects->item(split), nullptr);
  EXPECT_EQ(w.savedObjects->item(split)->Origin.Kind, SavedOriginSplit);
  EXPECT_EQ(w.savedObjects->item(split)->Origin.Parent, kPackStones);
  EXPECT_EQ(w.carried[0][0].Count, 4u);
  EXPECT_EQ(w.carried[0][0].Item.ObjectID, kPackStones);
  EXPECT_EQ(w.entities[0].ActorLoad.InsertIndex, 0u);
  // Put back, it joins its parent under the game's rule.
  ASSERT_TRUE(putCarriedObjectAt(w, 0, -1, 0, {}, one.value));
  EXPECT_EQ(w.carried[0].size(), 2u);
  EXPECT_EQ(w.carried[0][0].Count, 5u);
  EXPECT_TRUE(w.savedObjects->item(split)->Retired);
}

TEST(SavedObjectMoves, TakingTheLastUnitOrAWholeStackKeepsTheIdentity) {
  for (bool whole : {false, true}) {
    World w = savedRegistryWorld();
    TakenObject blade = takeCarriedObject(w, 0, 1, whole, {});
    ASSERT_TRUE(blade.ok);
    EXPECT_EQ(blade.value.Item.ObjectID, kPackBlade);
    EXPECT_EQ(w.carried[0].size(), 1u);
    EXPECT_EQ(w.savedObjects->item(kPackBlade)->InFlight, 1u);
    // Put at a given place, it does not look for a partner and takes its own entry.
    ASSERT_TRUE(putCarriedObjectAt(w, 0, 0, 0, {}, blade.value));
    EXPECT_EQ(w.carried[0][0].Item.ObjectID, kPackBlade);
    EXPECT_EQ(w.savedObjects->Containers[0].Items,
              (std::vector<SavedObjectID>{kPackBlade, kPackStones}));
    EXPECT_EQ(testkit::savedObjectsFault(w), "");
  }
}

TEST(SavedObjectMoves, RefusedTakes) {
  World w = savedRegistryWorld();
  w.carried[0].push_back(ItemStack{ItemInstance{}, 1});
  EXPECT_FALSE(takeCarriedObject(w, 0, 2, true, {}).ok);
  EXPECT_EQ(takeCarriedObject(w, 0, 2, true, {}).value, ItemStack{});
  EXPECT_FALSE(takeCarriedObject(w, 0, 3, true, {}).ok);
  World stale = savedRegistryWorld();
  stale.carried[0][0].Count = 6;  // the registry holds 5
  EXPECT_FALSE(takeCarriedObject(stale, 0, 0, false, {}).ok);
}

TEST(SavedObjectMoves, APackWithoutContainerIsLeftAlone) {
  World w = savedRegistryWorld();
  const SavedObjects before = *w.savedObjects;
  ASSERT_TRUE(syncSavedPack(w, 1));
  EXPECT_EQ(*w.savedObjects, before);
  // The pack with one rebuilds from the stacks, its sum unknown without a load record.
  w.carried[0].push_back(ItemStack{ItemInstance{.Code = 9, .Weight = 4, .WeightPresent = true}, 2});
  ASSERT_TRUE(syncSavedPack(w, 0));
  const SavedObjectContainer& box = w.savedObjects->Containers[0];
  EXPECT_EQ(box.Items, (std::vector<SavedObjectID>{kPackStones, kPackBlade, 0}));
  EXPECT_EQ(box.InsertIndex, 3u);
  EXPECT_EQ(box.Accumulator, 5 * 2 + 3 + 2 * 4);
  EXPECT_EQ(box.Coverage.Unknown & (kUnknownStacking | kUnknownAccumulator),
            kUnknownStacking | kUnknownAccumulator);
}

TEST(SavedObjectMoves, EquipAndUnequipMoveTheRegistryItems) {
  World w = savedRegistryWorld();
  // A worn weapon in slot 1 whose spell effect reads spell 7 at level -2.
  w.carried[0][1].Item.Effects = {{.Kind = kEffectWeaponSpell, .Operand = 0xFFFE0007}};
  w.savedObjects->item(kPackBlade)->Value.Item.Effects = w.carried[0][1].Item.Effects;
  w.savedObjects->Effects.push_back({.ID = 9,
                                     .Origin = {.Kind = SavedOriginGenerated},
                                     .Value = w.carried[0][1].Item.Effects[0]});
  w.savedObjects->item(kPackBlade)->Effects = {9};
  w.savedObjects->NextID = 10;
  ASSERT_EQ(testkit::savedObjectsFault(w), "");

  EXPECT_FALSE(equipSavedNative(w, 0, 1, 1, 1)) << "the displaced slot is the slot";
  ASSERT_TRUE(equipSavedNative(w, 0, 1, 1, 3));
  EXPECT_EQ(w.equipment[0][0].ObjectID, kPackBlade);
  EXPECT_EQ(w.entities[0].WeaponSpell, 7);
  EXPECT_EQ(w.entities[0].WeaponSpellLevel, -2);
  EXPECT_EQ(w.entities[0].WeaponSpellSource, 1);
  // The ring of slot 3 went to the pack.
  EXPECT_TRUE(w.equipment[0][2] == ItemInstance{});
  ASSERT_EQ(w.carried[0].size(), 2u);
  EXPECT_EQ(w.carried[0][1].Item.ObjectID, kWornRing);
  EXPECT_EQ(testkit::savedObjectsFault(w), "");

  EXPECT_FALSE(unequipSavedNative(w, 0, 5)) << "an empty slot";
  ASSERT_TRUE(unequipSavedNative(w, 0, 1));
  EXPECT_TRUE(w.equipment[0][0] == ItemInstance{});
  EXPECT_EQ(w.entities[0].WeaponSpellSource, 0);
  EXPECT_EQ(w.carried[0].back().Item.ObjectID, kPackBlade);
  EXPECT_EQ(testkit::savedObjectsFault(w), "");
}

TEST(SavedObjectMoves, ARemovedUnitsObjectsAreDisposed) {
  World w = savedRegistryWorld();
  w.savedObjects->ItemRoots.push_back({.ID = kPackBlade, .Owner = testkit::externalHandle(3)});
  w.carried[0].pop_back();
  w.savedObjects->Containers[0].Items.pop_back();
  w.scrollCasts.push_back(
      {.Caster = 9, .Item = w.savedObjects->item(kPackBlade)->Value.Item, .Reservation = 3});
  ASSERT_EQ(testkit::savedObjectsFault(w), "");
  ASSERT_TRUE(retireRemovedActorObjects(w, kRegistryUnit));
  const SavedObjects& r = *w.savedObjects;
  EXPECT_TRUE(r.item(kPackStones)->Retired);
  EXPECT_TRUE(r.item(kWornRing)->Retired);
  EXPECT_TRUE(r.effect(testkit::kRingEffect)->Retired);
  EXPECT_FALSE(r.item(kPackBlade)->Retired) << "held under an external root";
  EXPECT_EQ(r.container(testkit::packOf(kRegistryUnit)), nullptr);
  EXPECT_TRUE(r.BookRoots.empty());
  EXPECT_TRUE(r.spell(kBookSpell)->Retired);
  EXPECT_FALSE(r.spell(kBladeSpell)->Retired);

  // Removed from the world, the unit leaves a world whose registry agrees.
  World gone = savedRegistryWorld();
  const EntityID ids[] = {kRegistryUnit};
  auto all = remove(gone, ids);
  ASSERT_TRUE(all.has_value()) << all.error().message();
  EXPECT_TRUE(*all);
  EXPECT_EQ(gone.entities.size(), 1u);
  EXPECT_TRUE(gone.savedObjects->item(kPackBlade)->Retired);
  EXPECT_EQ(testkit::savedObjectsFault(gone), "");

  // With another item left in flight the registry cannot be settled: the unit stays.
  World stuck = savedRegistryWorld();
  ASSERT_TRUE(
      stuck.savedObjects->TakeWholeAt(testkit::kSackPotions, testkit::sackOf(testkit::kGroundSack),
                                      0, stuck.savedObjects->item(testkit::kSackPotions)->Value));
  const SavedObjects before = *stuck.savedObjects;
  EXPECT_FALSE(retireRemovedActorObjects(stuck, kRegistryUnit));
  auto kept = remove(stuck, ids);
  ASSERT_TRUE(kept.has_value());
  EXPECT_FALSE(*kept);
  EXPECT_EQ(stuck.entities.size(), 2u);
  EXPECT_EQ(*stuck.savedObjects, before);
}

TEST(SavedObjectMoves, ABodyWhoseObjectsCannotRetireStaysAndIsCounted) {
  for (bool stray : {false, true}) {
    World w = savedRegistryWorld();
    Entity& body = w.entities[1];
    // Felled far past its last stage, with its dwell over: torn down and removed at once.
    body.HP = -700;
    body.Decay = 1;
    body.Dwell = 0;
    if (stray) {
      // An item left in flight keeps the registry from settling any removal.
      const ItemStack potions = w.savedObjects->item(testkit::kSackPotions)->Value;
      ASSERT_TRUE(w.savedObjects->TakeWholeAt(testkit::kSackPotions,
                                              testkit::sackOf(testkit::kGroundSack), 0, potions));
    }
    // Kept, it is counted on the tick its removal is refused.
    std::uint32_t counted = 0;
    for (int tick = 0; tick < 3; ++tick) {
      const Result<StepReport> r = StepReported(w, {});
      ASSERT_TRUE(r) << r.error().message();
      counted += r->diagnostics.unretiredBodies;
    }
    EXPECT_EQ(w.entities.size(), stray ? 2u : 1u);
    EXPECT_EQ(counted, stray ? 1u : 0u);
  }
}

// The first game's session decay removes a torn-down body at the upkeep phase of an even cycle;
// kept because its objects cannot be retired, it is counted on that tick.
TEST(SavedObjectMoves, ABodyTheSessionDecayCannotRemoveIsCounted) {
  for (bool stray : {false, true}) {
    World w = savedRegistryWorld();
    ASSERT_EQ(w.game.tickClock, 0) << "a world on the first game's clock";
    Entity& body = w.entities[1];
    // Torn down already and one point from its last stage.
    body.HP = -600;
    body.Decay = 4;
    body.CorpseDecayed = true;
    if (stray) {
      const ItemStack potions = w.savedObjects->item(testkit::kSackPotions)->Value;
      ASSERT_TRUE(w.savedObjects->TakeWholeAt(testkit::kSackPotions,
                                              testkit::sackOf(testkit::kGroundSack), 0, potions));
    }
    std::vector<std::uint32_t> counted_at;
    for (std::uint32_t tick = 0; tick < 16; ++tick) {
      const Result<StepReport> r = StepReported(w, {});
      ASSERT_TRUE(r) << r.error().message();
      if (r->diagnostics.unretiredBodies != 0) counted_at.push_back(tick);
      if (tick < 12) {
        ASSERT_EQ(w.entities.size(), 2u) << "removed before the upkeep phase";
      }
    }
    EXPECT_EQ(w.entities.size(), stray ? 2u : 1u) << stray;
    EXPECT_EQ(counted_at, stray ? std::vector<std::uint32_t>{12} : std::vector<std::uint32_t>{})
        << stray;
    if (stray) {
      EXPECT_EQ(w.entities[1].HP, -601) << "decayed, then kept";
    }
  }
}

TEST(SavedObjectMoves, SessionObjectsAndSpells) {
  World w = savedRegistryWorld();
  TakenObject blade = takeCarriedObject(w, 0, 1, true, {});
  ASSERT_TRUE(blade.ok);
  auto handle = w.savedObjects->ReserveExternal(kPackBlade);
  ASSERT_TRUE(handle.has_value());
  const std::uint64_t wrong[] = {*handle + 1};
  EXPECT_FALSE(retireSessionObject(w, wrong, blade.value.Item));
  EXPECT_FALSE(w.savedObjects->item(kPackBlade)->Retired);
  const std::uint64_t right[] = {*handle};
  ASSERT_TRUE(retireSessionObject(w, right, blade.value.Item));
  EXPECT_TRUE(w.savedObjects->item(kPackBlade)->Retired);
  EXPECT_TRUE(w.savedObjects->spell(kBladeSpell)->Retired);
  EXPECT_TRUE(retireSessionObject(w, {}, ItemInstance{.Code = 5})) << "an unbound value";

  World s = savedRegistryWorld();
  ItemInstance worn = s.carried[0][1].Item;
  const SourceItemSpell fire{.Present = true, .ID = 6, .Range = 2, .ManaCost = 4};
  ASSERT_TRUE(replaceObjectSpell(s, worn, fire));
  EXPECT_EQ(worn.SourceEquipment.Spell, fire);
  EXPECT_EQ(s.carried[0][1].Item.SourceEquipment.Spell, fire);
  const SavedObjectID new_spell = s.savedObjects->item(kPackBlade)->Spell;
  EXPECT_NE(new_spell, kBladeSpell);
  EXPECT_EQ(s.savedObjects->spell(new_spell)->Value, fire);
  EXPECT_TRUE(s.savedObjects->spell(kBladeSpell)->Retired);
  EXPECT_EQ(testkit::savedObjectsFault(s), "");
  ItemInstance stale = worn;
  stale.Price = 1;
  EXPECT_FALSE(replaceObjectSpell(s, stale, SourceItemSpell{}));
}

TEST(SavedObjectMoves, ASplitSpellIsCompletedFromTheSpellTable) {
  for (bool listed : {true, false}) {
    World w = savedRegistryWorld();
    w.carried[0][1].Count = 2;
    w.savedObjects->item(kPackBlade)->Value.Count = 2;
    if (listed) w.spells.push_back({.ID = 4, .ManaCost = 11, .MaxRange = 6, .Defensive = true});
    TakenObject one = takeCarriedObject(w, 0, 1, false, {});
    ASSERT_TRUE(one.ok);
    const SavedItemObject& split = *w.savedObjects->item(one.value.Item.ObjectID);
    const SourceItemSpell& v = w.savedObjects->spell(split.Spell)->Value;
    EXPECT_EQ((split.Coverage.Unknown & kUnknownSpellValue) != 0, !listed);
    if (listed) {
      const SourceItemSpell full{
          .Present = true, .ID = 4, .Range = 6, .Defensive = 1, .ManaCost = 11};
      EXPECT_EQ(v, full);
      EXPECT_EQ(one.value.Item.SourceEquipment.Spell, full);
    } else {
      EXPECT_EQ(v.Range, 0);
    }
  }
}

}  // namespace
}  // namespace vellmark::sim
