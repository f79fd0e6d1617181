// Seating a save's object registry in a world, and checking the whole registry against the whole
// world: every bound world value must be a view of a live registry item at exactly its place.
#include <algorithm>
#include <set>
#include <tuple>

#include "sim/currentcells.h"
#include "sim/items_registry.h"
#include "sim/motions.h"
#include "sim/savedobjectsworld.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

using LocationKey = std::tuple<SavedOwnerKind, EntityID, SavedObjectID, std::uint32_t,
                               std::uint64_t, std::uint32_t>;

LocationKey keyOf(const SavedObjectOwner& o, std::uint32_t index) {
  return {o.Kind, o.Entity, o.Object, o.Slot, o.SessionHandle, index};
}

SavedObjectOwner packOwner(EntityID id) {
  return {.Kind = SavedOwnerCarried, .Entity = id};
}

SavedObjectOwner sackOwner(SavedObjectID id) {
  return {.Kind = SavedOwnerSack, .Object = id};
}

// The cell key bytes 2 and 3 of a sack token's position hold.
std::uint16_t tokenCell(const SavedObjectToken& t) {
  return static_cast<std::uint16_t>(t.Position[2] | t.Position[3] << 8);
}

bool cellKeyOf(std::int32_t x, std::int32_t y, std::uint16_t& key) {
  if (static_cast<std::uint32_t>(x) > 255 || static_cast<std::uint32_t>(y) > 255) return false;
  key = static_cast<std::uint16_t>(x + 256 * y);
  return true;
}

auto fail(const char* message) {
  return errs::fail(Error(message));
}

// The value a run of sack instances or a worn value stands for, with `count` units.
ItemStack viewOf(const ItemInstance& value, std::uint32_t count) {
  return ItemStack{Clone(value), count};
}

// Makes a world value the view of registry item `b.ID`.
Status adopt(const SavedItemObject& item, const SavedObjectBinding& b, ItemInstance& value) {
  if (value.ObjectID != 0) return fail("sim: saved item address is already bound");
  ItemStack view = viewOf(value, b.Value.Count);
  view.Item.ObjectID = b.ID;
  if (value.NativeRecord) {
    const NativeItemRecord& r = *value.NativeRecord;
    SavedObjectToken token = r.Token;
    const SourceEquipment& se = value.SourceEquipment;
    if (se.Class != 0 || se.DefinitionRow != 0) token.T0C = se.DefinitionRow;
    SavedObjectToken held = item.Token;
    held.T1C = 0;
    if (token != held || r.F45 != item.F45 || r.F46 != item.F46 || r.F47 != item.F47 ||
        r.F48 != item.F48) {
      return fail("sim: saved item binding loses current native record");
    }
    view.Item.NativeRecord.reset();
  }
  if (!StackStateEqual(view, b.Value)) return fail("sim: explicit saved item value differs");
  value.ObjectID = b.ID;
  value.NativeRecord.reset();
  return {};
}

Status bindSack(World& c, const SavedSackBinding& b, std::set<SavedObjectID>& seen) {
  if (b.ID == 0 || !seen.insert(b.ID).second) {
    return fail("sim: duplicate/empty saved Sack binding");
  }
  const SavedSackObject* sack = c.savedObjects->sack(b.ID);
  std::uint16_t key = 0;
  if (sack == nullptr || sack->Retired || sack->Gold != b.Gold || sack->Token.Identity == 0 ||
      !cellKeyOf(b.X, b.Y, key)) {
    return fail("sim: invalid saved Sack import row");
  }
  const SavedActorCell* record = motionCell(c, key);
  const std::uint32_t expected = b.Keyless ? 0 : sack->Token.Identity;
  const std::uint32_t actual = record != nullptr ? cellRecordSack(c, key) : 0;
  if (tokenCell(sack->Token) != key || expected != actual || (!b.Keyless && record == nullptr)) {
    return fail("sim: saved Sack cell key differs from its exact source object");
  }
  bool found = false;
  for (Sack& s : c.sacks) {
    if (s.X != b.X || s.Y != b.Y) continue;
    if (s.ObjectID != 0 || s.Gold != b.Gold) {
      return fail("sim: saved Sack import does not name one native Sack");
    }
    s.ObjectID = b.ID;
    s.runtimeID = 0;
    found = true;
  }
  if (!found) return fail("sim: saved Sack import names no native Sack");
  return {};
}

