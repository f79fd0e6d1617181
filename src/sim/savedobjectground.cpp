// Ground sacks of a world with an object registry: a sack that holds registry items is bound to a
// registry sack whose container lists its runs, and drops, pack drops, destroyed packs and the
// terminal loot of dying units keep both in step.
#include <algorithm>

#include "sim/deathroll.h"
#include "sim/identities.h"
#include "sim/itempass.h"
#include "sim/items_internal.h"
#include "sim/items_ops.h"
#include "sim/items_registry.h"
#include "sim/savedobjectsworld.h"
#include "sim/source.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr SavedObjectUnknown kUnboundSlots = kUnknownStacking | kUnknownAccumulator;
// A new sack container puts items last; the game's own marker for "no insertion point".
constexpr std::uint32_t kSackInsertAtEnd = 10000;

SavedObjectOwner sackOwner(SavedObjectID id) {
  return {.Kind = SavedOwnerSack, .Object = id};
}

std::optional<std::size_t> sackIndexAt(const World& w, std::int32_t x, std::int32_t y) {
  for (std::size_t i = 0; i < w.sacks.size(); ++i) {
    if (w.sacks[i].X == x && w.sacks[i].Y == y) return i;
  }
  return std::nullopt;
}

void rebuildCodes(Sack& s) {
  s.Items.clear();
  for (const ItemInstance& item : s.ItemInstances) s.Items.push_back(item.Code);
}

void refreshSackSum(World& w, const Sack& s) {
  if (SavedSackObject* record = w.savedObjects->sack(s.ObjectID)) {
    record->Token.T1C = static_cast<std::uint32_t>(sackRecordSum(w, s));
  }
}

// Gives an unbound sack a registry sack and an empty container.
bool bindSack(World& w, Sack& s) {
  if (s.ObjectID != 0) return true;
  SavedObjects& r = *w.savedObjects;
  const Result<SavedObjectID> id = r.mint();
  if (!id) return false;
  if (s.runtimeID == 0) s.runtimeID = allocateRuntimeID(w);
  SavedObjectToken token{.RuntimeID = s.runtimeID, .T18 = 2};
  const auto key = static_cast<std::uint32_t>(s.X + 256 * s.Y);
  token.Position[2] = static_cast<std::uint8_t>(key);
  token.Position[3] = static_cast<std::uint8_t>(key >> 8);
  r.Sacks.push_back(SavedSackObject{.ID = *id,
                                    .Origin = {.Kind = SavedOriginGenerated},
                                    .Token = token,
                                    .Gold = s.Gold,
                                    .Coverage = {.Unknown = kUnknownTokenFields}});
  r.SackRoots.push_back(*id);
  r.Containers.push_back(SavedObjectContainer{.Owner = sackOwner(*id),
                                              .Present = true,
                                              .InsertIndex = kSackInsertAtEnd,
                                              .Coverage = {.Unknown = kUnboundSlots}});
  s.ObjectID = *id;
  s.runtimeID = 0;
  return true;
}

// Adds count units of weight to a container's sum, or marks the sum unknown.
void addWeight(SavedObjectContainer& box, const ItemInstance& item, std::uint32_t count) {
  if (!item.WeightPresent) {
    box.Coverage.Unknown |= kUnknownAccumulator;
    return;
  }
  box.Accumulator = static_cast<std::int32_t>(static_cast<std::uint32_t>(box.Accumulator) +
                                              count * static_cast<std::uint32_t>(item.Weight));
}

std::uint32_t addGold(std::uint32_t gold, std::uint32_t more) {
  return gold > UINT32_MAX - more ? UINT32_MAX : gold + more;
}

}  // namespace

std::int64_t sackRecordSum(const World& w, const Sack& s) {
  const SavedObjectContainer* box = s.ObjectID != 0 && w.savedObjects
                                        ? w.savedObjects->container(sackOwner(s.ObjectID))
                                        : nullptr;
  if (box == nullptr) return sackRecordSum(s);
  std::int64_t sum = s.Gold;
  std::size_t next_unbound = 0;
  const auto unbound_price = [&]() -> std::optional<std::int32_t> {
    while (next_unbound < s.ItemInstances.size()) {
      const ItemInstance& i = s.ItemInstances[next_unbound++];
      if (i.ObjectID == 0) return i.Price;
    }
    return std::nullopt;
  };
  for (SavedObjectID id : box->Items) {
    if (id == 0) {
      const auto price = unbound_price();
      if (!price) return sackRecordSum(s);
      sum += *price;
      continue;
    }
    const SavedItemObject* item = w.savedObjects->item(id);
    if (item == nullptr) return sackRecordSum(s);
    sum += item->Value.Item.Price;
  }
  return sum;
}

