// What the item topic's files share: working copies for item changes (an operation whose steps
// may fail after the first change runs on a copy of the world, which replaces the world only
// when every step succeeded), unit look-ups and the source record's mirrored stat words.
#pragma once

#include <algorithm>
#include <optional>
#include <utility>

#include "exact/exact.h"

#include "errs/errs.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim::detail {

inline constexpr std::size_t kHealthStat = 8;
inline constexpr std::size_t kManaStat = 11;
inline constexpr std::int64_t kUndyingFloor = -32768;

// The source record, when the unit keeps one, mirrors a stat in its 16-bit word.
inline void mirrorSourceStat(Entity& e, std::size_t stat, std::int32_t value) {
  if (e.ActorLoad.Source.Class != 0) e.ActorLoad.Source.Stats[stat] = exact::wrapUint16(value);
}

inline std::optional<std::size_t> rowOf(const World& w, EntityID id) {
  const std::int64_t i = indexOfEntity(w.entities, id);
  if (i < 0) return std::nullopt;
  return static_cast<std::size_t>(i);
}

inline std::vector<ItemStack>& packRow(World& w, std::size_t row) {
  if (w.carried.size() < w.entities.size()) w.carried.resize(w.entities.size());
  return w.carried[row];
}

inline WornSlots& wornRow(World& w, std::size_t row) {
  if (w.equipment.size() < w.entities.size()) w.equipment.resize(w.entities.size());
  return w.equipment[row];
}

// Whether any of the unit's carried stacks or worn items is a registry object.
inline bool holdsRegistered(const World& w, std::size_t row) {
  const auto registered = [](const ItemInstance& i) { return i.ObjectID != 0; };
  if (row < w.carried.size() && std::ranges::any_of(w.carried[row], registered, &ItemStack::Item)) {
    return true;
  }
  return row < w.equipment.size() && std::ranges::any_of(w.equipment[row], registered);
}

// Runs `change` on a copy when `on_copy`, else on the world itself. Damage the copy observes is
// handed to the step's observer only when the copy is kept.
template <class F>
Status commitOrKeep(World& w, bool on_copy, F change) {
  if (!on_copy) return change(w);
  World copy = w;
  DamageObservation seen;
  if (w.damageObservation != nullptr) copy.damageObservation = &seen;
  if (auto st = change(copy); !st) return st;
  copy.damageObservation = w.damageObservation;
  w = std::move(copy);
  if (w.damageObservation != nullptr) {
    auto& events = w.damageObservation->events;
    events.insert(events.end(), seen.events.begin(), seen.events.end());
  }
  return {};
}

// The refusal a working copy is dropped with when a step does not succeed; callers that report
// nothing turn it back into "no change".
inline constexpr errs::Kind ErrItemRefused{"sim: item change refused"};
inline Error itemRefused() {
  return Error("sim: item change refused", ErrItemRefused);
}

// A refusal is no change; any other failure (a service not built yet) is passed on.
inline Status refusalIsNoChange(Status st) {
  if (!st && errs::is(st.error(), ErrItemRefused)) return {};
  return st;
}

// A worn weapon's spell becomes the unit's weapon spell; without one, a spell the weapon gave
// goes and one from elsewhere stays.
void setWeaponPair(Entity& e, const ItemInstance& weapon);

}  // namespace vellmark::sim::detail
