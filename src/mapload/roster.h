// The map roster: a decoded map and the mission's definition table made into a running world,
// one unit per placement (placement j becomes unit j), with the party-member templates found
// among the placements.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "errs/errs.h"
#include "mapload/party.h"
#include "sim/world.h"

namespace vellmark::data {
class Table;
}
namespace vellmark::zmp {
struct Map;
}

namespace vellmark::mapload {

struct Roster {
  sim::World World;
  // Placement index to the member it becomes when it joins; none when no placement gives one.
  std::optional<std::map<sim::EntityID, PartyMember>> Templates;
};

// The world of the map at the difficulty (1 easy, 2 normal, 3 hard). Neither the map nor the
// table is changed; on error nothing is returned.
Result<Roster> FromZMPRoster(const zmp::Map* map, const data::Table* table,
                             std::int64_t difficulty);

// The world takes the table's rules (zero without a table), death items, aim cones and build
// rules.
void takeTableRules(sim::World& w, const data::Table* t);

}  // namespace vellmark::mapload
