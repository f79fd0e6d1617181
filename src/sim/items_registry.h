// What the pack operations ask of the object registry for registered items. Until the registry
// keeps items, each of these refuses with a worded error and changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "errs/errs.h"
#include "sim/items.h"

namespace vellmark::sim {

// Places a registered stack in a unit's pack at `position` under the registry's merge rules.
Status putCarriedObjectAt(World& w, std::size_t row, std::size_t position,
                          std::span<const std::size_t> settled, const ItemStack& stack);
// Registers an unregistered stack as a new acquisition, giving it its identity.
Status constructSavedAcquisition(World& w, ItemStack& stack);
// Disposes of an object whose units joined an unregistered stack.
Status disposeSavedObject(World& w, SavedObjectID id);
// Absorbs `stack` (its object, if any, disposed) into the held object `into` with token bits.
Status absorbIntoObject(World& w, SavedObjectID into, std::uint32_t token_bits,
                        const ItemStack& stack);
// Brings the views of an object up to date, closing load brackets except for the settled rows.
Status syncSavedItemViews(World& w, SavedObjectID id, std::span<const std::size_t> settled);
// Mirrors a unit's pack into the registry; nothing to do for a world without one.
Status syncSavedPack(World& w, std::size_t row);

}  // namespace vellmark::sim

namespace vellmark::sim {

// The game-form cell planes learn of a sack placed on, or taken from, a cell (X + 256 Y).
Status registerPlacedSackCell(World& w, const Sack& sack);
Status removeSavedSackCell(World& w, std::uint16_t cell);
// The registry learns that a registered sack received gold or items.
Status noteSavedSackAddition(World& w, const Sack& sack, bool items_added);
// The registry's own checks after a change; a world without a registry passes.
std::optional<Error> validateSavedObjects(const World& w);

}  // namespace vellmark::sim
