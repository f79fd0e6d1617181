#include "sim/perception.h"

#include <algorithm>
#include <cstdlib>

#include "sim/effectlist.h"
#include "sim/tables.h"
#include "sim/targets.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

struct SightRule {
  bool noTarget;
  bool plainVisible;
  bool alliedSight;
  bool groupDetection;
  bool cellOnly;
};
constexpr SightRule kSightRules[5] = {
    {false, false, false, false, false}, {false, false, true, false, false},
    {true, true, false, false, false},   {true, false, false, true, false},
    {false, false, false, false, true},
};

bool detectsByCell(const World& w, std::size_t observer, std::size_t target) {
  const Entity& o = w.entities[observer];
  const Entity& t = w.entities[target];
  const std::int64_t d =
      std::max(std::llabs(std::int64_t{o.X} - t.X), std::llabs(std::int64_t{o.Y} - t.Y));
  return std::int64_t{o.SeeInvisible} >= d;
}

bool detectsByEdge(const World& w, std::size_t observer, std::size_t target) {
  const Entity& o = w.entities[observer];
  return std::int32_t{o.SeeInvisible} >= targetEdgeDistance(w.entities[target], o);
}

using Detector = bool (*)(const World&, std::size_t, std::size_t);
constexpr Detector kDetectors[2] = {detectsByCell, detectsByEdge};

bool inList(const World& w, std::int64_t i) {
  return i >= 0 && static_cast<std::uint64_t>(i) < w.entities.size();
}

bool seenIn(const World& w, const SightPlane& plane, std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || x >= w.bounds.Width || y >= w.bounds.Height) return false;
  const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w.bounds.Width) +
                        static_cast<std::size_t>(x);
  return i < plane.size() && plane[i] != 0;
}

// The plane of the query: its observers' stamp, else its viewer's sight.
bool querySees(const World& w, const Perception& q, std::int32_t x, std::int32_t y) {
  if (q.observers != nullptr) return seenIn(w, q.observers->stamp, x, y);
  if (!inList(w, q.viewer)) return false;
  return seenIn(w, actorSight(w, static_cast<std::size_t>(q.viewer)), x, y);
}

bool groupDetects(const World& w, const Perception& q, std::size_t t) {
  const Detector d = kDetectors[q.detector & 1];
  const EntityID id = w.entities[t].ID;
  if (q.byOwner) {
    for (std::size_t i = 0; i < w.entities.size(); ++i) {
      if (w.entities[i].Owner != q.owner) continue;
      if (w.entities[i].ID == id || d(w, i, t)) return true;
    }
    return false;
  }
  for (std::size_t m : q.members) {
    if (m >= w.entities.size()) continue;
    if (w.entities[m].ID == id || d(w, m, t)) return true;
  }
  return false;
}

bool setPerceives(const World& w, const Perception& q, std::size_t t) {
  const ObserverSet& s = *q.observers;
  const Entity& e = w.entities[t];
  if (e.Owner == s.owner && Alive(e)) return true;
  if (!seenIn(w, s.stamp, e.X, e.Y)) return false;
  if (!invisible(w, t)) return true;
  for (std::size_t m : s.members) {
    Perception one{.rule = q.rule,
                   .viewer = static_cast<std::int64_t>(m),
                   .target = static_cast<std::int64_t>(t)};
    if (perceives(w, one)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::uint16_t> armSpell(const World& w, std::uint16_t arm) {
  if (w.game.spellGame != 1) return arm;
  for (const SpellRule& r : w.spells) {
    if ((r.Arm != 0 ? r.Arm : r.ID) == arm) return r.ID;
  }
  return std::nullopt;
}

std::pair<std::size_t, bool> effectIndex(const World& w, std::uint32_t target,
                                         std::uint16_t spell) {
  const auto it = std::lower_bound(
      w.attached.begin(), w.attached.end(), std::pair{target, spell},
      [](const AttachedEffect& a, const std::pair<std::uint32_t, std::uint16_t>& k) {
        return a.Target != k.first ? a.Target < k.first : a.Spell < k.second;
      });
  const auto at = static_cast<std::size_t>(it - w.attached.begin());
  return {at, it != w.attached.end() && it->Target == target && it->Spell == spell};
}

std::optional<std::int32_t> attachedMagnitude(const World& w, std::uint32_t target,
                                              std::uint16_t spell) {
  const auto [at, found] = effectIndex(w, target, spell);
  if (!found) return std::nullopt;
  return w.attached[at].Magnitude;
}

Result<bool> removeAttachedSpell(World& w, std::uint32_t target, std::uint16_t spell) {
  const auto [at, found] = effectIndex(w, target, spell);
  if (!found) return false;
  return removeAttachedAt(w, at);
}

std::uint16_t invisibilitySpell(const World& w) {
  const std::uint16_t arm = packageTables().named.invisibility;
  if (!w.spells.empty() && w.game.spellGame == 1) return armSpell(w, arm).value_or(0xFFFF);
  return arm;
}

bool invisible(const World& w, std::size_t unit) {
  return effectIndex(w, w.entities[unit].ID, invisibilitySpell(w)).second;
}

bool ownOrAllied(const World& w, const Entity& a, const Entity& b) {
  if (a.Owner == 0 || b.Owner == 0) return false;
  if (a.Owner == b.Owner) return true;
  if (a.Owner >= std::uint32_t{kPlayerSlots} || b.Owner >= std::uint32_t{kPlayerSlots} ||
      w.relations.cells.empty()) {
    return false;
  }
  const std::uint8_t r = w.relations.Byte(a.Owner, b.Owner);
  return (r & kRelationLocked) != 0 && (r & kRelationHostile) == 0;
}

ObserverSet observersFrom(const World& w, std::uint32_t owner, std::vector<std::size_t> members) {
  ObserverSet s{.owner = owner, .members = std::move(members)};
  s.stamp = membersSight(w, s.members, false);
  return s;
}

bool perceives(const World& w, const Perception& q) {
  const SightRule& r = kSightRules[q.rule < 5 ? q.rule : 0];
  if (q.atCell) return querySees(w, q, q.cellX, q.cellY);
  if (!inList(w, q.target)) return r.noTarget;
  const auto t = static_cast<std::size_t>(q.target);
  const Entity& te = w.entities[t];
  if (r.cellOnly) return querySees(w, q, te.X, te.Y);
  if (r.plainVisible && !invisible(w, t)) return true;
  if (r.groupDetection) return !invisible(w, t) || groupDetects(w, q, t);
  if (q.observers != nullptr) return setPerceives(w, q, t);
  if (!inList(w, q.viewer)) return false;
  const auto v = static_cast<std::size_t>(q.viewer);
  const Entity& ve = w.entities[v];
  if (r.alliedSight && v != t && ownOrAllied(w, ve, te)) return querySees(w, q, te.X, te.Y);
  if (ve.ID == te.ID) return true;
  if (!querySees(w, q, te.X, te.Y)) return false;
  if (!invisible(w, t)) return true;
  const std::int64_t d =
      std::max(std::llabs(std::int64_t{te.X} - ve.X), std::llabs(std::int64_t{te.Y} - ve.Y));
  return std::int64_t{ve.SeeInvisible} >= d;
}

}  // namespace vellmark::sim
