// Item moves of a world with an object registry: each change of a pack, a worn slot or an
// item's spell runs the matching registry move, so the world's values and the registry's
// records stay views of one another.
#include <algorithm>

#include "sim/items_internal.h"
#include "sim/items_ops.h"
#include "sim/items_registry.h"
#include "sim/savedobjectsworld.h"
#include "sim/source.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

SavedObjectOwner packOwner(const World& w, std::size_t row) {
  return {.Kind = SavedOwnerCarried, .Entity = w.entities[row].ID};
}

SavedObjectOwner wornOwner(const World& w, std::size_t row, std::int64_t slot) {
  return {.Kind = SavedOwnerWorn,
          .Entity = w.entities[row].ID,
          .Slot = static_cast<std::uint32_t>(slot)};
}

bool wornSlot(std::int64_t slot) {
  return slot >= 1 && slot <= kWornSlots;
}

ItemInstance& wornAt(World& w, std::size_t row, std::int64_t slot) {
  return detail::wornRow(w, row)[static_cast<std::size_t>(slot - 1)];
}

// Takes a worn value off through the unit's holder and puts it in the pack as one unit.
bool wornToPack(World& w, std::size_t row, std::int64_t slot, const ItemInstance& value) {
  WorldWornHolder holder{w, row};
  auto [off, ok] = TakeOffWorn(holder, slot, value);
  if (!ok) return false;
  return Empty(off) || addCarried(w, row, {}, ItemStack{std::move(off), 1});
}

// Empties a worn slot into the registry's flight, leaving the equipment state without it.
bool clearWorn(World& w, std::size_t row, std::int64_t slot, const ItemInstance& value) {
  if (!takeWornObject(w, row, slot, value)) return false;
  wornAt(w, row, slot) = ItemInstance{};
  if (!applyEquipmentItemState(w, row, value, ItemInstance{}, true)) return false;
  if (slot == 1) detail::setWeaponPair(w.entities[row], ItemInstance{});
  return true;
}

}  // namespace

Status syncSavedPack(World& w, std::size_t row) {
  if (!w.savedObjects || row >= w.entities.size()) return {};
  SavedObjectContainer* box = w.savedObjects->container(packOwner(w, row));
  if (box == nullptr) return {};
  constexpr SavedObjectUnknown kUnbound = kUnknownStacking | kUnknownAccumulator;
  const ActorLoad& load = w.entities[row].ActorLoad;
  box->Present = load.Present ? load.ContainerPresent : true;
  box->Items.clear();
  if (row < w.carried.size()) {
    for (const ItemStack& s : w.carried[row]) {
      box->Items.push_back(s.Item.ObjectID);
      if (s.Item.ObjectID == 0) box->Coverage.Unknown |= kUnbound;
    }
  }
  if (load.Present) {
    box->InsertIndex = load.InsertIndex;
    box->Accumulator = load.Accumulator;
  } else {
    box->InsertIndex = static_cast<std::uint32_t>(box->Items.size());
    box->Accumulator = containerWeight(w, row);
    box->Coverage.Unknown |= kUnbound;
  }
  return {};
}

TakenObject takeCarriedObject(World& w, std::size_t row, std::size_t at, bool whole,
                              std::span<const std::size_t> deferred) {
  if (row >= w.entities.size() || row >= w.carried.size() || at >= w.carried[row].size()) {
    return {};
  }
  const ItemStack stack = Clone(w.carried[row][at]);
  if (stack.Item.Code == 0 || stack.Count == 0) return {};
  const bool split = !whole && stack.Count > 1;
  ItemStack taken = Clone(stack);
  if (!whole) taken.Count = 1;
  const SavedObjectID id = stack.Item.ObjectID;
  if (id != 0) {
    if (!w.savedObjects) return {};
    const SavedObjectOwner owner = packOwner(w, row);
    const auto index = static_cast<std::uint32_t>(at);
    const Result<SavedObjectID> got = whole ? w.savedObjects->TakeWholeAt(id, owner, index, stack)
                                            : w.savedObjects->TakeOneAt(id, owner, index, stack);
    if (!got) return {};
    fillSplitObjectSpell(w, *got);
    taken = Clone(w.savedObjects->item(*got)->Value);
    if (split && !syncSavedItemViews(w, id, static_cast<std::int64_t>(row), deferred, stack)) {
      return {};
    }
  }
  auto& pack = w.carried[row];
  if (!split) {
    pack.erase(pack.begin() + static_cast<std::ptrdiff_t>(at));
  } else if (id == 0) {
    --pack[at].Count;
  }
  ActorLoad& load = w.entities[row].ActorLoad;
  if (id != 0 && load.Present) load.InsertIndex = static_cast<std::uint32_t>(at);
  return {true, std::move(taken)};
}

