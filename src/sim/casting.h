// Spell casting as the tick and the clocks use it: book and scroll casts, automatic casts,
// manual casts, cast recovery and the building casters.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Command;
struct CastObservation;
struct BookCast;
struct ScrollCast;

using UnitSet = std::set<EntityID>;

// The caster's book cast (bookCasts is sorted by caster), or none.
const BookCast* bookCastOf(const World& w, EntityID caster);
// The caster's scroll cast when it is not queued, or none.
const ScrollCast* unqueuedScrollOf(const World& w, EntityID caster);

UnitSet manualActionInterruptions(const World& w, const std::vector<Command>& commands);
Result<UnitSet> stepBookCasts(World& w, CastObservation* observer, const UnitSet& interrupted);
Result<UnitSet> stepScrollCasts(World& w, CastObservation* observer, const UnitSet& interrupted);
Status stepAutoCasts(World& w, const UnitSet& skip);
// Every alive unit outside `cast` loses one tick of cast wait.
void ageCastRecovery(World& w, const UnitSet& cast);
Status drainControlSpirit(World& w);
Status presentAdmittedCasts(World& w, CastObservation* observer);
Status buildingCasterAct(World& w, std::size_t caster);
Status summonCapPass(World& w);
// Manual casts and scrolls of the commands; true when the cast started.
Result<bool> beginManualCast(World& w, std::size_t index, const Command& c);
Result<bool> beginScroll(World& w, std::size_t index, const Command& c);
// True when the unit reads no scroll or its scroll was cancelled.
Result<bool> cancelScroll(World& w, std::size_t index);
Status dropCastApproach(World& w, std::size_t index);
Status readBook(World& w, std::size_t index, std::int32_t stack);

}  // namespace vellmark::sim
