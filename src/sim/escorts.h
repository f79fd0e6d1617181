// Escorts: units that keep near another unit, their subject, and defend it (state 8) or only
// follow it (state 17). The group pass arms them every 16 ticks; the walking pass steps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "errs/errs.h"
#include "sim/byteform.h"

namespace vellmark::sim {

struct World;

inline constexpr std::uint8_t kDefendState = 8;
inline constexpr std::uint8_t kFollowState = 17;

// The escort's subject (an index), the range it keeps to it and the distance between them in
// cells; not ok when the unit escorts no other unit of the world.
struct EscortSubject {
  std::int64_t subject = -1;
  std::int32_t range = 0;
  std::int64_t distance = 0;
  bool ok = false;
};
EscortSubject escortSubject(const World& w, std::size_t row);

// Stands the escort down when its subject is dead past rising; true when it did.
Result<bool> standDownTerminalEscort(World& w, std::size_t escort, std::int64_t subject);

// The arming steps of the two escort states.
Status armDefend(World& w, std::size_t row);
Status armFollow(World& w, std::size_t row);
// The defender's step of the group pass, given whether the escort is out of range: the verdict
// it leaves and whether it armed the unit itself.
Result<std::pair<bool, bool>> defendDispatch(World& w, std::size_t row, bool far);
// The whole arming the group pass gives an escort whose order is in `state` (8 or 17); `far`:
// the escort is farther from its subject than its order's range. Answers the final verdict.
Result<bool> armEscortOrder(World& w, std::size_t row, std::uint32_t state, bool far);

void escortClose(World& w, std::size_t escort, std::size_t subject);
void escortStepAway(World& w, std::size_t escort, std::size_t subject, std::int32_t range);
// Whether the escort means to heal its subject: it holds spells, may heal it and can spare the
// mana while the subject is hurt enough.
bool escortHealDue(const World& w, std::size_t escort, std::size_t subject);
// True when the escort began a heal cast at its subject.
Result<bool> escortHeal(World& w, std::size_t escort, std::size_t subject);
Status coverEngage(World& w, std::size_t escort, std::size_t subject);

// An escort's heal of its subject with a spell of the world's table: the book must cast it as a
// restorative spell the escort has the mana for, the cast request be admitted, and the book cast
// begin after the escort's walk and attack are cleared. True when the cast began. Owned by the
// casting topic.
Result<bool> beginEscortHealCast(World& w, std::size_t escort, std::size_t subject,
                                 std::uint16_t spell);

// Section 116 of the byte form: the escort orders and due look-arounds units carry.
Result<Bytes> appendEscortResidues(const World& w, Bytes form);
Status unmarshalEscortResidues(World& w, ByteSpan form, bool proven);

}  // namespace vellmark::sim
