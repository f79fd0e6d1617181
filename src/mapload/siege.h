// Siege hires: party members that are machines hired in a tavern or units the campaign gives,
// built as creatures from their Units rows instead of as persons.
#pragma once

#include "errs/errs.h"
#include "mapload/party.h"
#include "mapload/unitblocks.h"
#include "sim/actors.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

struct SiegeDefinition {
  sim::ActorDefinition Definition;
  SpawnBlock Block;
};
// The actor definition and spawn block of a unit member, always at difficulty 2: a campaign
// hire from its Units row, any other member from a placement of its class and face.
Result<SiegeDefinition> siegeDefinition(const data::Table* table, const PartyMember& member);
// The map unit a member that is not a campaign hire is built as: its class and face alone.
zmp::Unit siegePlacement(const PartyMember& member);

}  // namespace vellmark::mapload
