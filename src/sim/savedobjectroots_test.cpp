#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/savedobjects.h"
#include "testkit/savedobjects_builder.h"

namespace vellmark::sim {
namespace {

using namespace testkit;

TEST(SavedObjectRoots, LocationsListSlotsThenRoots) {
  SavedObjects r = savedRegistry();
  r.Containers[0].Items.push_back(kWornRing);
  r.Containers[1].Items.insert(r.Containers[1].Items.begin(), kWornRing);
  const std::vector<SavedItemLocation> want = {
      {packOf(kRegistryUnit), 2}, {sackOf(kGroundSack), 0}, {wornSlot(kRegistryUnit, 3), 0}};
  EXPECT_EQ(r.Locations(kWornRing), want);
  EXPECT_EQ(r.rootCount(kWornRing), 3u);
  r.item(kWornRing)->InFlight = 2;
  EXPECT_EQ(r.rootCount(kWornRing), 5u);
  EXPECT_TRUE(r.Locations(0).empty());

  auto only = r.uniqueLocation(kWornRing, sackOf(kGroundSack));
  ASSERT_TRUE(only);
  EXPECT_EQ(only->Index, 0u);
  r.Containers[1].Items.push_back(kWornRing);
  for (const SavedObjectOwner& owner : {sackOf(kGroundSack), packOf(kRegistryUnit + 1)}) {
    auto none = r.uniqueLocation(kWornRing, owner);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "sim: item source requires an exact occurrence");
  }
}

TEST(SavedObjectRoots, HasLocationAsksTheContainerFirst) {
  SavedObjects r = savedRegistry();
  EXPECT_TRUE(r.HasRoot(kWornRing, wornSlot(kRegistryUnit, 3)));
  EXPECT_FALSE(r.HasLocation(kWornRing, wornSlot(kRegistryUnit, 3), 3));
  EXPECT_FALSE(r.HasRoot(0, wornSlot(kRegistryUnit, 3)));
  EXPECT_TRUE(r.HasLocation(kPackBlade, packOf(kRegistryUnit), 1));
  EXPECT_FALSE(r.HasLocation(kPackBlade, packOf(kRegistryUnit), 2));
  // A root whose owner is also a container's is answered by the container's slot 0.
  r.ItemRoots.push_back({.ID = kPackBlade, .Owner = packOf(kRegistryUnit)});
  EXPECT_FALSE(r.HasRoot(kPackBlade, packOf(kRegistryUnit)));
  EXPECT_TRUE(r.HasRoot(kPackStones, packOf(kRegistryUnit)));
}

TEST(SavedObjectRoots, SessionHandleOfAnItemHeldOutside) {
  SavedObjects r = savedRegistry();
  ASSERT_TRUE(r.addRoot(kWornRing, externalHandle(50)));
  EXPECT_EQ(r.sessionHandle(kWornRing), 50u);
  ASSERT_TRUE(r.addRoot(kWornRing, externalHandle(60)));
  const std::uint64_t sixty[] = {60}, seventy[] = {70}, both[] = {50, 60};
  EXPECT_EQ(r.sessionHandle(kWornRing), 0u);
  EXPECT_EQ(r.sessionHandle(kWornRing, sixty), 60u);
  EXPECT_EQ(r.sessionHandle(kWornRing, seventy), 0u);
  EXPECT_EQ(r.sessionHandle(kWornRing, both), 0u);
  EXPECT_EQ(r.sessionHandle(kPackStones), 0u);
}

TEST(SavedObjectRoots, AddRootKeepsTheRootOrder) {
  SavedObjects r;
  r.ItemRoots.clear();
  const SavedObjectOwner owners[] = {externalHandle(9), wornSlot(8, 2), externalHandle(3),
                                     wornSlot(2, 12), wornSlot(8, 1)};
  for (const SavedObjectOwner& o : owners) ASSERT_TRUE(r.addRoot(1, o));
  std::vector<SavedObjectOwner> got;
  for (const SavedItemRoot& root : r.ItemRoots) got.push_back(root.Owner);
  const std::vector<SavedObjectOwner> want = {wornSlot(2, 12), wornSlot(8, 1), wornSlot(8, 2),
                                              externalHandle(3), externalHandle(9)};
  EXPECT_EQ(got, want);

  struct Case {
    SavedObjectOwner owner;
    std::string want;
  };
  const Case refused[] = {
      {wornSlot(8, 2), "sim: occupied item root"},
      {packOf(8), "sim: invalid item root owner"},
      {wornSlot(8, 13), "sim: invalid item root owner"},
      {{.Kind = SavedOwnerInFlight}, "sim: invalid item root owner"},
  };
  for (const Case& c : refused) {
    auto st = r.addRoot(2, c.owner);
    ASSERT_FALSE(st) << c.want;
    EXPECT_EQ(st.error().message(), c.want);
  }
  EXPECT_EQ(r.ItemRoots.size(), 5u);
  SavedRegistry absent;
  auto st = AddItemRoot(absent, 1, wornSlot(1, 1));
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "sim: absent item registry");

  const SavedItemRoot a{.ID = 4, .Owner = wornSlot(1, 1)}, b{.ID = 5, .Owner = wornSlot(1, 1)};
  EXPECT_EQ(savedRootCompare(a, b), -1);
  EXPECT_EQ(savedRootCompare(b, a), 1);
  EXPECT_EQ(savedRootCompare(a, a), 0);
}

