// Units seeded from the game's own records: a world entity made from a source binding and the
// definition rows alone, the human definition of a Humans row, and the movement domain of a
// saved actor.
#pragma once

#include <cstdint>

#include "data/humans.h"
#include "errs/errs.h"
#include "sim/source.h"
#include "sim/world.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

// The binding's actor class: generated records (4, 5) count as units and humans (1, 2).
std::uint8_t bindingActorClass(const sim::SourceBinding& binding);
// The binding's definition row: row 5 for a human whose type id is above 32, else its token row.
std::uint16_t bindingDefinitionRow(const sim::SourceBinding& binding);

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
