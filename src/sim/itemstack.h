// The item value of the mission world: one record for the shops and the mission world, which a
// shop fills and a pack holds with its 64-bit object identity.
#pragma once

#include <cstdint>

#include "shopitem/instance.h"

namespace vellmark::sim {

using ItemEffect = shopitem::ItemEffect;
using SourceItemSpell = shopitem::SourceItemSpell;
using SourceWeaponDefinition = shopitem::SourceWeaponDefinition;
using SourceEquipment = shopitem::SourceEquipment;
using SavedObjectToken = shopitem::SavedObjectToken;
using NativeItemRecord = shopitem::NativeItemRecord;
using ItemInstance = shopitem::ItemInstance;
// The identity the object registry gives an item, 0 for none.
using SavedObjectID = std::uint64_t;

struct ItemStack {
  ItemInstance Item;
  std::uint32_t Count = 0;
  friend bool operator==(const ItemStack&, const ItemStack&) = default;
};

}  // namespace vellmark::sim
