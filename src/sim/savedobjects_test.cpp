#include "sim/savedobjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/items.h"
#include "testkit/savedobjects_builder.h"

namespace vellmark::sim {
namespace {

using namespace testkit;

std::string faultText(const std::optional<Error>& err) {
  return err ? err->message() : std::string("valid");
}

TEST(SavedObjects, MintIssuesEveryIdentityOnceAndStopsAtTheTop) {
  SavedObjects r;
  r.NextID = 0xFFFFFFFFFFFFFFFEull;
  auto last = r.mint();
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, 0xFFFFFFFFFFFFFFFEull);
  EXPECT_EQ(r.NextID, 0xFFFFFFFFFFFFFFFFull);
  auto none = r.mint();
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "sim: saved object IDs exhausted");
  EXPECT_EQ(r.NextID, 0xFFFFFFFFFFFFFFFFull);
}

TEST(SavedObjects, LookupsFindOnlyTheirOwnTable) {
  SavedObjects r = savedRegistry();
  EXPECT_EQ(r.item(0), nullptr);
  EXPECT_EQ(r.item(kRingEffect), nullptr);
  EXPECT_EQ(r.item(kGroundSack), nullptr);
  EXPECT_EQ(r.item(99), nullptr);
  for (SavedObjectID id : {kPackStones, kWornRing, kPackBlade, kSackPotions}) {
    ASSERT_NE(r.item(id), nullptr) << id;
    EXPECT_EQ(r.item(id)->ID, id);
  }
  ASSERT_NE(r.effect(kRingEffect), nullptr);
  EXPECT_EQ(r.effect(kWornRing), nullptr);
  ASSERT_NE(r.spell(kBookSpell), nullptr);
  EXPECT_EQ(r.spell(kBookSpell)->Value.ID, 2);
  ASSERT_NE(r.sack(kGroundSack), nullptr);
  EXPECT_EQ(r.sack(kSackPotions), nullptr);
  ASSERT_NE(r.container(sackOf(kGroundSack)), nullptr);
  EXPECT_EQ(r.container(sackOf(kGroundSack))->Items, std::vector<SavedObjectID>{kSackPotions});
  // Every field of the owner counts: the same pack with a slot is no container.
  SavedObjectOwner odd = packOf(kRegistryUnit);
  odd.Slot = 1;
  EXPECT_EQ(r.container(odd), nullptr);
  ASSERT_NE(r.bookRoot(kRegistryUnit), nullptr);
  EXPECT_EQ(r.bookRoot(kRegistryUnit + 1), nullptr);
}

TEST(SavedObjects, CopiesShareNothingWithTheRegistry) {
  SavedObjects r = savedRegistry();
  r.Items[0].Value.Item.NativeRecord = NativeItemRecord{.F45 = 3};
  const SavedObjects before = r;

  SavedObjects copy = r.Clone();
  copy.Items[1].Effects.push_back(42);
  copy.Items[1].Value.Item.Effects[0].Operand = 77;
  copy.Items[0].Value.Item.NativeRecord->F45 = 4;
  copy.Containers[0].Items.clear();
  auto [ring, found] = r.Item(kWornRing);
  ASSERT_TRUE(found);
  ring.Value.Count = 9;
  ring.Value.Item.Effects.clear();
  ring.Effects.clear();
  EXPECT_EQ(r, before);

  auto [none, missing] = r.Item(kRingEffect);
  EXPECT_FALSE(missing);
  EXPECT_EQ(none, SavedItemObject{});
  const SavedRegistry absent;
  auto [nothing, absent_found] = Item(absent, kPackStones);
  EXPECT_FALSE(absent_found);
  EXPECT_EQ(nothing, SavedItemObject{});
}

TEST(SavedObjects, MutateCommitsOnlyValidResults) {
  struct Case {
    const char* name;
    std::function<Status(SavedObjects&)> change;
    std::string want;  // empty: committed
  };
  const std::vector<Case> cases = {
      {"the change fails after minting",
       [](SavedObjects& k) -> Status {
         VM_CHECK(k.mint());
         VM_CHECK(k.mint());
         return errs::fail("change refused");
       },
       "change refused"},
      {"the result does not validate",
       [](SavedObjects& k) -> Status {
         k.Items[0].Value.Count = 0;
         return {};
       },
       "sim: saved item 1 has conflicting value"},
      {"gold moves",
       [](SavedObjects& k) -> Status {
         k.sack(kGroundSack)->Gold = 12;
         return {};
       },
       ""},
  };
  for (const Case& c : cases) {
    SavedRegistry r = savedRegistry();
    const SavedObjects before = *r;
    auto st = mutate(r, c.change);
    if (c.want.empty()) {
      ASSERT_TRUE(st) << c.name << ": " << st.error().message();
      EXPECT_EQ(r->sack(kGroundSack)->Gold, 12u) << c.name;
      EXPECT_EQ(r->NextID, before.NextID) << c.name;
    } else {
      ASSERT_FALSE(st) << c.name;
      EXPECT_EQ(st.error().message(), c.want) << c.name;
      EXPECT_EQ(*r, before) << c.name;
    }
  }
}

