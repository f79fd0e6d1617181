// Stack joining: where a stack entering a unit's pack goes.
#include <map>

#include "sim/byteform_internal.h"
#include "sim/items_ops.h"
#include "sim/items_registry.h"
#include "sim/nativepack.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

bool nullSlot(const ItemStack& s) {
  return s.Item.Code == 0 || s.Count == 0;
}

std::span<const ItemStack> packOf(const World& w, std::size_t row) {
  if (row >= w.carried.size()) return {};
  return w.carried[row];
}

ItemNormalise joinNormalise(const World& w) {
  return [&w](const ItemInstance& item) { return constructItemWith(w.itemWeights, item); };
}

}  // namespace

ItemNormalise effectiveNormalise(const World& w) {
  return [&w](const ItemInstance& item) {
    ItemInstance out = constructItemWith(w.itemWeights, item);
    if (out.SourceEquipment.Class == 0) out = constructItemWith(w.mergeOperands.Rows, out);
    return out;
  };
}

namespace {

// A step that may fail after touching the world runs on a working copy, kept only on success.
template <class F>
bool onCopy(World& w, F step) {
  World copy = w;
  if (!step(copy)) return false;
  w = std::move(copy);
  return true;
}

bool storeLoadRefuses(const Entity& e) {
  return e.ActorLoad.Present && !e.ActorLoad.ContainerPresent;
}

std::size_t insertPosition(const World& w, std::size_t row) {
  const std::size_t n = packOf(w, row).size();
  const Entity& e = w.entities[row];
  if (!e.ActorLoad.Present) return n;
  return std::min<std::size_t>(n, e.ActorLoad.InsertIndex);
}

void insertStack(World& w, std::size_t row, std::size_t at, const ItemStack& s) {
  if (w.carried.size() <= row) w.carried.resize(w.entities.size());
  auto& pack = w.carried[row];
  pack.insert(pack.begin() + static_cast<std::ptrdiff_t>(at), Clone(s));
}

// Adds to a held count unless the sum would wrap and lose units.
bool addCount(ItemStack& held, std::uint32_t n) {
  if (held.Count > UINT32_MAX - n) return false;
  held.Count += n;
  return true;
}

}  // namespace

bool mergeBoundIntoHeld(World& w, std::size_t row, std::size_t j,
                        std::span<const std::size_t> settled, const ItemStack& s,
                        const ItemStack& form) {
  const ItemStack& held = w.carried[row][j];
  if (held.Item.ObjectID == 0) return mergeIntoHeld(w, row, j, 0, settled, s);
  const SavedObjectID into = held.Item.ObjectID;
  const ItemStack previous = Clone(held);
  ItemStack value = form;
  value.Item.ObjectID = 0;
  if (!absorbIntoObject(w, into, 0, value)) return false;
  if (!disposeSavedObject(w, s.Item.ObjectID)) return false;
  return syncSavedItemViews(w, into, -1, settled, previous);
}

std::int64_t firstMergeableHeld(const World& w, std::size_t row, const ItemStack& s) {
  std::map<std::uint32_t, int> uses;
  if (s.Item.NativeRecord) uses = nativeItemIdentityUses(w);
  const auto pack = packOf(w, row);
  for (std::size_t i = 0; i < pack.size(); ++i) {
    const ItemStack& h = pack[i];
    if (s.Item.NativeRecord && h.Item.NativeRecord &&
        uses[h.Item.NativeRecord->Token.Identity] > 1) {
      continue;
    }
    if (nullSlot(h)) continue;
    if (SameUnit(kJoinRule, h.Item, s.Item)) return static_cast<std::int64_t>(i);
  }
  return -1;
}

PackJoin effectiveJoin(const World& w, std::size_t row, const ItemStack& s) {
  if (w.mergeOperands.Rows.empty()) return {-1, s};
  const ItemNormalise normalise = effectiveNormalise(w);
  const auto pack = packOf(w, row);
  for (std::size_t i = 0; i < pack.size(); ++i) {
    if (nullSlot(pack[i])) continue;
    JoinResult j = EffectiveJoin(normalise, pack[i].Item, s.Item);
    if (j.joins) return {static_cast<std::int64_t>(i), ItemStack{std::move(j.form), s.Count}};
  }
  return {-1, s};
}

