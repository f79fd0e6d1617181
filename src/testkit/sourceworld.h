// Small worlds of source-backed units: units that keep the game-form actor record of a Human or
// a Unit, with a stand-in for the mission's derivation of Human records.
#pragma once

#include <cstdint>
#include <vector>

#include "errs/errs.h"
#include "sim/world.h"

namespace vellmark::testkit {

// A mage's Human record: Body 45, Reaction 40, Mind 35, Spirit 30, health 40 of 50, mana 20 of
// 30, capacity 100, skills 10 (school 0 at 5), a spell book.
sim::SourceActor humanRecord();
// A creature's Unit record: health 30 of 30, mana maximum 120, defence 3.
sim::SourceActor unitRecord();

// Stands in for the mission's derivation: the maximum health is 50 plus the modifier's, and the
// pack accumulator lands in the mana floor so a test sees the derivation ran.
Result<sim::SourceActor> plainDerive(std::int32_t accumulator, const rules::Rules& rules,
                                     const sim::SourceActor& record);
// A derivation that always refuses.
Result<sim::SourceActor> refusingDerive(std::int32_t accumulator, const rules::Rules& rules,
                                        const sim::SourceActor& record);

// A world of source-backed units, one per record (identities 1, 2, ... at (i, 2)), each with a
// load record and a pack weighing 12, its record published into it, and the plain derivation
// bound.
sim::World sourceWorld(std::vector<sim::SourceActor> records);

// Binds a creature to a Unit record the engine made, under the placement key `identity`: the
// binding and the load record that a bound unit keeps.
void bindGeneratedUnit(sim::Entity& e, std::uint32_t identity);

}  // namespace vellmark::testkit