bool syncSavedSackSlots(World& w, std::size_t index) {
  if (!w.savedObjects || index >= w.sacks.size()) return false;
  const Sack& s = w.sacks[index];
  SavedObjectContainer* box = w.savedObjects->container(sackOwner(s.ObjectID));
  if (s.ObjectID == 0 || box == nullptr) return false;
  box->Items.clear();
  const auto& in = s.ItemInstances;
  for (std::size_t i = 0; i < in.size();) {
    const SavedObjectID id = in[i].ObjectID;
    if (id == 0) {
      box->Items.push_back(0);
      box->Coverage.Unknown |= kUnboundSlots;
      ++i;
      continue;
    }
    box->Items.push_back(id);
    const SavedItemObject* item = w.savedObjects->item(id);
    if (item == nullptr || item->Value.Count == 0 || in.size() - i < item->Value.Count) {
      return false;
    }
    const std::size_t end = i + item->Value.Count;
    for (; i < end; ++i) {
      if (in[i].ObjectID != id) return false;
    }
  }
  return true;
}

bool putGroundObjectAt(World& w, std::size_t row, std::int32_t x, std::int32_t y,
                       std::uint32_t gold, std::optional<bool> keep_apart, const ItemStack& value) {
  if (!w.savedObjects || x < 0 || y < 0 || x >= w.bounds.Width || y >= w.bounds.Height) {
    return false;
  }
  std::optional<std::size_t> at = sackIndexAt(w, x, y);
  const bool existed = at.has_value();
  if (existed) {
    w.sacks[*at].Gold = addGold(w.sacks[*at].Gold, gold);
  } else {
    if (!pourSack(w, x, y, gold, {})) return false;
    at = sackIndexAt(w, x, y);
    if (!at) return false;
  }
  if (!bindSack(w, w.sacks[*at])) return false;
  if (!syncSavedSackSlots(w, *at)) return false;
  Sack& s = w.sacks[*at];
  SavedObjects& r = *w.savedObjects;
  r.sack(s.ObjectID)->Gold = s.Gold;
  const SavedObjectOwner owner = sackOwner(s.ObjectID);
  if (value.Count == 0) {
    refreshSackSum(w, s);
    return true;
  }
  if (value.Item.ObjectID == 0) {
    SavedObjectContainer& box = *r.container(owner);
    for (std::uint32_t k = 0; k < value.Count; ++k) {
      s.ItemInstances.push_back(Clone(value.Item));
      box.Items.push_back(0);
    }
    box.Coverage.Unknown |= kUnboundSlots;
    addWeight(box, value.Item, value.Count);
    rebuildCodes(s);
    refreshSackSum(w, s);
    return true;
  }

  const bool join = existed && !keep_apart.value_or(false);
  r.container(owner)->InsertIndex = static_cast<std::uint32_t>(r.container(owner)->Items.size());
  std::vector<ItemInstance> apart;
  for (const ItemInstance& i : s.ItemInstances) {
    if (i.ObjectID == 0) apart.push_back(Clone(i));
  }
  const SavedObjects before = r.Clone();
  const Result<SavedObjectID> put =
      r.Insert(value.Item.ObjectID, owner, join ? SavedMergeNative : SavedMergeNever);
  if (!put) return false;
  if (*put != value.Item.ObjectID) {
    const SavedItemObject* joined = before.item(*put);
    if (joined == nullptr ||
        !syncSavedItemViews(w, *put, static_cast<std::int64_t>(row), {}, joined->Value)) {
      return false;
    }
  }
  Sack& now = w.sacks[*at];
  std::vector<ItemInstance> rebuilt;
  std::size_t used = 0;
  for (SavedObjectID id : w.savedObjects->container(owner)->Items) {
    if (id == 0) {
      if (used == apart.size()) return false;
      rebuilt.push_back(std::move(apart[used++]));
      continue;
    }
    const SavedItemObject* item = w.savedObjects->item(id);
    if (item == nullptr) return false;
    for (std::uint32_t k = 0; k < item->Value.Count; ++k)
      rebuilt.push_back(Clone(item->Value.Item));
  }
  now.ItemInstances = std::move(rebuilt);
  rebuildCodes(now);
  refreshSackSum(w, now);
  return used == apart.size();
}

bool dropSavedCarried(World& w, std::size_t row, std::size_t at, std::int32_t x, std::int32_t y,
                      bool whole) {
  if (row >= w.entities.size()) return false;
  const DropCell cell = dropWindowCell(w, row, x, y);
  if (!cell.ok || !sourceMutationReady(w, row)) return false;
  const LoadBefore before = beginLoadMutation(w, row);
  TakenObject taken = takeCarriedObject(w, row, at, whole, {});
  if (!taken.ok || !putGroundObjectAt(w, row, cell.x, cell.y, 0, std::nullopt, taken.value) ||
      !finishLoadMutation(w, row, before)) {
    return false;
  }
  return !w.savedObjects || !validateSavedObjects(w);
}