TEST(SavedObjects, MutateRefusesAbsentAndInvalidRegistriesBeforeTheChangeRuns) {
  bool ran = false;
  auto change = [&](SavedObjects&) -> Status {
    ran = true;
    return {};
  };
  SavedRegistry absent;
  auto st = mutate(absent, change);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "sim: saved object registry is absent");
  SavedRegistry legacy = savedRegistry();
  legacy->Version = 1;
  st = mutate(legacy, change);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "sim: invalid saved object registry header/count");
  EXPECT_FALSE(ran);
  EXPECT_FALSE(Validate(absent));
}

// ---- Validation ----

TEST(SavedObjectsValidate, AcceptsTheSampleAndTheEmptyRegistry) {
  EXPECT_EQ(faultText(savedRegistry().Validate()), "valid");
  EXPECT_EQ(faultText(SavedObjects{}.Validate()), "valid");
  SavedObjects zero;
  zero.NextID = 0;
  EXPECT_EQ(faultText(zero.Validate()), "sim: invalid saved object registry header/count");
}

TEST(SavedObjectsValidate, RefusesEachBrokenRuleWithItsMessage) {
  struct Case {
    const char* name;
    std::function<void(SavedObjects&)> damage;
    std::string want;
  };
  auto ring = [](SavedObjects& r) -> SavedItemObject& { return *r.item(kWornRing); };
  const std::vector<Case> cases = {
      {"version", [](SavedObjects& r) { r.Version = 3; },
       "sim: invalid saved object registry header/count"},
      {"an effect takes an item's identity",
       [](SavedObjects& r) { r.Effects[0].ID = kWornRing; },
       "sim: invalid saved object identity/origin 2"},
      {"an item at NextID", [](SavedObjects& r) { r.NextID = kSackPotions; },
       "sim: invalid saved object identity/origin 8"},
      {"items out of order", [](SavedObjects& r) { std::swap(r.Items[0], r.Items[1]); },
       "sim: invalid saved object identity/origin 1"},
      {"a split without parent",
       [](SavedObjects& r) { r.Items[0].Origin = {.Kind = SavedOriginSplit}; },
       "sim: invalid saved object identity/origin 1"},
      {"an original with a parent",
       [](SavedObjects& r) { r.Items[1].Origin.Parent = 1; },
       "sim: invalid saved object identity/origin 2"},
      {"origin kind 4", [](SavedObjects& r) { r.Sacks[0].Origin.Kind = 4; },
       "sim: invalid saved object identity/origin 6"},
      {"coverage bit 17",
       [](SavedObjects& r) { r.Items[0].Coverage.Unknown = 0x20000; },
       "sim: invalid saved object coverage"},
      {"coverage text with a zero byte",
       [](SavedObjects& r) { r.Spells[0].Coverage.Unsupported = std::string("a\0b", 3); },
       "sim: invalid saved object coverage"},
      {"legacy owner on a current item",
       [](SavedObjects& r) { r.Items[0].Owner = packOf(kRegistryUnit); },
       "sim: current Item carries legacy ownership or excessive transient roots"},
      {"too many in flight", [](SavedObjects& r) { r.Items[0].InFlight = 0x100001; },
       "sim: current Item carries legacy ownership or excessive transient roots"},
      {"a count above 0xFFFF without its bit",
       [](SavedObjects& r) { r.Items[0].Value.Count = 70000; },
       "sim: saved item 1 has conflicting value"},
      {"a price word that is not the price",
       [](SavedObjects& r) { r.Items[0].Token.T1C = 11; },
       "sim: saved item 1 has conflicting value"},
      {"an identity that is not the record's",
       [](SavedObjects& r) { r.Items[0].Value.Item.ObjectID = 9; },
       "sim: saved item 1 has conflicting value"},
      {"fewer effect records than effects", [&](SavedObjects& r) { ring(r).Effects.clear(); },
       "sim: saved item 2 has conflicting value"},
      {"a native record",
       [](SavedObjects& r) { r.Items[0].Value.Item.NativeRecord = NativeItemRecord{}; },
       "sim: native Item record has no unregistered owner: code 0201, id 1, class 0, price "
       "word 0"},
      {"an absent weight with a residue",
       [](SavedObjects& r) { r.item(kSackPotions)->Value.Item.Weight = 4; },
       "absent item weight has residue 4"},
      {"invalid source equipment",
       [](SavedObjects& r) { r.Items[0].Value.Item.SourceEquipment.Class = 9; },
       "sim: invalid source equipment class/residue"},
      {"definition row", [](SavedObjects& r) { r.item(kPackBlade)->Token.T0C = 3; },
       "sim: saved item 4 definition row differs"},
      {"spell presence", [](SavedObjects& r) { r.item(kPackBlade)->Spell = 0; },
       "sim: saved item 4 Spell presence differs"},
      {"a retired effect with references",
       [](SavedObjects& r) {
         r.Effects[0].Retired = true;
         r.Effects[0].ExternalReferences = 1;
       },
       "sim: invalid saved Effect 3"},
      {"a spell record not present", [](SavedObjects& r) { r.Spells[1].Value.Present = false; },
       "sim: invalid saved Spell 7"},
      {"a retired sack with gold", [](SavedObjects& r) { r.Sacks[0].Retired = true; },
       "sim: retired saved Sack carries gold"},
      {"an item split from an effect",
       [](SavedObjects& r) { r.item(kSackPotions)->Origin = {SavedOriginSplit, kRingEffect}; },
       "sim: saved item has missing split parent"},
      {"an effect split from an item",
       [](SavedObjects& r) { r.Effects[0].Origin = {SavedOriginSplit, kWornRing}; },
       "sim: saved Effect has missing split parent"},
      {"a spell split from nothing",
       [](SavedObjects& r) { r.Spells[1].Origin = {SavedOriginSplit, 6}; },
       "sim: saved Spell has missing split parent"},
      {"a sack split from an item",
       [](SavedObjects& r) { r.Sacks[0].Origin = {SavedOriginSplit, kPackStones}; },
       "sim: saved Sack has missing split parent"},
      {"a sack root naming an item", [](SavedObjects& r) { r.SackRoots.push_back(kPackStones); },
       "sim: saved Sack root names missing/retired object"},
      {"a container with a slot set",
       [](SavedObjects& r) { r.Containers[0].Owner.Slot = 2; },
       "sim: invalid saved object owner"},
      {"two containers of one owner",
       [](SavedObjects& r) { r.Containers.push_back({.Owner = packOf(kRegistryUnit)}); },
       "sim: invalid saved object container"},
      {"an absent pack with a slot",
       [](SavedObjects& r) {
         r.Containers.push_back({.Owner = packOf(8), .Items = {0}});
       },
       "sim: invalid saved object container"},
      {"a worn container",
       [](SavedObjects& r) {
         r.Containers.push_back({.Owner = wornSlot(8, 1), .Present = true});
       },
       "sim: invalid saved object container"},
      {"a sack container for a missing sack",
       [](SavedObjects& r) { r.Containers.push_back({.Owner = sackOf(99), .Present = true}); },
       "sim: invalid saved object container"},
      {"a container slot naming a sack",
       [](SavedObjects& r) { r.Containers[0].Items.push_back(kGroundSack); },
       "sim: conflicting saved container item 6"},
      {"an empty sack slot without coverage",
       [](SavedObjects& r) {
         r.Containers[1].Items.push_back(0);
         r.Containers[1].Coverage.Unknown = kUnknownStacking;
       },
       "sim: unbound saved container slot lacks coverage"},
      {"a live sack without root", [](SavedObjects& r) { r.SackRoots.clear(); },
       "sim: live saved Sack lacks root/container"},
      {"two roots for one worn slot",
       [](SavedObjects& r) {
         r.ItemRoots.push_back({.ID = kPackStones, .Owner = wornSlot(kRegistryUnit, 3)});
       },
       "sim: invalid or duplicate Item root"},
      {"roots out of order",
       [](SavedObjects& r) {
         r.ItemRoots.insert(r.ItemRoots.begin(),
                            {.ID = kPackStones, .Owner = wornSlot(kRegistryUnit, 4)});
       },
       "sim: invalid or duplicate Item root"},
      {"a carried root", [](SavedObjects& r) { r.ItemRoots[0].Owner = packOf(kRegistryUnit); },
       "sim: invalid or duplicate Item root"},
      {"book roots out of order",
       [](SavedObjects& r) { r.BookRoots.push_back({.Entity = kRegistryUnit}); },
       "sim: duplicate or unordered book root"},
      {"a book slot holding another spell number",
       [](SavedObjects& r) { std::swap(r.BookRoots[0].Slots[1], r.BookRoots[0].Slots[2]); },
       "sim: book slot names missing or conflicting Spell"},
      {"a retired item still worn", [&](SavedObjects& r) { ring(r).Retired = true; },
       "sim: invalid or duplicate Item root"},
      {"a retired item in flight",
       [&](SavedObjects& r) {
         r.ItemRoots.clear();
         ring(r).Retired = true;
         ring(r).InFlight = 1;
       },
       "sim: Item lifecycle disagrees with its roots"},
      {"an item nowhere and not retired",
       [](SavedObjects& r) { r.ItemRoots.clear(); },
       "sim: Item lifecycle disagrees with its roots"},
      {"an effect value that is not the stack's",
       [](SavedObjects& r) { r.Effects[0].Value.Operand = 6; },
       "sim: saved item 2 Effect edge/value differs"},
      {"a live item naming a retired effect",
       [](SavedObjects& r) { r.Effects[0].Retired = true; },
       "sim: saved item 2 Effect edge/value differs"},
      {"a spell value that is not the equipment's",
       [](SavedObjects& r) { r.Spells[0].Value.ManaCost = 1; },
       "sim: saved item 4 Spell edge/value differs"},
      {"an orphan effect left live",
       [](SavedObjects& r) {
         r.Effects.push_back({.ID = 9, .Origin = {SavedOriginOriginal}});
         r.NextID = 10;
       },
       "sim: orphan/retired saved Effect 9"},
      {"a book spell left live once its book is gone",
       [](SavedObjects& r) {
         r.BookRoots.clear();
         r.Spells[1].Retired = false;
         r.Spells[1].ExternalReferences = 0;
       },
       "sim: orphan/retired saved Spell 7"},
  };
  for (const Case& c : cases) {
    SavedObjects r = savedRegistry();
    c.damage(r);
    EXPECT_EQ(faultText(r.Validate()), c.want) << c.name;
  }
}

