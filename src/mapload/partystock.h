// Shields and party stock: a shield may stay worn only while the weapon leaves a hand free.
// Which worn item a new weapon or shield pushes out, and moving a forbidden shield from its
// slot into the carried items.
#pragma once

#include <cstdint>
#include <vector>

#include "mapload/gear.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

// The slot that must be emptied when `slot` (1 the weapon, 2 the shield) takes the item
// `code`: 2 for a weapon that leaves no hand for the worn shield, 1 for a shield beside such
// a weapon, else 0.
int EquipmentDisplacement(int slot, std::uint16_t code, const data::Table* table,
                          const WornList& worn);

// Moves a shield the worn weapon forbids to the end of the carried items; true when it moved.
// Absent lists are left alone.
bool NormalizeShieldLoadout(WornList* worn, std::vector<ItemInstance>* carried,
                            const data::Table* table);

}  // namespace vellmark::mapload
