// Refused pursuits and walks: whether a unit that cannot go where it wants counts as refused,
// and which answer its game gives a refused plain walk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;
struct RouteScratch;

// Whether the unit walks as a member of a walking game-form group (or by its game-form order).
bool walksAtStateOne(const World& w, std::size_t unit);
// The answer to a refused plain walk: 0 nothing, 1 stop the walk, 2 the refused-route answer,
// 3 the patrol's refusal. The first game's arm and the second's.
std::uint8_t legacyRefusedWalkArm(const World& w, std::size_t unit);
std::uint8_t repickRefusedWalkArm(const World& w, std::size_t unit);

// The answer to a refused walk of a unit that is not pursuing: `claim` 1 lets a unit that walks
// by claims claim its own cell first.
Status answerRefusedWalk(World& w, std::size_t unit, std::uint8_t claim);

}  // namespace vellmark::sim
