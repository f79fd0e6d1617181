#include "sim/nativepack.h"

#include <algorithm>
#include <vector>

#include "sim/items_registry.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

// Game-form stacks merge by code, price, kind and record, whatever their identities.
constexpr std::uint8_t kNativeUnitRule = 7;
constexpr std::uint64_t kCountSpace = std::uint64_t{1} << 32;

bool mergeable(const ItemStack& s, const std::map<std::uint32_t, int>& uses) {
  if (s.Item.ObjectID != 0 || s.Count == 0 || !s.Item.NativeRecord) return false;
  const auto it = uses.find(s.Item.NativeRecord->Token.Identity);
  return it == uses.end() || it->second < 2;
}

}  // namespace

std::map<std::uint32_t, int> nativeItemIdentityUses(const World& w) {
  std::map<std::uint32_t, int> uses;
  const auto count = [&](const ItemInstance& item) {
    if (item.NativeRecord && item.NativeRecord->Token.Identity != 0) {
      ++uses[item.NativeRecord->Token.Identity];
    }
  };
  for (std::size_t row = 0; row < w.carried.size(); ++row) {
    for (const ItemStack& s : w.carried[row]) count(s.Item);
    if (row < w.equipment.size()) {
      for (const ItemInstance& item : w.equipment[row]) count(item);
    }
  }
  for (const Sack& sack : w.sacks) {
    for (const ItemInstance& item : sack.ItemInstances) count(item);
  }
  for (const ScrollCast& cast : w.scrollCasts) count(cast.Item);
  return uses;
}

std::size_t RepairNativePackCells(World* w, std::span<const EntityID> actors,
                                  std::span<const EntityID> excluded) {
  if (w == nullptr) return 0;
  const std::map<std::uint32_t, int> uses = nativeItemIdentityUses(*w);
  std::vector<EntityID> left_alone(excluded.begin(), excluded.end());
  for (const ScrollCast& cast : w->scrollCasts) left_alone.push_back(cast.Caster);
  std::size_t total = 0;
  for (const EntityID id : actors) {
    const std::int64_t at = indexOfEntity(w->entities, id);
    if (at < 0 || std::ranges::find(left_alone, id) != left_alone.end()) continue;
    const auto row = static_cast<std::size_t>(at);
    if (row >= w->carried.size()) continue;
    const std::vector<ItemStack>& old = w->carried[row];
    const std::uint32_t insert = w->entities[row].ActorLoad.InsertIndex;
    std::vector<ItemStack> pack;
    pack.reserve(old.size());
    std::size_t merged = 0;
    std::uint32_t shift = 0;
    for (std::size_t k = 0; k < old.size(); ++k) {
      const ItemStack& s = old[k];
      const bool joins = mergeable(s, uses);
      const auto into = std::ranges::find_if(pack, [&](const ItemStack& p) {
        return joins && mergeable(p, uses) && std::uint64_t{p.Count} + s.Count < kCountSpace &&
               SameUnit(kNativeUnitRule, p.Item, s.Item);
      });
      if (into == pack.end()) {
        pack.push_back(s);
        continue;
      }
      into->Count += s.Count;
      ++merged;
      if (k < insert) ++shift;
    }
    if (merged == 0) continue;
    std::vector<ItemStack> previous = std::move(w->carried[row]);
    w->carried[row] = std::move(pack);
    w->entities[row].ActorLoad.InsertIndex = insert - shift;
    if (!syncSavedPack(*w, row)) {
      // The registry could not follow: this pack stays as it was.
      w->carried[row] = std::move(previous);
      w->entities[row].ActorLoad.InsertIndex = insert;
      continue;
    }
    total += merged;
  }
  return total;
}

}  // namespace vellmark::sim
