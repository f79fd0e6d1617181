// The engagement pass and the group queries its decisions share: living members, the units a
// group sees and would fight, the foes already engaged with it, and the notice circle.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;
struct CastObservation;
struct GroupTrace;

using Rows = std::vector<std::size_t>;
// A test or step on one member row; empty when not given.
using MemberTest = std::function<bool(std::size_t)>;
using MemberStep = std::function<void(std::size_t)>;

Status joinSavedEngagedGroups(World& w);
Status joinEngagedGroup(World& w, std::uint32_t owner, std::uint8_t code, std::int32_t cx,
                        std::int32_t cy, std::int32_t radius, std::span<const std::size_t> members,
                        const MemberTest& withhold, const MemberStep& after);
// The foes engaged with the members, ascending.
Result<Rows> engagedFoes(const World& w, std::uint32_t owner, std::span<const std::size_t> members);
Result<Rows> withEngagedFoes(const World& w, std::uint32_t owner,
                             std::span<const std::size_t> members, std::uint8_t code,
                             std::span<const std::size_t> candidates);
bool joinsFight(const World& w, std::size_t row);
Rows engagedCircle(const World& w, std::uint32_t owner, std::uint8_t code, std::int32_t cx,
                   std::int32_t cy, std::int32_t radius, std::span<const std::size_t> members);
// The units the members see and would fight: the standing ones, else the downed ones.
Rows groupCandidates(const World& w, std::uint32_t owner, std::uint32_t group,
                     std::span<const std::size_t> members, std::uint8_t sight_mode);
Rows clipToNotice(std::span<const std::size_t> rows, std::span<const struct Entity> units,
                  std::int32_t cx, std::int32_t cy, std::int32_t radius);
Rows groupLivingMembers(const World& w, std::uint32_t owner, std::uint32_t group);

}  // namespace vellmark::sim
