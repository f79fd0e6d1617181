// The game-form group table on command: the order-record bookkeeping every topic calls when a
// unit's live order changes, new command groups, patrols, the script's group orders and the
// resolution of selectors.
#include "sim/groupcommands.h"

#include <algorithm>
#include <limits>
#include <set>

#include "gofmt/gofmt.h"
#include "sim/acquisition.h"
#include "sim/attack.h"
#include "sim/autocast.h"
#include "sim/cellentry.h"
#include "sim/death.h"
#include "sim/groupmarch.h"
#include "sim/grouppass.h"
#include "sim/groupservices.h"
#include "sim/groupwords.h"
#include "sim/lifestate.h"
#include "sim/motions.h"
#include "sim/movement_services.h"
#include "sim/playercommands.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::uint8_t kEngage = 3;
constexpr std::uint8_t kDefend = 8;
constexpr std::uint8_t kPatrol = 10;
constexpr std::uint8_t kGuard = 11;
constexpr std::uint8_t kStand = 12;
constexpr std::uint8_t kFollow = 17;
constexpr std::uint8_t kDefaultEscortRange = 3;

// A cell as the order block stores it: x + 256 * y in 16 bits.
std::uint16_t cellWord(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(x) +
                                    256u * static_cast<std::uint32_t>(y));
}

void setRawCell(SavedActorOrder& o, std::size_t off, std::uint16_t cell) {
  o.Raw[off] = static_cast<std::uint8_t>(cell);
  o.Raw[off + 1] = static_cast<std::uint8_t>(cell >> 8);
}

void clearPatrol(Entity& e) {
  e.PatrolHeadX = e.PatrolHeadY = e.PatrolTailX = e.PatrolTailY = 0;
  e.PatrolLeg = 0;
}

// The order record of a unit whose order an engine command has just replaced.
void resetOrderRecord(SavedActorOrder& o, std::uint32_t state) {
  o.State = state;
  o.Patrol.clear();
  o.Authored = true;
  o.RepairStage = 0;
  o.EscortTarget = 0;
  o.EscortBound = false;
}

// The one registered player that plays the slot; 0 when none or several do.
std::uint32_t soleSlotPlayer(const SavedGroupState& t, std::uint32_t slot) {
  std::uint32_t found = 0;
  int count = 0;
  for (const SavedGroupPlayer& p : t.Players) {
    if (p.Slot == slot) {
      found = p.ID;
      ++count;
    }
  }
  return count == 1 ? found : 0;
}

// The unit drops what it was doing and guards where it stands.
Status stopMember(World& w, std::size_t row) {
  clearOrder(w, row);
  retainCycleForState(w, row);
  Entity& e = w.entities[row];
  e.GroupSpeed = 0;
  e.ActorState = kGuard;
  clearPatrol(e);
  return clearEscort(w, row);
}

Status cmdGroupAttack(World& w, const ScriptInstant& in) {
  const std::int64_t t = indexOfEntity(w.entities, in.Unit);
  if (t < 0) return {};
  const Entity& target = w.entities[static_cast<std::size_t>(t)];
  if (target.HP <= -10 && !target.Undying) return {};
  VM_TRY(const std::vector<std::size_t> rows, stopSavedGroupMembers(w, in.Group));
  for (std::size_t row : rows) {
    const std::int64_t victim = indexOfEntity(w.entities, in.Unit);
    const bool unreachable =
        victim < 0 || candidateCost(w, row, static_cast<std::size_t>(victim), 0) == kNoEngagement;
    if (w.entities[row].ID == in.Unit || unreachable) {
      VM_CHECK(acquireInPlace(w, row));
      continue;
    }
    VM_CHECK(clearEscort(w, row));
    if (castHolds(w, row)) continue;
    if (attachAttack(w, row, in.Unit, 0, true)) VM_CHECK(publishEngagementOrder(w, row));
  }
  return {};
}

