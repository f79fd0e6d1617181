// The game-form basis a placed unit starts from: the modifier block its worn items make.
#pragma once

#include <cstdint>

#include "mapload/gear.h"
#include "sim/source.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

// Putting on (kind 1) or taking off an item changes the basis as the game's own equipment
// records do.
sim::NativeActorBasis updateNativeEquipmentBasis(std::uint8_t kind, std::int32_t skill0,
                                                 bool humanoid, bool class_present, bool fighter,
                                                 sim::NativeActorBasis basis,
                                                 const ItemInstance& item);

// The basis with a zero, wholly known modifier block and every worn item put on; the worn
// items are left constructed. A humanoid's first resistance follows its modifier block.
sim::NativeActorBasis nativeInitialModifier(WornList* worn, const data::Table* table,
                                            std::int32_t skill0, bool humanoid, bool fighter,
                                            sim::NativeActorBasis basis);

}  // namespace vellmark::mapload
