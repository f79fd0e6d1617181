// Held orders: what a unit restored from a game save keeps of the game's own current action,
// until the simulation's own state makes it stale.
#include "gofmt/gofmt.h"
#include "sim/combat.h"
#include "sim/lifestate.h"
#include "sim/orders.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

bool aliveOrDying(const Entity& e) {
  return Alive(e) || Dying(e);
}

bool heldOrderValid(const Entity& e) {
  const HeldOrder& h = e.HeldOrder;
  switch (h.Kind) {
    case 0:
      return h == HeldOrder{};
    case 1:
      return h.Target == 0 && h.Countdown == 0 && (h.Phase != 0 || h.Complete != 0) &&
             !aliveOrDying(e);
    case 2:
      return (h.Phase == 5 || h.Phase == 7) && aliveOrDying(e);
    case 3:
      return h.Target == 0 && h.Phase == 0 && h.Countdown <= 255 && h.Complete <= 255 &&
             (h.Countdown != 0 || h.Complete != 0) && Alive(e);
    default:
      return false;
  }
}

}  // namespace

HeldOrder heldOrder(const Entity& e) {
  if (e.HeldOrder.Kind == 1 && aliveOrDying(e)) return {};
  return e.HeldOrder;
}

std::optional<Error> heldOrderFault(const Entity& e) {
  if (heldOrderValid(e)) return std::nullopt;
  return gofmt::errorf("sim: invalid held order for actor %d", e.ID);
}

Status RestoreHeldOrders(World& w, std::span<const HeldOrderRecord> records) {
  std::vector<Entity> units = w.entities;
  for (const HeldOrderRecord& r : records) {
    const std::int64_t row = indexOfEntity(units, r.ID);
    if (row < 0 || r.Order.Kind == 0) return errs::fail("sim: held order names no actor");
    Entity& e = units[static_cast<std::size_t>(row)];
    e.HeldOrder = r.Order;
    if (auto err = heldOrderFault(e)) return errs::fail(std::move(*err));
  }
  w.entities = std::move(units);
  return {};
}

bool residueIdle(const World& w, const Entity& e) {
  if (!Alive(e) || e.HasAttackTarget || e.HasPendingAttackTarget || e.Retreat.Known ||
      e.PendingOrder.Kind != 0) {
    return false;
  }
  const OrderState s = orderState(w, e);
  return s.book == 0 && !s.castWait && s.scroll == 0 && !s.castRow && !s.attacking;
}

Status releaseHeldOrders(World& w) {
  for (Entity& e : w.entities) {
    const std::uint8_t kind = e.HeldOrder.Kind;
    const bool release =
        kind == 2 || (kind == 1 && aliveOrDying(e)) || (kind == 3 && !residueIdle(w, e));
    if (release) e.HeldOrder = HeldOrder{};
  }
  return {};
}

}  // namespace vellmark::sim
