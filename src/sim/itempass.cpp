// The item commands of the tick: equipping, taking off, drops and drinking, and a player's gold
// drop.
#include <cstdlib>

#include "sim/effectpass.h"
#include "sim/itempass.h"
#include "sim/items_internal.h"
#include "sim/items_ops.h"
#include "sim/items_registry.h"
#include "sim/notyet.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {

Status applyItemCommand(World& w, std::size_t index, const Command& c) {
  switch (c.Kind) {
    case 5:
      VM_CHECK(equip(w, index, c.X, c.Y, c.Spell, {}));
      return reclassAfterEquipment(w, index);
    case 10:
      VM_CHECK(unequip(w, index, c.X));
      return reclassAfterEquipment(w, index);
    case 13:
      return dropFromContainer(w, index, c.Spell, c.X, c.Y, c.Group != 0);
    case 14:
      VM_CHECK(dropFromEquipment(w, index, c.Spell, c.X, c.Y));
      return reclassAfterEquipment(w, index);
    case 20: {
      VM_TRY(bool drunk, usePotion(w, index, c.X));
      (void)drunk;
      return {};
    }
    case 25:
      return rearrangeCarried(w, index, c.X, c.Y, c.Group != 0);
    default:
      return {};
  }
}

Status applyPlayerDropGold(World& w, const Command& c) {
  const std::uint32_t amount = c.Group;
  if (amount == 0) return {};
  const std::int64_t row = playerFirstActor(w, c.Player);
  if (row < 0 || w.purses[c.Player] < amount) return {};
  const Entity& e = w.entities[static_cast<std::size_t>(row)];
  if (sackFault(w.bounds.Width, w.bounds.Height, Sack{.X = e.X, .Y = e.Y})) return {};
  std::int32_t x = e.X;
  std::int32_t y = e.Y;
  // Gold may land on any cell of the window that lies on the map, blocked or not.
  if (std::llabs(std::int64_t{c.X} - e.X) <= 2 && std::llabs(std::int64_t{c.Y} - e.Y) <= 2 &&
      !sackFault(w.bounds.Width, w.bounds.Height, Sack{.X = c.X, .Y = c.Y})) {
    x = c.X;
    y = c.Y;
  }
  if (w.savedObjects) {
    const auto dropper = static_cast<std::size_t>(row);
    return detail::refusalIsNoChange(detail::commitOrKeep(w, true, [&](World& t) -> Status {
      t.purses[c.Player] -= amount;
      if (!putGroundObjectAt(t, dropper, x, y, amount, std::nullopt, ItemStack{}) ||
          validateSavedObjects(t)) {
        return errs::fail(detail::itemRefused());
      }
      return {};
    }));
  }
  // The game-form planes learn of a new sack after it is placed: a refusal there drops the copy.
  return detail::commitOrKeep(w, w.savedCellPlanes.has_value(), [&](World& t) -> Status {
    t.purses[c.Player] -= amount;
    return pourSack(t, x, y, amount, {});
  });
}

}  // namespace vellmark::sim