Status cmdGroupEscort(World& w, std::uint8_t state, const ScriptInstant& in) {
  if (indexOfEntity(w.entities, in.Unit) < 0) return {};
  VM_TRY(const std::vector<std::size_t> rows, stopSavedGroupMembers(w, in.Group));
  const auto range = static_cast<std::uint8_t>(in.Args[1]);
  for (std::size_t row : rows) {
    if (w.entities[row].ID == in.Unit) {
      VM_CHECK(acquireInPlace(w, row));
      continue;
    }
    Entity& e = w.entities[row];
    e.ActorState = state;
    e.EscortTarget = in.Unit;
    e.HasEscortTarget = true;
    e.EscortRange = range != 0 ? range : kDefaultEscortRange;
  }
  return {};
}

}  // namespace

// --- Order-record bookkeeping.

Result<SavedActorOrder*> ensureSavedOrder(World& w, std::size_t row) {
  if (!w.savedGroups) return nullptr;
  Entity& e = w.entities[row];
  if (SavedActorOrder* o = savedOrder(w, e.ID)) return o;
  // A new record takes over the unit's pending attack notice.
  SavedActorOrder o;
  o.Entity = e.ID;
  o.Authored = true;
  setRawCell(o, raw::kNoticeCell, e.attackNotice.Cell);
  o.Raw[raw::kNoticeScans] = e.attackNotice.Scans;
  e.attackNotice = AttackNotice{};
  w.savedGroups->Orders.push_back(std::move(o));
  return &w.savedGroups->Orders.back();
}

Status syncSavedActorCommand(World& w, std::size_t row) {
  VM_TRY(SavedActorOrder * o, ensureSavedOrder(w, row));
  if (o == nullptr) return {};
  const Entity& e = w.entities[row];
  resetOrderRecord(*o, e.ActorState);
  o->Raw[raw::kEscortRange] = e.EscortRange;
  return {};
}

Status syncSavedPost(World& w, std::size_t row) {
  VM_TRY(SavedActorOrder * o, ensureSavedOrder(w, row));
  if (o == nullptr) return {};
  const Entity& e = w.entities[row];
  setRawCell(*o, raw::kPost, packCell(e.PostX, e.PostY));
  return {};
}

void syncSavedDestination(World& w, std::size_t row) {
  auto made = ensureSavedOrder(w, row);
  if (!made || *made == nullptr) return;
  SavedActorOrder& o = **made;
  const Entity& e = w.entities[row];
  if (e.HasTarget) {
    setRawCell(o, raw::kDestination, cellWord(e.TargetX, e.TargetY));
    o.Raw[raw::kPhase] = 1;
  }
  setRawWord(o, raw::kClaim, 0);
  const auto g = savedGroupOf(w, e.ID);
  if (!g) return;
  const SavedGroup& group = w.savedGroups->Groups[*g];
  if (group.Authored && group.AI[ai::kSpeed] == 0 && e.GroupSpeed != 0) {
    setGroupWords(w, *g, {}, {.mask = words::kSpeed, .speed = e.GroupSpeed});
  }
}

Status publishEngagementOrder(World& w, std::size_t row) {
  w.entities[row].ActorState = kEngage;
  VM_CHECK(syncSavedActorCommand(w, row));
  if (SavedActorOrder* o = savedOrder(w, w.entities[row].ID)) {
    o->Raw[raw::kPhase] = 0;
    o->Raw[raw::kReach] = w.entities[row].Reach;
  }
  return {};
}

// --- Resolution.

Result<std::optional<std::size_t>> resolveSavedGroups(const World& w, std::uint32_t selector) {
  if (!w.savedGroups) return std::optional<std::size_t>{};
  const SavedGroupState& t = *w.savedGroups;
  const std::uint64_t n = t.Groups.size();
  std::optional<std::size_t> chosen;
  std::uint64_t best = 0;
  for (std::size_t i = 0; i < t.Groups.size(); ++i) {
    const SavedGroup& g = t.Groups[i];
    if (g.Selector != selector) continue;
    std::uint64_t rank = i;
    if (t.PlayersPresent) {
      const auto p = std::find_if(t.Players.begin(), t.Players.end(),
                                  [&](const SavedGroupPlayer& q) { return q.ID == g.ContainerID; });
      if (g.ContainerID != 0 && p != t.Players.end()) {
        rank += static_cast<std::uint64_t>(p - t.Players.begin() + 1) * (n + 1);
      }
    }
    if (!chosen || rank >= best) {
      chosen = i;
      best = rank;
    }
  }
  if (!chosen) return chosen;
  for (const SavedGroupMember& m : t.Groups[*chosen].Members) {
    if (!m.Bound || indexOfEntity(w.entities, m.Entity) < 0) {
      return errs::fail(
          gofmt::errorf("sim: saved Group selector %d has unmaterialized members", selector));
    }
  }
  return chosen;
}

