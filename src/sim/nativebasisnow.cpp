// The native basis as it stands now: the few values of the game's record that follow the unit's
// live state (position, order state, action, experience, action clock, scan range, flags) are
// derived from the stored basis when asked for, never written back as the unit plays.
#include <algorithm>

#include "sim/deadpool.h"
#include "sim/groups.h"
#include "sim/lifestate.h"
#include "sim/motionprojection.h"
#include "sim/motions.h"
#include "sim/movement_services.h"
#include "sim/nativebasis.h"
#include "sim/orders.h"
#include "sim/patrols.h"
#include "sim/stride.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::int64_t kExperienceScalar = 3;
constexpr std::int64_t kFlagScalar = 6;
constexpr std::int64_t kScanScalar = 12;
constexpr std::int64_t kClockScalar = 15;
constexpr std::int64_t kOrderScalar = 18;
constexpr std::int64_t kActionScalar = 19;
constexpr std::int32_t kTerminal = 16;
constexpr std::int32_t kFirstBeastType = 26;
constexpr std::uint8_t kRetreatState = 22;

void setScalar(NativeActorBasis& b, std::int64_t i, std::int32_t v) {
  if (ScalarIsKnown(b, i)) b.Scalars[static_cast<std::size_t>(i)] = v;
}

void setBlock(NativeActorBasis& b, std::int64_t i, std::uint8_t v) {
  if (BlockByteKnown(b, i)) b.Block[static_cast<std::size_t>(i)] = v;
}

bool transientOrderState(std::int32_t s) {
  return s == 2 || s == 8 || s == 10 || s == 12 || s == 17 || s == 22;
}

bool currentMotion(const SavedActorMotion* m) {
  return m != nullptr && m->Current;
}

std::int32_t orderStateNow(const World& w, const Entity& e, std::int32_t stored) {
  const bool alive = Alive(e);
  std::int32_t s = stored;
  if (const SavedActorOrder* o = savedOrder(w, e.ID)) {
    s = o->State;
    if (!alive && transientOrderState(s)) s = e.ActorState;
    if (e.ActorState == kRetreatState && e.Retreat.Known) s = kRetreatState;
  } else if (auto [patrol, ok] = PatrolOrder(e, {}); ok) {
    s = patrol.State;
  }
  if (!alive && transientOrderState(s)) s = e.ActorState;
  return s;
}

void actionNow(const World& w, const Entity& e, NativeActorBasis& b) {
  const SavedActorMotion* m4 = motionFor(w, e.ID);
  const bool carried = w.savedMotion.has_value();
  if (m4 != nullptr || !carried) {
    SavedActorMotion m = m4 != nullptr ? *m4 : SavedActorMotion{};
    if (m4 == nullptr) m.Entity = e.ID;
    if (!m.Current && m.Issue.empty()) {
      if (auto projected = ProjectActorMotion(w, w.Route(e.ID), !carried, e, m)) {
        m = std::move(*projected);
      }
    }
    setScalar(b, kActionScalar, static_cast<std::int32_t>(m.ActorAction));
  }
  if (!e.HasAttackTarget || !Alive(e) || e.Transit != 0 || e.TurnRemaining != 0 ||
      motionActive(w, e.ID) || nativeLaterActorAction(w, e)) {
    return;
  }
  const SavedActorOrder* order = savedOrder(w, e.ID);
  const bool struck =
      e.AttackPhase == 5 || (e.AttackPhase == 4 && currentMotion(m4) && m4->ActorAction == 0 &&
                             order != nullptr && order->Raw[9] == 0);
  setScalar(b, kActionScalar, struck ? 0 : 3);
}

}  // namespace

NativeActorBasis NativeBasisNow(const Entity& e) {
  NativeActorBasis b = e.NativeBasis;
  if (!e.Humanoid && e.TypeID >= kFirstBeastType) setScalar(b, kExperienceScalar, e.XPValue);
  if (e.ActionClock.Known) {
    setScalar(b, kClockScalar, static_cast<std::int32_t>(e.ActionClock.End));
  }
  const std::int32_t stored_scan = b.Scalars[kScanScalar];
  setScalar(b, kScanScalar, (std::int32_t{e.ScanRange} << 8) | (stored_scan & 0xFF));
  std::int32_t flags = b.Scalars[kFlagScalar];
  flags = e.OffMap ? (flags | 8) : (flags & ~8);
  if (e.NativeClass.Present) flags = e.NativeClass.Fighter ? (flags & ~4) : (flags | 4);
  setScalar(b, kFlagScalar, flags);
  if (e.Stride.Present) {
    FinePoint p{std::int64_t{e.X} * 256 + 128, std::int64_t{e.Y} * 256 + 128};
    if (e.Transit != 0) p = finePoint(e.Stride, e.TransitTotal - e.Transit, e.TransitTotal);
    setBlock(b, 0, static_cast<std::uint8_t>(p.x >> 8));
    setBlock(b, 1, static_cast<std::uint8_t>(p.y >> 8));
    setBlock(b, 2, static_cast<std::uint8_t>(p.x & 0xFF));
    setBlock(b, 3, static_cast<std::uint8_t>(p.y & 0xFF));
  }
  if (terminalRegistryActor(e)) {
    setScalar(b, kOrderScalar, kTerminal);
    setScalar(b, kActionScalar, kTerminal);
  }
  return b;
}

bool nativeLaterActorAction(const World& w, const Entity& e) {
  if (e.Retreat.Known && e.Retreat.Progress != 2) return true;
  if (e.PendingOrder.RowAdmitted) return true;
  const OrderState s = orderState(w, e);
  if (s.book != 0 && s.book != 1) return true;
  if (s.scroll != 0 && e.PendingOrder.Kind != 6) return true;
  if (e.AttackPhase != 3) return false;
  const std::int64_t row = indexOfEntity(w.entities, e.ID);
  return row >= 0 && static_cast<std::size_t>(row) < w.equipment.size() &&
         w.equipment[static_cast<std::size_t>(row)][0].SourceEquipment.Spell.Present;
}

NativeActorBasis nativeBasisNow(const World& w, const Entity& e) {
  NativeActorBasis b = NativeBasisNow(e);
  if (!hasScalarValues(b)) return b;
  if (!e.Stride.Present && !e.OffMap && !currentMotion(motionFor(w, e.ID))) {
    setBlock(b, 0, static_cast<std::uint8_t>(e.X & 0xFF));
    setBlock(b, 1, static_cast<std::uint8_t>(e.Y & 0xFF));
    setBlock(b, 2, 128);
    setBlock(b, 3, 128);
  }
  if (ScalarIsKnown(b, kOrderScalar)) {
    b.Scalars[kOrderScalar] = orderStateNow(w, e, b.Scalars[kOrderScalar]);
  }
  if (ScalarIsKnown(b, kActionScalar)) actionNow(w, e, b);
  if (terminalRegistryActor(e)) {
    setScalar(b, kOrderScalar, kTerminal);
    setScalar(b, kActionScalar, kTerminal);
  }
  return b;
}

}  // namespace vellmark::sim
