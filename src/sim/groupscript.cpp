// The script's view of the game-form group table: groups by selector, triggers that depend on
// groups that cannot be resolved, and the group command with its roaming order.
#include <algorithm>

#include "sim/attack.h"
#include "sim/groupcommands.h"
#include "sim/grouppass.h"
#include "sim/groupwords.h"
#include "sim/motions.h"
#include "sim/movement_services.h"
#include "sim/script.h"
#include "sim/scripts.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::int32_t kRoamOrder = 17;

void stopRoamMember(World& w, std::size_t row) {
  clearOrder(w, row);
  retainCycleForState(w, row);
  w.entities[row].GroupSpeed = 0;
}

Status cmdGroupRoam(World& w, std::uint32_t selector) {
  const auto resolved = resolveSavedGroups(w, selector);
  if (!resolved || !*resolved) return {};
  const std::size_t gi = **resolved;
  const SavedGroup& g = w.savedGroups->Groups[gi];
  if (g.Members.empty()) return {};
  const SavedGroupMember first = g.Members.front();
  const std::int64_t lead = first.Bound ? indexOfEntity(w.entities, first.Entity) : -1;
  const SavedLiving living = savedLiving(w, g);
  if (lead < 0 || !living.materialised) return {};
  setGroupWords(w, gi, {}, {.mask = words::kOrder, .order = 0});
  for (std::size_t row : living.rows) {
    stopRoamMember(w, row);
    VM_TRY(SavedActorOrder * o, ensureSavedOrder(w, row));
    o->Raw[raw::kReach] = w.entities[row].Reach;
    for (std::size_t at : {std::size_t{56}, raw::kClaim, std::size_t{96}}) setRawWord(*o, at, 0);
    if (SavedActorMotion* m = motionFor(w, w.entities[row].ID)) {
      std::fill_n(m->Mover.begin() + 124, 4, std::uint8_t{0});
      m->ActorAction = 0;
    }
  }
  const Entity& e = w.entities[static_cast<std::size_t>(lead)];
  setGroupWords(w, gi, {},
                {.mask = words::kOrder | words::kGoal, .order = kRoamOrder, .x = e.X, .y = e.Y});
  return {};
}

}  // namespace

Result<ScriptGroup> resolveScriptGroup(const World& w, std::uint32_t selector) {
  const auto resolved = resolveSavedGroups(w, selector);
  if (!resolved) return ScriptGroup{.unbound = true};
  if (!*resolved) return ScriptGroup{};
  return ScriptGroup{.members = savedMemberRows(w, w.savedGroups->Groups[**resolved]),
                     .found = true};
}

Result<bool> savedTriggerBlocked(const World& w, const ScriptTrigger& t) {
  if (!w.savedGroups || !w.script) return false;
  const auto unresolved = [&](std::uint32_t group) { return !resolveSavedGroups(w, group); };
  const auto& checks = w.script->Checks();
  const std::vector<ScriptPair> pairs =
      t.Conditions.empty() ? std::vector<ScriptPair>(t.Pairs.begin(), t.Pairs.end()) : t.Conditions;
  for (const ScriptPair& p : pairs) {
    if (!p.Used) continue;
    for (const ScriptCheck& c : checks) {
      if (c.Op != 1 || !c.HasGroup || (c.Register != p.Left && c.Register != p.Right)) continue;
      if (unresolved(c.Group)) return true;
    }
  }
  const auto& instants = w.script->Instants();
  const std::size_t n = t.Actions.empty() ? t.Instants.size() : t.Actions.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::int32_t i = t.Actions.empty() ? t.Instants[k] : t.Actions[k];
    if (i < 0 || static_cast<std::size_t>(i) >= instants.size()) continue;
    const ScriptInstant& in = instants[static_cast<std::size_t>(i)];
    if (in.HasGroup && unresolved(in.Group)) return true;
  }
  return false;
}

Status cmdGroupOrder(World& w, const ScriptInstant& in) {
  if (in.Args[0] == kRoamOrder) {
    if (!in.HasGroup) return {};
    return cmdGroupRoam(w, in.Group);
  }
  return cmdSavedGroupOrder(w, in);
}

}  // namespace vellmark::sim
