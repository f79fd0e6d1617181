// Starting a campaign mission of the installed game outside the front end's screens: the default
// party a scenario plays with, and the mission opened from the install and started.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/weapons.h"
#include "errs/errs.h"
#include "formats/zmp/map.h"
#include "mapload/party.h"
#include "mapload/script.h"
#include "mapload/start.h"
#include "sim/world.h"
#include "vfs/source.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::game {

// A campaign mission started from the install.
struct Mission {
  std::int64_t Number = 0;
  std::string Address;
  std::shared_ptr<const zmp::Map> Map;
  sim::World World;
  mapload::Start Start;
  mapload::Party Party;
  std::vector<mapload::ScriptRaise> Raises;
  std::optional<Error> RaiseErr;  // the map's script did not decode
};

// The party a scenario mission plays with: one male starting hero, a mage when `mage` is set,
// else a fighter, built from the character generator's base row and named from the edition's
// hero names; the start weapon, when the install gives one, is its weapon.
Result<mapload::Party> MissionPartyAs(bool mage, const std::optional<data::Weapon>& start_weapon,
                                      const data::Table* table);

// Reads, decodes and starts a campaign mission with the party at the difficulty (1 to 3).
Result<Mission> StartMission(const vfs::EntrySource* src, std::int64_t mission,
                             std::shared_ptr<const data::Table> table, std::int64_t difficulty,
                             mapload::Party party);

}  // namespace vellmark::game