TEST(SavedObjectsValidate, LifecycleRulesThatHold) {
  struct Case {
    const char* name;
    std::function<void(SavedObjects&)> change;
  };
  const std::vector<Case> cases = {
      {"an in-flight item with no place",
       [](SavedObjects& r) {
         r.ItemRoots.clear();
         r.item(kWornRing)->InFlight = 1;
       }},
      {"a split from a retired parent, the parent's effect retired with it",
       [](SavedObjects& r) {
         r.ItemRoots.clear();
         r.item(kWornRing)->Retired = true;
         r.Effects[0].Retired = true;
         SavedItemObject part = *r.item(kWornRing);
         part.ID = part.Value.Item.ObjectID = 9;
         part.Origin = {SavedOriginSplit, kWornRing};
         part.Retired = false;
         part.Effects = {10};
         r.Items.push_back(part);
         r.Effects.push_back(
             {.ID = 10, .Origin = {SavedOriginSplit, kRingEffect}, .Value = r.Effects[0].Value});
         r.ItemRoots = {{.ID = 9, .Owner = wornSlot(kRegistryUnit, 3)}};
         r.NextID = 11;
       }},
      {"an effect kept by external references alone",
       [](SavedObjects& r) {
         r.ItemRoots.clear();
         r.item(kWornRing)->Retired = true;
         r.Effects[0].ExternalReferences = 1;
       }},
      {"an empty slot in a pack", [](SavedObjects& r) { r.Containers[0].Items.push_back(0); }},
      {"an empty sack slot with both bits",
       [](SavedObjects& r) {
         r.Containers[1].Items.push_back(0);
         r.Containers[1].Coverage.Unknown = kUnknownStacking | kUnknownAccumulator;
       }},
  };
  for (const Case& c : cases) {
    SavedObjects r = savedRegistry();
    c.change(r);
    EXPECT_EQ(faultText(r.Validate()), "valid") << c.name;
  }
}

