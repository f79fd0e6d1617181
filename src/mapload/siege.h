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

struct SiegeHire {
  sim::Entity Actor;
  WornList Worn{};
};
// The game-form creature a unit member stands for, owned by player 1 and bound under the
// identity (1 for 0), with its load and worn items: what a town save writes for a siege hire.
Result<SiegeHire> SiegeHireActor(const data::Table* table, std::int32_t identity,
                                 const PartyMember& member);

}  // namespace vellmark::mapload
