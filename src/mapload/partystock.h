// Shields and party stock: a shield may stay worn only while the weapon leaves a hand free.
// Which worn item a new weapon or shield pushes out, and moving a forbidden shield from its
// slot into the carried items.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mapload/gear.h"
#include "mapload/party.h"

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

// Moves a forbidden shield of a member into its carried items and writes its stock back;
// true when the member changed. An absent member is left alone.
bool NormalizePartyShieldLoadout(PartyMember* member, const data::Table* table);
// An owned copy of the party with every member's shield put right; the party is not changed.
Party NormalizePartyShieldLoadouts(std::span<const PartyMember> party, const data::Table* table);
// Writes worn and carried items, with their codes, into the member's carry when it has one,
// else into the member's own lists.
void writePartyStock(PartyMember* member, const std::vector<ItemInstance>& carried,
                     const WornList& worn);

}  // namespace vellmark::mapload