PackJoin boundJoin(const World& w, std::size_t row, const ItemStack& s) {
  if (s.Item.ObjectID == 0 || !w.savedObjects) return {-1, s};
  for (const ItemStack& h : packOf(w, row)) {
    if (!nullSlot(h) && SameUnit(kJoinRule, h.Item, s.Item)) return {-1, s};
  }
  return effectiveJoin(w, row, s);
}

ItemStack joinForm(const World& w, std::size_t row, const ItemStack& s) {
  if (s.Item.ObjectID != 0) return s;
  const ItemNormalise normalise = joinNormalise(w);
  for (const ItemStack& h : packOf(w, row)) {
    if (nullSlot(h)) continue;
    JoinResult j = JoinForm(normalise, h.Item, s.Item);
    if (j.joins && SameUnit(kJoinRule, h.Item, j.form))
      return ItemStack{std::move(j.form), s.Count};
  }
  PackJoin e = effectiveJoin(w, row, s);
  return e.position >= 0 ? std::move(e.form) : s;
}

bool mergeIntoHeld(World& w, std::size_t row, std::size_t position, std::uint32_t token_bits,
                   std::span<const std::size_t> settled, const ItemStack& s) {
  ItemStack& held = w.carried[row][position];
  if (held.Item.ObjectID == 0) {
    if (held.Count > UINT32_MAX - s.Count) return false;
    if (s.Item.ObjectID != 0 && !disposeSavedObject(w, s.Item.ObjectID)) return false;
    w.carried[row][position].Count += s.Count;
    (void)syncSavedPack(w, row);
    return true;
  }
  if (s.Item.ObjectID != 0) return false;
  const SavedObjectID into = held.Item.ObjectID;
  const ItemStack previous = Clone(held);
  if (!absorbIntoObject(w, into, token_bits, s)) return false;
  return syncSavedItemViews(w, into, -1, settled, previous);
}

bool addCarried(World& w, std::size_t row, std::span<const std::size_t> settled,
                const ItemStack& stack) {
  if (row >= w.entities.size()) return false;
  if (const PackJoin b = boundJoin(w, row, stack); b.position >= 0) {
    const auto j = static_cast<std::size_t>(b.position);
    return onCopy(w,
                  [&](World& c) { return mergeBoundIntoHeld(c, row, j, settled, stack, b.form); });
  }
  ItemStack s = joinForm(w, row, stack);
  if (w.savedObjects) {
    const std::int64_t d = firstMergeableHeld(w, row, s);
    if (d >= 0 && (s.Item.ObjectID == 0 || w.carried[row][d].Item.ObjectID == 0)) {
      const auto at = static_cast<std::size_t>(d);
      return onCopy(w, [&](World& c) { return mergeIntoHeld(c, row, at, 0, settled, s); });
    }
    if (s.Item.ObjectID == 0) {
      World copy = w;
      const SavedAcquisition registered = constructSavedAcquisition(copy, s);
      if (registered.held) {
        if (!putCarriedObjectAt(copy, row, -1, 0, settled, registered.stack)) return false;
        w = std::move(copy);
        return true;
      }
    }
  }
  if (s.Item.ObjectID != 0) {
    return onCopy(w, [&](World& c) { return putCarriedObjectAt(c, row, -1, 0, settled, s); });
  }
  if (storeLoadRefuses(w.entities[row])) {
    (void)syncSavedPack(w, row);
    return false;
  }
  const std::int64_t d = firstMergeableHeld(w, row, s);
  if (d >= 0 && w.carried[row][d].Item.ObjectID == 0 && addCount(w.carried[row][d], s.Count)) {
    (void)syncSavedPack(w, row);
    return true;
  }
  insertStack(w, row, insertPosition(w, row), s);
  (void)syncSavedPack(w, row);
  return true;
}

PackPlace addCarriedUnmerged(World& w, std::size_t row, const ItemStack& s) {
  if (row >= w.entities.size() || storeLoadRefuses(w.entities[row])) return {0, false};
  const std::size_t p = insertPosition(w, row);
  if (s.Item.ObjectID != 0) {
    const auto at = static_cast<std::int64_t>(p);
    return {p, onCopy(w, [&](World& c) { return putCarriedObjectAt(c, row, at, 0, {}, s); })};
  }
  insertStack(w, row, p, s);
  (void)syncSavedPack(w, row);
  return {p, true};
}

}  // namespace vellmark::sim
