// Units seeded from the game's own records: a world entity made from a source binding and the
// definition rows alone, the human definition of a Humans row, and the movement domain of a
// saved actor.
#pragma once

#include <cstdint>

#include <span>
#include <string_view>

#include "data/humans.h"
#include "data/humanstate.h"
#include "errs/errs.h"
#include "mapload/party.h"
#include "rules/rules.h"
#include "sim/source.h"
#include "sim/world.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

// The human state a game-form record holds, with the pack weight as its inventory weight and no
// rules.
data::HumanState SourceHumanState(std::int32_t weight, const sim::SourceActor& source);
// The game-form record of a human state; the equipment's run-time values are zero.
sim::SourceActor HumanSourceActor(std::uint8_t cls, const data::HumanState& state);
// The record of a state, keeping the class and equipment run-time values of the previous one.
sim::SourceActor humanSourceWithRuntime(const data::HumanState& state,
                                        const sim::SourceActor& previous);
// One packed attack block.
data::HumanAttack sourceAttack(std::span<const std::uint8_t, 24> block);
// The record derived again under the rules, skills above the cap clipped and what they lent to
// the active attack taken back; the world's derivation hook at mission start.
Result<sim::SourceActor> deriveSourceActor(const sim::SourceActor& source, std::int32_t weight,
                                           const rules::Rules& rules);
// The carried party member an entity restored from a save stands for.
Result<PartyMember> SourceActorPerson(std::string_view name, const data::Table* table,
                                      const sim::Entity& entity);

// An entity seeded from the binding and the table's Units or Humans row. A failure comes with
// the entity as far as its definition was filled.
struct SeededActor {
  sim::Entity Actor;
  std::optional<Error> Fault;
};
SeededActor SourceActorSeed(const data::Table* table, const sim::SourceBinding& binding);
// The human definition of a Humans row; the defaults for a row without parameters.
Result<data::HumanDef> sourceHumanDef(const data::Table* table, int row);
// The world's movement domain of a saved actor's domain byte (1 to 3).
Result<sim::Domain> SourceActorDomain(std::uint8_t domain);

}  // namespace vellmark::mapload
