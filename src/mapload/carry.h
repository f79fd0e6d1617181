// Carrying the party out of a mission: each surviving member takes what its actor had (worn and
// carried items, the pack's order, skills, load, game-form basis, potion gains, a lingering
// potion effect, the spell book), heroes who joined are added; and a member that has no carry
// yet gets one made from its own items.
#pragma once

#include <map>
#include <span>
#include <vector>

#include "mapload/party.h"
#include "sim/ids.h"

namespace vellmark::data {
class Table;
}
namespace vellmark::sim {
struct World;
}

namespace vellmark::mapload {

// Entity identity to the member a roster placement stands for.
using RosterMembers = std::map<sim::EntityID, PartyMember>;

// The party carried out of the world; `ids` are the members' entities in party order. Without a
// world the party comes back with its kept records cleared.
Party CarryParty(std::span<const PartyMember> party, const sim::World* w,
                 std::span<const sim::EntityID> ids);

struct CarriedRoster {
  Party Members;
  std::vector<sim::EntityID> IDs;
};
// The carried party with the heroes who joined during the mission appended, and their entities.
CarriedRoster CarryRosterIDs(std::span<const PartyMember> party, const sim::World* w,
                             std::span<const sim::EntityID> ids, const RosterMembers& roster);
// The carried party as it is kept between missions: every pack ordered, no registry identities.
Party CarryRoster(std::span<const PartyMember> party, const sim::World* w,
                  std::span<const sim::EntityID> ids, const RosterMembers& roster);
// The first player's living heroes that the roster holds and `ids` lacks, by identity.
std::vector<sim::EntityID> rosterJoiners(const sim::World* w, std::span<const sim::EntityID> ids,
                                         const RosterMembers& roster);

// The carry's codes and instances: each stack gives `Count` copies, stack by stack.
void projectCarryStacks(Carry& carry, std::span<const sim::ItemStack> stacks);

// The member's worn and carried holdings rebuilt from its carry; nothing without one.
void setCarryHoldings(PartyMember& member);
void SetCarriedFromCarry(PartyMember& member);

// A copy of the member with a carry: its own when it has one, else one made from its items.
PartyMember MaterializePartyCarry(const data::Table* table, const PartyMember& member);

}  // namespace vellmark::mapload
