// The load bracket around item changes, and the transfers of whole holdings: moving items
// between packs, taking a sack, dropping a pack.
#include <algorithm>

#include "gofmt/gofmt.h"
#include "sim/itempass.h"
#include "sim/items_internal.h"
#include "sim/items_ops.h"
#include "sim/items_registry.h"
#include "sim/speedword.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::commitOrKeep;
using detail::packRow;
using detail::rowOf;
using gofmt::errorf;

std::int32_t CurrentLoad(const ActorLoad& load) {
  if (!load.ContainerPresent) return load.OwnWeight;
  if (load.Accumulator >= 64000) return 32000;
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(load.OwnWeight) +
                                 static_cast<std::uint32_t>(load.Accumulator / 2)));
}

std::optional<Error> Validate(const ActorLoad& load) {
  if (auto err = sourceActorFault(load.Source)) return err;
  if (!load.Present && load != ActorLoad{}) return Error("sim: absent actor load has residue");
  if (load.Present && !load.ContainerPresent && (load.InsertIndex != 0 || load.Accumulator != 0)) {
    return Error("sim: absent actor container has residue");
  }
  return std::nullopt;
}

LoadBefore beginLoadMutation(const World& w, std::size_t row) {
  return {wornWeight(w, row), containerWeight(w, row)};
}

namespace {

bool finishBracket(World& w, std::size_t row, LoadBefore before) {
  Entity& e = w.entities[row];
  if (!e.ActorLoad.Present) {
    recomputeLoad(w, row);
    deriveNativeHumanSpeed(w.entities[row]);
    return true;
  }
  const HumanMovement& m = e.HumanMovement;
  const bool current =
      m.Present && m.NativeSpeed == e.Speed && m.Load == e.Load && m.Capacity == e.Capacity;
  const std::int32_t old_load = e.Load;
  const std::uint32_t worn_delta =
      static_cast<std::uint32_t>(wornWeight(w, row)) - static_cast<std::uint32_t>(before.worn);
  const std::uint32_t pack_delta =
      static_cast<std::uint32_t>(containerWeight(w, row)) - static_cast<std::uint32_t>(before.pack);
  e.ActorLoad.OwnWeight = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(e.ActorLoad.OwnWeight) + worn_delta));
  e.ActorLoad.Accumulator =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(e.ActorLoad.Accumulator) + pack_delta);
  e.Load = CurrentLoad(e.ActorLoad);
  if (e.ActorLoad.Source.Class != 0) e.ActorLoad.Source = SourceNow(e);
  if (current && e.Capacity != 0 && old_load / e.Capacity == e.Load / e.Capacity) {
    e.HumanMovement.Load = e.Load;
  } else if (e.ActorLoad.Source.Class != 0) {
    e.HumanMovement.Load = e.Load;
    if (!deriveSource(w, row)) return false;
  } else {
    e.HumanMovement = {};
  }
  deriveNativeHumanSpeed(w.entities[row]);
  return true;
}

}  // namespace

bool finishLoadMutation(World& w, std::size_t row, LoadBefore before) {
  if (row >= w.entities.size()) return false;
  const bool ok = finishBracket(w, row, before);
  (void)syncSavedPack(w, row);
  return ok;
}

namespace {

bool keepsSource(const World& w, std::size_t row) {
  return w.entities[row].ActorLoad.Source.Class != 0;
}

bool noContainer(const Entity& e) {
  return e.ActorLoad.Present && !e.ActorLoad.ContainerPresent;
}

Status moveUnregistered(World& w, std::size_t src, std::size_t dst, std::size_t at,
                        std::uint32_t count) {
  const ItemStack moved{packRow(w, src)[at].Item, count};
  const std::size_t settled[] = {src};
  const bool whole = count == packRow(w, src)[at].Count;
  // The destination takes first, so a refusal leaves the source as it was.
  if (!addCarried(w, dst, settled, moved)) {
    return errs::fail(Error(whole ? "sim: whole item transfer is unsupported"
                                  : "sim: native item transfer has no destination"));
  }
  auto& pack = packRow(w, src);
  if (whole) {
    pack.erase(pack.begin() + static_cast<std::ptrdiff_t>(at));
  } else {
    pack[at].Count -= count;
  }
  return {};
}

}  // namespace

