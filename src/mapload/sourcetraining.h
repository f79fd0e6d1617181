// Training a carried party member in town on the game's own human record.
#pragma once

#include <cstdint>

#include "errs/errs.h"
#include "mapload/party.h"
#include "rules/rules.h"

namespace vellmark::mapload {

struct TrainedMember {
  PartyMember Member;
  std::int32_t Price = 0;
};
// A copy of the member with a school skill (1 to 5) trained one level on its live game-form human
// record, and the price in gold. The member itself is never changed.
Result<TrainedMember> TrainSourceParty(int skill, const rules::Rules& rules,
                                       const PartyMember& member);

}  // namespace vellmark::mapload
