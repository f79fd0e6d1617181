// Actor construction: the definition a new unit is made from, taken from its unit block, and
// the kind word and main skill of a party member.
#pragma once

#include "mapload/unitrows.h"
#include "sim/actordefinition.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

struct SpawnBlock;
struct PartyMember;

// The definition of a block: its own values, its combat record's under their definition names,
// and the weapon spell its combat record names; no automatic spell and no training.
sim::ActorDefinition actorDefinition(const SpawnBlock& block, const data::Table* table);

// A member's main skill: its own, else for the starting hero or a companion its largest of
// skills 1 to 5, else 0.
std::int32_t PartyMainSkill(const PartyMember& member);
// A member's kind word (its party identity, else the block's) and main skill; 0 and 0 unless
// the table's game keeps kind words.
ActorKind partyActorKind(const data::Table* table, const PartyMember& member,
                         const SpawnBlock& block);

}  // namespace vellmark::mapload