Status MoveCarried(World& w, EntityID from, EntityID to, std::uint16_t code, std::uint32_t count) {
  const auto src = rowOf(w, from);
  if (!src) {
    return errs::fail(
        errorf("sim: MoveCarried names source entity %d, which this world does not hold", from));
  }
  const auto dst = rowOf(w, to);
  if (!dst) {
    return errs::fail(
        errorf("sim: MoveCarried names destination entity %d, which this world does not hold", to));
  }
  if (code == 0 || count == 0) {
    return errs::fail(Error("sim: MoveCarried needs a nonzero item code and count"));
  }
  const auto& pack = packRow(w, *src);
  std::size_t at = 0;
  while (at < pack.size() && pack[at].Item.Code != code) ++at;
  if (at == pack.size())
    return errs::fail(errorf("sim: entity %d carries no code %#04x", from, code));
  if (pack[at].Count < count) {
    return errs::fail(errorf("sim: entity %d carries %d of code %#04x, fewer than the requested %d",
                             from, pack[at].Count, code, count));
  }
  if (*src == *dst) return {};
  if (noContainer(w.entities[*dst])) {
    return errs::fail(errorf("sim: destination actor %d has no container", to));
  }
  if (!sourceMutationReady(w, *src) || !sourceMutationReady(w, *dst)) {
    return errs::fail(Error("sim: source load producer has no applicable derive rule"));
  }
  const bool registered = pack[at].Item.ObjectID != 0;
  const bool on_copy =
      w.savedObjects.has_value() || registered || keepsSource(w, *src) || keepsSource(w, *dst);
  return commitOrKeep(w, on_copy, [&](World& c) -> Status {
    const LoadBefore src_before = beginLoadMutation(c, *src);
    const LoadBefore dst_before = beginLoadMutation(c, *dst);
    if (registered) {
      // Registered stacks move through the registry, which does not yet keep items.
      const bool whole = count == packRow(c, *src)[at].Count;
      return errs::fail(Error(whole ? "sim: whole item transfer is unsupported"
                                    : "sim: split item transfer is unsupported"));
    }
    if (auto st = moveUnregistered(c, *src, *dst, at, count); !st) return st;
    if (!finishLoadMutation(c, *src, src_before) || !finishLoadMutation(c, *dst, dst_before)) {
      return errs::fail(Error("sim: transferred load cannot be derived"));
    }
    return {};
  });
}

namespace {

// Takes the sack's items into the pack one unit at a time, first item first.
Status takeSackItems(World& c, std::size_t row, std::span<const ItemInstance> items) {
  for (const ItemInstance& item : items) {
    if (item.ObjectID != 0) {
      return errs::fail(errorf("sim: Sack item split: %v",
                               Error("sim: registered sack items are not available yet")));
    }
    const ItemStack form = joinForm(c, row, ItemStack{item, 1});
    if (c.savedObjects && form.Item.ObjectID == 0) {
      const std::int64_t d = firstMergeableHeld(c, row, form);
      if (d >= 0) {
        if (!mergeIntoHeld(c, row, static_cast<std::size_t>(d), 1, {}, form)) {
          return errs::fail(Error("sim: picked up item cannot merge into its equal element"));
        }
        continue;
      }
      const SavedAcquisition registered = constructSavedAcquisition(c, form);
      // An item made on pickup carries the pickup stamp.
      if (registered.held) c.savedObjects->item(registered.stack.Item.ObjectID)->Token.T08 = 1;
      if (!addCarried(c, row, {}, registered.stack)) {
        return errs::fail(Error("sim: picked up item has no destination container"));
      }
    } else if (!addCarried(c, row, {}, form)) {
      return errs::fail(Error("sim: picked up item has no destination container"));
    }
  }
  return {};
}

}  // namespace

