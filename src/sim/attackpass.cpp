#include "sim/attackpass.h"

#include "sim/casting.h"
#include "sim/groups.h"
#include "sim/orders.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::uint8_t kStrikePhase = 3;
constexpr std::uint8_t kRecoverPhase = 4;
constexpr std::uint8_t kScrollPending = 6;
constexpr std::uint8_t kReleasePending = 1;

// One search of the order records: this runs for every idle unit on every tick.
void dropProgressOne(World& w, EntityID id) {
  if (SavedActorOrder* o = savedOrder(w, id); o != nullptr && o->Raw[raw::kProgress] == 1) {
    o->Raw[raw::kProgress] = 0;
  }
}

}  // namespace

void settleIdleOrderProgress(World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (e.Retreat.Known || e.AttackPhase != 0 || e.AttackCountdown != 0) return;
  dropProgressOne(w, e.ID);
}

Status afterAttackCycle(World& w, std::size_t row, std::uint8_t phase_before) {
  // A scroll that waited for the strike to end is given up once the strike is over; the
  // unit's attack is then released between cycles like any other.
  if (phase_before == kStrikePhase && w.entities[row].AttackPhase != kStrikePhase &&
      w.entities[row].PendingOrder.Kind == kScrollPending) {
    VM_TRY(bool cancelled, cancelScroll(w, row));
    if (cancelled) w.entities[row].PendingOrder = PendingOrder{.Kind = kReleasePending};
  }
  Entity& e = w.entities[row];
  const bool pending = e.PendingOrder.Kind != 0;
  if ((e.ActorState == 22 || pending) && e.Retreat.Known && e.Retreat.Progress == 1 &&
      (e.AttackPhase == kRecoverPhase || (e.AttackPhase == 0 && !pending))) {
    e.Retreat.Complete = true;
  }
  if (pending && !e.Retreat.Known && e.AttackPhase == kRecoverPhase) dropProgressOne(w, e.ID);
  return {};
}

}  // namespace vellmark::sim
