#include "sim/claims.h"

#include <algorithm>

#include "bytesio/bytesio.h"
#include "sim/attack.h"
#include "sim/groups.h"
#include "sim/movement_services.h"
#include "sim/occupancy.h"
#include "sim/route.h"
#include "sim/walk.h"

namespace vellmark::sim {
namespace {

std::int64_t chebyshevDistance(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
  return std::max(ax > bx ? ax - bx : bx - ax, ay > by ? ay - by : by - ay);
}

bool covers(const Entity& e, std::int32_t x, std::int32_t y) {
  const std::int64_t size = footprintSize(e);
  return x >= e.X && x < e.X + size && y >= e.Y && y < e.Y + size;
}

// Where a claim sits in a game mover record.
constexpr std::size_t kMoverTarget = 116;
constexpr std::size_t kMoverClaim = 118;
constexpr std::size_t kMoverArrived = 144;

std::uint16_t claimKey(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(x) | static_cast<std::uint32_t>(y)
                                                                        << 8);
}

// The unit's record in the sorted movers list, or none.
const MoverRecord* moverOf(const World& w, EntityID id) {
  const auto it = std::lower_bound(w.movers.begin(), w.movers.end(), id,
                                   [](const MoverRecord& m, EntityID e) { return m.Entity < e; });
  return it != w.movers.end() && it->Entity == id ? &*it : nullptr;
}

}  // namespace

WalkClaim walkClaimOf(const World& w, EntityID id) {
  if (const std::uint8_t* rec = motionMover(w, id)) {
    return WalkClaim{bytesio::le16(rec + kMoverTarget), bytesio::le16(rec + kMoverClaim),
                     bytesio::le32(rec + kMoverArrived) != 0};
  }
  if (const MoverRecord* m = moverOf(w, id)) return m->Claim;
  return WalkClaim{};
}

void setWalkClaim(World& w, EntityID id, const WalkClaim& claim) {
  if (std::uint8_t* rec = motionMover(w, id)) {
    rec[kMoverTarget] = static_cast<std::uint8_t>(claim.Target);
    rec[kMoverTarget + 1] = static_cast<std::uint8_t>(claim.Target >> 8);
    rec[kMoverClaim] = static_cast<std::uint8_t>(claim.Claim);
    rec[kMoverClaim + 1] = static_cast<std::uint8_t>(claim.Claim >> 8);
    rec[kMoverArrived] = claim.Arrived ? 1 : 0;
    rec[kMoverArrived + 1] = 0;
    rec[kMoverArrived + 2] = 0;
    rec[kMoverArrived + 3] = 0;
    return;
  }
  if (moverOf(w, id) == nullptr) return;
  // The list is replaced, never written in place: earlier shallow copies of the world keep theirs.
  std::vector<MoverRecord> list = w.movers;
  for (MoverRecord& m : list) {
    if (m.Entity == id) m.Claim = claim;
  }
  w.movers = std::move(list);
}

bool claimsWalk(const World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (w.game.nativeWalkRefusal || e.ActorState == 22 || e.PendingOrder.Kind != 0) return false;
  if (savedOrder(w, e.ID) == nullptr) return false;
  const std::optional<std::size_t> g = savedGroupOf(w, e.ID);
  if (!g) return false;
  const std::uint8_t kind = w.savedGroups->Groups[*g].AI[32];
  return kind == 2 || kind == 4 || kind == 5 || kind == 17;
}

void claimRefusedCell(World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  const SavedActorOrder* order = savedOrder(w, e.ID);
  const std::uint16_t target = order == nullptr ? 0 : bytesio::le16(order->Raw.data() + 10);
  setWalkClaim(w, e.ID, WalkClaim{target, claimKey(e.X, e.Y), true});
}

bool heldClaim(const World& w, std::size_t row) {
  if (!claimsWalk(w, row)) return false;
  const Entity& e = w.entities[row];
  const WalkClaim c = walkClaimOf(w, e.ID);
  return c.Arrived && e.Transit == 0 && c.Claim == claimKey(e.X, e.Y) &&
         c.Target == claimKey(e.TargetX, e.TargetY);
}

void clearClaimArrival(World& w, std::size_t row) {
  if (!claimsWalk(w, row)) return;
  const EntityID id = w.entities[row].ID;
  WalkClaim c = walkClaimOf(w, id);
  if (!c.Arrived) return;
  c.Arrived = false;
  setWalkClaim(w, id, c);
}