TEST(SavedObjectsValidate, NothingMayBeLeftInFlightBeforeWriting) {
  SavedObjects r = savedRegistry();
  r.ItemRoots.clear();
  r.item(kWornRing)->InFlight = 1;
  EXPECT_EQ(faultText(r.Validate()), "valid");
  EXPECT_EQ(faultText(r.ValidateNoInFlight()), "sim: unfinished saved Item transaction");
  EXPECT_EQ(faultText(savedRegistry().ValidateNoInFlight()), "valid");
}

// The sample's live stacks, one binding per place.
std::vector<SavedObjectBinding> sampleBindings(const SavedObjects& r) {
  std::vector<SavedObjectBinding> out;
  for (const SavedItemObject& it : r.Items) {
    for (const SavedItemLocation& at : r.Locations(it.ID)) {
      out.push_back({.ID = it.ID, .Owner = at.Owner, .Index = at.Index, .Value = it.Value});
    }
  }
  return out;
}

TEST(SavedObjectsValidate, CompareLiveMatchesEveryPlace) {
  const SavedObjects r = savedRegistry();
  struct Case {
    const char* name;
    std::function<void(std::vector<SavedObjectBinding>&)> change;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"every place bound", [](auto&) {}, "valid"},
      {"an unregistered stack is skipped",
       [](auto& b) { b.push_back({.Value = savedStack(0, 0x0201, 4)}); }, "valid"},
      {"the same place twice", [](auto& b) { b.push_back(b[0]); },
       "sim: saved/live item 1 disagrees"},
      {"a count that differs", [](auto& b) { b[0].Value.Count = 4; },
       "sim: saved/live item 1 disagrees"},
      {"the wrong slot", [](auto& b) { b[0].Index = 1; }, "sim: saved/live item 1 disagrees"},
      {"an identity only on the stack",
       [](auto& b) { b.push_back({.Value = savedStack(kPackStones, 0x0201, 5, 2)}); },
       "sim: saved/live item 0 disagrees"},
      {"the worn item unbound",
       [](auto& b) {
         std::erase_if(b, [](const SavedObjectBinding& x) { return x.ID == kWornRing; });
       },
       "sim: saved Item root lacks live binding"},
  };
  for (const Case& c : cases) {
    std::vector<SavedObjectBinding> bindings = sampleBindings(r);
    c.change(bindings);
    EXPECT_EQ(faultText(r.CompareLive(bindings)), c.want) << c.name;
  }
}

