// The unit a carried party member becomes at mission start: a creature from its Units row for
// a unit member, else a human from its hero values, derived values and items.
#pragma once

#include <optional>

#include "errs/errs.h"
#include "mapload/diary.h"
#include "mapload/party.h"
#include "mapload/unitrows.h"
#include "sim/items.h"
#include "sim/world.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

struct SpawnBlock;

// The kind word and main skill of a member built from a spawn block (an empty block for a
// human); the mission start passes the actor construction's own.
using MemberKind = ActorKind (*)(const data::Table* table, const PartyMember& member,
                                 const SpawnBlock& block);

struct PartyActor {
  sim::Entity Unit;
  std::optional<sim::Stock> Stock;  // when the member has belongings
};
// The unit of a member with the identity, standing on the cell; the leader is the party's
// starting hero, or an empty member. The member is not changed.
Result<PartyActor> partyMemberActor(const data::Table* table, const PartyMember& member,
                                    sim::EntityID id, Cell cell, const PartyMember& leader,
                                    MemberKind kind_of);

}  // namespace vellmark::mapload
