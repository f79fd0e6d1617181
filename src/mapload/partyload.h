// The carried live load of a party member kept true to the member between missions.
#pragma once

#include "data/humanstate.h"
#include "mapload/party.h"

namespace vellmark::mapload {

// Writes a human state into the member's carried live load: own and pack weights, the game-form
// record (keeping its class and run-time bytes), load, capacity, speed and movement. A member
// without a live load is left as it is.
void applyHumanLoad(PartyMember* member, const data::HumanState& state);

}  // namespace vellmark::mapload
