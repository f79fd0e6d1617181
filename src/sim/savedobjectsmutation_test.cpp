#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/savedobjects.h"
#include "testkit/savedobjects_builder.h"

namespace vellmark::sim {
namespace {

using namespace testkit;

const SavedObjectOwner kPack = packOf(kRegistryUnit);
const SavedObjectOwner kRingSlot = wornSlot(kRegistryUnit, 3);

ItemStack valueOf(const SavedObjects& r, SavedObjectID id) {
  return r.item(id)->Value;
}

// One of the five stones at pack slot 2.
TEST(SavedObjectMoves, TakeOneSplitsAStackKeepingItsIdentity) {
  SavedObjects r = savedRegistry();
  r.Containers[0].Items = {kPackBlade, 0, kPackStones};
  auto unit = r.TakeOne(kPackStones, kPack, valueOf(r, kPackStones));
  ASSERT_TRUE(unit) << unit.error().message();
  EXPECT_EQ(*unit, 9u);
  EXPECT_EQ(r.NextID, 10u);
  const SavedItemObject& stones = *r.item(kPackStones);
  EXPECT_EQ(stones.Value.Count, 4u);
  EXPECT_EQ(r.Containers[0].Items, (std::vector<SavedObjectID>{kPackBlade, 0, kPackStones}));
  EXPECT_EQ(r.Containers[0].InsertIndex, 2u);
  EXPECT_EQ(r.Containers[0].Accumulator, 13 - 2);
  const SavedItemObject& split = *r.item(9);
  EXPECT_EQ(split.Origin, (SavedObjectOrigin{SavedOriginSplit, kPackStones}));
  EXPECT_EQ(split.Value.Count, 1u);
  EXPECT_EQ(split.Value.Item.ObjectID, 9u);
  EXPECT_EQ(split.InFlight, 1u);
  EXPECT_EQ(split.Coverage.Unknown, 0x9ffu);
  EXPECT_TRUE(r.Locations(9).empty());
}

TEST(SavedObjectMoves, SplittingAnEnchantedWeaponCopiesItsEffectsAndSpell) {
  SavedObjects r = savedRegistry();
  // The blade, with the ring's kind of effect, becomes a stack of three worn nowhere else.
  SavedItemObject& blade = *r.item(kPackBlade);
  blade.Value.Count = 3;
  blade.Value.Item.Effects = {{.Kind = 9, .Operand = 2}};
  blade.Effects = {9};
  blade.F47 = 5;
  blade.Token.Identity = 77;
  r.Effects.push_back({.ID = 9,
                       .Origin = {SavedOriginOriginal},
                       .Token = {.Identity = 12},
                       .Value = {.Kind = 9, .Operand = 2},
                       .ExternalReferences = 2});
  r.NextID = 10;
  ASSERT_FALSE(r.Validate()) << r.Validate()->message();
  auto unit = r.TakeOneAt(kPackBlade, kPack, 1, valueOf(r, kPackBlade));
  ASSERT_TRUE(unit) << unit.error().message();
  // Minted in order: the item, its effect, its spell.
  EXPECT_EQ(*unit, 10u);
  const SavedItemObject& split = *r.item(10);
  EXPECT_EQ(split.Effects, std::vector<SavedObjectID>{11});
  EXPECT_EQ(split.Spell, 12u);
  EXPECT_EQ(split.F47, 0);
  EXPECT_EQ(split.Token.Identity, 0u);
  EXPECT_EQ(split.Coverage.Unknown, 0x9ffu | 0x2000u);
  const SourceItemSpell reduced{.Present = true, .ID = 4};
  EXPECT_EQ(split.Value.Item.SourceEquipment.Spell, reduced);
  const SavedEffectObject& fx = *r.effect(11);
  EXPECT_EQ(fx.Origin, (SavedObjectOrigin{SavedOriginSplit, 9}));
  EXPECT_EQ(fx.Token.Identity, 0u);
  EXPECT_EQ(fx.ExternalReferences, 0u);
  EXPECT_EQ(fx.Coverage.Unknown, 0x80u);
  const SavedSpellObject& spell = *r.spell(12);
  EXPECT_EQ(spell.Origin, (SavedObjectOrigin{SavedOriginSplit, kBladeSpell}));
  EXPECT_EQ(spell.Value, reduced);
  EXPECT_EQ(spell.This, 0u);
  EXPECT_EQ(spell.Coverage.Unknown, 0x2080u);
  EXPECT_EQ(r.item(kPackBlade)->Value.Count, 2u);
  EXPECT_EQ(r.Containers[0].Accumulator, 13 - 3);
}

TEST(SavedObjectMoves, TakesOfAWholeStack) {
  // A stack of one taken one unit at a time leaves whole, keeping its identity.
  SavedObjects r = savedRegistry();
  auto blade = r.TakeOne(kPackBlade, kPack, valueOf(r, kPackBlade));
  ASSERT_TRUE(blade);
  EXPECT_EQ(*blade, kPackBlade);
  EXPECT_EQ(r.Containers[0].Items, std::vector<SavedObjectID>{kPackStones});
  EXPECT_EQ(r.Containers[0].Accumulator, 10);
  EXPECT_EQ(r.item(kPackBlade)->InFlight, 1u);
  EXPECT_EQ(r.NextID, 9u);
  // A worn stack leaves whole, freeing its root; the potions' unknown weight marks the sack.
  auto ring = r.TakeWhole(kWornRing, kRingSlot, valueOf(r, kWornRing));
  ASSERT_TRUE(ring);
  EXPECT_TRUE(r.ItemRoots.empty());
  auto potions = r.TakeWhole(kSackPotions, sackOf(kGroundSack), valueOf(r, kSackPotions));
  ASSERT_TRUE(potions);
  EXPECT_EQ(r.Containers[1].Coverage.Unknown, kUnknownAccumulator);
  EXPECT_TRUE(r.Containers[1].Items.empty());
}

TEST(SavedObjectMoves, RefusedTakesLeaveTheRegistry) {
  struct Case {
    const char* name;
    std::function<void(SavedObjects&)> prepare;
    std::function<Status(SavedObjects&)> take;
    std::string want;
  };
  auto one = [](SavedObjectID id, SavedObjectOwner owner, std::uint32_t index) {
    return [=](SavedObjects& r) -> Status {
      ItemStack v = r.item(id) ? r.item(id)->Value : ItemStack{};
      VM_CHECK(r.TakeOneAt(id, owner, index, v));
      return {};
    };
  };
  const std::vector<Case> cases = {
      {"a count that differs", [](SavedObjects&) {},
       [](SavedObjects& r) -> Status {
         ItemStack v = r.item(kPackStones)->Value;
         v.Count = 4;
         VM_CHECK(r.TakeWholeAt(kPackStones, kPack, 0, v));
         return {};
       },
       "sim: stale saved item take"},
      {"the wrong slot", [](SavedObjects&) {}, one(kPackStones, kPack, 1),
       "sim: stale saved item take"},
      {"a missing item", [](SavedObjects&) {}, one(99, kPack, 0), "sim: stale saved item take"},
      {"one of a worn stack",
       [](SavedObjects& r) { r.item(kWornRing)->Value.Count = 3; }, one(kWornRing, kRingSlot, 0),
       "sim: cannot split worn item"},
      {"an item held outside",
       [](SavedObjects& r) { r.ItemRoots[0].Owner = externalHandle(5); },
       one(kWornRing, externalHandle(5), 0), "sim: take requires a live world root"},
      {"no occurrence under the owner", [](SavedObjects&) {},
       [](SavedObjects& r) -> Status {
         VM_CHECK(r.TakeWhole(kPackStones, packOf(8), r.item(kPackStones)->Value));
         return {};
       },
       "sim: item source requires an exact occurrence"},
      {"identities exhausted",
       [](SavedObjects& r) {
         r.NextID = ~SavedObjectID{0};
       },
       one(kPackStones, kPack, 0), "sim: saved object IDs exhausted"},
  };
  for (const Case& c : cases) {
    SavedObjects r = savedRegistry();
    c.prepare(r);
    const SavedObjects before = r;
    auto st = c.take(r);
    ASSERT_FALSE(st) << c.name;
    EXPECT_EQ(st.error().message(), c.want) << c.name;
    EXPECT_EQ(r, before) << c.name;
  }
}

TEST(SavedObjectMoves, InsertWithoutPartnerGoesToTheInsertionPoint) {
  SavedObjects r = savedRegistry();
  ASSERT_TRUE(r.TakeWhole(kWornRing, kRingSlot, valueOf(r, kWornRing)));
  r.Containers[0].Items = {kPackStones, kPackBlade, 0, 0};
  r.Containers[0].InsertIndex = 9;
  auto at = r.insertSelectedAt(kWornRing, kPack, SavedMergeNever, 0, false);
  ASSERT_TRUE(at) << at.error().message();
  EXPECT_EQ(*at, (SavedInsertion{kWornRing, 4}));
  EXPECT_EQ(r.Containers[0].Items.back(), kWornRing);
  EXPECT_EQ(r.Containers[0].InsertIndex, 9u);
  EXPECT_EQ(r.Containers[0].Accumulator, 13);  // the ring's weight is unknown:
  EXPECT_EQ(r.Containers[0].Coverage.Unknown, kUnknownAccumulator);
  // The empty slots passed over leave the ring's stacking unknown.
  EXPECT_EQ(r.item(kWornRing)->Coverage.Unknown, kUnknownStacking);
  EXPECT_EQ(r.item(kWornRing)->InFlight, 0u);

  ASSERT_TRUE(r.TakeWhole(kWornRing, kPack, valueOf(r, kWornRing)));
  EXPECT_EQ(r.Containers[0].InsertIndex, 4u);
  auto worn = r.Insert(kWornRing, wornSlot(kRegistryUnit, 5), SavedMergeNever);
  ASSERT_TRUE(worn);
  EXPECT_TRUE(r.HasRoot(kWornRing, wornSlot(kRegistryUnit, 5)));
}

TEST(SavedObjectMoves, ASplitUnitJoinsItsParentUnlessTheParentLivesElsewhere) {
  SavedObjects r = savedRegistry();
  auto unit = r.TakeOne(kPackStones, kPack, valueOf(r, kPackStones));
  ASSERT_TRUE(unit);
  auto joined = r.insertSelectedAt(*unit, kPack, SavedMergeNative, 0, false);
  ASSERT_TRUE(joined) << joined.error().message();
  EXPECT_EQ(*joined, (SavedInsertion{kPackStones, 0}));
  EXPECT_EQ(r.item(kPackStones)->Value.Count, 5u);
  EXPECT_TRUE(r.item(*unit)->Retired);
  EXPECT_EQ(r.Containers[0].Accumulator, 13);

  // With the parent also in the sack, it is passed over and the unit gets its own slot.
  SavedObjects two = savedRegistry();
  two.Containers[1].Items.push_back(kPackStones);
  unit = two.TakeOne(kPackStones, kPack, valueOf(two, kPackStones));
  ASSERT_TRUE(unit);
  joined = two.insertSelectedAt(*unit, kPack, SavedMergeNative, 0, false);
  ASSERT_TRUE(joined) << joined.error().message();
  EXPECT_EQ(*joined, (SavedInsertion{*unit, 0}));
  EXPECT_EQ(two.Containers[0].Items, (std::vector<SavedObjectID>{*unit, kPackStones, kPackBlade}));
  EXPECT_EQ(two.item(kPackStones)->Value.Count, 4u);
}

TEST(SavedObjectMoves, MergePoliciesAndTheirCoverage) {
  // An in-flight stone stack of 3 with the ring's effect meets the pack's stones: the game's
  // rule and the code rule disagree once effects differ.
  struct Case {
    const char* name;
    SavedMergePolicy policy;
    bool with_effect;
    SavedObjectID selected;
    bool only_selected;
    SavedObjectID want_holder;
    SavedObjectUnknown want_bits;  // on the surviving stack
  };
  const Case cases[] = {
      {"native join", SavedMergeNative, false, 0, false, kPackStones, 0},
      {"never: the code rule would have joined", SavedMergeNever, false, 0, false, 9,
       kUnknownStacking},
      {"by code", SavedMergeByCode, false, 0, false, kPackStones, 0},
      {"by code refuses an enchanted stone", SavedMergeByCode, true, 0, false, 9, 0},
      {"only the selected partner", SavedMergeNative, false, kPackBlade, true, 9, 0},
  };
  for (const Case& c : cases) {
    SavedObjects r = savedRegistry();
    ItemStack v = savedStack(9, 0x0201, 3, 2);
    SavedItemObject stones = savedItemOf(v);
    stones.InFlight = 1;
    if (c.with_effect) {
      stones.Value.Item.Effects = {{.Kind = 6, .Operand = 1}};
      stones.Effects = {10};
      r.Effects.push_back(
          {.ID = 10, .Origin = {SavedOriginOriginal}, .Value = {.Kind = 6, .Operand = 1}});
    }
    r.Items.push_back(stones);
    r.NextID = 11;
    ASSERT_FALSE(r.Validate()) << c.name << ": " << r.Validate()->message();
    auto at = r.insertSelectedAt(9, kPack, c.policy, c.selected, c.only_selected);
    ASSERT_TRUE(at) << c.name << ": " << at.error().message();
    EXPECT_EQ(at->ID, c.want_holder) << c.name;
    EXPECT_EQ(r.item(c.want_holder)->Coverage.Unknown, c.want_bits) << c.name;
    EXPECT_EQ(r.Containers[0].Accumulator, 13 + 6) << c.name;
    if (c.want_holder == kPackStones) {
      EXPECT_EQ(r.item(kPackStones)->Value.Count, 8u) << c.name;
      EXPECT_TRUE(r.item(9)->Retired) << c.name;
    }
  }
}

TEST(SavedObjectMoves, JoinsCarryTheirMarks) {
  // Two stacks of kind 1 with the same effects join under the game's rule, not the code rule.
  SavedObjects r = savedRegistry();
  SavedItemObject& ring = *r.item(kWornRing);
  ring.Value.Count = 65535;
  ring.Value.Item.WeightPresent = false;
  SavedItemObject other = ring;
  other.ID = other.Value.Item.ObjectID = 9;
  other.Value.Count = 1;
  other.Effects = {10};
  other.InFlight = 1;
  other.Token.T08 = 4;
  other.Coverage.Unknown = kUnknownPickupStamp;
  r.Items.push_back(other);
  r.Effects.push_back({.ID = 10, .Origin = {SavedOriginOriginal}, .Value = r.Effects[0].Value});
  r.ItemRoots.clear();
  r.Containers[0].Items.push_back(kWornRing);
  r.NextID = 11;
  ASSERT_FALSE(r.Validate()) << r.Validate()->message();
  auto at = r.Insert(9, kPack, SavedMergeNative);
  ASSERT_TRUE(at) << at.error().message();
  EXPECT_EQ(*at, kWornRing);
  const SavedItemObject& held = *r.item(kWornRing);
  EXPECT_EQ(held.Value.Count, 65536u);
  EXPECT_EQ(held.Token.T08, 4u);
  EXPECT_EQ(held.Coverage.Unknown,
            kUnknownWideCount | kUnknownStacking | kUnknownPickupStamp);
  EXPECT_TRUE(r.effect(10)->Retired);
  EXPECT_FALSE(r.effect(kRingEffect)->Retired);
}

TEST(SavedObjectMoves, RefusedInsertions) {
  struct Case {
    const char* name;
    SavedObjectID id;
    SavedObjectOwner owner;
    SavedMergePolicy policy;
    std::string want;
  };
  const Case cases[] = {
      {"not in flight", kPackStones, kPack, SavedMergeNever, "sim: invalid saved item insertion"},
      {"a policy above 2", kWornRing, kPack, 3, "sim: invalid saved item insertion"},
      {"an invalid owner", kWornRing, wornSlot(1, 0), SavedMergeNever,
       "sim: invalid saved object owner"},
      {"merging into a worn slot", kWornRing, kRingSlot, SavedMergeNative,
       "sim: equipment insertion cannot merge"},
      {"an occupied worn slot", kWornRing, wornSlot(kRegistryUnit, 4), SavedMergeNever,
       "sim: occupied item root"},
      {"no pack", kWornRing, packOf(8), SavedMergeNever, "sim: missing saved destination container"},
      {"an absent pack", kWornRing, packOf(9), SavedMergeNever,
       "sim: missing saved destination container"},
      {"an external handle", kWornRing, externalHandle(3), SavedMergeNever,
       "sim: missing saved destination container"},
  };
  for (const Case& c : cases) {
    SavedObjects r = savedRegistry();
    ASSERT_TRUE(r.TakeWhole(kWornRing, kRingSlot, valueOf(r, kWornRing)));
    r.ItemRoots = {{.ID = kPackBlade, .Owner = wornSlot(kRegistryUnit, 4)}};
    r.Containers[0].Items = {kPackStones, kPackBlade};
    r.Containers.push_back({.Owner = packOf(9)});
    ASSERT_FALSE(r.Validate()) << r.Validate()->message();
    const SavedObjects before = r;
    auto st = r.Insert(c.id, c.owner, c.policy);
    ASSERT_FALSE(st) << c.name;
    EXPECT_EQ(st.error().message(), c.want) << c.name;
    EXPECT_EQ(r, before) << c.name;
  }
}

TEST(SavedObjectMoves, AJoinThatWrapsToZeroIsRefused) {
  SavedObjects r = savedRegistry();
  r.item(kPackStones)->Value.Count = 0xFFFFFFFF;
  r.item(kPackStones)->Coverage.Unknown = kUnknownWideCount;
  SavedItemObject stone = savedItemOf(savedStack(9, 0x0201, 1, 2));
  stone.InFlight = 1;
  r.Items.push_back(stone);
  r.NextID = 10;
  const SavedObjects before = r;
  auto st = r.Insert(9, kPack, SavedMergeByCode);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "sim: saved merge would create an invalid zero native count");
  EXPECT_EQ(r, before);
}

TEST(SavedObjectMoves, DisposalRetiresTheLastOccurrence) {
  SavedObjects r = savedRegistry();
  r.Containers[1].Items.push_back(kWornRing);
  ASSERT_TRUE(r.TakeWhole(kWornRing, kRingSlot, valueOf(r, kWornRing)));
  ASSERT_TRUE(r.Dispose(kWornRing));
  EXPECT_FALSE(r.item(kWornRing)->Retired);  // still in the sack
  EXPECT_EQ(r.item(kWornRing)->InFlight, 0u);
  ASSERT_TRUE(r.TakeWhole(kWornRing, sackOf(kGroundSack), valueOf(r, kWornRing)));
  ASSERT_TRUE(r.Dispose(kWornRing));
  EXPECT_TRUE(r.item(kWornRing)->Retired);
  EXPECT_TRUE(r.effect(kRingEffect)->Retired);
  auto again = r.Dispose(kWornRing);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "sim: disposal requires an in-flight occurrence");
}