std::vector<std::size_t> savedOnMap(const World& w, const SavedGroup& g) {
  std::vector<std::size_t> rows;
  for (const SavedGroupMember& m : g.Members) {
    const std::int64_t r = m.Bound ? indexOfEntity(w.entities, m.Entity) : -1;
    if (r < 0) continue;
    const Entity& e = w.entities[static_cast<std::size_t>(r)];
    if (Alive(e) && !e.OffMap) rows.push_back(static_cast<std::size_t>(r));
  }
  return rows;
}

std::vector<std::int64_t> savedMemberRows(const World& w, const SavedGroup& g) {
  std::vector<std::int64_t> rows;
  rows.reserve(g.Members.size());
  for (const SavedGroupMember& m : g.Members) rows.push_back(indexOfEntity(w.entities, m.Entity));
  return rows;
}

// --- New command groups.

std::uint32_t commandFloor(const World& w) {
  std::uint32_t floor = 1;
  if (!w.script) return floor;
  constexpr std::uint32_t kTop = std::numeric_limits<std::uint32_t>::max();
  auto take = [&](const auto& op) {
    if (!op.HasGroup) return;
    floor = std::max(floor, op.Group == kTop ? kTop : op.Group + 1);
  };
  for (const ScriptCheck& c : w.script->Checks()) take(c);
  for (const ScriptInstant& i : w.script->Instants()) take(i);
  return floor;
}

std::uint32_t freeSavedSelector(const World& w) {
  std::set<std::uint32_t> used;
  if (w.savedGroups) {
    for (const SavedGroup& g : w.savedGroups->Groups) used.insert(g.Selector);
  }
  for (std::uint64_t s = commandFloor(w); s <= std::numeric_limits<std::uint32_t>::max(); ++s) {
    if (!used.contains(static_cast<std::uint32_t>(s))) return static_cast<std::uint32_t>(s);
  }
  return 0;
}

bool allocSavedGroup(World& w, SavedGroup& g, std::uint32_t container, bool reuse_empty) {
  SavedGroupState& t = *w.savedGroups;
  std::uint32_t top = t.HighWater;
  for (const SavedGroup& o : t.Groups) top = std::max(top, o.ID);
  if (top == std::numeric_limits<std::uint32_t>::max()) return false;
  if (reuse_empty && container != 0) {
    const auto empty = std::find_if(t.Groups.begin(), t.Groups.end(), [&](const SavedGroup& o) {
      return o.ContainerID == container && o.Members.empty();
    });
    if (empty != t.Groups.end()) t.Groups.erase(empty);
  }
  g.ID = top + 1;
  t.HighWater = top + 1;
  g.ContainerID = container;
  if (t.FormationsPresent) g.OwnerID = container;
  return true;
}

std::uint32_t savedCommandContainer(const World& w, std::span<const std::size_t> rows) {
  if (rows.empty() || !w.savedGroups || !w.savedGroups->PlayersPresent) return 0;
  const SavedGroupState& t = *w.savedGroups;
  const std::uint32_t owner = w.entities[rows.front()].Owner;
  std::optional<std::size_t> shared;
  bool home = true;
  for (std::size_t row : rows) {
    const Entity& e = w.entities[row];
    if (e.Owner != owner) return 0;
    const auto g = savedGroupOf(w, e.ID);
    if (!g || t.Groups[*g].ContainerID == 0) {
      home = false;
      continue;
    }
    const std::uint32_t container = t.Groups[*g].ContainerID;
    const auto p = std::find_if(t.Players.begin(), t.Players.end(),
                                [&](const SavedGroupPlayer& q) { return q.ID == container; });
    if (p == t.Players.end()) return 0;
    const auto at = static_cast<std::size_t>(p - t.Players.begin());
    if (shared && *shared != at) return 0;
    shared = at;
    if (p->Slot != owner) home = false;
  }
  if (home && shared) return t.Players[*shared].ID;
  return soleSlotPlayer(t, owner);
}

