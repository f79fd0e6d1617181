#include "sim/deathroll.h"

#include <algorithm>
#include <limits>

#include "exact/exact.h"
#include "sim/world.h"

namespace vellmark::sim {

void SetDeathItemDraw(World& w, DeathItemDraw draw) {
  w.deathItems.draw = std::move(draw);
}

DeathItemDraw DeathItemDrawOf(const World& w) {
  return w.deathItems.draw;
}

DeathLoot deathRoll(World& w, std::size_t index) {
  const Entity& e = w.entities[index];
  const GameProfile& g = w.game;
  DeathLoot loot;
  if (g.suppressedRewards && e.SuppressRewards) return loot;
  if (e.TypeID < (g.deathRollAt64 ? 64 : 65)) return loot;
  if (w.rng.uniform(100) < e.GoldChance) {
    // The game's sum wraps in 32 bits.
    loot.gold = exact::addWrap32(e.TreasureMin, w.rng.uniform(e.TreasureMax));
  }
  if (!g.deathItemRoll) return loot;
  const bool due = w.rng.uniform(100) < e.DeathItem.Chance;
  if (!due || !w.deathItems.draw) return loot;
  const DeathItemRoll roll = e.DeathItem;
  Rng& rng = w.rng;
  const std::function<std::int32_t()> raw = [&rng] { return rng.raw(); };
  std::vector<ItemInstance> candidates = w.deathItems.draw(roll, raw);
  if (candidates.empty()) return loot;
  const auto last = static_cast<std::int32_t>(
      std::min<std::size_t>(candidates.size() - 1, std::numeric_limits<std::int32_t>::max()));
  const std::int32_t pick = std::clamp(w.rng.uniform(last), 0, last);
  loot.item = std::move(candidates[static_cast<std::size_t>(pick)]);
  loot.present = loot.item != ItemInstance{};
  return loot;
}

}  // namespace vellmark::sim
