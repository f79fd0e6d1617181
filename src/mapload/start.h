// What a mission start returns beside its world: where the carried party stands and which
// units it became.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mapload/diary.h"
#include "mapload/party.h"
#include "sim/ids.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

// A failed start returns the zero record. Entry k of Cells and IDs belongs to the member at
// place k of the party as it was given.
struct Start {
  // The table the world was built with: the caller's, or its copy with the party's composed
  // characters.
  std::shared_ptr<const data::Table> ConstructionTable;
  Cell Drop;                    // a drop cell of the map, or the drawn fallback
  std::int64_t Authorised = 0;  // the drop cells the map authorises
  bool Fallback = false;        // no usable drop cell was drawn
  std::vector<Cell> Cells;
  std::vector<sim::EntityID> IDs;
  std::int64_t Crowded = 0;  // members that found no free cell and were put off the map
  // The map's own units that would join the party as these members.
  std::optional<std::map<sim::EntityID, PartyMember>> Roster;
  // What the start passed over without failing: a spell table that did not load, a member's
  // potion effect that did not come back.
  std::vector<std::string> Diagnostics;
};

}  // namespace vellmark::mapload
