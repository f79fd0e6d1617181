// The game-form basis a new actor is given after it is made: the definition row it stands for,
// its name and face, the source record derived from its human state, its source binding, load
// record and movement record; and an actor's load recomputed from its worn and carried items.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "data/humanstate.h"
#include "errs/errs.h"
#include "sim/items.h"
#include "sim/world.h"

namespace vellmark::data {
class Table;
}
namespace vellmark::zmp {
struct Unit;
}

namespace vellmark::mapload {

struct PartyMember;

struct ConstructedActor {
  sim::Entity Actor;
  std::string Name;
};

// The actor's basis: `unit` is its map placement (none off the map), `human` the human state a
// human's caller keeps, `preferred_row` the Humans row a party human falls back on. On error the
// caller's entity stays as it was.
Result<ConstructedActor> ConstructActorBasis(const zmp::Unit* unit, const data::Table* table,
                                             std::uint32_t identity, std::uint32_t runtime_id,
                                             const data::HumanState* human, int preferred_row,
                                             const sim::Entity& entity, const PartyMember& member);

// The entity with its own weight, pack accumulator and load taken from its items.
sim::Entity ConstructActorLoad(std::span<const sim::ItemStack> carried, sim::Entity entity,
                               const sim::WornSlots& worn);

// The human state the actor's own values give, as a creature's source record is built from it:
// `body` as its body, no rules; the caller sets what differs.
data::HumanState actorHumanState(const sim::Entity& e, std::uint16_t body);

// The modifier block of a basis's 64 modifier bytes.
data::HumanModifier modifierOfBytes(std::span<const std::uint8_t, 64> bytes);

}  // namespace vellmark::mapload
