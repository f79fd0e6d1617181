// Refused routes: what a unit does next when its walk, pursuit, flight or retreat cannot be
// routed. It looks for another victim near it, and otherwise falls into its game's idle answer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;

// Why a route was refused; each reason answers in its own way.
enum class RefusedReason : std::uint8_t { Pursuit = 0, Walk = 1, Flight = 2, Retreat = 3 };

// The idle answers when no new victim is taken: the first game's by answer type (0 the walk's,
// 1 the pursuit's, 2 the flight's and retreat's) and the second game's, which takes no type.
Status answerRefusedNoneByRow(World& w, std::size_t row, int type);
Status answerRefusedNoneRepick(World& w, std::size_t row, int type);

// The first game's refused-walk arm or the second's, by the game's refused-route rule.
std::uint8_t refusedWalkArm(const World& w, std::size_t row);

}  // namespace vellmark::sim
