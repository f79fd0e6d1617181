// The dead: the dead list (the order in which bodies are listed, which the second game keeps and
// its saves record), the dead pool (identities of dead units that a summon or a raised body takes
// over) and the corpse states the campaign carries between missions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/actors.h"
#include "sim/byteform.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct Entity;
struct World;

// A body whose corpse has decayed, or whose decay is past dying, and that is not alive.
bool terminalRegistryActor(const Entity& e);

// Units in the terminal registry or with a dead rank, by rank; unranked ones first, in unit order.
std::vector<std::size_t> corpseList(const World& w);
std::vector<EntityID> DeadList(const World& w);
// Ranks from a saved dead list, for units that qualify and only where the game keeps the list.
void LoadDeadList(World& w, std::span<const EntityID> ids);
// Gives the unit one more than the largest rank of any unit, where the game keeps the list and
// the unit has none yet; when that would wrap, the ranked units are first numbered again from 1
// in their order.
void rankDead(World& w, std::size_t index);

// The lowest dead identity a new unit may take over, if any.
std::optional<EntityID> pooledDead(const World& w);
// Takes every record of the identity out of the pool.
void takePooledDead(World& w, EntityID id);
// With `pooled` set, takes the lowest pooled identity and gives it as `reuse`.
ActorCreationProfile poolCreation(World& w, ActorCreationProfile profile);

struct CorpseState {
  EntityID ID = 0;
  std::uint32_t Owner = 0;
  DecayStage Stage = 0;
  friend bool operator==(const CorpseState&, const CorpseState&) = default;
};
// The list with one entry appended for every unit, living ones included, in unit order.
std::vector<CorpseState> AppendCorpseStates(const World& w, std::vector<CorpseState> states);

// The dead-rank section of the byte form: written only when the corpse list is out of unit order.
Result<Bytes> appendDeadRanks(const World& w, Bytes form);
Status unmarshalDeadRanks(World& w, ByteSpan form, bool proven);

}  // namespace vellmark::sim