Status bindItem(World& c, const SavedObjectBinding& b, std::set<LocationKey>& bound) {
  const SavedObjects& registry = *c.savedObjects;
  const SavedItemObject* item = registry.item(b.ID);
  if (item == nullptr || !bound.insert(keyOf(b.Owner, b.Index)).second ||
      !registry.HasLocation(b.ID, b.Owner, b.Index) || !StackStateEqual(item->Value, b.Value)) {
    return fail("sim: invalid explicit saved item binding");
  }
  const std::int64_t row = indexOfEntity(c.entities, b.Owner.Entity);
  switch (b.Owner.Kind) {
    case SavedOwnerCarried: {
      if (row < 0 || static_cast<std::size_t>(row) >= c.carried.size() ||
          b.Index >= c.carried[row].size()) {
        return fail("sim: saved pack item ordinal is outside owner");
      }
      ItemStack& s = c.carried[row][b.Index];
      if (s.Item.ObjectID != 0 || s.Count != b.Value.Count) {
        return fail("sim: saved pack quantity/address differs");
      }
      return adopt(*item, b, s.Item);
    }
    case SavedOwnerWorn: {
      if (row < 0 || b.Owner.Slot < 1 || b.Owner.Slot > kWornSlots || b.Index != 0) {
        return fail("sim: saved worn item address differs");
      }
      if (c.equipment.size() < c.entities.size()) c.equipment.resize(c.entities.size());
      return adopt(*item, b, c.equipment[row][b.Owner.Slot - 1]);
    }
    case SavedOwnerSack: {
      const SavedObjectContainer* box = registry.container(b.Owner);
      if (box == nullptr || b.Index >= box->Items.size() || box->Items[b.Index] != b.ID) {
        return fail("sim: saved Sack item ordinal differs");
      }
      std::uint64_t start = 0;
      for (std::uint32_t i = 0; i < b.Index; ++i) {
        const SavedItemObject* before = registry.item(box->Items[i]);
        start += box->Items[i] == 0 || before == nullptr ? 1 : before->Value.Count;
      }
      bool found = false;
      for (Sack& s : c.sacks) {
        if (s.ObjectID != b.Owner.Object) continue;
        found = true;
        if (start + b.Value.Count > s.ItemInstances.size()) {
          return fail("sim: saved Sack quantity run exceeds native values");
        }
        for (std::uint64_t k = start; k < start + b.Value.Count; ++k) {
          VM_CHECK(adopt(*item, b, s.ItemInstances[k]));
        }
      }
      if (!found) return fail("sim: saved item names no native Sack");
      return {};
    }
    default:
      return fail("sim: unsupported imported item owner");
  }
}