bool dropSavedPackAt(World& w, std::size_t row, std::uint32_t gold, std::int32_t x,
                     std::int32_t y) {
  if (row >= w.entities.size() || x < 0 || y < 0 || x >= w.bounds.Width || y >= w.bounds.Height) {
    return false;
  }
  const bool fresh = !sackIndexAt(w, x, y).has_value();
  std::optional<SavedObjectContainer> kept;
  if (w.savedObjects && fresh) {
    const SavedObjectOwner pack{.Kind = SavedOwnerCarried, .Entity = w.entities[row].ID};
    if (const SavedObjectContainer* box = w.savedObjects->container(pack)) kept = *box;
  }
  bool moved = false;
  auto& pack = detail::packRow(w, row);
  while (!pack.empty()) {
    TakenObject taken = takeCarriedObject(w, row, 0, fresh, {});
    if (!taken.ok || !putGroundObjectAt(w, row, x, y, moved ? 0 : gold, fresh, taken.value)) {
      return false;
    }
    moved = true;
  }
  if (!moved && gold != 0 && !putGroundObjectAt(w, row, x, y, gold, fresh, ItemStack{})) {
    return false;
  }
  if (!moved || !kept) return true;
  const std::optional<std::size_t> at = sackIndexAt(w, x, y);
  if (!at) return false;
  SavedObjectContainer* box = w.savedObjects->container(sackOwner(w.sacks[*at].ObjectID));
  if (box == nullptr) return false;
  box->InsertIndex = kept->InsertIndex;
  box->Accumulator = kept->Accumulator;
  box->Coverage = kept->Coverage;
  return true;
}

bool disposeSavedPack(World& w, std::size_t row) {
  if (row >= w.entities.size()) return false;
  while (!detail::packRow(w, row).empty()) {
    const TakenObject taken = takeCarriedObject(w, row, 0, true, {});
    if (!taken.ok) return false;
    const SavedObjectID id = taken.value.Item.ObjectID;
    if (id != 0 && (!w.savedObjects || !w.savedObjects->Dispose(id))) return false;
  }
  return true;
}

bool dropDeathPackAt(World& w, std::size_t row, std::uint32_t gold, std::int32_t x,
                     std::int32_t y) {
  if (deathSackRefuses(w, x, y) && !disposeSavedPack(w, row)) return false;
  return dropSavedPackAt(w, row, gold, x, y);
}

bool terminalSavedNative(World& w, std::size_t row, std::int32_t x, std::int32_t y,
                         bool loot_cell) {
  if (row >= w.entities.size()) return false;
  const bool suppressed = w.entities[row].SuppressCorpseLoot || w.entities[row].SuppressRewards;
  if (!loot_cell && !suppressed) return true;
  const LoadBefore before = beginLoadMutation(w, row);
  static constexpr std::int64_t kOrder[] = {2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  for (std::int64_t slot : kOrder) {
    ItemInstance& worn = detail::wornRow(w, row)[static_cast<std::size_t>(slot - 1)];
    if (Empty(worn)) continue;
    const SourceEquipment& se = worn.SourceEquipment;
    if (slot == 1 && se.Class == 1 && se.Definition.Present && se.Definition.Suitable == 0) {
      continue;
    }
    const ItemInstance value = worn;
    if (!takeWornObject(w, row, slot, value)) return false;
    detail::wornRow(w, row)[static_cast<std::size_t>(slot - 1)] = ItemInstance{};
    WorldWornHolder holder{w, row};
    auto [off, ok] = TakeOffWorn(holder, slot, value);
    if (!ok || !addCarried(w, row, {}, ItemStack{std::move(off), 1})) return false;
  }
  Entity& e = w.entities[row];
  if (e.WeaponSpellSource == 1) {
    e.WeaponSpell = 0;
    e.WeaponSpellLevel = 0;
    e.WeaponSpellSource = 0;
  }
  if (suppressed && !disposeSavedPack(w, row)) return false;
  if (loot_cell) {
    const DeathLoot loot = deathRoll(w, row);
    if (loot.present && !addCarried(w, row, {}, ItemStack{loot.item, 1})) return false;
    if (!dropDeathPackAt(w, row, static_cast<std::uint32_t>(loot.gold), x, y)) return false;
  }
  ActorLoad& load = w.entities[row].ActorLoad;
  if (load.Present) {
    load.ContainerPresent = true;
    load.InsertIndex = kSackInsertAtEnd;
  }
  return finishLoadMutation(w, row, before);
}

Status noteSavedSackAddition(World& w, const Sack& sack, bool items_added) {
  if (sack.ObjectID == 0 || !w.savedObjects) return {};
  SavedSackObject* record = w.savedObjects->sack(sack.ObjectID);
  if (record == nullptr) return {};
  record->Gold = sack.Gold;
  if (items_added) record->Coverage.Unknown |= kUnknownAccumulator;
  if (!items_added) return {};
  const std::optional<std::size_t> at = sackIndexAt(w, sack.X, sack.Y);
  if (!at) return {};
  (void)syncSavedSackSlots(w, *at);
  if (SavedObjectContainer* box = w.savedObjects->container(sackOwner(sack.ObjectID))) {
    box->Coverage.Unknown |= kUnboundSlots;
  }
  return {};
}

}  // namespace vellmark::sim
