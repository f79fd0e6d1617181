// The game-form records of a world loaded from the game's save, as the tick and the clocks use
// them: motions, current-action carriers and book roots.
#pragma once

#include <cstdint>
#include <cstddef>
#include <optional>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct CastObservation;
struct Entity;
struct SavedActorOrder;

// The action length a current, active game-form motion still holds (the mover record's word at
// bytes 170-171 less the one at 172-173), when the unit has one and it is not negative.
std::optional<std::int64_t> motionClockSpan(const World& w, EntityID id);
Status refreshSavedBookRoots(World& w);
// Brings every unit's motion and order records in line with what the units do now.
Status syncCurrentActionCarriers(World& w);
// The same for one unit: its motion record's projection and action code, then its order record.
void syncCurrentActorCarriers(World& w, std::size_t row);
// Brings the unit's order record in line with its attack and escort targets.
void syncCurrentActorOrder(World& w, std::size_t row);
// A cast's action code in the caster's motion record and its operands in its order record.
void syncCurrentCastOperands(World& w, EntityID caster, EntityID target, bool at_cell,
                             std::int32_t x, std::int32_t y, std::uint32_t reference,
                             std::uint8_t range);
// The game-form key of a unit (kind 0) or structure (kind 1); 0 when none.
std::uint32_t currentActionKey(const World& w, std::uint32_t id, std::uint8_t kind);
// Writes the unit's attack and escort keys into a copy of its order record.
SavedActorOrder ProjectActorOrderTargets(std::uint32_t attack_key, std::uint32_t escort_key,
                                         const Entity& u, SavedActorOrder o);

}  // namespace vellmark::sim
