// What the player does to a unit's holdings: dragging stacks within the pack and committing a
// shop deal made during a mission.
#include <algorithm>
#include <map>

#include "sim/actors.h"
#include "sim/items_internal.h"
#include "sim/items_ops.h"
#include "sim/items_registry.h"
#include "sim/notyet.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::commitOrKeep;
using detail::itemRefused;
using detail::refusalIsNoChange;

namespace {

constexpr std::uint32_t kMostBought = 65535;
constexpr std::size_t kMostEffects = 4096;

bool nullStack(const ItemStack& s) {
  return s.Item.Code == 0 || s.Count == 0;
}

}  // namespace

std::optional<PackDragPlan> PlanPackDrag(bool whole, const ItemNormalise& normalise,
                                         const ItemStack& target, const ItemStack& source) {
  if (nullStack(target) || nullStack(source)) return std::nullopt;
  if (target.Item.ObjectID != 0 && target.Item.ObjectID == source.Item.ObjectID) {
    return std::nullopt;
  }
  const JoinResult join = EffectiveJoin(normalise, Instance(target), Instance(source));
  const std::uint32_t n = whole || source.Count == 1 ? source.Count : 1;
  if (join.joins) {
    if (target.Count > UINT32_MAX - n) return std::nullopt;
    return PackDragPlan{.Merges = true, .Count = n, .Form = join.form};
  }
  if (n != source.Count) return std::nullopt;
  return PackDragPlan{.Merges = false, .Count = n};
}

Status rearrangeCarried(World& w, std::size_t row, std::int64_t from, std::int64_t to, bool whole) {
  if (row >= w.entities.size() || row >= w.carried.size()) return {};
  const auto n = static_cast<std::int64_t>(w.carried[row].size());
  if (from == to || from < 0 || to < 0 || from >= n || to >= n) return {};
  if (!sourceMutationReady(w, row)) return {};
  const auto f = static_cast<std::size_t>(from);
  const auto g = static_cast<std::size_t>(to);
  const ItemNormalise identity = [](const ItemInstance& i) { return i; };
  const auto plan =
      PlanPackDrag(whole, w.mergeOperands.Rows.empty() ? identity : effectiveNormalise(w),
                   w.carried[row][g], w.carried[row][f]);
  if (!plan) return {};
  const ItemStack source = w.carried[row][f];
  const ItemStack target = w.carried[row][g];
  return refusalIsNoChange(commitOrKeep(w, true, [&](World& c) -> Status {
    const LoadBefore before = beginLoadMutation(c, row);
    auto& pack = c.carried[row];
    if (plan->Merges) {
      const bool all = plan->Count == source.Count;
      const TakenObject taken = takeCarriedObject(c, row, f, all, {});
      if (!taken.ok) return errs::fail(itemRefused());
      const std::size_t at = all && f < g ? g - 1 : g;
      ItemStack merged{plan->Form, taken.value.Count};
      merged.Item.ObjectID = taken.value.Item.ObjectID;
      const bool joined = target.Item.ObjectID != 0 && merged.Item.ObjectID != 0
                              ? mergeBoundIntoHeld(c, row, at, {}, taken.value, merged)
                              : mergeIntoHeld(c, row, at, 0, {}, merged);
      if (!joined) return errs::fail(itemRefused());
    } else {
      std::swap(pack[f], pack[g]);
    }
    if (!finishLoadMutation(c, row, before)) return errs::fail(itemRefused());
    if (c.savedObjects && validateSavedObjects(c)) return errs::fail(itemRefused());
    return {};
  }));
}

Result<bool> TradeCarried(World& w, EntityID id, std::span<const std::int64_t> sold,
                          std::span<const ItemStack> bought, std::uint32_t gold) {
  const std::int64_t idx = indexOfEntity(w.entities, id);
  if (idx < 0) return false;
  const auto row = static_cast<std::size_t>(idx);
  const Entity& e = w.entities[row];
  if (e.Owner >= kPlayerSlots) return false;
  if (e.ActorLoad.Present && !e.ActorLoad.ContainerPresent) return false;
  if (!sourceMutationReady(w, row)) return false;
  for (const ItemStack& s : bought) {
    if (s.Item.ObjectID != 0 || s.Item.Code == 0 || s.Count == 0 || s.Count > kMostBought ||
        s.Item.Effects.size() > kMostEffects || ValidateWeight(Instance(s))) {
      return false;
    }
  }
  if (!bought.empty() && !cheatHoldingCapacity(w, bought, nullptr, false)) return false;
  std::vector<std::int64_t> order(sold.begin(), sold.end());
  std::ranges::sort(order, std::greater<>());
  const std::span<const ItemStack> pack = row < w.carried.size()
                                              ? std::span<const ItemStack>(w.carried[row])
                                              : std::span<const ItemStack>();
  std::map<std::int64_t, std::uint64_t> times;
  for (std::int64_t p : order) {
    if (p < 0 || p >= static_cast<std::int64_t>(pack.size())) return false;
    if (++times[p] > pack[static_cast<std::size_t>(p)].Count) return false;
  }
  Status st = commitOrKeep(w, true, [&](World& c) -> Status {
    if (c.carried.size() < c.entities.size()) c.carried.resize(c.entities.size());
    const LoadBefore before = beginLoadMutation(c, row);
    for (std::int64_t p : order) {
      if (!spendCarriedUnit(c, row, static_cast<std::size_t>(p))) return errs::fail(itemRefused());
    }
    for (const ItemStack& s : bought) {
      if (!addCarried(c, row, {}, s)) return errs::fail(itemRefused());
    }
    if (!finishLoadMutation(c, row, before)) return errs::fail(itemRefused());
    if (c.savedObjects && validateSavedObjects(c)) return errs::fail(itemRefused());
    c.purses[c.entities[row].Owner] = gold;
    if (!bought.empty()) publishActorItems(c, row, 1, false);
    return {};
  });
  if (!st && errs::is(st.error(), detail::ErrItemRefused)) return false;
  if (!st) return errs::fail(std::move(st.error()));
  return true;
}

}  // namespace vellmark::sim
