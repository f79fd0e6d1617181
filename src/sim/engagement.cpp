#include "sim/engagement.h"

#include <algorithm>

#include "sim/attack.h"
#include "sim/groupactivity.h"
#include "sim/grouppass.h"
#include "sim/groupwords.h"
#include "sim/lifestate.h"
#include "sim/movement_services.h"
#include "sim/perception.h"
#include "sim/routecore.h"
#include "sim/sight.h"
#include "sim/targets.h"
#include "sim/world.h"

namespace vellmark::sim {

Status savedGroupPassTraced(World& w, GroupTrace* trace);

namespace {

bool hostileTo(const World& w, std::uint32_t owner, const Entity& e) {
  return owner >= 1 && owner <= 49 && e.Owner >= 1 && e.Owner <= 49 &&
         w.relations.Hostile(owner, e.Owner);
}

bool joiningCode(std::uint8_t code) {
  return code == 1 || code == 2 || code == 5 || code == 17;
}

std::int64_t distance(const Entity& e, std::int64_t x, std::int64_t y) {
  return detail::chebyshev(e.X, e.Y, x, y);
}

// The member's notice cell: its order record's, else its own.
std::uint16_t noticeCell(const World& w, const Entity& e) {
  if (const SavedActorOrder* o = savedOrder(w, e.ID)) {
    return static_cast<std::uint16_t>(o->Raw[raw::kNoticeCell] | o->Raw[raw::kNoticeCell + 1] << 8);
  }
  return e.attackNotice.Cell;
}

std::uint16_t strikeStamp(const SavedStrike& s) {
  return s.Stamped ? s.Stamp : 65500;
}

void setPhase(World& w, EntityID id, std::uint8_t phase) {
  if (SavedActorOrder* o = savedOrder(w, id)) o->Raw[raw::kPhase] = phase;
}

}  // namespace

Status engagementPassTraced(World& w, CastObservation*, GroupTrace* trace) {
  w.engageDrew.clear();
  if (w.game.groupActivity == 1) {
    refreshMaskedGroupActivity(w);
  } else {
    refreshSavedGroupActivity(w);
  }
  VM_CHECK(savedGroupPassTraced(w, trace));
  return joinSavedEngagedGroups(w);
}

Rows clipToNotice(std::span<const std::size_t> rows, std::span<const Entity> units, std::int32_t cx,
                  std::int32_t cy, std::int32_t radius) {
  Rows out;
  for (std::size_t r : rows) {
    if (distance(units[r], cx, cy) <= radius) out.push_back(r);
  }
  return out;
}

Rows groupLivingMembers(const World& w, std::uint32_t owner, std::uint32_t group) {
  Rows out;
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const Entity& e = w.entities[i];
    if (e.Owner == owner && effectiveGroup(e) == group && Alive(e) && !e.OffMap) out.push_back(i);
  }
  return out;
}

Rows groupCandidates(const World& w, std::uint32_t, std::uint32_t,
                     std::span<const std::size_t> members, std::uint8_t sight_mode) {
  if (members.empty()) return {};
  const SightPlane seen = membersSight(w, members, sight_mode != 0);
  const std::uint32_t owner = w.entities[members.front()].Owner;
  Rows living, downed;
  for (std::size_t j = 0; j < w.entities.size(); ++j) {
    const Entity& e = w.entities[j];
    if (e.OffMap || e.X < 0 || e.Y < 0 || e.X >= w.bounds.Width || e.Y >= w.bounds.Height) continue;
    const auto cell = static_cast<std::size_t>(e.Y) * static_cast<std::size_t>(w.bounds.Width) +
                      static_cast<std::size_t>(e.X);
    if (cell >= seen.size() || seen[cell] == 0) continue;
    const Perception q{.rule = 3,
                       .viewer = static_cast<std::int64_t>(members.front()),
                       .members = members,
                       .target = static_cast<std::int64_t>(j)};
    if (!perceives(w, q)) continue;
    if (!hostileTo(w, owner, e)) continue;
    if (e.HP < kBlowCutoff && !e.Undying) continue;
    (e.HP > 0 ? living : downed).push_back(j);
  }
  return living.empty() ? downed : living;
}