bool fillSplitObjectSpell(World& w, SavedObjectID id) {
  if (!w.savedObjects) return true;
  SavedItemObject* item = w.savedObjects->item(id);
  if (item == nullptr || item->Spell == 0 || item->Origin.Kind != SavedOriginSplit ||
      (item->Coverage.Unknown & kUnknownSpellValue) == 0) {
    return true;
  }
  SavedSpellObject* spell = w.savedObjects->spell(item->Spell);
  if (spell == nullptr) return true;
  const auto row = std::ranges::find(w.spells, std::uint16_t{spell->Value.ID}, &SpellRule::ID);
  if (row == w.spells.end()) return true;
  const SourceItemSpell full{.Present = true,
                             .ID = spell->Value.ID,
                             .Range = row->MaxRange,
                             .Defensive = static_cast<std::uint8_t>(row->Defensive ? 1 : 0),
                             .ManaCost = static_cast<std::uint16_t>(row->ManaCost)};
  spell->Value = full;
  spell->Coverage.Unknown &= ~kUnknownSpellValue;
  item->Value.Item.SourceEquipment.Spell = full;
  item->Coverage.Unknown &= ~kUnknownSpellValue;
  return true;
}

bool putCarriedObjectAt(World& w, std::size_t row, std::int64_t position, SavedObjectID selected,
                        std::span<const std::size_t> deferred, const ItemStack& value) {
  if (!w.savedObjects || value.Item.ObjectID == 0 || row >= w.entities.size()) return false;
  const ActorLoad& load = w.entities[row].ActorLoad;
  if (load.Present && !load.ContainerPresent) return false;
  const SavedObjectOwner owner = packOwner(w, row);
  if (w.savedObjects->container(owner) == nullptr) {
    w.savedObjects->Containers.push_back({.Owner = owner});
  }
  (void)syncSavedPack(w, row);
  if (position >= 0) {
    w.savedObjects->container(owner)->InsertIndex = static_cast<std::uint32_t>(position);
  }
  const SavedObjects before = w.savedObjects->Clone();
  const Result<SavedInsertion> put = w.savedObjects->insertSelectedAt(
      value.Item.ObjectID, owner, SavedMergeNative, selected, position >= 0);
  if (!put) return false;
  if (put->ID != value.Item.ObjectID) {
    const SavedItemObject* joined = before.item(put->ID);
    if (joined == nullptr) return false;
    return syncSavedItemViews(w, put->ID, -1, deferred, joined->Value);
  }
  auto& pack = detail::packRow(w, row);
  if (put->Index > pack.size()) return false;
  pack.insert(pack.begin() + put->Index, Clone(w.savedObjects->item(put->ID)->Value));
  return true;
}

bool retireSessionObject(World& w, std::span<const std::uint64_t> handles,
                         const ItemInstance& value) {
  if (value.ObjectID == 0) return true;
  if (!w.savedObjects || handles.size() > 1) return false;
  SavedObjects copy = w.savedObjects->Clone();
  if (copy.item(value.ObjectID) == nullptr) return false;
  const std::uint64_t handle = copy.sessionHandle(value.ObjectID, handles);
  if (handle == 0) return false;
  if (!copy.ImportExternal(handle, stackForItem(w.savedObjects, value))) return false;
  if (!copy.Dispose(value.ObjectID)) return false;
  w.savedObjects = std::move(copy);
  return true;
}

bool takeWornObject(World& w, std::size_t row, std::int64_t slot, const ItemInstance& value) {
  if (value.ObjectID == 0) return true;
  if (!w.savedObjects || row >= w.entities.size()) return false;
  return static_cast<bool>(w.savedObjects->TakeWhole(value.ObjectID, wornOwner(w, row, slot),
                                                     stackForItem(w.savedObjects, value)));
}

bool putWornObject(World& w, std::size_t row, std::int64_t slot, const ItemInstance& value) {
  if (value.ObjectID == 0) return true;
  if (!w.savedObjects || row >= w.entities.size()) return false;
  const SavedItemObject* item = w.savedObjects->item(value.ObjectID);
  if (item == nullptr || !StackStateEqual(item->Value, stackForItem(w.savedObjects, value))) {
    return false;
  }
  return static_cast<bool>(
      w.savedObjects->Insert(value.ObjectID, wornOwner(w, row, slot), SavedMergeNever));
}

Status putItemSpell(SavedObjects& registry, SavedObjectID id, const SourceItemSpell& spell) {
  SavedItemObject* item = registry.item(id);
  if (item == nullptr) return errs::fail(Error("sim: stale Weapon Spell producer"));
  item->Spell = 0;
  item->Value.Item.SourceEquipment.Spell = spell;
  item->Coverage.Unknown &= ~kUnknownSpellValue;
  if (spell.Present) {
    VM_TRY(SavedObjectID sid, registry.mint());
    registry.item(id)->Spell = sid;
    registry.Spells.push_back(SavedSpellObject{.ID = sid,
                                               .Origin = {.Kind = SavedOriginGenerated},
                                               .Value = spell,
                                               .Coverage = {.Unknown = kUnknownIdentity}});
  }
  registry.RefreshChildLiveness();
  return {};
}

