// The mission start: a decoded map, the mission's definition table and the carried party made
// into a running world, and the record of where the party stands in it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>

#include "errs/errs.h"
#include "mapload/party.h"
#include "mapload/start.h"
#include "sim/draws.h"
#include "sim/script.h"
#include "sim/world.h"

namespace vellmark::data {
class Table;
}
namespace vellmark::zmp {
struct Map;
}

namespace vellmark::mapload {

// A started mission: the world and where the party stands in it. A failed start returns only
// its error (the zero `Start`).
struct StartedWorld {
  sim::World World;
  mapload::Start Start;
};

// The seed of every world a mission start builds: "map_load".
inline constexpr std::uint64_t kMissionWorldSeed = 0x6d61705f6c6f6164ULL;

// The core start. Without draws the fixed ones ("misstart", SplitMix) are used; `skip_movers`
// leaves the world's movers unbuilt. Neither the map, the table nor the party is changed.
Result<StartedWorld> startMission(const zmp::Map* map, std::shared_ptr<const data::Table> table,
                                  std::int64_t difficulty, std::span<const PartyMember> party,
                                  std::int64_t mission, sim::Draws* draws, bool skip_movers);

// The start of a mission without a script and with the fixed draws; members' town potion
// effects are taken off their units again.
Result<StartedWorld> StartCampaignMission(const zmp::Map* map,
                                          std::shared_ptr<const data::Table> table,
                                          std::int64_t difficulty,
                                          std::span<const PartyMember> party, std::int64_t mission);

// The start of a campaign or map mission with its compiled script (may be absent) and the
// scenario's draws (may be absent): the world gets the script, the restored player slots, the
// spell creatures and the outposts.
Result<StartedWorld> startMissionScripted(const zmp::Map* map,
                                          std::shared_ptr<const data::Table> table,
                                          std::int64_t difficulty,
                                          std::span<const PartyMember> party, std::int64_t mission,
                                          sim::ScriptRef script, sim::Draws* draws);

// The units the party's hero band binds, by role ordinal: members stand after the map's units
// (as a start places them), then come the heroes the map places.
std::map<std::int64_t, sim::EntityID> HeroBandUnits(const zmp::Map* map,
                                                    const std::shared_ptr<const data::Table>& table,
                                                    std::span<const PartyMember> party,
                                                    std::int64_t mission);

// Declares to the world the creatures summoning spells raise, by difficulty.
Status declareSpellCreatures(sim::World& w, const data::Table* table, std::int64_t difficulty);

}  // namespace vellmark::mapload