void appendSavedCommandGroup(World& w, SavedGroup g) {
  SavedGroupState& t = *w.savedGroups;
  if (t.PlayersPresent && g.ContainerID != 0) {
    const auto at = std::find_if(t.Groups.begin(), t.Groups.end(), [&](const SavedGroup& o) {
      return o.ContainerID == 0 || o.ContainerID > g.ContainerID;
    });
    t.Groups.insert(at, std::move(g));
    return;
  }
  t.Groups.push_back(std::move(g));
}

void syncSourceGroupSelectors(World& w) {
  if (!w.savedGroups) return;
  const auto& groups = w.savedGroups->Groups;
  for (Entity& e : w.entities) {
    if (e.SourceBinding.GroupIndex == 0) continue;
    auto g = std::find_if(groups.begin(), groups.end(),
                          [&](const SavedGroup& o) { return o.ID == e.SourceBinding.GroupIndex; });
    if (g == groups.end()) {
      const auto at = savedGroupOf(w, e.ID);
      if (!at) continue;
      g = groups.begin() + static_cast<std::ptrdiff_t>(*at);
    }
    e.SourceBinding.GroupSelector = g->Selector;
  }
}

bool newSavedCommandGroup(World& w, std::span<const std::size_t> rows, std::uint8_t kind,
                          std::int32_t x, std::int32_t y, bool reset, std::uint32_t container,
                          bool reuse_empty) {
  if (rows.empty() || !w.savedGroups) return false;
  const std::uint32_t selector = freeSavedSelector(w);
  if (selector == 0) return false;
  SavedGroup g;
  g.Selector = selector;
  g.Authored = true;
  if (!allocSavedGroup(w, g, container, reuse_empty)) return false;
  GroupWordUpdate u{.mask = 0x47, .noticeMode = 1, .order = kind, .active = 1, .x = x, .y = y};
  if (kind == 1) u.mask = 0xC7;  // the radius copies the new notice base
  applyGroupWords(w.game, w.entities, w.rng, g, rows, u);
  for (std::size_t row : rows) {
    const EntityID id = w.entities[row].ID;
    // Leaving a group never fails for a unit the world holds.
    (void)detachSavedMember(w, id);
    Entity& e = w.entities[row];
    g.Members.push_back({.Entity = id, .Bound = true, .Archive = e.SourceBinding.ArchiveIndex});
    g.Owner = SavedGroupReference{.Class = 1, .Owner = e.Owner};
    e.CommandGroup = selector;
    if (!reset) continue;
    e.ActorState = kGuard;
    clearPatrol(e);
    (void)clearEscort(w, row);
    if (kind == 3) w.entities[row].ActorState = kStand;
    auto made = ensureSavedOrder(w, row);
    if (!made || *made == nullptr) continue;
    SavedActorOrder& o = **made;
    const Entity& m = w.entities[row];
    resetOrderRecord(o, m.ActorState);
    setRawWord(o, raw::kClaim, 0);
    setRawCell(o, raw::kPost, packCell(m.X, m.Y));
    setRawCell(o, raw::kDestination, cellWord(x, y));
  }
  appendSavedCommandGroup(w, std::move(g));
  syncSourceGroupSelectors(w);
  return true;
}

Status commandSavedGroup(World& w, std::span<const std::size_t> units, std::uint8_t order,
                         std::int32_t column, std::int32_t row) {
  if (!w.savedGroups) return {};
  for (std::size_t r : units) noteActorMotionOrder(w, w.entities[r].ID);
  std::vector<std::size_t> owned;
  for (std::size_t r : units) {
    Entity& e = w.entities[r];
    if (e.Owner != 0) {
      owned.push_back(r);
      continue;
    }
    e.CommandGroup = 0;
    e.ActorState = kGuard;
    clearPatrol(e);
    VM_CHECK(clearEscort(w, r));
    if (SavedActorOrder* o = savedOrder(w, w.entities[r].ID)) o->State = kGuard;
  }
  // A group that cannot be made leaves the units in the groups they were in.
  (void)newSavedCommandGroup(w, owned, order, column, row, true, savedCommandContainer(w, owned),
                             true);
  return {};
}

