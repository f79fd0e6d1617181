#include "sim/groupsave.h"

#include <algorithm>
#include <map>

#include "gofmt/gofmt.h"
#include "sim/groupcommands.h"
#include "sim/grouppass.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

bool knownContinuation(const World& w, const SavedActorOrder& o) {
  switch (o.State) {
    case 0:
    case 1:
    case 3:
    case 8:
    case 10:
    case 11:
    case 12:
    case 17:
      return true;
    case 22:
      return o.Authored;
    case 23:
      return w.game.orders.supportOrder;
    default:
      return false;
  }
}

}  // namespace

std::vector<std::string> SavedGroupIssues(const World& w) {
  std::vector<std::string> out;
  if (!w.savedGroups) return out;
  auto add = [&](std::string text) {
    if (std::find(out.begin(), out.end(), text) == out.end()) out.push_back(std::move(text));
  };
  const SavedGroupState& t = *w.savedGroups;
  std::map<std::uint32_t, std::size_t> carriers;
  for (const SavedGroup& g : t.Groups) ++carriers[g.Selector];
  for (const SavedGroup& g : t.Groups) {
    if (carriers[g.Selector] >= 2) {
      if (const auto r = resolveSavedGroups(w, g.Selector); !r) {
        add(gofmt::errorf("Group %d: %v", g.ID, r.error()).message());
      }
    }
    const std::uint8_t code = g.AI[ai::kOrder];
    if (t.FormationsPresent && g.OwnerID == 0 && (code == 4 || code == 5)) {
      add(gofmt::errorf("Group %d: formation movement lacks an exact Player owner", g.ID)
              .message());
    }
    for (const SavedGroupMember& m : g.Members) {
      if (!m.Bound) {
        add(gofmt::errorf("Group %d: member archive %d is unmaterialized", g.ID, m.Archive)
                .message());
      }
    }
    const auto issue = savedPrimaryIssue(w, g);
    const std::string text = issue ? *issue : issue.error().message();
    if (!text.empty()) add(gofmt::errorf("Group %d: %s", g.ID, text).message());
  }
  for (const SavedActorOrder& o : t.Orders) {
    if (!knownContinuation(w, o)) {
      add(gofmt::errorf("actor %d: saved state %d continuation unsupported", o.Entity, o.State)
              .message());
    }
    const auto cursor =
        static_cast<std::uint16_t>(o.Raw[raw::kCursor] | o.Raw[raw::kCursor + 1] << 8);
    if (o.State == 10 && std::find(o.Patrol.begin(), o.Patrol.end(), cursor) == o.Patrol.end()) {
      add(gofmt::errorf("actor %d: patrol cursor is absent from ring", o.Entity).message());
    }
  }
  if (!w.script) return out;
  for (const ScriptCheck& c : w.script->Checks()) {
    if (c.Op != 1 || !c.HasGroup) continue;
    if (const auto r = resolveSavedGroups(w, c.Group); !r) add("count: " + r.error().message());
  }
  for (const ScriptInstant& in : w.script->Instants()) {
    if (in.Op == 7 && in.HasPlayer && t.FormationsPresent) {
      const auto n =
          std::count_if(t.Formations.begin(), t.Formations.end(),
                        [&](const SavedPlayerFormation& f) { return f.TriggerID == in.Player; });
      if (n != 1) {
        add(gofmt::errorf("formation trigger: Player+08 %d is absent or ambiguous", in.Player)
                .message());
      }
    }
    if (!in.HasGroup) continue;
    if (const auto r = resolveSavedGroups(w, in.Group); !r) add("command: " + r.error().message());
  }
  return out;
}

bool AdoptConstructedGroups(World& w, bool native) {
  if (!w.savedGroups) return false;
  w.savedGroups->fresh = true;
  w.savedGroups->native = native;
  return true;
}

Result<const World*> WithGroupRegistry(const World& w, World& scratch) {
  if (w.savedGroups) return &w;
  VM_TRY(SavedGroupState table, constructedGroups(w, true));
  scratch = w;
  scratch.savedGroups = std::move(table);
  return &scratch;
}

void syncConstructedMemberArchives(World& w) {
  if (!w.savedGroups || !w.savedGroups->fresh) return;
  for (SavedGroup& g : w.savedGroups->Groups) {
    for (SavedGroupMember& m : g.Members) {
      if (!m.Bound) continue;
      const std::int64_t row = indexOfEntity(w.entities, m.Entity);
      if (row >= 0)
        m.Archive = w.entities[static_cast<std::size_t>(row)].SourceBinding.ArchiveIndex;
    }
  }
}

}  // namespace vellmark::sim
