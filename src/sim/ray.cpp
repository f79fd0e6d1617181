#include "sim/ray.h"

#include <algorithm>

#include "sim/attack.h"
#include "sim/blow.h"
#include "sim/engagement.h"
#include "sim/facing.h"
#include "sim/groups.h"
#include "sim/lifestate.h"
#include "sim/notyet.h"
#include "sim/scripts.h"
#include "sim/skills.h"
#include "sim/spelldeliveries.h"
#include "sim/spelleffect.h"
#include "sim/spellformula.h"
#include "sim/tables.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint32_t kUnreached = 65535;
constexpr std::uint32_t kPickable = 65530;
constexpr std::uint32_t kPicked = 65500;
constexpr std::uint32_t kListed = 65000;

bool inList(const World& w, std::int64_t i) {
  return i >= 0 && static_cast<std::uint64_t>(i) < w.entities.size();
}

// The reach of a ray, by the world's game: every candidate, or those within the spell's range.
bool withinRayReach(const World& w, std::uint32_t score, const SpellRule& rule) {
  if (w.game.rayReach == 0) return true;
  return score <= std::uint32_t{rule.MaxRange} * 256;
}

}  // namespace

bool prismaticBodyPrimary(const Entity& unit, const SpellRule& rule) {
  return armRowOf(rule).prismatic && !Living(unit);
}

std::int32_t prismaticTurnCost(const World& w, std::int32_t heading, std::size_t caster,
                               std::size_t other) {
  const std::int32_t h = headingBetween(w, caster, other);
  const std::int32_t a = (h - heading) & 0xFF;
  const std::int32_t b = (heading - h) & 0xFF;
  return std::min(a, b);
}

PrismaticGroup prismaticGroup(const World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  if (w.savedGroups) {
    for (const SavedGroup& g : w.savedGroups->Groups) {
      const bool bound = std::any_of(g.Members.begin(), g.Members.end(), [&](const auto& m) {
        return m.Bound && m.Entity == e.ID;
      });
      if (!bound) continue;
      SavedLiving living = savedLiving(w, g);
      if (std::find(living.rows.begin(), living.rows.end(), unit) != living.rows.end()) {
        return {e.Owner, g.ID, std::move(living.rows)};
      }
    }
  }
  const std::uint32_t group = effectiveGroup(e);
  Rows members = groupLivingMembers(w, e.Owner, group);
  if (std::find(members.begin(), members.end(), unit) == members.end()) members = {unit};
  return {e.Owner, group, std::move(members)};
}

std::vector<std::size_t> prismaticVictims(World& w, std::int64_t caster, std::size_t target,
                                          std::int32_t power, const SpellRule& rule) {
  if (!inList(w, caster)) return {target};
  const auto c = static_cast<std::size_t>(caster);
  flipOnBlowWith(w, c, target, 0, blowReverse(w));
  const std::int64_t rays =
      rule.Rays != 0 ? rule.Rays : std::clamp<std::int64_t>(std::int64_t{power} / 20 + 2, 0, 7);
  const PrismaticGroup side = prismaticGroup(w, c);
  const Rows candidates = groupCandidates(w, side.owner, side.group, side.members, 0);
  if (candidates.empty()) return {target};
  const std::int32_t heading = headingBetween(w, c, target);
  const Entity& ce = w.entities[c];
  std::vector<std::uint32_t> scores;
  for (std::size_t v : candidates) {
    const Entity& ve = w.entities[v];
    const std::int64_t d =
        edgeDistanceCells(ce.X, ce.Y, ce.TokenSize, ve.X, ve.Y, ve.TokenSize);
    auto score = static_cast<std::uint32_t>(
        static_cast<std::uint16_t>(d * 256 + prismaticTurnCost(w, heading, c, v)));
    if (!withinRayReach(w, score, rule)) score = kUnreached;
    scores.push_back(score);
  }
  std::vector<std::pair<std::size_t, std::uint32_t>> picked;
  for (std::int64_t round = 0; round < rays; ++round) {
    std::size_t best = scores.size();
    for (std::size_t i = 0; i < scores.size(); ++i) {
      if (scores[i] < kPickable && (best == scores.size() || scores[i] < scores[best])) best = i;
    }
    if (best == scores.size()) break;
    picked.emplace_back(candidates[best], scores[best]);
    scores[best] = kPicked;
  }
  std::vector<std::size_t> out{target};
  for (const auto& [v, score] : picked) {
    if (score >= kListed || v == target) continue;
    out.push_back(v);
  }
  if (out.size() > static_cast<std::size_t>(std::max<std::int64_t>(rays, 0))) {
    out.resize(static_cast<std::size_t>(std::max<std::int64_t>(rays, 0)));
  }
  return out;
}

Result<std::vector<CellPoint>> applyPrismaticItem(World& w, std::size_t caster, std::size_t target,
                                                  std::int32_t power, bool no_skill,
                                                  const SpellRule& rule) {
  if (rule.Delivery == 2) {
    return preparePrismatic(w, static_cast<std::int64_t>(caster), target, power, no_skill, rule);
  }
  std::vector<CellPoint> out;
  if (!inList(w, static_cast<std::int64_t>(target))) return out;
  if (prismaticBodyPrimary(w.entities[target], rule)) return out;
  const auto c = static_cast<std::int64_t>(caster);
  std::vector<EntityID> ids;
  for (std::size_t v : prismaticVictims(w, c, target, power, rule)) ids.push_back(w.entities[v].ID);
  const EntityID caster_id = inList(w, c) ? w.entities[caster].ID : 0;
  for (EntityID id : ids) {
    const std::int64_t v = indexOfEntity(w.entities, id);
    if (v < 0) continue;
    VM_TRY(const bool targetable, spellTargetable(w, static_cast<std::size_t>(v), rule));
    if (!targetable) continue;
    out.push_back({w.entities[static_cast<std::size_t>(v)].X, w.entities[static_cast<std::size_t>(v)].Y});
    const std::int64_t now_caster = inList(w, c) ? indexOfEntity(w.entities, caster_id) : -1;
    VM_TRY(const bool landed, ordinaryEffect(w, now_caster, v, power, rule));
    if (!landed) continue;
    const std::int64_t again = indexOfEntity(w.entities, id);
    if (again >= 0) {
      Entity& e = w.entities[static_cast<std::size_t>(again)];
      e.SpellFX = 4;
      e.SpellFXSpell = rule.ID <= 255 ? static_cast<std::uint8_t>(rule.ID) : 0;
    }
    if (now_caster >= 0 && !no_skill) {
      VM_TRY(const bool rose, awardSkill(w, static_cast<std::size_t>(now_caster), rule.School,
                                         (std::int64_t{rule.ManaCost} + 1) / 2, std::nullopt));
      (void)rose;
    }
  }
  return out;
}

}  // namespace vellmark::sim
