#include <gtest/gtest.h>

#include <functional>

#include "sim/items_registry.h"
#include "sim/savedobjectsworld.h"
#include "sim/world.h"
#include "testkit/savedobjects_builder.h"
#include "testkit/savedobjects_world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::kGroundSack;
using testkit::kPackBlade;
using testkit::kPackStones;
using testkit::kRegistryUnit;
using testkit::kSackPotions;
using testkit::kWornRing;
using testkit::savedRegistryWorld;

std::string messageOf(const Status& s) {
  return s ? "" : s.error().message();
}

TEST(SavedObjectsValidation, TheWorldAndItsRegistryAgree) {
  EXPECT_EQ(testkit::savedObjectsFault(savedRegistryWorld()), "");
  World bare = testkit::simWorld({testkit::simUnit(1, 2, 2)});
  EXPECT_EQ(testkit::savedObjectsFault(bare), "");
  // A bound worn value in a world without a registry names nothing.
  bare.equipment.resize(1);
  bare.equipment[0][0] = ItemInstance{.ObjectID = 4, .Code = 0x101};
  EXPECT_NE(testkit::savedObjectsFault(bare), "");
}

TEST(SavedObjectsValidation, RefusesEveryDisagreement) {
  struct Case {
    const char* name;
    std::function<void(World&)> edit;
    const char* want;
  };
  const Case cases[] = {
      {"an item in flight",
       [](World& w) {
         (void)w.savedObjects->TakeWholeAt(kPackBlade, testkit::packOf(kRegistryUnit), 1,
                                           w.carried[0][1]);
         w.carried[0].pop_back();
       },
       nullptr},
      {"a book root without its actor", [](World& w) { w.savedObjects->BookRoots[0].Entity = 3; },
       "sim: saved book root has no current actor"},
      {"a book slot the actor does not know", [](World& w) { w.entities[0].KnownSpells = 0; },
       "sim: saved book root differs from current actor"},
      {"two ground sacks with one identity",
       [](World& w) {
         Sack s = w.sacks[0];
         s.X = 1;
         w.sacks.push_back(s);
       },
       "sim: Sack identity has no unique registry binding"},
      {"a sack identity the registry lacks", [](World& w) { w.sacks[0].ObjectID = 40; },
       "sim: native Sack identity is missing"},
      {"a sack bound to a retired registry sack",
       [](World& w) {
         SavedObjects& r = *w.savedObjects;
         ASSERT_TRUE(r.TakeWholeAt(kSackPotions, testkit::sackOf(kGroundSack), 0,
                                   r.item(kSackPotions)->Value));
         ASSERT_TRUE(r.Dispose(kSackPotions));
         ASSERT_TRUE(r.SetSackGold(kGroundSack, 30, 0));
         ASSERT_TRUE(r.RetireSack(kGroundSack, 0));
         w.sacks[0].Gold = 0;
         w.sacks[0].ItemInstances.clear();
         w.sacks[0].Items.clear();
       },
       "sim: saved/native Sack state differs"},
      {"a sack's gold differs", [](World& w) { w.sacks[0].Gold = 31; },
       "sim: saved/native Sack state differs"},
      {"a sack off its token's cell", [](World& w) { w.sacks[0].X = 3; },
       "sim: saved/native Sack state differs"},
      {"a sack without its container", [](World& w) { w.savedObjects->Containers.pop_back(); },
       nullptr},
      {"a sack run cut short", [](World& w) { w.sacks[0].ItemInstances.pop_back(); },
       "sim: saved Sack occurrence exceeds units"},
      {"a foreign unit in a sack run", [](World& w) { w.sacks[0].ItemInstances[1].ObjectID = 0; },
       "sim: saved Sack occurrence identity differs"},
      {"a sack run of another value", [](World& w) { w.sacks[0].ItemInstances[0].Price = 8; },
       "sim: saved Sack occurrence value differs"},
      {"a unit past the sack's runs",
       [](World& w) { w.sacks[0].ItemInstances.push_back(ItemInstance{.Code = 5}); },
       "sim: saved Sack has unmatched native units"},
      {"an unbound sack holding a bound unit",
       [](World& w) {
         w.sacks.push_back(makeSack(4, 4, 0, std::vector{w.sacks[0].ItemInstances[0]}));
       },
       "sim: bound Item lacks a Sack root"},
      {"a pack slot more than the container",
       [](World& w) {
         w.carried[0].push_back(ItemStack{ItemInstance{.Code = 9}, 1});
       },
       "sim: saved/native pack slot count differs"},
      {"pack slots swapped", [](World& w) { std::swap(w.carried[0][0], w.carried[0][1]); },
       "sim: saved/native pack slot order differs"},
      {"an unbound pack stack without coverage",
       [](World& w) {
         w.carried[0].push_back(ItemStack{ItemInstance{.Code = 9}, 1});
         w.savedObjects->Containers[0].Items.push_back(0);
       },
       "sim: unbound saved Pack Item lacks coverage"},
      {"pack bookkeeping differs from the load record",
       [](World& w) { w.entities[0].ActorLoad = {.Present = true, .ContainerPresent = true}; },
       "sim: saved/native pack bookkeeping differs"},
      {"an unbound scroll with a reservation",
       [](World& w) { w.scrollCasts.push_back({.Caster = kRegistryUnit, .Reservation = 5}); },
       "sim: unbound scroll carries reservation"},
      {"a bound scroll without its session root",
       [](World& w) {
         w.scrollCasts.push_back(
             {.Caster = kRegistryUnit, .Item = w.carried[0][1].Item, .Reservation = 5});
       },
       "sim: scroll lacks its exact session root"},
      {"a pack container of a unit that left",
       [](World& w) { w.savedObjects->Containers[0].Owner.Entity = 44; },
       "sim: saved container names missing native actor"},
      {"a live registry sack off the ground", [](World& w) { w.sacks.clear(); },
       "sim: saved Sack lifecycle differs from the ground population"},
      {"a worn value the registry does not place",
       [](World& w) { std::swap(w.equipment[0][2], w.equipment[0][4]); }, nullptr},
  };
  for (const Case& c : cases) {
    World w = savedRegistryWorld();
    c.edit(w);
    const std::string got = testkit::savedObjectsFault(w);
    if (c.want != nullptr) {
      EXPECT_EQ(got, c.want) << c.name;
    } else {
      EXPECT_NE(got, "") << c.name;
    }
  }
}