TEST(SavedObjectMoves, AbsorbingValuesAndObjects) {
  SavedObjects r = savedRegistry();
  ItemStack loose = savedStack(0, 0x0201, 4, 2);
  ASSERT_TRUE(r.mutate([&](SavedObjects& k) { return k.absorbValue(kPackStones, loose, 8); }));
  EXPECT_EQ(r.item(kPackStones)->Value.Count, 9u);
  EXPECT_EQ(r.item(kPackStones)->Token.T08, 8u);
  EXPECT_EQ(r.Containers[0].Accumulator, 13 + 8);
  EXPECT_EQ(r.item(kPackStones)->Coverage.Unknown, 0u);

  // A bound stone stack taken from the sack joins the pack's stones.
  SavedItemObject stones = savedItemOf(savedStack(9, 0x0201, 2, 2));
  stones.Token.T08 = 1;
  stones.Coverage.Unknown = kUnknownPickupStamp;
  r.Items.push_back(stones);
  r.Containers[1].Items.push_back(9);
  r.NextID = 10;
  ASSERT_TRUE(r.TakeWhole(9, sackOf(kGroundSack), valueOf(r, 9)));
  ASSERT_TRUE(r.mutate(
      [&](SavedObjects& k) { return k.absorbObject(kPackStones, 9, k.item(9)->Value); }));
  EXPECT_TRUE(r.item(9)->Retired);
  EXPECT_EQ(r.item(kPackStones)->Value.Count, 11u);
  EXPECT_EQ(r.item(kPackStones)->Token.T08, 9u);
  EXPECT_EQ(r.item(kPackStones)->Coverage.Unknown, kUnknownPickupStamp);

  struct Case {
    const char* name;
    std::function<Status(SavedObjects&)> step;
    std::string want;
  };
  const std::vector<Case> refused = {
      {"a value with an identity",
       [](SavedObjects& k) { return k.absorbValue(kPackStones, savedStack(3, 0x0201, 1, 2), 0); },
       "sim: invalid saved value merge"},
      {"a value of another code",
       [](SavedObjects& k) { return k.absorbValue(kPackStones, savedStack(0, 0x0202, 1, 2), 0); },
       "sim: invalid saved value merge"},
      {"an empty value",
       [](SavedObjects& k) { return k.absorbValue(kPackStones, savedStack(0, 0x0201, 0, 2), 0); },
       "sim: invalid saved value merge"},
      {"a retired stack",
       [](SavedObjects& k) { return k.absorbValue(9, savedStack(0, 0x0201, 1, 2), 0); },
       "sim: invalid saved value merge"},
      {"an object not in flight",
       [](SavedObjects& k) { return k.absorbObject(kPackBlade, kPackStones, k.item(1)->Value); },
       "sim: invalid saved object merge"},
      {"an object into itself",
       [](SavedObjects& k) { return k.absorbObject(kPackStones, kPackStones, k.item(1)->Value); },
       "sim: invalid saved object merge"},
  };
  for (const Case& c : refused) {
    const SavedObjects before = r;
    auto st = r.mutate(c.step);
    ASSERT_FALSE(st) << c.name;
    EXPECT_EQ(st.error().message(), c.want) << c.name;
    EXPECT_EQ(r, before) << c.name;
  }
}

