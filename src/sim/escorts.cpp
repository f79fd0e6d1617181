// Escort orders: keeping near the subject, stepping out of its way, healing it, covering it from
// hostiles that come near, and standing down when it has died.
#include "sim/escorts.h"

#include <algorithm>
#include <cstdlib>

#include "gofmt/gofmt.h"
#include "sim/acquisition.h"
#include "sim/attack.h"
#include "sim/autocast.h"
#include "sim/casting.h"
#include "sim/combat.h"
#include "sim/death.h"
#include "sim/engagement.h"
#include "sim/facing.h"
#include "sim/groupservices.h"
#include "sim/movement_services.h"
#include "sim/perception.h"
#include "sim/players.h"
#include "sim/source.h"
#include "sim/stride.h"
#include "sim/tables.h"
#include "sim/targets.h"
#include "sim/turn.h"
#include "sim/unitstate.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::uint8_t kGuardState = 11;
constexpr std::uint8_t kAcquireState = 12;
constexpr std::int32_t kCorpseHealth = -10;
// Order bytes that mirror the escort: the look-around due after a blow, and the range.
constexpr std::size_t kLookAroundDue = 84;

bool escorting(const Entity& e) {
  return e.ActorState == kDefendState || e.ActorState == kFollowState;
}

std::int64_t cellDistance(const Entity& a, const Entity& b) {
  return std::max(std::llabs(std::int64_t{a.X} - b.X), std::llabs(std::int64_t{a.Y} - b.Y));
}

std::int64_t sign(std::int64_t v) {
  return v < 0 ? -1 : 1;
}

std::int64_t floorDiv256(std::int64_t v) {
  return v >= 0 ? v / 256 : -((-v + 255) / 256);
}

bool holdsSpells(const Entity& e) {
  return e.Book.State == 2 || e.Book.State == 3 || (e.Book.State == 0 && e.KnownSpells != 0);
}

// The games' rows of the defender's steps: a veto on arming, the range kept, the adjustment of a
// step away and what follows it.
struct DefendStepRow {
  bool (*veto)(const Entity& e);
  std::int32_t (*keptRange)(const Entity& e, std::int32_t range);
  bool adjustsStepAway;
  bool stepAwayEndsOrder;
  bool armsOnDispatch;
};

constexpr DefendStepRow kDefendStep[2] = {
    {[](const Entity&) { return false; }, [](const Entity&, std::int32_t r) { return r; }, false,
     false, false},
    {[](const Entity& e) { return e.HasTarget && !e.HasAttackTarget && e.EscortOrder == 0; },
     [](const Entity& e, std::int32_t) { return std::int32_t{e.EscortRange}; }, true, true, true},
};

const DefendStepRow& defendRow(const World& w) {
  return kDefendStep[w.game.orders.defendStep == 1 ? 1 : 0];
}

// Whether the unit is held where it stands this pass.
bool heldInPlace(const World& w, std::size_t row) {
  return w.entities[row].OffMap || castHolds(w, row) || stoneCursed(w, row);
}

void setGoal(World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  cancelTurnForTargetChange(w, row, x, y);
  clearOrder(w, row);
  Entity& e = w.entities[row];
  clearAttackBetweenCycles(e);
  e.GroupSpeed = 0;
  e.TargetX = x;
  e.TargetY = y;
  e.HasTarget = true;
}

// The second game's look-around of a computer unit standing on its own guard order.
bool looksAround(World& w, std::size_t row) {
  if (w.game.orders.lookAround != 1) return false;
  const Entity& e = w.entities[row];
  // Cheap tests first: this runs for every standing unit each tick.
  if (e.HasAttackTarget || e.PendingOrder.Kind != 0 || !w.savedGroups ||
      !computerControlledUnit(w, e)) {
    return false;
  }
  const SavedActorOrder* o = savedOrder(w, e.ID);
  if (!o || o->Raw[raw::kPhase] != 11 || admissionOrderState(w, row) != 0) return false;
  stepIdleTurn(w, row);
  return true;
}

}  // namespace

