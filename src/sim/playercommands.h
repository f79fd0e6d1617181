// What a player orders a selection besides moving and attacking: player parameters (formation,
// retreat mode, automatic healing and casting), defend, and the stances stand ground and
// support; and the stand-ground operations scripts and group orders reuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;

Status applyPlayerParameter(World& w, std::uint32_t slot, std::int32_t kind, std::int32_t value);
// Sets the withdrawal thresholds of every unit of the player: mode 0, 1 or 2.
Status setRetreatMode(World& w, std::uint32_t slot, std::int32_t mode);
// The two games' rows: the first sets only `Withdraw`, the second both thresholds by class.
Status uniformRetreatMode(World& w, std::uint32_t slot, std::int64_t percent, bool valid);
Status byClassRetreatMode(World& w, std::uint32_t slot, std::int64_t percent, bool valid);
// 0 a non-humanoid or plain unit, 1 a ranged fighter, 2 a caster.
Result<int> withdrawalClass(const World& w, std::size_t row);
Status commandDefend(World& w, std::span<const std::size_t> rows, EntityID defended);
// The stance order: 1 guard, 3 stand ground, 19 support (where the game has it).
Status commandStance(World& w, std::span<const std::size_t> rows, std::int32_t stance);
Status commandStandGround(World& w, std::span<const std::size_t> rows);
Status commandSupport(World& w, std::span<const std::size_t> rows);
Status standScriptedMembers(World& w, std::span<const std::size_t> rows);
Status syncSavedStandGround(World& w, std::size_t row);
// The unit stops escorting and acquires from where it stands.
Status acquireInPlace(World& w, std::size_t row);
// The support step of the game-form group pass.
void supportPass(World& w, std::size_t row);

}  // namespace vellmark::sim
