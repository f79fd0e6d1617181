// Putting on or taking off one item of a carried party member in town, on the member's live
// game-form record.
#pragma once

#include <span>

#include "mapload/party.h"
#include "sim/sourceequip.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

struct TownEquipped {
  PartyMember Member;
  shopitem::ItemInstance Taken;
  bool Done = false;
};
// Puts on a carried item (`carried` 0 or above), takes off the item worn in `slot` (`carried`
// below 0 and `item` empty; to the pack or out of the member) or puts on `item`, for a member
// with a live game-form record, by running the move in a world of that one unit. The member
// itself is never changed; a caller's receipt is written only when the move was done.
TownEquipped SourceTownEquipment(const data::Table* table, const PartyMember& member, int carried,
                                 int slot, bool to_pack, const shopitem::ItemInstance& item,
                                 std::span<const sim::SourceEquipmentOperation> ops = {});

}  // namespace vellmark::mapload
