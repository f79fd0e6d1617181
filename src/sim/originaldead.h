// The retained dead records as the world core keeps them: their decay while held, their
// refresh from an ordinary body, and their retirement when a unit leaves the unit list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"
#include "sim/source.h"

namespace vellmark::sim {

struct DeadState;
struct Entity;
struct OriginalDeadRecord;
struct World;

// One dead actor of a save as the restore hands it over: its identity in this world, the game's
// record of it, its state and the weapon its body still holds.
struct OriginalDeadActor {
  EntityID ID = 0;
  OriginalDeadSource Source;
  DeadState State;
  DeadWeapon HeldWeapon;
  friend bool operator==(const OriginalDeadActor&, const OriginalDeadActor&) = default;
};

// The identities, archive indexes and map units that a list of dead records has taken so far;
// held weapons share the namespaces of identities and archive indexes.
struct DeadBindings {
  std::vector<EntityID> ids;
  std::vector<std::uint32_t> identities;
  std::vector<std::uint16_t> archives;
  std::vector<std::uint16_t> map_units;
  // False when the actor repeats an identity, archive index or map unit; else notes them.
  bool addActor(EntityID id, const OriginalDeadSource& s);
  // False when the weapon repeats an identity or archive index; else notes them.
  bool addWeapon(const DeadWeapon& h);
  bool hasID(EntityID id) const;
};

// Takes a save's dead actors into a world that holds none: those of the current dead list stay
// ordinary bodies, map units past decay are retired, the others are held. Refused with the
// world unchanged.
Status ImportOriginalDeadActors(World* w, std::span<const OriginalDeadActor> actors,
                                std::span<const EntityID> current_dead);

// The unit's cell as the game's records keep it: column in the low byte, row in the high byte.
std::uint16_t packedCell(const Entity& e);
// Held corpses of no map unit sink one health point when `due`; their stage follows the health
// and never falls, and below -600 they are gone.
Status decayHeldDead(World& w, bool due);
// The bound records of a map unit take its health and decay stage.
Status updateOriginalDead(World& w, const Entity& e);
// Called for the unit at `row` as the world removes it: a bound record of it becomes held and
// gone; a unit with a game binding and no record gains a held record; an unbound unit below
// -600 health becomes a terminal row.
void retireOriginalDead(World& w, std::size_t row);

// The checks of a dead record as the game's save gives it: its identity and class, container,
// held weapon and saved state on a map of the given size.
std::optional<Error> deadSourceFault(std::int32_t width, std::int32_t height,
                                     const OriginalDeadRecord& d);
// Whether the state is one of a late corpse or a gone body on the map; off its map unit a body
// lies at the centre of its cell.
std::optional<Error> deadStateFaultWithPosition(const DeadState& s, std::int32_t width,
                                                std::int32_t height, bool map_bound);
// Whether held decay can lead from the saved state to the current one.
bool validHeldDeadContinuation(const DeadState& source, const DeadState& current);

// The records as a save lists them: a bound record with the current state of its body.
std::vector<OriginalDeadRecord> OriginalDeadActors(const World& w);
// Whether a bound record names this unit and the world holds it.
bool originalCorpseEntity(const World& w, EntityID id);
// The next free identity above units, records and terminal rows; false when none fits 32 bits.
std::pair<EntityID, bool> NextEntityID(const World& w);

}  // namespace vellmark::sim