Result<bool> handOverSaved(World& w, std::size_t row, std::uint32_t slot) {
  const bool registry = w.savedGroups && w.savedGroups->PlayersPresent;
  const std::uint32_t container = registry ? soleSlotPlayer(*w.savedGroups, slot) : 0;
  const std::size_t one[] = {row};
  if (!newSavedCommandGroup(w, one, 3, 0, 0, false, container, false)) return false;
  w.entities[row].Owner = slot;
  inheritAutoHealing(w, row);
  if (const auto g = savedGroupOf(w, w.entities[row].ID)) {
    w.savedGroups->Groups[*g].Owner = SavedGroupReference{.Class = 1, .Owner = slot};
  }
  VM_CHECK(standScriptedUnit(w, row, kStand, 0));
  return true;
}

// --- Patrols and stops.

Status setSavedPatrol(World& w, std::span<const std::size_t> rows, std::int32_t x, std::int32_t y) {
  const MapCell goal = clampToMap(w, x, y);
  for (std::size_t row : rows) {
    VM_CHECK(stopMember(w, row));
    Entity& e = w.entities[row];
    e.GroupSpeed = 0;
    e.ActorState = kPatrol;
    e.PatrolHeadX = e.X;
    e.PatrolHeadY = e.Y;
    e.PatrolTailX = goal.x;
    e.PatrolTailY = goal.y;
    e.PatrolLeg = 1;
    e.PostX = e.X;
    e.PostY = e.Y;
    VM_TRY(SavedActorOrder * o, ensureSavedOrder(w, row));
    if (o == nullptr) continue;
    const std::uint16_t start = packCell(e.X, e.Y);
    const std::uint16_t end = packCell(goal.x, goal.y);
    resetOrderRecord(*o, kPatrol);
    o->Patrol = {start, end};
    setRawCell(*o, raw::kPost, start);
    setRawCell(*o, raw::kCursor, end);
    std::fill_n(o->Raw.begin() + raw::kReanchor, 5, std::uint8_t{0});
  }
  return {};
}

Result<std::vector<std::size_t>> stopSavedGroupMembers(World& w, std::uint32_t selector) {
  const auto resolved = resolveSavedGroups(w, selector);
  if (!resolved || !*resolved) return std::vector<std::size_t>{};
  const std::size_t gi = **resolved;
  const std::vector<std::size_t> rows = savedLiving(w, w.savedGroups->Groups[gi]).rows;
  setGroupWords(w, gi, {}, {.mask = words::kOrder, .order = 0});
  for (std::size_t row : rows) VM_CHECK(stopMember(w, row));
  return rows;
}

// --- The script's group orders.