TEST(SavedObjectsValidation, AnEmptySackContainerWithItsAccumulatorUnknownTakesAnyUnits) {
  World w = savedRegistryWorld();
  SavedObjectContainer& box = w.savedObjects->Containers[1];
  box.Items.clear();
  box.Coverage.Unknown = kUnknownAccumulator;
  for (ItemInstance& i : w.sacks[0].ItemInstances) i.ObjectID = 0;
  w.sacks[0].ItemInstances.push_back(ItemInstance{.Code = 0x444});
  // The potions record is gone from every place; the registry's own check decides about it.
  w.savedObjects->Items.pop_back();
  EXPECT_EQ(testkit::savedObjectsFault(w), "");
}

// A world as a save's loader builds it: the values unbound, the sack with its own runtime id.
World unboundWorld() {
  World w = savedRegistryWorld();
  w.savedObjects.reset();
  for (ItemStack& s : w.carried[0]) s.Item.ObjectID = 0;
  w.equipment[0][2].ObjectID = 0;
  w.sacks[0].ObjectID = 0;
  w.sacks[0].runtimeID = 12;
  for (ItemInstance& i : w.sacks[0].ItemInstances) i.ObjectID = 0;
  return w;
}

// The registry of the save, its sack's token naming its identity and cell (0,0).
SavedObjects saveRegistry() {
  SavedObjects r = testkit::savedRegistry();
  r.Sacks[0].Token.Identity = 0x52000000;
  return r;
}

const SavedSackBinding kSackRow{.ID = kGroundSack, .X = 0, .Y = 0, .Gold = 30, .Keyless = true};

std::vector<SavedObjectBinding> itemRows(const SavedObjects& r) {
  return {
      {.ID = kPackStones,
       .Owner = testkit::packOf(kRegistryUnit),
       .Index = 0,
       .Value = r.item(kPackStones)->Value},
      {.ID = kPackBlade,
       .Owner = testkit::packOf(kRegistryUnit),
       .Index = 1,
       .Value = r.item(kPackBlade)->Value},
      {.ID = kWornRing,
       .Owner = testkit::wornSlot(kRegistryUnit, 3),
       .Index = 0,
       .Value = r.item(kWornRing)->Value},
      {.ID = kSackPotions,
       .Owner = testkit::sackOf(kGroundSack),
       .Index = 0,
       .Value = r.item(kSackPotions)->Value},
  };
}

TEST(SavedObjectsImport, BindsTheSavesValues) {
  World w = unboundWorld();
  w.carried[0][1].Item.NativeRecord = NativeItemRecord{.Class = 1, .Token = {.T0C = 2}, .F46 = 0};
  const SavedObjects r = saveRegistry();
  ASSERT_EQ(messageOf(ImportSavedObjects(w, r, std::vector{kSackRow}, itemRows(r))), "");
  const World want = savedRegistryWorld();
  EXPECT_EQ(w.carried, want.carried);
  EXPECT_EQ(w.equipment, want.equipment);
  EXPECT_EQ(w.sacks[0].ObjectID, kGroundSack);
  EXPECT_EQ(w.sacks[0].runtimeID, 0u);
  EXPECT_EQ(w.sacks[0].ItemInstances, want.sacks[0].ItemInstances);
  ASSERT_TRUE(w.savedObjects);
  EXPECT_EQ(*w.savedObjects, r);
  EXPECT_EQ(messageOf(ImportSavedObjects(w, r, {}, {})),
            "sim: saved object import requires an absent registry");
}

