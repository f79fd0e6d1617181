// The game's own human record of a party member, kept beside the member while the member is
// unchanged: made, honoured, retired, and used for the member's spawn values.
#pragma once

#include <cstdint>
#include <optional>

#include "data/heroes.h"
#include "data/humanstate.h"
#include "errs/errs.h"
#include "mapload/party.h"
#include "mapload/start.h"
#include "sim/world.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

// A new record of the member as it stands and the state.
OriginalHuman BindOriginalHuman(const PartyMember& member, const data::HumanState& state);
// The kept state while the record is valid for the member as it now stands.
std::optional<data::HumanState> OriginalHumanState(const PartyMember& member);
// Points the member at a retired copy of its record; copies made earlier keep theirs.
void RetireOriginalHuman(PartyMember* member);
// Writes the state into the member (hero, skill experience, pools, carried live load) and binds
// a new record of it. The member needs a carry and a saved record; one without is refused and
// left as it is.
Status ApplyOriginalHuman(PartyMember* member, const data::HumanState& state);
// The saved health and mana pools of a state, its words read as signed.
void setSavedPools(Saved& saved, const data::HumanState& state);

// What a member starts a mission with.
struct SpawnValues {
  data::Derived Derived;
  std::int32_t Health = 0;
  std::int32_t Mana = 0;
  friend bool operator==(const SpawnValues&, const SpawnValues&) = default;
};
// The member's spawn values from the game's human record, live or kept; none without one.
Result<std::optional<SpawnValues>> originalHumanSpawn(const data::Table* table,
                                                      const PartyMember& member);
// The weapon spell of the member's weapon and first worn item into the derived combat record.
void currentHumanWeaponSpell(data::Derived* derived, const data::Table* table,
                             const PartyMember& member);

// At mission start: the world derives game-form human records again under its rules, and each
// placed member with a valid kept record moves as it did, carrying its live load back.
Status initializeOriginalHumanMovement(sim::World& w, std::span<const PartyMember> party,
                                       const Start& start);

}  // namespace vellmark::mapload