EscortSubject escortSubject(const World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (!e.HasEscortTarget) return {};
  const std::int64_t s = indexOfEntity(w.entities, e.EscortTarget);
  if (s < 0 || static_cast<std::size_t>(s) == row) return {};
  const Entity& subject = w.entities[static_cast<std::size_t>(s)];
  return {.subject = s,
          .range = e.EscortRange != 0 ? e.EscortRange : e.ScanRange,
          .distance = cellDistance(e, subject),
          .ok = true};
}

Status clearEscort(World& w, std::size_t row) {
  Entity& e = w.entities[row];
  const bool was = escorting(e) || e.HasEscortTarget || e.EscortOrder != 0 || e.EscortTurnPending;
  e.ActorState = kGuardState;
  e.EscortTarget = 0;
  e.HasEscortTarget = false;
  e.EscortRange = 0;
  e.EscortOrder = 0;
  e.EscortTurnPending = false;
  if (!was) return {};
  if (SavedActorOrder* o = savedOrder(w, e.ID)) {
    o->State = kGuardState;
    o->Authored = true;
    o->RepairStage = 0;
    o->EscortTarget = 0;
    o->EscortBound = false;
    o->Raw[kLookAroundDue] = 0;
    o->Raw[raw::kEscortRange] = 0;
  }
  return {};
}

Result<bool> standDownTerminalEscort(World& w, std::size_t escort, std::int64_t subject) {
  if (subject < 0) return false;
  const Entity& s = w.entities[static_cast<std::size_t>(subject)];
  if (s.HP > kCorpseHealth || s.Undying) return false;
  VM_CHECK(clearEscort(w, escort));
  Entity& e = w.entities[escort];
  e.ActorState = kAcquireState;
  e.PostX = e.X;
  e.PostY = e.Y;
  stopTargetOrder(w, escort);
  VM_CHECK(savedAcquire(w, escort, savedOrder(w, w.entities[escort].ID)));
  return true;
}

void escortClose(World& w, std::size_t escort, std::size_t subject) {
  const Entity& s = w.entities[subject];
  setGoal(w, escort, s.X, s.Y);
  w.entities[escort].EscortOrder = 1;
}

void escortStepAway(World& w, std::size_t escort, std::size_t subject, std::int32_t range) {
  const Entity& e = w.entities[escort];
  const Entity& s = w.entities[subject];
  const std::int64_t r = range;
  std::int64_t dx = (std::int64_t{e.X} - s.X) * 256, dy = (std::int64_t{e.Y} - s.Y) * 256;
  if (dx == 0) dx = 1;
  if (dy == 0) dy = 1;
  const std::int64_t sx = sign(dx), sy = sign(dy), ax = std::llabs(dx), ay = std::llabs(dy);
  // A point on the ray from the subject through the escort, `range` cells out along the major
  // axis; the minor coordinate rounds half up.
  std::int64_t px = 0, py = 0;
  if (ax >= ay) {
    px = (s.X + sx * r) * 256;
    py = std::int64_t{s.Y} * 256 + sy * ((ax + 512 * r * ay) / (2 * ax));
  } else {
    px = std::int64_t{s.X} * 256 + sx * ((ay + 512 * r * ax) / (2 * ay));
    py = (s.Y + sy * r) * 256;
  }
  const DefendStepRow& row = defendRow(w);
  const bool defending = e.ActorState == kDefendState;
  if (row.adjustsStepAway && defending) {
    const FinePoint f = moverFinePoint(e);
    std::int64_t u = f.x - std::int64_t{s.X} * 256, v = f.y - std::int64_t{s.Y} * 256;
    if (u == 0) u = 1;
    if (v == 0) v = 1;
    const std::int64_t far = std::int64_t{e.EscortRange} * 256;
    if (std::llabs(u) < std::llabs(v)) {
      const std::int64_t k = sign(v);
      px = f.x + u * k * far / v;
      py = f.y + k * far;
    } else {
      const std::int64_t k = sign(u);
      px = f.x + k * far;
      py = f.y + v * k * far / u;
    }
  }
  const auto clampCell = [](std::int64_t c, std::int64_t side) {
    return static_cast<std::int32_t>(std::max<std::int64_t>(std::min(c, side - 9), 8));
  };
  const std::int32_t cx = clampCell(floorDiv256(px), w.bounds.Width);
  const std::int32_t cy = clampCell(floorDiv256(py), w.bounds.Height);
  setGoal(w, escort, cx, cy);
  if (row.stepAwayEndsOrder && defending) w.entities[escort].EscortOrder = 0;
}

