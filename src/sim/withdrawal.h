// Withdrawal: wounded units run from nearby hostiles. At their `Wimpy` health they flee far (a
// teleport when they can cast one, else a walk to a flee cell away from the hostiles); at their
// `Withdraw` health they step away from adjacent hostiles. The hostile list, the flee cell and
// the teleport also serve the player's retreat orders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/world.h"

namespace vellmark::sim {

struct GroupTrace;

// A withdrawal the pass decided, recorded when the pass is traced: the unit before and after.
struct WithdrawalDecision {
  Entity Before;
  Entity After;
};

// Unit indexes in unit order; a hostile may appear more than once (once per body cell in range).
using Hostiles = std::vector<std::size_t>;

// 0 none, 1 flee, 2 withdraw; and the hostiles the unit runs from.
struct WithdrawalMode {
  int mode = 0;
  Hostiles hostiles;
};

// The native patrols' withdrawal pass of the native tick.
Status withdrawalPassObserved(World& w, GroupTrace* trace);
// One unit's withdrawal; `decisions`, when given, collects what it did.
Status withdrawalActor(World& w, std::size_t row, std::vector<WithdrawalDecision>* decisions);
WithdrawalMode withdrawalArm(const World& w, std::size_t row);
// Whether a withdrawal holds the unit (a support caster yields to it).
Result<bool> withdrawalHolds(const World& w, std::size_t row);
// Whether one of the units is undying or has health above 0.
bool anyLiving(const World& w, std::span<const std::size_t> rows);
Result<bool> teleportReady(const World& w, std::size_t row);
// Whether a teleport handles the unit's escape; with `flee`, the hostiles are gathered again.
Result<bool> teleportEscape(World& w, std::size_t row, std::span<const std::size_t> hostiles,
                            std::int32_t reach, bool flee);
// The cell `distance` cells away from the hostiles' centroid, beyond the unit.
std::optional<Cell> fleeCellAt(const World& w, std::size_t row,
                               std::span<const std::size_t> hostiles, std::int32_t distance);
// Steps away when a hostile lives, else acquires a victim; true when the unit walks away.
Result<bool> withdrawFrom(World& w, std::size_t row, std::span<const std::size_t> hostiles);
Result<bool> withdrawFromAny(World& w, std::size_t row, std::span<const std::size_t> hostiles);
// What follows a flee walk, by the game's row: the first game reacquires, the second stops.
Status reacquireAfterRefusedFlee(World& w, std::size_t row);
Status stopAfterRefusedFlee(World& w, std::size_t row);
Status refusedFleeTail(World& w, std::size_t row);
// Whether a walk of the unit to the cell is refused.
bool fleeRefusedAt(const World& w, std::size_t row, std::int32_t x, std::int32_t y);
// The radius within which hostiles block a flight: the game's, else the unit's search radius.
std::int64_t fleeBlockRadiusOf(const World& w, std::size_t row);
Hostiles withdrawalHostiles(const World& w, std::size_t row, std::int64_t radius);
// Whether the unit's group does not perceive the other unit.
bool withdrawalHidden(const World& w, std::size_t row, std::size_t other);
// The arm of the teleport escape.
inline constexpr std::uint16_t kTeleportArm = 26;

}  // namespace vellmark::sim
