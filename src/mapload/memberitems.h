// A member's belongings as item instances, whichever form it keeps them in: codes, instances,
// or the carry record of its last mission. Every instance returned is the caller's own copy.
#pragma once

#include <vector>

#include "mapload/gear.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

struct PartyMember;

// Whether all twelve slots hold the empty instance.
bool noWornItems(const WornList& worn);

// The twelve worn instances the member holds: its carry's when it has one, else its own.
WornList memberItemEquipment(const PartyMember& member);
// The twelve worn items; when the member holds no worn instance they are made from its worn
// codes (a carry's as bare codes, its own from the tables with its weapon's spell).
WornList MemberItemEquipment(const data::Table* table, const PartyMember& member);
// The carried items: the carry's instances, else its codes as bare instances; without a carry
// the member's instances, else its codes made from the tables.
std::vector<ItemInstance> MemberCarriedItems(const data::Table* table, const PartyMember& member);

}  // namespace vellmark::mapload
