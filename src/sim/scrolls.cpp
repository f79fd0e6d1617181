// Scroll readings: recognising scrolls, the readings list and cancelling a reading, which puts
// the scroll back where it came from.
#include "sim/scrolls.h"

#include <algorithm>
#include <set>

#include "sim/casting.h"
#include "sim/items_internal.h"
#include "sim/items_registry.h"
#include "sim/notyet.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::commitOrKeep;
using detail::itemRefused;
using detail::refusalIsNoChange;
using detail::rowOf;

namespace {

constexpr std::uint8_t kKindScroll = 4;
constexpr std::uint32_t kScrollGroup = 14;
constexpr std::size_t kMostScrollEffects = 64;
constexpr std::uint32_t kMostStackCount = 65535;

std::size_t lowerBound(const World& w, EntityID caster) {
  return static_cast<std::size_t>(
      std::ranges::lower_bound(w.scrollCasts, caster, {}, &ScrollCast::Caster) -
      w.scrollCasts.begin());
}

// Puts one unit of `item` back at pack position `at`, joining an equal stack there.
// A registered scroll held outside the pack comes back from under its handle to the position,
// joining the stack there while it has room.
bool refundRegistered(World& w, std::size_t reader, std::size_t position,
                      const ScrollCast& reading) {
  if (!w.savedObjects) return false;
  const SavedObjectID id = reading.Item.ObjectID;
  const SavedObjectOwner held{.Kind = SavedOwnerExternal, .SessionHandle = reading.Reservation};
  if (!w.savedObjects->HasLocation(id, held, 0)) return false;
  const ItemStack value = stackForItem(w.savedObjects, reading.Item);
  if (!w.savedObjects->ImportExternal(reading.Reservation, value)) return false;
  const auto& pack = w.carried[reader];
  const SavedObjectID partner =
      position < pack.size() && pack[position].Count < 0xFFFF ? pack[position].Item.ObjectID : 0;
  return putCarriedObjectAt(w, reader, static_cast<std::int64_t>(position), partner, {}, value);
}

void putBack(std::vector<ItemStack>& pack, std::size_t at, const ItemInstance& item) {
  if (at < pack.size()) {
    ItemStack& s = pack[at];
    if (s.Item.ObjectID == 0 && ItemEqual(s.Item, item) && s.Item.Price == item.Price &&
        s.Count < kMostStackCount) {
      ++s.Count;
      return;
    }
  }
  pack.insert(pack.begin() + static_cast<std::ptrdiff_t>(at), ItemStack{item, 1});
}

}  // namespace

std::optional<ScrollUse> usableScroll(const ItemInstance& item) {
  if (item.Kind != kKindScroll || (item.Code >> 8 & 0xF) != kScrollGroup || item.Price < 0) {
    return std::nullopt;
  }
  if (item.Effects.empty() || item.Effects.size() > kMostScrollEffects) return std::nullopt;
  // The first effect casts the scroll's spell.
  if (item.Effects[0].Kind != kEffectWeaponSpell) return std::nullopt;
  const std::uint32_t operand = item.Effects[0].Operand;
  const auto spell = static_cast<std::uint16_t>(operand & 0xFF);
  if (spell == 0) return std::nullopt;
  return ScrollUse{.Spell = spell, .Power = static_cast<std::uint8_t>(operand >> 16 & 0xFF)};
}

int scrollOrder(const ScrollCast& a, const ScrollCast& b) {
  if (a.Caster != b.Caster) return a.Caster < b.Caster ? -1 : 1;
  if (a.Queued != b.Queued) return a.Queued ? 1 : -1;
  return 0;
}

std::pair<std::size_t, bool> scrollIndex(const World& w, EntityID caster) {
  const std::size_t at = lowerBound(w, caster);
  const bool found =
      at < w.scrollCasts.size() && w.scrollCasts[at].Caster == caster && !w.scrollCasts[at].Queued;
  return {at, found};
}

std::pair<std::size_t, bool> queuedScrollIndex(const World& w, EntityID caster) {
  for (std::size_t at = lowerBound(w, caster);
       at < w.scrollCasts.size() && w.scrollCasts[at].Caster == caster; ++at) {
    if (w.scrollCasts[at].Queued) return {at, true};
  }
  return {lowerBound(w, caster), false};
}

const ScrollCast* unqueuedScrollOf(const World& w, EntityID caster) {
  const auto [at, found] = scrollIndex(w, caster);
  return found ? &w.scrollCasts[at] : nullptr;
}

Result<bool> refundScroll(World& w, std::size_t reader, std::size_t at) {
  if (reader >= w.entities.size() || reader >= w.carried.size() || at >= w.scrollCasts.size()) {
    return false;
  }
  const ScrollCast reading = w.scrollCasts[at];
  // A registered scroll comes back only through the registry that holds it.
  if (reading.Item.ObjectID != 0 && !w.savedObjects) return false;
  w.scrollCasts.erase(w.scrollCasts.begin() + static_cast<std::ptrdiff_t>(at));
  const LoadBefore before = beginLoadMutation(w, reader);
  auto& pack = w.carried[reader];
  const std::size_t position = std::min<std::size_t>(reading.Index, pack.size());
  if (reading.Item.ObjectID != 0) {
    if (!refundRegistered(w, reader, position, reading)) return false;
  } else {
    putBack(pack, position, reading.Item);
  }
  if (!finishLoadMutation(w, reader, before)) return false;
  if (!reading.Queued) {
    clearOrder(w, reader);
    if (w.entities[reader].PendingOrder.Kind == kScrollPendingOrder) {
      w.entities[reader].PendingOrder = {};
    }
  }
  return true;
}

Result<bool> cancelScrollAt(World& w, std::size_t reader, std::size_t at) {
  if (reader >= w.entities.size() || !sourceMutationReady(w, reader)) return false;
  const bool on_copy = w.savedObjects || w.entities[reader].ActorLoad.Source.Class != 0;
  Status st = commitOrKeep(w, on_copy, [&](World& c) -> Status {
    VM_TRY(bool refunded, refundScroll(c, reader, at));
    if (!refunded) return errs::fail(itemRefused());
    if (c.savedObjects && validateSavedObjects(c)) return errs::fail(itemRefused());
    return {};
  });
  if (!st && errs::is(st.error(), detail::ErrItemRefused)) return false;
  if (!st) return errs::fail(std::move(st.error()));
  return true;
}

Result<bool> cancelScroll(World& w, std::size_t index) {
  const auto [at, found] = scrollIndex(w, w.entities[index].ID);
  if (!found) return true;
  return cancelScrollAt(w, index, at);
}

std::vector<ScrollCast> ScrollCasts(const World& w) {
  return w.scrollCasts;
}

std::vector<BookScroll> BookScrolls(const World& w, EntityID reader) {
  std::vector<BookScroll> out;
  const auto row = rowOf(w, reader);
  if (!w.game.bookListsScrolls || !row || *row >= w.carried.size()) return out;
  std::set<std::uint16_t> listed;
  const auto& pack = w.carried[*row];
  for (std::size_t i = 0; i < pack.size(); ++i) {
    const ItemInstance item = Instance(pack[i]);
    const auto use = usableScroll(item);
    if (!use || !listed.insert(use->Spell).second) continue;
    out.push_back(BookScroll{.Spell = use->Spell, .Index = i, .Item = item});
  }
  return out;
}

}  // namespace vellmark::sim
