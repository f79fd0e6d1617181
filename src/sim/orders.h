// Orders that wait: a unit's pending order and pending attack, the admission that says whether it
// can take a new order now, the summary of what its casts and blows are doing, and the held
// orders a unit restored from a game save keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "errs/errs.h"
#include "sim/ids.h"
#include "sim/unitstate.h"

namespace vellmark::sim {

struct World;
struct Entity;

// The victim a unit is heading for: its pending attack when it has one, else its active attack.
struct RequestedAttack {
  EntityID Target = 0;
  AttackTargetKind Kind = 0;
  bool Has = false;
};
RequestedAttack RequestedAttackTarget(const Entity& e);

// Releases the unit's attack at the end of its blow cycle: at once when no cycle runs, else a
// pending order of `kind` (1, 3 or 6) waits for the cycle to end.
void releaseBetweenCycles(Entity& e, std::uint8_t kind);
// Whether a new cast by the unit must wait for its current strike.
bool retainsOldStrike(const World& w, std::size_t unit);
// The order progress of a unit (0 for an identity that names none).
std::uint8_t ActorOrderProgress(const World& w, EntityID id);
// Whether the unit's pending attack still names a victim it can take.
bool pendingAttackValid(const World& w, std::size_t unit);
// The first pending order that breaks the unit's state, or none.
std::optional<Error> pendingOrderFault(const World& w);

// Whether a unit can take a new order now, and if not what holds it.
struct Admission {
  // 4 stone-cursed, 3 moving, 2 held by a cast, 1 in a blow cycle, 0 free.
  std::uint8_t busy = 0;
  // 5 or 6 when the unit's game-form order holds it (second game), else 0.
  std::uint8_t savedOrder = 0;
  std::uint8_t progress = 0;
  bool stoneCursed = false;
  bool motionActive = false;
  bool inTransit = false;
};
Admission admission(const World& w, std::size_t unit);
std::uint8_t admittedProgress(const World& w, std::size_t unit, std::uint8_t busy,
                              std::uint8_t saved_order, bool stone_cursed, bool motion_active,
                              bool in_transit);

// What the unit's casts, scroll, walk and blow cycle are doing.
struct OrderState {
  // 0 no book cast; 1 approaching, 2 pending, 3 charging, 4 charging and paid, 5 relaxing.
  std::uint8_t book = 0;
  std::size_t bookIndex = 0;
  bool castWait = false;
  // 0 no scroll cast, 1 one not started, 2 one started.
  std::uint8_t scroll = 0;
  bool castRow = false;
  bool moving = false;
  bool attacking = false;
};
OrderState orderState(const World& w, const Entity& e);

// The held order to write for the unit: empty once a dead unit's action no longer applies.
HeldOrder heldOrder(const Entity& e);
std::optional<Error> heldOrderFault(const Entity& e);
// Gives the named units their held orders, all or none.
Status RestoreHeldOrders(World& w, std::span<const HeldOrderRecord> records);
// Whether a unit with an idle unit's held order is still idle (walking does not count).
bool residueIdle(const World& w, const Entity& e);

// What the attack pass asks of the waiting orders.
// The unit's waiting order keeps its attack cycle from running this tick.
bool pendingOrderHoldsAttack(const World& w, std::size_t unit);
// A waiting order the unit is free to take: an attack whose cycle ended is dropped for it.
bool pendingOrderEndsAttack(const World& w, std::size_t unit);
// A player's engaged unit waiting to cast at an actor keeps its victim when its attack ends.
bool castKeepsVictim(const Entity& e);

// The progress byte (raw byte 9) of the unit's game-form actor order, when it has one.
std::optional<std::uint8_t> savedOrderProgress(const World& w, EntityID id);
// Sets that byte; false when the unit has no game-form actor order.
bool setSavedOrderProgress(World& w, EntityID id, std::uint8_t progress);

}  // namespace vellmark::sim
