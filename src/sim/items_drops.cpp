// Drops: an item from the pack or a worn slot, or gold from a player's purse, lands in the
// ground sack of a cell near the dropper.
#include <algorithm>
#include <cstdlib>

#include "sim/death.h"
#include "sim/itempass.h"
#include "sim/items_internal.h"
#include "sim/items_ops.h"
#include "sim/items_registry.h"
#include "sim/lifestate.h"
#include "sim/source.h"
#include "sim/sourceequip.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::commitOrKeep;
using detail::itemRefused;
using detail::refusalIsNoChange;

namespace {

constexpr std::int64_t kDropWindow = 2;

bool onMap(const World& w, std::int32_t x, std::int32_t y) {
  return !sackFault(w.bounds.Width, w.bounds.Height, Sack{.X = x, .Y = y});
}

bool inWindow(const Entity& e, std::int32_t x, std::int32_t y) {
  return std::llabs(std::int64_t{x} - e.X) <= kDropWindow &&
         std::llabs(std::int64_t{y} - e.Y) <= kDropWindow;
}

bool byteCell(std::int32_t x, std::int32_t y) {
  return x >= 0 && y >= 0 && x <= 255 && y <= 255;
}

std::uint16_t packedCell(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint16_t>(x + 256 * y);
}

// Registered holdings leave through the registry, and only a world with one has them.
bool registeredDrop(const World& w, std::size_t row) {
  return w.savedObjects && detail::holdsRegistered(w, row);
}

}  // namespace

bool groundBlockedSackCell(const World& w, std::int32_t x, std::int32_t y) {
  if (w.savedCellPlanes) {
    return byteCell(x, y) && (w.savedCellPlanes->Dynamic[packedCell(x, y)] & 1) != 0;
  }
  if (!onMap(w, x, y)) return false;
  const std::uint64_t at = std::uint64_t(y) * std::uint64_t(w.bounds.Width) + std::uint64_t(x);
  return at < w.grid.size() && (w.grid[at] & 1) != 0;
}

bool livingUnitAt(const World& w, std::int32_t x, std::int32_t y) {
  return std::ranges::any_of(w.entities, [&](const Entity& e) {
    if (e.OffMap || !Alive(e)) return false;
    const std::int64_t size = e.TokenSize == 0 ? 1 : e.TokenSize;
    return x >= e.X && y >= e.Y && x < std::int64_t{e.X} + size && y < std::int64_t{e.Y} + size;
  });
}

bool refusedDropCell(const World& w, std::int32_t x, std::int32_t y) {
  if (!onMap(w, x, y)) return true;
  if (groundBlockedSackCell(w, x, y)) return true;
  if (sackAt(w, x, y)) return false;
  if (livingUnitAt(w, x, y)) return true;
  if (!byteCell(x, y)) return false;
  return structureSlotOf(w, packedCell(x, y)) >= 0;
}

DropCell dropWindowCell(const World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  const Entity& e = w.entities[row];
  DropCell at{e.X, e.Y, false};
  if (inWindow(e, x, y) && !refusedDropCell(w, x, y)) at = {x, y, false};
  at.ok = onMap(w, at.x, at.y);
  return at;
}

DropPoint DropLanding(const World& w, EntityID id, std::int32_t x, std::int32_t y) {
  const std::int64_t row = indexOfEntity(w.entities, id);
  if (row < 0) return {x, y, false};
  const Entity& e = w.entities[static_cast<std::size_t>(row)];
  if (!onMap(w, e.X, e.Y)) return {x, y, false};
  const DropCell at = dropWindowCell(w, static_cast<std::size_t>(row), x, y);
  return {at.x, at.y, true};
}

Status dropToGround(World& w, std::size_t row, std::int32_t x, std::int32_t y,
                    const ItemInstance& item) {
  const DropCell at = dropWindowCell(w, row, x, y);
  if (!at.ok) return {};
  const ItemInstance one[] = {Clone(item)};
  return pourSack(w, at.x, at.y, 0, one);
}

namespace {

// A worn item of a unit with registered holdings goes to the ground through the registry.
Status dropRegisteredWorn(World& w, std::size_t row, std::int64_t slot, std::int32_t x,
                          std::int32_t y) {
  const DropCell cell = dropWindowCell(w, row, x, y);
  if (!cell.ok || slot < 1 || slot > kWornSlots || row >= w.equipment.size() ||
      Empty(w.equipment[row][static_cast<std::size_t>(slot - 1)])) {
    return {};
  }
  return refusalIsNoChange(commitOrKeep(w, true, [&](World& c) -> Status {
    const bool source = c.entities[row].ActorLoad.Source.Class != 0;
    const LoadBefore before = beginLoadMutation(c, row);
    ItemInstance off;
    if (source) {
      SourceRemoved taken = sourceUnequipCommandTraced(c, row, slot, false, nullptr);
      if (!taken.ok) return errs::fail(itemRefused());
      off = std::move(taken.Item);
    } else {
      const auto s = static_cast<std::size_t>(slot - 1);
      const ItemInstance item = c.equipment[row][s];
      if (!takeWornObject(c, row, slot, item)) return errs::fail(itemRefused());
      c.equipment[row][s] = ItemInstance{};
      VM_CHECK(applyEquipmentItemState(c, row, item, ItemInstance{}, true));
      if (slot == 1) detail::setWeaponPair(c.entities[row], ItemInstance{});
      WorldWornHolder holder{c, row};
      auto [item_off, ok] = TakeOffWorn(holder, slot, item);
      if (!ok) return errs::fail(itemRefused());
      off = std::move(item_off);
    }
    if (!putGroundObjectAt(c, row, cell.x, cell.y, 0, std::nullopt, ItemStack{off, 1}) ||
        (!source && !finishLoadMutation(c, row, before)) || validateSavedObjects(c)) {
      return errs::fail(itemRefused());
    }
    return clearFelled(c, row);
  }));
}

}  // namespace

