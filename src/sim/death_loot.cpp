// The cell where a torn-down body's loot goes, and whether it has any.
#include <algorithm>

#include "sim/death.h"
#include "sim/itempass.h"
#include "sim/movement_services.h"
#include "sim/occupancy.h"
#include "sim/world.h"

namespace vellmark::sim {

bool hasTerminalLoot(const World& w, std::size_t index) {
  const Entity& e = w.entities[index];
  if (!(w.game.suppressedRewards && e.SuppressRewards)) {
    if (e.TypeID >= (w.game.deathRollAt64 ? 64 : 65)) {
      if (e.GoldChance > 0 && (e.TreasureMin != 0 || e.TreasureMax != 0)) return true;
    } else if (w.game.deathItemRoll && e.DeathItem.Chance > 0) {
      return true;
    }
  }
  if (e.SuppressCorpseLoot || e.SuppressRewards) return false;
  if (e.Purse != 0) return true;
  if (index < w.carried.size() && !w.carried[index].empty()) return true;
  if (index >= w.equipment.size()) return false;
  for (std::size_t slot = 0; slot < w.equipment[index].size(); ++slot) {
    const ItemInstance& item = w.equipment[index][slot];
    if (Empty(item) || (slot == 0 && InnateWeapon(item))) continue;
    if (slot <= 1) return true;
    const std::uint8_t source = e.ActorLoad.Source.Class;
    if (source == 0 || source == 2) return true;
  }
  return false;
}

bool terminalLootGround(const World& w, std::int32_t x, std::int32_t y) {
  if (!terrainOpen(w, 0, x, y)) return false;
  if (w.savedCellPlanes) {
    // The game's planes are 256 x 256, indexed by cell key.
    const std::size_t key = static_cast<std::size_t>(x & 0xFF) | static_cast<std::size_t>(y & 0xFF)
                                                                     << 8;
    return key < w.savedCellPlanes->Dynamic.size() && (w.savedCellPlanes->Dynamic[key] & 0x01) == 0;
  }
  const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w.bounds.Width) +
                        static_cast<std::size_t>(x);
  return i < w.grid.size() && (w.grid[i] & 0x01) == 0;
}

bool terminalLootFree(const World& w, std::size_t index, std::int32_t x, std::int32_t y) {
  if (!terminalLootGround(w, x, y) || sackAt(w, x, y)) return false;
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const Entity& o = w.entities[i];
    if (i == index || o.Domain == 2) continue;
    if (motionCurrent(w, o.ID)) {
      if (motionOwnsCell(w, o.ID, x, y)) return false;
      continue;
    }
    if (!counted(o)) continue;
    const std::int32_t size = o.TokenSize == 0 ? 1 : o.TokenSize;
    if (x >= o.X && x < o.X + size && y >= o.Y && y < o.Y + size) return false;
  }
  return true;
}

LootCell terminalLootCell(const World& w, std::size_t index) {
  const std::int32_t x = w.entities[index].X;
  const std::int32_t y = w.entities[index].Y;
  const std::int32_t width = w.bounds.Width;
  const std::int32_t height = w.bounds.Height;
  if (x >= 0 && y >= 0 && x < width && y < height && terminalLootGround(w, x, y)) {
    return {x, y, true};
  }
  if (x < 0 || y < 0 || x >= width || y >= height) return {x, y, false};
  auto row = [&](std::int32_t left, std::int32_t right, std::int32_t r) -> LootCell {
    for (std::int32_t c = std::max(left, 0); c <= std::min(right, width - 1); ++c) {
      if (terminalLootFree(w, index, c, r)) return {c, r, true};
    }
    return {};
  };
  const std::int32_t rings = std::max({x, y, width - x - 1, height - y - 1});
  for (std::int32_t j = 1; j <= rings; ++j) {
    const std::int32_t top = y - j, bottom = y + j, left = x - j, right = x + j;
    if (top >= 0) {
      if (LootCell c = row(left, right, top); c.found) return c;
    }
    if (left >= 0 || right < width) {
      for (std::int32_t k = std::max(top + 1, 0); k <= std::min(bottom - 1, height - 1); ++k) {
        if (left >= 0 && terminalLootFree(w, index, left, k)) return {left, k, true};
        if (right < width && terminalLootFree(w, index, right, k)) return {right, k, true};
      }
    }
    if (bottom < height) {
      if (LootCell c = row(left, right, bottom); c.found) return c;
    }
  }
  return {x, y, false};
}

}  // namespace vellmark::sim