// The checks of one ground sack; its bindings are appended.
std::optional<Error> sackFaultOf(const World& w, const Sack& s, std::set<SavedObjectID>& on_ground,
                                 std::vector<SavedObjectBinding>& bindings) {
  if (s.ObjectID == 0) {
    for (const ItemInstance& item : s.ItemInstances) {
      if (item.ObjectID != 0) return Error("sim: bound Item lacks a Sack root");
    }
    return std::nullopt;
  }
  if (!w.savedObjects || on_ground.contains(s.ObjectID)) {
    return Error("sim: Sack identity has no unique registry binding");
  }
  const SavedObjects& registry = *w.savedObjects;
  const SavedSackObject* record = registry.sack(s.ObjectID);
  if (record == nullptr) return Error("sim: native Sack identity is missing");
  std::uint16_t key = 0;
  if (record->Retired || record->Gold != s.Gold || !cellKeyOf(s.X, s.Y, key) ||
      tokenCell(record->Token) != key) {
    return Error("sim: saved/native Sack state differs");
  }
  on_ground.insert(s.ObjectID);
  const SavedObjectOwner owner = sackOwner(s.ObjectID);
  const SavedObjectContainer* box = registry.container(owner);
  if (box == nullptr) return Error("sim: saved Sack lacks its container");
  const auto unbound = [](const ItemInstance& i) { return i.ObjectID == 0; };
  if (box->Items.empty() && (box->Coverage.Unknown & kUnknownAccumulator) != 0 &&
      std::ranges::all_of(s.ItemInstances, unbound)) {
    return std::nullopt;
  }
  std::size_t cursor = 0;
  for (std::size_t i = 0; i < box->Items.size(); ++i) {
    const SavedObjectID id = box->Items[i];
    const SavedItemObject* item = id != 0 ? registry.item(id) : nullptr;
    // The registry's own check keeps every entry's item present and counted.
    if (id != 0 && (item == nullptr || item->Value.Count == 0)) {
      return Error("sim: saved Sack occurrence value differs");
    }
    const std::uint64_t run = id == 0 ? 1 : item->Value.Count;
    if (s.ItemInstances.size() - cursor < run) {
      return Error("sim: saved Sack occurrence exceeds units");
    }
    for (std::uint64_t k = cursor; k < cursor + run; ++k) {
      if (s.ItemInstances[k].ObjectID != id) {
        return Error("sim: saved Sack occurrence identity differs");
      }
      if (id != 0 && !StackStateEqual(viewOf(s.ItemInstances[k], static_cast<std::uint32_t>(run)),
                                      item->Value)) {
        return Error("sim: saved Sack occurrence value differs");
      }
    }
    if (id != 0) {
      bindings.push_back(
          {.ID = id,
           .Owner = owner,
           .Index = static_cast<std::uint32_t>(i),
           .Value = viewOf(s.ItemInstances[cursor], static_cast<std::uint32_t>(run))});
    }
    cursor += run;
  }
  if (cursor != s.ItemInstances.size()) return Error("sim: saved Sack has unmatched native units");
  return std::nullopt;
}

std::optional<Error> packFaultOf(const World& w, std::size_t row,
                                 std::vector<SavedObjectBinding>& bindings) {
  static const std::vector<ItemStack> kEmpty;
  const std::vector<ItemStack>& pack = row < w.carried.size() ? w.carried[row] : kEmpty;
  const SavedObjectOwner owner = packOwner(w.entities[row].ID);
  const SavedObjectContainer* box = w.savedObjects ? w.savedObjects->container(owner) : nullptr;
  if (box != nullptr) {
    if (box->Items.size() != pack.size()) return Error("sim: saved/native pack slot count differs");
    constexpr SavedObjectUnknown kUnbound = kUnknownStacking | kUnknownAccumulator;
    for (std::size_t i = 0; i < pack.size(); ++i) {
      if (box->Items[i] != pack[i].Item.ObjectID) {
        return Error("sim: saved/native pack slot order differs");
      }
      if (pack[i].Item.ObjectID == 0 && pack[i] != ItemStack{} &&
          (box->Coverage.Unknown & kUnbound) != kUnbound) {
        return Error("sim: unbound saved Pack Item lacks coverage");
      }
    }
    const ActorLoad& load = w.entities[row].ActorLoad;
    if (load.Present &&
        (box->Present != load.ContainerPresent || box->InsertIndex != load.InsertIndex ||
         box->Accumulator != load.Accumulator)) {
      return Error("sim: saved/native pack bookkeeping differs");
    }
  }
  for (std::size_t i = 0; i < pack.size(); ++i) {
    if (pack[i].Item.ObjectID == 0) continue;
    bindings.push_back({.ID = pack[i].Item.ObjectID,
                        .Owner = owner,
                        .Index = static_cast<std::uint32_t>(i),
                        .Value = Clone(pack[i])});
  }
  return std::nullopt;
}

}  // namespace

std::optional<SavedObjects> CopySavedObjects(const World& w) {
  if (!w.savedObjects) return std::nullopt;
  return w.savedObjects->Clone();
}

std::uint32_t SavedSackCellKey(const World& w, std::uint16_t cell) {
  return savedSackAtCell(w, cell);
}