Status dropFromContainer(World& w, std::size_t row, std::int64_t stack, std::int32_t x,
                         std::int32_t y, bool whole) {
  if (row >= w.entities.size()) return {};
  if (registeredDrop(w, row)) {
    if (stack < 0) return {};
    SourceMutation m = sourceMutationCopy(w, row);
    if (dropSavedCarried(m.world(), row, static_cast<std::size_t>(stack), x, y, whole)) {
      m.commit(w);
    }
    return {};
  }
  if (!sourceMutationReady(w, row)) return {};
  const Entity& e = w.entities[row];
  if (!onMap(w, e.X, e.Y) || stack < 0 || row >= w.carried.size() ||
      stack >= static_cast<std::int64_t>(w.carried[row].size())) {
    return {};
  }
  const auto at = static_cast<std::size_t>(stack);
  if (whole) {
    return refusalIsNoChange(commitOrKeep(w, true, [&](World& c) -> Status {
      const DropCell cell = dropWindowCell(c, row, x, y);
      if (!cell.ok) return errs::fail(itemRefused());
      const LoadBefore before = beginLoadMutation(c, row);
      const ItemStack taken = c.carried[row][at];
      c.carried[row].erase(c.carried[row].begin() + static_cast<std::ptrdiff_t>(at));
      if (!finishLoadMutation(c, row, before)) return errs::fail(itemRefused());
      const std::vector<ItemInstance> items(taken.Count, Instance(taken));
      return pourSack(c, cell.x, cell.y, 0, items);
    }));
  }
  // One unit: taken and poured together, so a pour that fails gives the unit back.
  const ItemInstance item = Instance(w.carried[row][at]);
  return refusalIsNoChange(commitOrKeep(w, true, [&](World& c) -> Status {
    VM_TRY(bool consumed, consumeCarriedUnit(c, row, stack));
    if (!consumed) return errs::fail(itemRefused());
    return dropToGround(c, row, x, y, item);
  }));
}

Status dropFromEquipment(World& w, std::size_t row, std::int64_t slot, std::int32_t x,
                         std::int32_t y) {
  if (row >= w.entities.size()) return {};
  if (registeredDrop(w, row)) return dropRegisteredWorn(w, row, slot, x, y);
  const Entity& e = w.entities[row];
  if (!onMap(w, e.X, e.Y)) return {};
  if (e.ActorLoad.Source.Class != 0) {
    return refusalIsNoChange(commitOrKeep(w, true, [&](World& c) -> Status {
      SourceRemoved taken = sourceUnequipCommandTraced(c, row, slot, false, nullptr);
      if (!taken.ok) return errs::fail(itemRefused());
      VM_CHECK(dropToGround(c, row, x, y, taken.Item));
      return clearFelled(c, row);
    }));
  }
  if (!sourceMutationReady(w, row) || slot < 1 || slot > kWornSlots) return {};
  const auto s = static_cast<std::size_t>(slot - 1);
  if (row >= w.equipment.size() || Empty(w.equipment[row][s])) return {};
  return refusalIsNoChange(commitOrKeep(w, true, [&](World& c) -> Status {
    const LoadBefore before = beginLoadMutation(c, row);
    const ItemInstance item = c.equipment[row][s];
    c.equipment[row][s] = ItemInstance{};
    VM_CHECK(applyEquipmentItemState(c, row, item, ItemInstance{}, true));
    Entity& u = c.entities[row];
    if (slot == 1 && u.WeaponSpellSource == 1) {
      u.WeaponSpell = 0;
      u.WeaponSpellLevel = 0;
      u.WeaponSpellSource = 0;
    }
    WorldWornHolder holder{c, row};
    auto [off, off_ok] = TakeOffWorn(holder, slot, item);
    if (!off_ok) return errs::fail(itemRefused());
    if (!finishLoadMutation(c, row, before)) return errs::fail(itemRefused());
    VM_CHECK(dropToGround(c, row, x, y, off));
    return clearFelled(c, row);
  }));
}

std::int64_t playerFirstActor(const World& w, std::uint32_t slot) {
  if (slot >= kPlayerSlots) return -1;
  auto drops = [&](const Entity& e) { return e.Owner == slot && !e.OffMap && Alive(e); };
  if (w.savedGroups && w.savedGroups->PlayersPresent) {
    std::uint32_t player = 0;
    for (const SavedGroupPlayer& p : w.savedGroups->Players) {
      if (p.Slot != slot) continue;
      if (player != 0) return -1;
      player = p.ID;
    }
    if (player != 0) {
      for (const SavedGroup& g : w.savedGroups->Groups) {
        if (g.ContainerID != player) continue;
        for (const SavedGroupMember& m : g.Members) {
          if (!m.Bound) continue;
          const std::int64_t row = indexOfEntity(w.entities, m.Entity);
          if (row >= 0 && drops(w.entities[static_cast<std::size_t>(row)])) return row;
        }
      }
    }
  }
  if (w.actorTraversal) {
    for (EntityID id : *w.actorTraversal) {
      const std::int64_t row = indexOfEntity(w.entities, id);
      if (row >= 0 && drops(w.entities[static_cast<std::size_t>(row)])) return row;
    }
    return -1;
  }
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    if (drops(w.entities[i])) return static_cast<std::int64_t>(i);
  }
  return -1;
}

}  // namespace vellmark::sim