TEST(SavedObjectMoves, SackGoldPickupAndRetirement) {
  SavedObjects r = savedRegistry();
  r.item(kSackPotions)->Coverage.Unknown = kUnknownPickupStamp | kUnknownStacking;
  ASSERT_TRUE(r.StampPickup(kGroundSack));
  EXPECT_EQ(r.item(kSackPotions)->Token.T08, 1u);
  EXPECT_EQ(r.item(kSackPotions)->Coverage.Unknown, kUnknownStacking);
  auto missing = r.StampPickup(kPackStones);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "sim: pickup names no live saved Sack");

  auto stale = r.SetSackGold(kGroundSack, 29, 0);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().message(), "sim: stale saved Sack gold");
  ASSERT_TRUE(r.SetSackGold(kGroundSack, 30, 5));
  EXPECT_EQ(r.sack(kGroundSack)->Gold, 5u);

  // A sack with a slot left, even an empty one, stays.
  ASSERT_TRUE(r.TakeWhole(kSackPotions, sackOf(kGroundSack), valueOf(r, kSackPotions)));
  ASSERT_TRUE(r.Insert(kSackPotions, kPack, SavedMergeNever));
  r.Containers[1].Items = {0};
  r.Containers[1].Coverage.Unknown = kUnknownStacking | kUnknownAccumulator;
  for (const auto& [gold, slots] : {std::pair{5u, 1}, std::pair{4u, 0}}) {
    SavedObjects k = r;
    if (slots == 0) k.Containers[1].Items.clear();
    auto st = k.RetireSack(kGroundSack, gold);
    ASSERT_FALSE(st) << gold;
    EXPECT_EQ(st.error().message(), "sim: saved Sack retirement requires an expected empty Sack");
  }
  r.Containers[1].Items.clear();
  ASSERT_TRUE(r.RetireSack(kGroundSack, 5));
  EXPECT_TRUE(r.sack(kGroundSack)->Retired);
  EXPECT_EQ(r.sack(kGroundSack)->Gold, 0u);
  EXPECT_TRUE(r.SackRoots.empty());
  EXPECT_EQ(r.container(sackOf(kGroundSack)), nullptr);
}

