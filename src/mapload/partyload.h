// The carried live load of a party member kept true to the member between missions.
#pragma once

#include <cstdint>
#include <span>

#include "data/humanstate.h"
#include "errs/errs.h"
#include "mapload/party.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

// The most items an ordered pack holds.
inline constexpr std::uint64_t kMaxOrderedItems = 1048576;

// An item's weight: its own when it carries one, else what the item tables give its code.
std::int32_t partyItemWeight(const data::Table* table, const ItemInstance& item);

struct PartyWeights {
  std::int64_t Worn = 0;
  std::int64_t Carried = 0;
};
PartyWeights partyWeightSums(const data::Table* table, const PartyMember& member);

// Brings the member's carried live load up to date after a change from `prior`: `refresh`
// recomputes the load from the weights, `mutation` says equipment or skills changed, `reconcile`
// puts the pack back into its remembered order. On error the member is left as it was, its
// game-form history included.
Status updatePartyLoad(PartyMember& member, const data::Table* table, bool refresh, bool mutation,
                       bool reconcile, const PartyMember& prior);
// The same with the pack given in an explicit order (empty stacks are holes).
Status UpdatePartyLoadOrdered(PartyMember& member, const data::Table* table, bool refresh,
                              bool mutation, std::span<const sim::ItemStack> stacks,
                              const PartyMember& prior);
// Orders the member's pack as `prior` had it; new kinds enter at the live load's insert index.
void reconcilePartyStacks(PartyMember& member, const data::Table* table, const PartyMember& prior);
// Whether the member's carry agrees with itself: history, live load and ordered pack.
Status ValidatePartyLoad(const PartyMember& member);

// Writes a human state into the member's carried live load: own and pack weights, the game-form
// record (keeping its class and run-time bytes), load, capacity, speed and movement. A member
// without a live load is left as it is.
void applyHumanLoad(PartyMember* member, const data::HumanState& state);

}  // namespace vellmark::mapload