bool escortHealDue(const World& w, std::size_t escort, std::size_t subject) {
  const Entity& e = w.entities[escort];
  const Entity& s = w.entities[subject];
  if (!holdsSpells(e) || computerHealRefuses(w, e, s)) return false;
  std::int64_t reserve = e.MaxMana / 4;
  if (e.Owner < std::uint32_t{kPlayerSlots} && w.autoHealing[e.Owner].Present) {
    const std::int64_t share = std::int64_t{e.MaxMana} * w.autoHealing[e.Owner].Percent / 100;
    reserve = static_cast<std::int16_t>(static_cast<std::uint16_t>(share & 0xFFFF));
  }
  const SourceActor source = SourceNow(e);
  if (source.Class != 0) reserve = static_cast<std::int16_t>(source.ManaFloor);
  if (reserve == 0 && s.HP < s.MaxHP) return true;
  if (reserve >= std::int64_t{e.MaxMana} + 3) return false;
  return s.HP < (s.MaxHP >> 1);
}

Result<bool> escortHeal(World& w, std::size_t escort, std::size_t subject) {
  if (!escortHealDue(w, escort, subject)) return false;
  const std::uint16_t arm = packageTables().named.heals;
  std::uint16_t spell = arm;
  for (const SpellRule& r : w.spells) {
    if ((r.Arm != 0 ? r.Arm : r.ID) == arm) {
      spell = r.ID;
      break;
    }
  }
  // A book casts only spells of the world's table.
  if (firstSpellRow(w.spells, spell) == nullptr) return false;
  return beginEscortHealCast(w, escort, subject, spell);
}

Status coverEngage(World& w, std::size_t escort, std::size_t subject) {
  const Entity& s = w.entities[subject];
  const std::int64_t radius =
      w.game.fleeBlockRadius != 0 ? w.game.fleeBlockRadius : fleeSearchRadius(w, subject);
  const Rows group = groupLivingMembers(w, s.Owner, s.CommandGroup != 0 ? s.CommandGroup : s.Group);
  VM_TRY(std::int32_t subject_range, attackRange(w, subject));
  Rows candidates;
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    if (i == escort || i == subject) continue;
    const Entity& o = w.entities[i];
    if (o.OffMap || cellDistance(o, s) > radius) continue;
    if (!w.relations.Hostile(s.Owner, o.Owner)) continue;
    if (o.Domain == 2 && subject_range < 2) continue;
    const Perception q{.rule = 3,
                       .viewer = static_cast<std::int64_t>(group.empty() ? subject : group.front()),
                       .members = group,
                       .target = static_cast<std::int64_t>(i),
                       .detector = 1};
    if (!perceives(w, q)) continue;
    if (o.HP <= kCorpseHealth && !o.Undying) continue;
    candidates.push_back(i);
  }
  if (candidates.empty()) return acquireStanding(w, escort);
  VM_TRY(bool suppressed, engagementSuppressed(w, escort, false));
  if (suppressed) return {};
  VM_TRY(std::int64_t chosen, chooseTarget(w, escort, candidates, 0, 3));
  if (chosen < 0) return acquireStanding(w, escort);
  VM_TRY(bool ordered, orderAttack(w, escort, w.entities[static_cast<std::size_t>(chosen)].ID));
  (void)ordered;
  return {};
}