Status cmdSavedGroupOrder(World& w, const ScriptInstant& in) {
  if (!in.HasGroup) return {};
  const auto resolved = resolveSavedGroups(w, in.Group);
  if (!resolved || !*resolved) return {};
  const std::uint32_t group_id = w.savedGroups->Groups[**resolved].ID;
  const std::int32_t kind = in.Args[0];
  if (kind == 10 || kind == 11 || kind == 15) {
    if (!in.HasUnit) return {};
    const std::int64_t t = indexOfEntity(w.entities, in.Unit);
    if (t < 0) return {};
    const Entity& target = w.entities[static_cast<std::size_t>(t)];
    if (kind == 10 && target.HP <= -10 && !target.Undying) return {};
    if (kind == 10) {
      VM_CHECK(cmdGroupAttack(w, in));
    } else {
      VM_CHECK(cmdGroupEscort(w, kind == 11 ? kDefend : kFollow, in));
    }
    const auto now = savedGroupIndex(w, group_id);
    if (!now) return {};
    for (std::size_t row : savedLiving(w, w.savedGroups->Groups[*now]).rows) {
      VM_TRY(SavedActorOrder * o, ensureSavedOrder(w, row));
      const Entity& e = w.entities[row];
      resetOrderRecord(*o, e.ActorState);
      o->Raw[raw::kPhase] = 0;
      o->Raw[raw::kEscortRange] = e.EscortRange;
      setRawCell(*o, raw::kPost, packCell(e.PostX, e.PostY));
      if (kind == 10 && e.HasAttackTarget) o->Raw[raw::kReach] = e.Reach;
    }
    return {};
  }
  const std::size_t gi = **resolved;
  const std::vector<std::size_t> living = savedLiving(w, w.savedGroups->Groups[gi]).rows;
  switch (kind) {
    case 1:
    case 3: {
      if (kind == 3) {
        setGroupWords(w, gi, living, {.mask = words::kOrder, .order = 3});
      } else {
        setGroupWords(w, gi, living,
                      {.mask = 0xF1,
                       .centroidMode = 2,
                       .noticeMode = 2,
                       .radiusMode = 1,
                       .encodeOrder = true,
                       .order = 1,
                       .radiusFloor = static_cast<std::uint8_t>(in.Args[1])});
      }
      for (std::size_t row : living) {
        Entity& e = w.entities[row];
        e.PostX = e.X;
        e.PostY = e.Y;
        VM_CHECK(syncSavedPost(w, row));
      }
      if (kind == 3) VM_CHECK(standScriptedMembers(w, living));
      return {};
    }
    case 2:
    case 4:
    case 5: {
      const MapCell goal = clampToMap(w, in.Args[1], in.Args[2]);
      setGroupWords(w, gi, living,
                    {.mask = words::kOrder | words::kGoal,
                     .order = static_cast<std::uint8_t>(kind),
                     .x = goal.x,
                     .y = goal.y});
      if (kind == 2) return {};
      const std::vector<std::size_t> on_map = savedOnMap(w, w.savedGroups->Groups[gi]);
      for (std::size_t row : on_map) {
        if (SavedActorOrder* o = savedOrder(w, w.entities[row].ID)) o->stoodDown = false;
      }
      return issueSavedGroupDestination(w, gi, on_map, goal.x, goal.y);
    }
    case 14:
      setGroupWords(w, gi, living, {.mask = words::kOrder, .order = 0});
      return setSavedPatrol(w, living, in.Args[1], in.Args[2]);
    default:
      return {};
  }
}

// --- The engagement continuation.

std::optional<EntityID> savedEngagementTarget(const World& w, const SavedActorOrder& o) {
  if (o.Authored) {
    const std::int64_t r = indexOfEntity(w.entities, o.Entity);
    if (r < 0) return std::nullopt;
    const Entity& e = w.entities[static_cast<std::size_t>(r)];
    const bool pending = e.HasPendingAttackTarget;
    const EntityID id = pending ? e.PendingAttackTarget : e.AttackTarget;
    const AttackTargetKind kind = pending ? e.PendingAttackTargetKind : e.AttackTargetKind;
    const bool present = pending || e.HasAttackTarget;
    if (!present || kind != 0 || id == e.ID || indexOfEntity(w.entities, id) < 0) {
      return std::nullopt;
    }
    return id;
  }
  if (o.RepairStage != 0) return std::nullopt;
  const auto actor = savedSourceActor(rawWord(o, raw::kEngageKey), w.entities, w.originalDead);
  if (!actor || *actor == o.Entity) return std::nullopt;
  return actor;
}

Status savedEngage(World& w, std::size_t row) {
  const EntityID id = w.entities[row].ID;
  const SavedActorOrder* found = savedOrder(w, id);
  if (!found) return {};
  const auto target = savedEngagementTarget(w, *found);
  auto record = [&](std::uint8_t phase) {
    if (SavedActorOrder* o = savedOrder(w, id)) {
      o->Raw[raw::kPhase] = phase;
      o->Raw[raw::kReach] = w.entities[row].Reach;
    }
  };
  const Entity& e = w.entities[row];
  if (target && e.HasPendingAttackTarget && e.AttackPhase != 0) {
    record(5);
    return {};
  }
  if (!target) {
    if (targetlessIdle(w, row)) stopTargetOrder(w, row);
    return {};
  }
  const Entity& victim = w.entities[static_cast<std::size_t>(indexOfEntity(w.entities, *target))];
  if (victim.HP <= -10 && !victim.Undying) {
    stopTargetOrder(w, row);
    return savedAcquire(w, row, savedOrder(w, id));
  }
  VM_TRY(const bool ordered, orderAttack(w, row, *target));
  if (ordered) {
    w.entities[row].ActorState = kEngage;
    record(5);
  }
  return {};
}

}  // namespace vellmark::sim
