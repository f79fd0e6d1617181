// A small object registry for tests: a carried pack, a worn item with an effect, a weapon with
// its spell, a ground sack with a potion stack, and a spell book.
#pragma once

#include <cstdint>

#include "sim/savedobjects.h"

namespace vellmark::testkit {

// The identities of `savedRegistry`, and the unit that owns its pack, worn slot and book.
inline constexpr sim::EntityID kRegistryUnit = 7;
inline constexpr sim::SavedObjectID kPackStones = 1;  // 5 stones of weight 2, pack slot 0
inline constexpr sim::SavedObjectID kWornRing = 2;    // worn slot 3, effect 3
inline constexpr sim::SavedObjectID kRingEffect = 3;
inline constexpr sim::SavedObjectID kPackBlade = 4;  // pack slot 1, weight 3, spell 5
inline constexpr sim::SavedObjectID kBladeSpell = 5;
inline constexpr sim::SavedObjectID kGroundSack = 6;  // 30 gold
inline constexpr sim::SavedObjectID kBookSpell = 7;   // book slot 1 (spell number 2)
inline constexpr sim::SavedObjectID kSackPotions = 8;  // 2 potions of unknown weight

// A registry item record for a stack value: original, its identity the value's, its price word
// the value's price.
sim::SavedItemObject savedItemOf(const sim::ItemStack& value);
// A stack of `count` items of `code`, bound to `id`; a weight of 0 is absent.
sim::ItemStack savedStack(sim::SavedObjectID id, std::uint16_t code, std::uint32_t count,
                          std::int16_t weight = 0, std::int32_t price = 10);
sim::SavedObjectOwner packOf(sim::EntityID unit);
sim::SavedObjectOwner wornSlot(sim::EntityID unit, std::uint32_t slot);
sim::SavedObjectOwner sackOf(sim::SavedObjectID sack);
sim::SavedObjectOwner externalHandle(std::uint64_t handle);

// The valid registry described above; NextID 9.
sim::SavedObjects savedRegistry();

}  // namespace vellmark::testkit