Status TakeSack(World& w, EntityID id, std::int32_t x, std::int32_t y) {
  const auto row = rowOf(w, id);
  if (!row) {
    return errs::fail(errorf("sim: TakeSack names entity %d, which this world does not hold", id));
  }
  const Entity& e = w.entities[*row];
  if (noContainer(e)) return errs::fail(errorf("sim: actor %d has no container", id));
  if (!sackAt(w, x, y))
    return errs::fail(errorf("sim: TakeSack names (%d,%d), which holds no sack", x, y));
  std::size_t sack_at = 0;
  while (w.sacks[sack_at].X != x || w.sacks[sack_at].Y != y) ++sack_at;
  if (e.Owner >= kPlayerSlots) {
    return errs::fail(errorf(
        "sim: entity %d's owner %d is at or past relationSlots (%d), which has no purse to credit",
        id, e.Owner, kPlayerSlots));
  }
  auto items = sackItems(w.sacks[sack_at]);
  if (!items) return errs::fail(std::move(items.error()));
  if (!sourceMutationReady(w, *row)) {
    return errs::fail(Error("sim: source load producer has no applicable derive rule"));
  }
  const Sack& sack = w.sacks[sack_at];
  const bool on_copy =
      keepsSource(w, *row) || w.savedObjects.has_value() || sack.ObjectID != 0 ||
      std::ranges::any_of(*items, [](const ItemInstance& i) { return i.ObjectID != 0; });
  return commitOrKeep(w, on_copy, [&](World& c) -> Status {
    if (c.sacks[sack_at].ObjectID != 0) {
      return errs::fail(Error("sim: pickup names no live saved Sack"));
    }
    const LoadBefore before = beginLoadMutation(c, *row);
    if (auto st = takeSackItems(c, *row, *items); !st) return st;
    if (!finishLoadMutation(c, *row, before)) {
      return errs::fail(Error("sim: picked up load cannot be derived"));
    }
    const std::uint32_t owner = c.entities[*row].Owner;
    const std::uint32_t gold = c.sacks[sack_at].Gold;
    // A purse that would pass its 32 bits stays full rather than wrap to little.
    c.purses[owner] = c.purses[owner] > UINT32_MAX - gold ? UINT32_MAX : c.purses[owner] + gold;
    c.sacks.erase(c.sacks.begin() + static_cast<std::ptrdiff_t>(sack_at));
    publishActorItems(c, *row, 1, false);
    if (c.savedCellPlanes) {
      const auto cell = static_cast<std::uint16_t>(x + 256 * y);
      if (auto st = removeSavedSackCell(c, cell); !st) {
        return errs::fail(errorf("sim: Sack removal: %s", st.error().message()));
      }
    }
    return {};
  });
}

void dropAll(World& w, std::size_t index) {
  if (index >= w.entities.size()) return;
  const auto& pack = packRow(w, index);
  // Registered holdings leave through the registry, which does not yet keep items.
  if (w.savedObjects && detail::holdsRegistered(w, index)) return;
  // Only the pack is dropped: a unit that carries nothing leaves no sack, whatever it wears.
  if (pack.empty() || !sourceMutationReady(w, index)) return;
  const Entity& e = w.entities[index];
  if (sackFault(w.bounds.Width, w.bounds.Height, Sack{.X = e.X, .Y = e.Y})) return;
  (void)commitOrKeep(w, true, [&](World& c) -> Status {
    const LoadBefore before = beginLoadMutation(c, index);
    const std::vector<ItemInstance> items = expandItems(packRow(c, index));
    packRow(c, index).clear();
    if (!finishLoadMutation(c, index, before)) return errs::fail(Error("load"));
    const Entity& u = c.entities[index];
    return pourSack(c, u.X, u.Y, 0, items);
  });
}

}  // namespace vellmark::sim