// The subject of an escort the pass may arm, unless it is held or stood down now.
Result<EscortSubject> armedSubject(World& w, std::size_t row) {
  if (heldInPlace(w, row)) return EscortSubject{};
  const EscortSubject es = escortSubject(w, row);
  if (!es.ok) return es;
  VM_TRY(bool stood_down, standDownTerminalEscort(w, row, es.subject));
  if (stood_down) return EscortSubject{};
  return es;
}

Status armDefend(World& w, std::size_t row) {
  VM_TRY(const EscortSubject es, armedSubject(w, row));
  if (!es.ok) return {};
  const DefendStepRow& step = defendRow(w);
  if (step.veto(w.entities[row])) return {};
  const auto subject = static_cast<std::size_t>(es.subject);
  if (step.keptRange(w.entities[row], es.range) < es.distance) {
    escortClose(w, row, subject);
    return {};
  }
  VM_TRY(bool healing, escortHeal(w, row, subject));
  if (healing) return {};
  VM_CHECK(coverEngage(w, row, subject));
  if (w.entities[row].HasAttackTarget) {
    VM_TRY(bool suppressed, engagementSuppressed(w, row, true));
    if (!w.entities[row].PursuitIdle || !suppressed) return {};
  }
  if (es.distance < 2) escortStepAway(w, row, subject, es.range);
  return {};
}

Status armFollow(World& w, std::size_t row) {
  VM_TRY(const EscortSubject es, armedSubject(w, row));
  if (!es.ok) return {};
  const auto subject = static_cast<std::size_t>(es.subject);
  if (es.distance > es.range) {
    escortClose(w, row, subject);
  } else if (es.distance < 2) {
    escortStepAway(w, row, subject, es.range);
  } else {
    VM_CHECK(acquireStanding(w, row));
  }
  return {};
}

Result<std::pair<bool, bool>> defendDispatch(World& w, std::size_t row, bool far) {
  if (!defendRow(w).armsOnDispatch) return std::pair{far, false};
  VM_CHECK(armDefend(w, row));
  const Entity& e = w.entities[row];
  return std::pair{e.HasTarget && e.EscortOrder == 1, true};
}

Result<bool> armEscortOrder(World& w, std::size_t row, std::uint32_t state, bool far) {
  if (state == kDefendState) {
    VM_TRY(auto answer, defendDispatch(w, row, far));
    if (answer.second) return answer.first;
  }
  if (far) {
    const EscortSubject es = escortSubject(w, row);
    if (es.ok) escortClose(w, row, static_cast<std::size_t>(es.subject));
    return far;
  }
  VM_CHECK(state == kDefendState ? armDefend(w, row) : armFollow(w, row));
  return far;
}

bool stepEscortOrder(World& w, RouteScratch& s, std::size_t row) {
  const Entity& e = w.entities[row];
  if (!escorting(e) || !e.HasEscortTarget) return looksAround(w, row);
  if (e.EscortOrder == 2) {
    stepIdleTurn(w, row);
    return true;
  }
  if (e.EscortOrder != 1) return false;
  const EscortSubject es = escortSubject(w, row);
  if (!es.ok) return false;
  const auto subject = static_cast<std::size_t>(es.subject);
  const Entity& target = w.entities[subject];
  if (es.range >= strikeDistance(e, target)) {
    if (restAt(w, s, row)) {
      w.entities[row].EscortOrder = 1;
      turnToActor(w, row, subject);
    }
    return true;
  }
  if (e.HasTarget && e.TargetX == target.X && e.TargetY == target.Y) return false;
  const std::int32_t x = target.X, y = target.Y;
  w.routes[row].clear();
  walkTo(w, row, x, y);
  return false;
}

std::optional<Error> escortResidueFault(const Entity& e) {
  const bool residue = e.EscortOrder != 0 || e.EscortTurnPending;
  if (e.EscortOrder > 2 || (residue && (!e.HasEscortTarget || !escorting(e)))) {
    return gofmt::errorf("sim: invalid escort continuation for actor %d", e.ID);
  }
  return std::nullopt;
}

}  // namespace vellmark::sim