TEST(SavedObjectsValidate, ExternalItemsPairWithTheirHandles) {
  SavedObjects r = savedRegistry();
  r.ItemRoots.push_back({.ID = kWornRing, .Owner = externalHandle(40)});
  r.ItemRoots.erase(r.ItemRoots.begin());
  const ItemStack ring = r.item(kWornRing)->Value;
  struct Case {
    const char* name;
    std::vector<SavedExternalItem> items;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"paired", {{40, kWornRing, ring}}, "valid"},
      {"unpaired handle", {}, "sim: saved session handle lacks paired value"},
      {"handle 0", {{0, kWornRing, ring}}, "sim: saved external pair differs"},
      {"a handle twice", {{40, kWornRing, ring}, {40, kWornRing, ring}},
       "sim: saved external pair differs"},
      {"another handle", {{41, kWornRing, ring}}, "sim: saved external pair differs"},
      {"another value", {{40, kWornRing, savedStack(kWornRing, 0x0105, 2)}},
       "sim: saved external pair differs"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(faultText(r.ValidateExternal(c.items)), c.want) << c.name;
  }
}

TEST(SavedObjectsValidate, OwnerFieldsFitTheirKind) {
  struct Case {
    SavedObjectOwner owner;
    bool valid;
  };
  const Case cases[] = {
      {packOf(0), true},
      {packOf(5), true},
      {{.Kind = 1, .Entity = 5, .SessionHandle = 1}, false},
      {wornSlot(5, 1), true},
      {wornSlot(5, 12), true},
      {wornSlot(5, 0), false},
      {wornSlot(5, 13), false},
      {{.Kind = 2, .Object = 1, .Slot = 3}, false},
      {sackOf(4), true},
      {sackOf(0), false},
      {{.Kind = 3, .Entity = 1, .Object = 4}, false},
      {externalHandle(9), true},
      {externalHandle(0), false},
      {{.Kind = 4, .Slot = 1, .SessionHandle = 9}, false},
      {{.Kind = 5}, true},
      {{.Kind = 6}, true},
      {{.Kind = 6, .Entity = 1}, false},
      {{.Kind = 0}, false},
      {{.Kind = 7}, false},
  };
  for (const Case& c : cases) {
    const auto err = savedOwnerFault(c.owner);
    EXPECT_EQ(!err, c.valid) << int(c.owner.Kind) << "/" << c.owner.Entity << "/" << c.owner.Object
                             << "/" << c.owner.Slot << "/" << c.owner.SessionHandle;
    if (err) {
      EXPECT_EQ(err->message(), "sim: invalid saved object owner");
    }
  }
  EXPECT_FALSE(savedCoverageFault(0x1FFFF, std::string(512, 'x')));
  EXPECT_TRUE(savedCoverageFault(0, std::string(513, 'x')));
}

}  // namespace
}  // namespace vellmark::sim
