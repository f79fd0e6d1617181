// Publishing a unit's registered items (clearing the pickup mark a sack pickup leaves on them)
// and repairing item effects whose operand is still in the older linked form.
#include <algorithm>

#include "sim/items_internal.h"
#include "sim/items_ops.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

// Type identities of the human kinds, whose packs the game publishes.
constexpr std::int32_t kFirstHumanType = 33;
constexpr std::int32_t kLastHumanType = 63;

}  // namespace

Published publishActorItems(World& w, std::size_t row, std::uint32_t owner, bool include_worn) {
  Published out;
  if (!w.savedObjects || row >= w.entities.size() || w.entities[row].Owner != owner) return out;
  const Entity& e = w.entities[row];
  std::vector<SavedObjectID> ids;
  if (e.TypeID >= kFirstHumanType && e.TypeID <= kLastHumanType && row < w.carried.size()) {
    for (const ItemStack& s : w.carried[row]) ids.push_back(s.Item.ObjectID);
  }
  const std::size_t carried = ids.size();
  if (include_worn && row < w.equipment.size()) {
    for (const ItemInstance& i : w.equipment[row]) ids.push_back(i.ObjectID);
  }
  // The marks change in place: an identity met twice is skipped the second time, and a world
  // whose marks are all clear is left exactly as it was.
  for (std::size_t j = 0; j < ids.size(); ++j) {
    if (ids[j] == 0) continue;
    SavedItemObject* item = w.savedObjects->item(ids[j]);
    if (item == nullptr || item->Token.T08 == 0) continue;
    item->Token.T08 = 0;
    item->Coverage.Unknown &= ~kCoverageT08;
    ++out.count;
    if (j < carried) out.carried.push_back(ids[j]);
  }
  return out;
}

PublishedSession PublishSessionEntryWithCarried(World& w, std::uint32_t owner) {
  PublishedSession out;
  for (std::size_t row = 0, n = w.entities.size(); row < n; ++row) {
    const Published p = publishActorItems(w, row, owner, true);
    out.count += p.count;
    for (SavedObjectID id : p.carried) out.carried.push_back({w.entities[row].ID, id});
  }
  return out;
}

std::int64_t PublishSessionEntry(World& w, std::uint32_t owner) {
  return PublishSessionEntryWithCarried(w, owner).count;
}

namespace {

// An operand whose low byte L is paired with its two's complement in the high byte.
bool legacyLinked(const ItemEffect& fx) {
  if (fx.Mode != 0 || !((fx.Kind >= 1 && fx.Kind <= 40) || fx.Kind == 49)) return false;
  if (fx.Operand >= 65536) return false;
  const std::uint32_t low = fx.Operand & 0xFF;
  const std::uint32_t high = fx.Operand >> 8;
  return low != 0 && low + high == 256;
}

}  // namespace

std::vector<LegacyLinkedItemRepair> inspectLegacyLinkedItem(
    std::vector<LegacyLinkedItemRepair> list, LegacyLinkedItemPopulation population,
    EntityID entity, std::int32_t sack_x, std::int32_t sack_y, std::int64_t position,
    std::uint32_t count, const ItemInstance& item) {
  for (std::size_t k = 0; k < item.Effects.size(); ++k) {
    const ItemEffect& fx = item.Effects[k];
    if (!legacyLinked(fx)) continue;
    list.push_back({.Population = population,
                    .Entity = entity,
                    .SackX = sack_x,
                    .SackY = sack_y,
                    .Position = position,
                    .EffectIndex = static_cast<std::int64_t>(k),
                    .Count = count,
                    .Code = item.Code,
                    .Kind = fx.Kind,
                    .Before = fx.Operand,
                    .After = fx.Operand & 0xFF});
  }
  return list;
}

std::vector<LegacyLinkedItemRepair> InspectLegacyLinkedItems(const World* w) {
  std::vector<LegacyLinkedItemRepair> out;
  if (w == nullptr) return out;
  const auto id_of = [w](std::size_t row) {
    return row < w->entities.size() ? w->entities[row].ID : EntityID{0};
  };
  for (std::size_t row = 0; row < w->carried.size(); ++row) {
    const auto& pack = w->carried[row];
    for (std::size_t p = 0; p < pack.size(); ++p) {
      out = inspectLegacyLinkedItem(std::move(out), 1, id_of(row), 0, 0,
                                    static_cast<std::int64_t>(p), pack[p].Count, pack[p].Item);
    }
  }
  for (std::size_t row = 0; row < w->equipment.size(); ++row) {
    for (std::size_t s = 0; s < kWornSlots; ++s) {
      out = inspectLegacyLinkedItem(std::move(out), 2, id_of(row), 0, 0,
                                    static_cast<std::int64_t>(s), 1, w->equipment[row][s]);
    }
  }
  for (const Sack& sack : w->sacks) {
    for (std::size_t i = 0; i < sack.ItemInstances.size(); ++i) {
      out = inspectLegacyLinkedItem(std::move(out), 3, 0, sack.X, sack.Y,
                                    static_cast<std::int64_t>(i), 1, sack.ItemInstances[i]);
    }
  }
  return out;
}

bool RepairLegacyLinkedItemInstance(ItemInstance* item, const ItemReprice& reprice) {
  if (item == nullptr) return false;
  bool repaired = false;
  for (ItemEffect& fx : item->Effects) {
    if (!legacyLinked(fx)) continue;
    fx.Operand &= 0xFF;
    repaired = true;
  }
  if (repaired && reprice) item->Price = reprice(Clone(*item));
  return repaired;
}

std::vector<LegacyLinkedItemRepair> RepairLegacyLinkedItems(World& w, const ItemReprice& reprice) {
  std::vector<LegacyLinkedItemRepair> inspected = InspectLegacyLinkedItems(&w);
  if (inspected.empty()) return inspected;
  for (auto& pack : w.carried) {
    bool any = false;
    for (ItemStack& s : pack) {
      ItemInstance form = Instance(s);
      if (!RepairLegacyLinkedItemInstance(&form, reprice)) continue;
      s = ItemStack{std::move(form), s.Count};
      any = true;
    }
    // A repaired stack may now equal another of its pack and join it.
    if (any) pack = foldContainer(pack);
  }
  for (auto& worn : w.equipment) {
    for (ItemInstance& i : worn) {
      ItemInstance form = Clone(i);
      if (RepairLegacyLinkedItemInstance(&form, reprice)) i = std::move(form);
    }
  }
  for (Sack& sack : w.sacks) {
    for (ItemInstance& i : sack.ItemInstances) {
      ItemInstance form = Clone(i);
      if (RepairLegacyLinkedItemInstance(&form, reprice)) i = std::move(form);
    }
  }
  return inspected;
}

}  // namespace vellmark::sim