Result<bool> claimLatch(World& w, std::size_t row, SavedActorOrder& order) {
  if (!claimsWalk(w, row)) return false;
  const Entity& e = w.entities[row];
  WalkClaim c = walkClaimOf(w, e.ID);
  if (e.Transit != 0 || rawWord(order, raw::kClaim) != 0 || !c.Arrived ||
      c.Claim != claimKey(e.X, e.Y)) {
    return false;
  }
  clearOrder(w, row);
  VM_CHECK(stopWalkOrder(w, row, false));
  setRawWord(order, raw::kClaim, 1);
  c.Arrived = false;
  setWalkClaim(w, w.entities[row].ID, c);
  return true;
}

WalkNext walkNext(const World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  const bool adjacent =
      e.Walk.Listed && chebyshevDistance(e.Walk.NextX, e.Walk.NextY, e.X, e.Y) == 1;
  return {e.Walk.NextX, e.Walk.NextY, adjacent};
}

bool waitsBehind(World& w, const RouteScratch& s, std::size_t row) {
  const std::vector<Cell>& route = w.routes[row];
  if (route.empty()) return false;
  const Cell c = route.front();
  const Entity& e = w.entities[row];
  if (chebyshevDistance(c.X, c.Y, e.X, e.Y) != 1) return false;
  if (occupancyOpenFootprint(w, s, row, c.X, c.Y)) return false;
  if (blockedVerdict(w, row, c.X, c.Y) == 0) return false;
  turnToStep(w, row, c.X, c.Y);
  w.entities[row].Walk.Waited = true;
  return true;
}

int blockedVerdict(const World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  const Entity& self = w.entities[row];
  if (self.TokenSize >= 2 || computerControlledUnit(w, row)) return 0;
  const int layer = layerOf(self);
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const Entity& o = w.entities[i];
    if (i == row || !counted(o) || layerOf(o) != layer || !covers(o, x, y)) continue;
    if (o.HP <= 0) return 0;
    if (o.Transit != 0) {
      const bool listed_there = self.Walk.Listed && self.Walk.NextX == x && self.Walk.NextY == y;
      return listed_there ? 0 : 1;
    }
    const bool own_target = self.TargetX == x && self.TargetY == y;
    return o.HasTarget && !o.Walk.Waited && !own_target ? 2 : 0;
  }
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const Entity& o = w.entities[i];
    if (i == row || !counted(o) || layerOf(o) != layer || !midStride(o)) continue;
    if (o.Stride.FromX == x && o.Stride.FromY == y) return 2;
  }
  return 0;
}

bool approachCell(World& w, RouteScratch& s, std::size_t row, std::int32_t x, std::int32_t y,
                  std::int32_t range,
                  const std::function<bool(std::int32_t, std::int32_t)>& filter) {
  struct Candidate {
    Cell cell;
    std::int64_t distance;
  };
  std::vector<Candidate> candidates;
  const std::int64_t x0 = std::max<std::int64_t>(std::int64_t{x} - range, 0);
  const std::int64_t y0 = std::max<std::int64_t>(std::int64_t{y} - range, 0);
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{x} + range, w.bounds.Width - 1);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{y} + range, w.bounds.Height - 1);
  const Entity& e = w.entities[row];
  for (std::int64_t yy = y0; yy <= y1; ++yy) {
    for (std::int64_t xx = x0; xx <= x1; ++xx) {
      const auto cx = static_cast<std::int32_t>(xx), cy = static_cast<std::int32_t>(yy);
      if (filter && !filter(cx, cy)) continue;
      if (!open(w, s, false, row, cx, cy)) continue;
      candidates.push_back({{cx, cy}, chebyshevDistance(cx, cy, e.X, e.Y)});
    }
  }
  // Nearest first; among equally near ones, row order stays.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
  std::vector<Cell> route;
  for (const Candidate& c : candidates) {
    if (!searchRoute(w, s, row, false, -1, farBudgetFor(w, row), 0, c.cell.X, c.cell.Y, route) ||
        route.empty()) {
      continue;
    }
    // A walk goal alone: a unit closing on a structure to strike it keeps its attack.
    walkTo(w, row, c.cell.X, c.cell.Y);
    w.routes[row] = std::move(route);
    return true;
  }
  return false;
}

}  // namespace vellmark::sim