TEST(SavedObjectMoves, ExternalHandles) {
  SavedObjects r = savedRegistry();
  const ItemStack ring = valueOf(r, kWornRing);
  ASSERT_TRUE(r.TakeWhole(kWornRing, kRingSlot, ring));
  // The next identity, 9, is already a handle: the reservation skips it.
  ASSERT_TRUE(r.TakeWhole(kPackBlade, kPack, valueOf(r, kPackBlade)));
  ASSERT_TRUE(r.ExportExternal(kPackBlade, 9));
  auto handle = r.ReserveExternal(kWornRing);
  ASSERT_TRUE(handle) << handle.error().message();
  EXPECT_EQ(*handle, 10u);
  EXPECT_EQ(r.NextID, 11u);
  EXPECT_EQ(r.sessionHandle(kWornRing), 10u);

  struct Case {
    std::uint64_t handle;
    ItemStack value;
    std::string want;
  };
  ItemStack other = ring;
  other.Count = 2;
  const Case refused[] = {
      {0, ring, "sim: saved session handle missing"},
      {11, ring, "sim: saved session handle missing"},
      {10, other, "sim: stale saved external import"},
  };
  for (const Case& c : refused) {
    auto st = r.ImportExternal(c.handle, c.value);
    ASSERT_FALSE(st) << c.handle;
    EXPECT_EQ(st.error().message(), c.want) << c.handle;
  }
  auto back = r.ImportExternal(10, ring);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, kWornRing);
  EXPECT_EQ(r.item(kWornRing)->InFlight, 1u);
  EXPECT_EQ(r.sessionHandle(kWornRing), 0u);

  auto bad = r.ExportExternal(kWornRing, 0);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "sim: invalid saved external export");
  auto taken = r.ExportExternal(kWornRing, 9);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().message(), "sim: occupied item root");
  auto idle = r.ReserveExternal(kPackStones);
  ASSERT_FALSE(idle);
  EXPECT_EQ(idle.error().message(), "sim: reservation requires an in-flight occurrence");
}

}  // namespace
}  // namespace vellmark::sim