bool replaceObjectSpell(World& w, ItemInstance& value, const SourceItemSpell& spell) {
  if (value.ObjectID == 0) {
    value.SourceEquipment.Spell = spell;
    return true;
  }
  if (!w.savedObjects) return false;
  const ItemStack noted = stackForItem(w.savedObjects, value);
  const Status changed = w.savedObjects->mutate([&](SavedObjects& r) -> Status {
    const SavedItemObject* item = r.item(value.ObjectID);
    if (item == nullptr || !StackStateEqual(item->Value, noted)) {
      return errs::fail(Error("sim: stale Weapon Spell producer"));
    }
    return putItemSpell(r, value.ObjectID, spell);
  });
  if (!changed) return false;
  value.SourceEquipment.Spell = spell;
  return syncSavedItemViews(w, value.ObjectID, -1, {}, noted);
}

bool equipSavedNative(World& w, std::size_t row, std::size_t pack_at, std::int64_t slot,
                      std::int64_t displaced) {
  if (row >= w.entities.size() || !sourceMutationReady(w, row)) return false;
  if (pack_at >= detail::packRow(w, row).size() || !wornSlot(slot) || displaced < 0 ||
      displaced > kWornSlots || displaced == slot) {
    return false;
  }
  const LoadBefore before = beginLoadMutation(w, row);
  TakenObject taken = takeCarriedObject(w, row, pack_at, false, {});
  if (!taken.ok) return false;
  const ItemInstance added = Instance(taken.value);
  const ItemInstance old = wornAt(w, row, slot);
  if (!Empty(old) && !takeWornObject(w, row, slot, old)) return false;
  wornAt(w, row, slot) = ItemInstance{};
  if (!putWornObject(w, row, slot, added)) return false;
  wornAt(w, row, slot) = Clone(added);
  if (!applyEquipmentItemState(w, row, old, added, true)) return false;
  if (slot == 1) detail::setWeaponPair(w.entities[row], added);
  if (!wornToPack(w, row, slot, old)) return false;
  if (displaced != 0) {
    const ItemInstance moved = wornAt(w, row, displaced);
    if (!Empty(moved)) {
      if (!clearWorn(w, row, displaced, moved)) return false;
      if (!wornToPack(w, row, displaced, moved)) return false;
    }
  }
  return finishLoadMutation(w, row, before);
}

bool unequipSavedNative(World& w, std::size_t row, std::int64_t slot) {
  if (row >= w.entities.size() || !wornSlot(slot)) return false;
  const ActorLoad& load = w.entities[row].ActorLoad;
  if ((load.Present && !load.ContainerPresent) || !sourceMutationReady(w, row)) return false;
  const ItemInstance value = wornAt(w, row, slot);
  if (Empty(value)) return false;
  const LoadBefore before = beginLoadMutation(w, row);
  if (!clearWorn(w, row, slot, value)) return false;
  if (!wornToPack(w, row, slot, value)) return false;
  return finishLoadMutation(w, row, before);
}

bool retireRemovedActorObjects(World& w, EntityID id) {
  if (!w.savedObjects) return true;
  SavedObjects copy = w.savedObjects->Clone();
  const auto held = [&](const SavedItemLocation& l) {
    return (l.Owner.Kind == SavedOwnerCarried || l.Owner.Kind == SavedOwnerWorn) &&
           l.Owner.Entity == id;
  };
  for (std::size_t i = 0; i < copy.Items.size(); ++i) {
    for (;;) {
      const std::vector<SavedItemLocation> at = copy.Locations(copy.Items[i].ID);
      const auto l = std::ranges::find_if(at, held);
      if (l == at.end()) break;
      const SavedItemObject item = copy.Items[i];
      if (!copy.TakeWholeAt(item.ID, l->Owner, l->Index, item.Value)) return false;
      if (!copy.Dispose(item.ID)) return false;
    }
  }
  std::erase_if(copy.Containers, [&](const SavedObjectContainer& c) {
    return c.Owner.Kind == SavedOwnerCarried && c.Owner.Entity == id;
  });
  std::erase_if(copy.BookRoots, [&](const SavedBookRoot& r) { return r.Entity == id; });
  copy.RefreshChildLiveness();
  if (copy.ValidateNoInFlight()) return false;
  w.savedObjects = std::move(copy);
  return true;
}

bool spendCarriedUnit(World& w, std::size_t row, std::size_t at) {
  const TakenObject taken = takeCarriedObject(w, row, at, false, {});
  if (!taken.ok) return false;
  const SavedObjectID id = taken.value.Item.ObjectID;
  return id == 0 || (w.savedObjects && w.savedObjects->Dispose(id));
}

Status disposeSavedObject(World& w, SavedObjectID id) {
  if (!w.savedObjects) return errs::fail(Error("sim: disposal requires an in-flight occurrence"));
  return w.savedObjects->Dispose(id);
}

Status absorbIntoObject(World& w, SavedObjectID into, std::uint32_t token_bits,
                        const ItemStack& stack) {
  if (!w.savedObjects) return errs::fail(Error("sim: invalid saved value merge"));
  return w.savedObjects->mutate([&](SavedObjects& r) -> Status {
    if (stack.Item.ObjectID != 0) return r.absorbObject(into, stack.Item.ObjectID, stack);
    return r.absorbValue(into, stack, token_bits);
  });
}

}  // namespace vellmark::sim
