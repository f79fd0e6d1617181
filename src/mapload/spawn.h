// The values a party member starts a mission with: its derived values with its gear, its
// health and mana, its speed under its load, and its load.
#pragma once

#include <cstdint>

#include "data/heroes.h"
#include "errs/errs.h"
#include "mapload/originalhuman.h"
#include "mapload/party.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

// The member's spawn values with its gear from the table; the game's own record wins when it
// holds.
Result<SpawnValues> PartySpawnWithTable(const data::Table* table, const PartyMember& member);
// The member's hero derived with the loadout, its pools full where its columns give them.
SpawnValues partySpawn(const PartyMember& member, const data::Loadout& loadout);
// The speed a member moves at under its load: each full capacity of load takes one step off
// the speed above the modifier, down to the modifier plus 6.
std::uint8_t spawnSpeedWord(std::int32_t load, const data::Derived& derived);
// What the member's worn and carried items weigh on it.
std::int32_t PartyLoad(const data::Table* table, const PartyMember& member);

}  // namespace vellmark::mapload