TEST(SavedObjectRoots, ChildLivenessFollowsReferences) {
  SavedObjects r = savedRegistry();
  r.ItemRoots.clear();
  r.item(kWornRing)->Retired = true;
  r.item(kPackBlade)->Retired = true;
  r.Containers[0].Items = {kPackStones};
  r.RefreshChildLiveness();
  EXPECT_TRUE(r.effect(kRingEffect)->Retired);
  EXPECT_TRUE(r.spell(kBladeSpell)->Retired);
  EXPECT_FALSE(r.spell(kBookSpell)->Retired);  // held by the book alone
  EXPECT_FALSE(r.Validate()) << r.Validate()->message();

  r.effect(kRingEffect)->ExternalReferences = 1;
  r.item(kPackBlade)->Retired = false;
  r.Containers[0].Items = {kPackStones, kPackBlade};
  r.RefreshChildLiveness();
  EXPECT_FALSE(r.effect(kRingEffect)->Retired);
  EXPECT_FALSE(r.spell(kBladeSpell)->Retired);
  EXPECT_FALSE(r.Validate()) << r.Validate()->message();
}

// A legacy registry: one carried item (unit 7's pack lists it), one worn in slot 3, one in
// flight.
SavedObjects legacyRegistry() {
  SavedObjects r;
  r.Version = 1;
  r.NextID = 4;
  SavedItemObject carried = savedItemOf(savedStack(1, 0x0201, 2));
  carried.Owner = packOf(7);
  SavedItemObject worn = savedItemOf(savedStack(2, 0x0105, 1));
  worn.Owner = wornSlot(7, 3);
  SavedItemObject flying = savedItemOf(savedStack(3, 0x0301, 1));
  flying.Owner = {.Kind = SavedOwnerInFlight};
  r.Items = {carried, worn, flying};
  r.Containers = {{.Owner = packOf(7), .Present = true, .Items = {1}}};
  return r;
}

TEST(SavedObjectRoots, LegacyOwnersBecomeRoots) {
  SavedObjects r = legacyRegistry();
  ASSERT_TRUE(r.MigrateLegacyOwners());
  EXPECT_EQ(r.Version, 2u);
  EXPECT_EQ(r.Containers, legacyRegistry().Containers);
  const std::vector<SavedItemRoot> roots = {{.ID = 2, .Owner = wornSlot(7, 3)}};
  EXPECT_EQ(r.ItemRoots, roots);
  EXPECT_EQ(r.item(3)->InFlight, 1u);
  for (const SavedItemObject& it : r.Items) EXPECT_EQ(it.Owner, SavedObjectOwner{}) << it.ID;
  EXPECT_FALSE(r.Validate());

  SavedObjects retired = legacyRegistry();
  retired.Items[2].Owner = {.Kind = SavedOwnerRetired};
  ASSERT_TRUE(retired.MigrateLegacyOwners());
  EXPECT_TRUE(retired.item(3)->Retired);
  EXPECT_EQ(retired.item(3)->InFlight, 0u);
}

TEST(SavedObjectRoots, LegacyMigrationRefusals) {
  struct Case {
    const char* name;
    std::function<void(SavedObjects&)> damage;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"already current", [](SavedObjects& r) { r.Version = 2; },
       "sim: expected legacy item ownership"},
      {"current roots present",
       [](SavedObjects& r) { r.ItemRoots = {{.ID = 2, .Owner = wornSlot(7, 4)}}; },
       "sim: legacy registry has current roots"},
      {"an item without owner", [](SavedObjects& r) { r.Items[0].Owner = {}; },
       "sim: invalid legacy item owner"},
      {"a retired item", [](SavedObjects& r) { r.Items[1].Retired = true; },
       "sim: invalid legacy item owner"},
      {"an item in flight", [](SavedObjects& r) { r.Items[1].InFlight = 1; },
       "sim: invalid legacy item owner"},
      {"an invalid owner", [](SavedObjects& r) { r.Items[1].Owner.Slot = 0; },
       "sim: invalid legacy item owner"},
      {"a pack listing another unit's item", [](SavedObjects& r) { r.Items[0].Owner = packOf(8); },
       "sim: conflicting legacy item ownership"},
      {"an item listed twice", [](SavedObjects& r) { r.Containers[0].Items.push_back(1); },
       "sim: conflicting legacy item ownership"},
      {"a carried item no pack lists", [](SavedObjects& r) { r.Containers[0].Items.clear(); },
       "sim: legacy item lacks its container"},
      {"two items in one worn slot", [](SavedObjects& r) { r.Items[2].Owner = wornSlot(7, 3); },
       "sim: occupied item root"},
      {"the result does not validate", [](SavedObjects& r) { r.Items[2].Value.Count = 0; },
       "sim: saved item 3 has conflicting value"},
  };
  for (const Case& c : cases) {
    SavedObjects r = legacyRegistry();
    c.damage(r);
    const SavedObjects before = r;
    auto st = r.MigrateLegacyOwners();
    ASSERT_FALSE(st) << c.name;
    EXPECT_EQ(st.error().message(), c.want) << c.name;
    EXPECT_EQ(r, before) << c.name;
  }
}

}  // namespace
}  // namespace vellmark::sim
