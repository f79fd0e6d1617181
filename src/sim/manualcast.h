// A player's cast orders: their requests, the casts they interrupt, and whether each starts at
// once, waits for a strike or a step as a pending order, or walks its caster into reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "errs/errs.h"
#include "sim/castadmission.h"

namespace vellmark::sim {

struct World;
struct Command;

// The request of a cast command (kinds 6 and 12) of a present caster; none otherwise.
std::optional<CastRequest> manualCastRequest(const World& w, const Command& c);
Result<CastRefusal> manualCastRefusal(const World& w, const Command& c);
bool manualCastOwned(const World& w, const Command& c);
bool manualCastContinues(const World& w, const Command& c);
// Whether a refused order may still walk its caster into reach.
Result<bool> manualCastApproach(const World& w, const Command& c);
// Whether a unit of the owner sees the target.
bool ownerSees(const World& w, std::uint32_t owner, EntityID target);

Result<bool> castAfterStrike(World& w, std::size_t caster, const Command& c);
Result<bool> castOrder(World& w, std::size_t caster, const Command& c);
Result<bool> beginCastApproach(World& w, std::size_t caster, const Command& c);

}  // namespace vellmark::sim