Status ImportSavedObjects(World& w, const SavedObjects& registry,
                          std::span<const SavedSackBinding> sacks,
                          std::span<const SavedObjectBinding> items) {
  if (w.savedObjects) return fail("sim: saved object import requires an absent registry");
  SavedObjects seated = registry.Clone();
  if (seated.Version == 1) VM_CHECK(seated.MigrateLegacyOwners());
  if (auto err = seated.ValidateNoInFlight()) return errs::fail(std::move(*err));

  World c = w;
  c.savedObjects = std::move(seated);
  for (Sack& s : c.sacks) {
    if (s.ObjectID != 0) s.runtimeID = 0;
  }
  std::set<SavedObjectID> seen;
  for (const SavedSackBinding& b : sacks) VM_CHECK(bindSack(c, b, seen));
  std::set<LocationKey> bound;
  for (const SavedObjectBinding& b : items) VM_CHECK(bindItem(c, b, bound));
  if (auto err = validateSavedObjects(c)) return errs::fail(std::move(*err));
  w.savedObjects = std::move(c.savedObjects);
  w.sacks = std::move(c.sacks);
  w.carried = std::move(c.carried);
  w.equipment = std::move(c.equipment);
  return {};
}

std::optional<Error> validateSavedObjects(const World& w) {
  if (w.savedObjects) {
    if (auto err = w.savedObjects->ValidateNoInFlight()) return err;
  }
  if (auto err = validateSavedBookRoots(w)) return err;

  std::vector<SavedObjectBinding> bindings;
  std::set<SavedObjectID> on_ground;
  for (const Sack& s : w.sacks) {
    if (auto err = sackFaultOf(w, s, on_ground, bindings)) return err;
  }
  for (std::size_t row = 0; row < w.entities.size(); ++row) {
    if (auto err = packFaultOf(w, row, bindings)) return err;
  }
  for (std::size_t row = 0; row < w.entities.size() && row < w.equipment.size(); ++row) {
    for (std::size_t k = 0; k < kWornSlots; ++k) {
      const ItemInstance& v = w.equipment[row][k];
      if (v.ObjectID == 0) continue;
      bindings.push_back({.ID = v.ObjectID,
                          .Owner = {.Kind = SavedOwnerWorn,
                                    .Entity = w.entities[row].ID,
                                    .Slot = static_cast<std::uint32_t>(k + 1)},
                          .Value = stackForItem(w.savedObjects, v)});
    }
  }
  std::set<std::uint64_t> claimed;
  for (const ScrollCast& cast : w.scrollCasts) {
    if (cast.Item.ObjectID == 0) {
      if (cast.Reservation != 0) return Error("sim: unbound scroll carries reservation");
      continue;
    }
    const SavedObjectOwner owner{.Kind = SavedOwnerExternal, .SessionHandle = cast.Reservation};
    if (!w.savedObjects || !w.savedObjects->HasLocation(cast.Item.ObjectID, owner, 0) ||
        !claimed.insert(cast.Reservation).second) {
      return Error("sim: scroll lacks its exact session root");
    }
    bindings.push_back({.ID = cast.Item.ObjectID,
                        .Owner = owner,
                        .Value = stackForItem(w.savedObjects, cast.Item)});
  }
  if (!w.savedObjects) return SavedObjects{}.CompareLive(bindings);

  const SavedObjects& registry = *w.savedObjects;
  for (const SavedObjectContainer& box : registry.Containers) {
    if (box.Owner.Kind == SavedOwnerCarried && indexOfEntity(w.entities, box.Owner.Entity) < 0) {
      return Error("sim: saved container names missing native actor");
    }
  }
  for (const SavedSackObject& sack : registry.Sacks) {
    if (sack.Retired == on_ground.contains(sack.ID)) {
      return Error("sim: saved Sack lifecycle differs from the ground population");
    }
  }
  for (const SavedItemRoot& root : registry.ItemRoots) {
    if (root.Owner.Kind != SavedOwnerExternal || claimed.contains(root.Owner.SessionHandle)) {
      continue;
    }
    const SavedItemObject* item = registry.item(root.ID);
    if (item == nullptr) continue;  // the registry's own check refuses it
    bindings.push_back({.ID = root.ID, .Owner = root.Owner, .Value = item->Value});
  }
  return registry.CompareLive(bindings);
}

}  // namespace vellmark::sim
