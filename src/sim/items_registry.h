// What the pack and sack operations ask of the object registry for registered items. A world
// without a registry passes through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "errs/errs.h"
#include "sim/items.h"
#include "sim/savedobjectsworld.h"

namespace vellmark::sim {

// Disposes of an in-flight object whose units joined an unregistered stack.
Status disposeSavedObject(World& w, SavedObjectID id);
// Absorbs `stack` into the held object `into` with token bits: a registered stack's own object
// ends in favour of `into`.
Status absorbIntoObject(World& w, SavedObjectID into, std::uint32_t token_bits,
                        const ItemStack& stack);
// Takes one unit out of pack position `at` for good: a registered unit's object is disposed of.
bool spendCarriedUnit(World& w, std::size_t row, std::size_t at);
// Joins a registered stack into the held stack at `position` in the form `form`; its own object
// ends in favour of the held one.
bool mergeBoundIntoHeld(World& w, std::size_t row, std::size_t position,
                        std::span<const std::size_t> settled, const ItemStack& stack,
                        const ItemStack& form);
// Mirrors a unit's pack into its registry container; nothing to do without one.
Status syncSavedPack(World& w, std::size_t row);

// The game-form cell planes learn of a sack placed on, or taken from, a cell (X + 256 Y).
Status registerPlacedSackCell(World& w, const Sack& sack);
Status removeSavedSackCell(World& w, std::uint16_t cell);
// The registry learns that a registered sack received gold or items.
Status noteSavedSackAddition(World& w, const Sack& sack, bool items_added);
// The registry against the whole world after a change; a world without a registry and without
// registered values passes.
std::optional<Error> validateSavedObjects(const World& w);

}  // namespace vellmark::sim
