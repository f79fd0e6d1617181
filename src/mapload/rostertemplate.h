// The party member a placed person becomes when it joins the party: the person's Humans row
// with its authored statistics, its figure, and its worn and carried gear.
#pragma once

#include <cstdint>
#include <optional>

#include "formats/zmp/map.h"
#include "mapload/party.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

// The template of the placement at the index of the map's unit list, from the given Humans
// row or else the row the placement resolves to; none for a creature, a missing row or a row
// whose definition or gear does not read.
std::optional<PartyMember> rosterTemplate(const data::Table* table, std::uint32_t index,
                                          std::optional<int> row, const zmp::Unit& unit);

}  // namespace vellmark::mapload