TEST(SavedObjectsImport, RefusalsLeaveTheWorldAsItWas) {
  struct Case {
    const char* name;
    std::function<void(World&, SavedObjects&, std::vector<SavedSackBinding>&,
                       std::vector<SavedObjectBinding>&)>
        edit;
    const char* want;
  };
  using Sacks = std::vector<SavedSackBinding>;
  using Items = std::vector<SavedObjectBinding>;
  const Case cases[] = {
      {"a sack bound twice", [](World&, SavedObjects&, Sacks& s, Items&) { s.push_back(s[0]); },
       "sim: duplicate/empty saved Sack binding"},
      {"a sack row of identity 0", [](World&, SavedObjects&, Sacks& s, Items&) { s[0].ID = 0; },
       "sim: duplicate/empty saved Sack binding"},
      {"a sack row at column 256", [](World&, SavedObjects&, Sacks& s, Items&) { s[0].X = 256; },
       "sim: invalid saved Sack import row"},
      {"a sack row of other gold", [](World&, SavedObjects&, Sacks& s, Items&) { s[0].Gold = 3; },
       "sim: invalid saved Sack import row"},
      {"a keyed sack row on a cell without a record",
       [](World&, SavedObjects&, Sacks& s, Items&) { s[0].Keyless = false; },
       "sim: saved Sack cell key differs from its exact source object"},
      {"a sack row for another cell's token",
       [](World& w, SavedObjects&, Sacks& s, Items&) {
         s[0].X = 1;
         w.sacks[0].X = 1;
       },
       "sim: saved Sack cell key differs from its exact source object"},
      {"a sack row on an empty cell",
       [](World& w, SavedObjects&, Sacks&, Items&) { w.sacks.clear(); },
       "sim: saved Sack import names no native Sack"},
      {"a sack row on a sack of other gold",
       [](World& w, SavedObjects&, Sacks&, Items&) { w.sacks[0].Gold = 29; },
       "sim: saved Sack import does not name one native Sack"},
      {"an item row of another value",
       [](World&, SavedObjects&, Sacks&, Items& i) { i[0].Value.Count = 4; },
       "sim: invalid explicit saved item binding"},
      {"an item row twice", [](World&, SavedObjects&, Sacks&, Items& i) { i.push_back(i[0]); },
       "sim: invalid explicit saved item binding"},
      {"a pack row past the pack",
       [](World& w, SavedObjects&, Sacks&, Items&) { w.carried[0].pop_back(); },
       "sim: saved pack item ordinal is outside owner"},
      {"a pack stack of another count",
       [](World& w, SavedObjects&, Sacks&, Items&) { w.carried[0][0].Count = 3; },
       "sim: saved pack quantity/address differs"},
      {"a pack stack already bound",
       [](World& w, SavedObjects&, Sacks&, Items&) { w.carried[0][0].Item.ObjectID = 9; },
       "sim: saved pack quantity/address differs"},
      {"a pack stack of another price",
       [](World& w, SavedObjects&, Sacks&, Items&) { w.carried[0][0].Item.Price = 1; },
       "sim: explicit saved item value differs"},
      {"a native record the registry item does not keep",
       [](World& w, SavedObjects&, Sacks&, Items&) {
         w.carried[0][1].Item.NativeRecord = NativeItemRecord{.F45 = 3};
       },
       "sim: saved item binding loses current native record"},
      {"a sack run past the sack",
       [](World& w, SavedObjects&, Sacks&, Items&) { w.sacks[0].ItemInstances.pop_back(); },
       "sim: saved Sack quantity run exceeds native values"},
      {"an external item row",
       [](World&, SavedObjects& r, Sacks&, Items& i) {
         r.ItemRoots[0].Owner = testkit::externalHandle(3);
         i[2].Owner = testkit::externalHandle(3);
       },
       "sim: unsupported imported item owner"},
      {"a value left unbound", [](World&, SavedObjects&, Sacks&, Items& i) { i.pop_back(); },
       nullptr},
  };
  for (const Case& c : cases) {
    World w = unboundWorld();
    SavedObjects r = saveRegistry();
    Sacks sacks{kSackRow};
    Items items = itemRows(r);
    c.edit(w, r, sacks, items);
    const World before = w;
    const std::string got = messageOf(ImportSavedObjects(w, r, sacks, items));
    if (c.want != nullptr) {
      EXPECT_EQ(got, c.want) << c.name;
    } else {
      EXPECT_NE(got, "") << c.name;
    }
    EXPECT_FALSE(w.savedObjects) << c.name;
    EXPECT_EQ(w.carried, before.carried) << c.name;
    EXPECT_EQ(w.equipment, before.equipment) << c.name;
    EXPECT_EQ(w.sacks, before.sacks) << c.name;
  }
}

}  // namespace
}  // namespace vellmark::sim