Result<Rows> engagedFoes(const World& w, std::uint32_t owner,
                         std::span<const std::size_t> members) {
  Rows out;
  auto add = [&](std::size_t i) {
    const Entity& e = w.entities[i];
    if (e.OffMap || e.HP <= 0 || !hostileTo(w, owner, e)) return;
    if (std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
  };
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const Entity& e = w.entities[i];
    if (!e.HasAttackTarget || e.AttackTargetKind != 0) continue;
    const auto m = std::find_if(members.begin(), members.end(),
                                [&](std::size_t r) { return w.entities[r].ID == e.AttackTarget; });
    if (m == members.end()) continue;
    bool engaged = e.AttackPhase != 0;
    if (!engaged) {
      VM_TRY(engaged, closedOn(w, i, *m));
    }
    if (engaged) add(i);
  }
  for (std::size_t r : members) {
    const std::uint16_t cell = noticeCell(w, w.entities[r]);
    if (cell == 0) continue;
    const std::int32_t x = cell & 0xFF, y = cell >> 8;
    for (std::size_t i = 0; i < w.entities.size(); ++i) {
      if (distance(w.entities[i], x, y) <= 1) add(i);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

Result<Rows> withEngagedFoes(const World& w, std::uint32_t owner,
                             std::span<const std::size_t> members, std::uint8_t code,
                             std::span<const std::size_t> candidates) {
  Rows same(candidates.begin(), candidates.end());
  if (owner <= 1 || !joiningCode(code)) return same;
  VM_TRY(Rows foes, engagedFoes(w, owner, members));
  Rows common;
  for (std::size_t f : foes) {
    if (std::find(candidates.begin(), candidates.end(), f) != candidates.end()) common.push_back(f);
  }
  if (common.empty()) return same;
  Rows out;
  for (std::size_t c : candidates) {
    if (w.entities[c].HP > 0) out.push_back(c);
  }
  for (std::size_t f : common) {
    if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool joinsFight(const World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (!Alive(e) || e.OffMap || stoneCursed(w, row) || e.HasAttackTarget) return false;
  if (std::find(w.engageDrew.begin(), w.engageDrew.end(), e.ID) != w.engageDrew.end()) return false;
  if (usesStructure(w, row)) return false;
  return !e.HasTarget || (e.TargetX == e.PostX && e.TargetY == e.PostY);
}

Rows engagedCircle(const World& w, std::uint32_t owner, std::uint8_t code, std::int32_t cx,
                   std::int32_t cy, std::int32_t radius, std::span<const std::size_t> members) {
  Rows seen = groupCandidates(w, owner, 0, members, 0);
  if (code == 1) return clipToNotice(seen, w.entities, cx, cy, radius);
  return seen;
}

Status joinEngagedGroup(World& w, std::uint32_t owner, std::uint8_t code, std::int32_t cx,
                        std::int32_t cy, std::int32_t radius, std::span<const std::size_t> members,
                        const MemberTest& withhold, const MemberStep& after) {
  if (owner <= 1 || !joiningCode(code) || members.empty()) return {};
  VM_TRY(Rows foes, engagedFoes(w, owner, members));
  if (foes.empty()) return {};
  const Rows circle = engagedCircle(w, owner, code, cx, cy, radius, members);
  Rows targets;
  for (std::size_t f : foes) {
    if (std::find(circle.begin(), circle.end(), f) != circle.end()) targets.push_back(f);
  }
  if (targets.empty()) return {};
  for (std::size_t m : members) {
    if (!joinsFight(w, m) || (withhold && withhold(m))) continue;
    VM_TRY(std::int64_t chosen, chooseTarget(w, m, targets, 2, 0));
    if (chosen < 0) continue;
    VM_TRY(bool ordered, orderAttack(w, m, w.entities[static_cast<std::size_t>(chosen)].ID, 0));
    (void)ordered;
    if (after) after(m);
  }
  return {};
}

Status joinSavedEngagedGroups(World& w) {
  if (!w.savedGroups) return {};
  for (std::size_t gi = 0, n = w.savedGroups->Groups.size(); gi < n; ++gi) {
    if (!w.savedGroups || gi >= w.savedGroups->Groups.size()) return {};
    const SavedGroup& g = w.savedGroups->Groups[gi];
    if (g.AI[ai::kActive] == 0 && !w.safeMode) continue;
    const SavedLiving living = savedLiving(w, g);
    if (!living.materialised || living.rows.empty()) continue;
    std::uint8_t code = decodeGroupOrder(w, g.AI[ai::kOrder]);
    if (code == 17) code = 5;
    const std::uint8_t stored = g.AI[ai::kOrder];
    const std::uint32_t owner = w.entities[living.rows.front()].Owner;
    const std::int32_t cx = g.AI[ai::kCentreX], cy = g.AI[ai::kCentreY], radius = g.AI[ai::kRadius];
    auto withhold = [&w, stored](std::size_t m) {
      const Entity& e = w.entities[m];
      const SavedActorOrder* o = savedOrder(w, e.ID);
      if (!o || !w.game.groupRoute.stampWindow || stored != 18) return false;
      const auto now = static_cast<std::uint16_t>(w.tick / 16);
      const std::int32_t d = std::abs(std::int32_t{strikeStamp(o->Strike)} - now);
      return e.HP == e.MaxHP ? d < 10 : d < 30;
    };
    auto after = [&w](std::size_t m) { setPhase(w, w.entities[m].ID, 5); };
    VM_CHECK(joinEngagedGroup(w, owner, code, cx, cy, radius, living.rows, withhold, after));
  }
  return {};
}

}  // namespace vellmark::sim
