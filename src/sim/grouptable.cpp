// The game-form group table: imports from a save, validity, members and order records.
#include <algorithm>
#include <set>
#include <unordered_set>

#include "gofmt/gofmt.h"
#include "sim/death.h"
#include "sim/groupcommands.h"
#include "sim/lifestate.h"
#include "sim/movement_services.h"
#include "sim/world.h"

namespace vellmark::sim {

using gofmt::errorf;

namespace {

constexpr std::size_t kMaxRegistry = 65535;

bool isUnit(std::span<const Entity> units, EntityID id) {
  return indexOfEntity(units, id) >= 0;
}

std::uint32_t escortKey(const SavedActorOrder& o) {
  const auto& r = o.Raw;
  return std::uint32_t{r[raw::kEscortKey]} | std::uint32_t{r[raw::kEscortKey + 1]} << 8 |
         std::uint32_t{r[raw::kEscortKey + 2]} << 16 | std::uint32_t{r[raw::kEscortKey + 3]} << 24;
}

// The source class read as the game's actor class: 4 counts as 1, 5 as 2.
std::uint8_t actorClass(std::uint8_t c) {
  if (c == 4) return 1;
  if (c == 5) return 2;
  return c;
}

std::optional<Error> referenceFault(const SavedGroupReference& r) {
  const bool bad = r.Class > 2 || (r.Class == 0 && (r.Archive != 0 || r.Owner != 0)) ||
                   (r.Class == 2 && r.Owner != 0);
  if (bad) return Error("sim: invalid saved Group reference");
  return std::nullopt;
}

// The table the imports install, before its check.
SavedGroupState tableOf(std::span<const SavedGroup> groups,
                        std::span<const SavedActorOrder> orders) {
  SavedGroupState t;
  t.Groups.assign(groups.begin(), groups.end());
  t.Orders.assign(orders.begin(), orders.end());
  return t;
}

// Marks the orders whose units stand in a formation move, and clears their attack notices.
void settleImportedOrders(World& w) {
  SavedGroupState& t = *w.savedGroups;
  for (SavedActorOrder& o : t.Orders) {
    const std::int64_t row = indexOfEntity(w.entities, o.Entity);
    if (row >= 0) w.entities[static_cast<std::size_t>(row)].attackNotice = AttackNotice{};
    bool moving = false;
    if (o.State == 12) {
      if (const auto g = savedGroupOf(w, o.Entity)) {
        const std::uint8_t code = t.Groups[*g].AI[ai::kOrder];
        moving = code == 4 || code == 5;
      }
    }
    o.stoodDown = moving;
  }
}

}  // namespace

SavedGroupsView SavedGroups(const World& w) {
  if (!w.savedGroups) return {};
  return {w.savedGroups->Groups, w.savedGroups->Orders.items(), true};
}

std::optional<Error> savedGroupPlayersFault(const SavedGroupState& t) {
  std::uint32_t highest = 0;
  for (const SavedGroup& g : t.Groups) highest = std::max(highest, g.ID);
  if (t.Players.size() > kMaxRegistry || t.Groups.size() > kMaxRegistry || t.HighWater < highest ||
      (!t.PlayersPresent && !t.Players.empty())) {
    return Error("sim: invalid saved Player registry bounds or Group highwater");
  }
  std::uint32_t previous = 0;
  for (const SavedGroupPlayer& p : t.Players) {
    if (p.ID == 0 || p.ID <= previous) {
      return Error("sim: saved Player identities are not strictly ordered");
    }
    previous = p.ID;
  }
  auto registered = [&](std::uint32_t id) {
    return std::any_of(t.Players.begin(), t.Players.end(),
                       [&](const SavedGroupPlayer& p) { return p.ID == id; });
  };
  bool seen_without = false;
  std::uint32_t last = 0;
  for (const SavedGroup& g : t.Groups) {
    if (g.ContainerID != 0 && (!t.PlayersPresent || !registered(g.ContainerID))) {
      return errorf("sim: saved Group %d has an unknown Player container", g.ID);
    }
    if (!t.PlayersPresent) continue;
    if (g.ContainerID == 0) {
      seen_without = true;
      continue;
    }
    if (seen_without || g.ContainerID < last) {
      return Error("sim: saved Group Player container traversal is not ordered");
    }
    last = g.ContainerID;
  }
  return std::nullopt;
}

std::optional<Error> savedFormationsFault(const SavedGroupState& t) {
  if (t.FormationsPresent && (!t.PlayersPresent || t.Formations.size() != t.Players.size())) {
    return Error("sim: formations do not cover exact Players");
  }
  if (!t.FormationsPresent && !t.Formations.empty()) {
    return Error("sim: absent Player formations carry records");
  }
  for (std::size_t i = 0; i < t.Formations.size(); ++i) {
    const SavedPlayerFormation& f = t.Formations[i];
    if (f.PlayerID != t.Players[i].ID ||
        static_cast<std::uint16_t>(f.CommandID) != t.Players[i].Slot) {
      return Error("sim: formation Player identity or command identifier mismatch");
    }
  }
  for (const SavedGroup& g : t.Groups) {
    if (g.OwnerID != 0) {
      const bool named =
          std::any_of(t.Formations.begin(), t.Formations.end(),
                      [&](const SavedPlayerFormation& f) { return f.PlayerID == g.OwnerID; });
      if (!t.FormationsPresent || !named || g.Owner.Class != 1) {
        return errorf("sim: Group %d has invalid exact formation owner", g.ID);
      }
    }
    if (t.FormationsPresent && g.Authored && g.OwnerID != g.ContainerID) {
      return errorf("sim: authored Group %d formation owner differs from construction", g.ID);
    }
  }
  return std::nullopt;
}

std::optional<EntityID> savedSourceActor(std::uint32_t identity, std::span<const Entity> units,
                                         std::span<const OriginalDeadRecord> dead) {
  if (identity == 0) return std::nullopt;
  std::set<EntityID> candidates;
  for (const Entity& e : units) {
    const std::uint8_t c = actorClass(e.SourceBinding.Class);
    if (e.SourceBinding.Identity == identity && c >= 1 && c <= 3) candidates.insert(e.ID);
  }
  for (const OriginalDeadRecord& d : dead) {
    const std::uint8_t c = d.Source.Class;
    if (d.Source.Identity == identity && c >= 1 && c <= 3 && isUnit(units, d.ID)) {
      candidates.insert(d.ID);
    }
  }
  if (candidates.size() != 1) return std::nullopt;
  return *candidates.begin();
}

bool savedEscortBindingValid(std::span<const Entity> units,
                             std::span<const OriginalDeadRecord> dead, const SavedActorOrder& o) {
  if (!isUnit(units, o.EscortTarget) || o.EscortTarget == o.Entity) return false;
  const auto actor = savedSourceActor(escortKey(o), units, dead);
  return actor && *actor == o.EscortTarget;
}

std::optional<Error> savedGroupsFault(const std::optional<SavedGroupState>& table,
                                      std::span<const Entity> units,
                                      std::span<const OriginalDeadRecord> dead) {
  if (!table) return std::nullopt;
  const SavedGroupState& t = *table;
  if (auto err = savedGroupPlayersFault(t)) return err;
  if (auto err = savedFormationsFault(t)) return err;
  std::unordered_set<std::uint32_t> ids;
  std::unordered_set<std::uint16_t> archives;
  std::unordered_set<EntityID> bound;
  for (const SavedGroup& g : t.Groups) {
    if (g.ID == 0 || !ids.insert(g.ID).second) {
      return errorf("sim: duplicate or zero saved Group identity %d", g.ID);
    }
    if (auto err = referenceFault(g.Reference)) return err;
    if (auto err = referenceFault(g.Owner)) return err;
    for (const SavedGroupMember& m : g.Members) {
      if (m.Archive != 0 && !archives.insert(m.Archive).second) {
        return errorf("sim: repeated saved Group archive member %d", m.Archive);
      }
      if (m.Bound) {
        if (!isUnit(units, m.Entity) || !bound.insert(m.Entity).second) {
          return errorf("sim: invalid saved Group member %d", m.Entity);
        }
      } else if (m.Entity != 0) {
        return Error("sim: unbound Group member has native identity");
      }
    }
  }
  std::unordered_set<EntityID> ordered;
  for (const SavedActorOrder& o : t.Orders) {
    if (!isUnit(units, o.Entity) || !ordered.insert(o.Entity).second) {
      return errorf("sim: invalid saved actor order %d", o.Entity);
    }
    if (o.EscortBound) {
      if (o.Authored || o.RepairStage != 0 || (o.State != 8 && o.State != 17) ||
          !savedEscortBindingValid(units, dead, o)) {
        return errorf("sim: invalid saved escort binding for actor %d", o.Entity);
      }
    } else if (o.EscortTarget != 0) {
      return Error("sim: unbound saved escort has native identity");
    }
  }
  return std::nullopt;
}

Status ImportSavedGroups(World& w, std::span<const SavedGroup> groups,
                         std::span<const SavedActorOrder> orders) {
  SavedGroupState t = tableOf(groups, orders);
  if (w.savedGroups && !w.savedGroups->fresh) {
    const SavedGroupState& old = *w.savedGroups;
    t.Players = old.Players;
    t.PlayersPresent = old.PlayersPresent;
    t.HighWater = old.HighWater;
    t.Formations = old.Formations;
    t.FormationsPresent = old.FormationsPresent;
    for (const SavedGroup& g : t.Groups) {
      const bool kept = std::any_of(old.Groups.begin(), old.Groups.end(),
                                    [&](const SavedGroup& o) { return o.ID == g.ID; });
      if (!kept && g.ID <= old.HighWater) {
        return errs::fail("sim: saved Group update reuses identity");
      }
    }
  }
  for (const SavedGroup& g : t.Groups) t.HighWater = std::max(t.HighWater, g.ID);
  std::optional<SavedGroupState> candidate(std::move(t));
  if (auto err = savedGroupsFault(candidate, w.entities, w.originalDead)) {
    return errs::fail(std::move(*err));
  }
  w.savedGroups = std::move(candidate);
  settleImportedOrders(w);
  return {};
}

Status ImportOriginalGroups(World& w, std::span<const SavedGroup> groups,
                            std::span<const SavedActorOrder> orders) {
  std::optional<SavedGroupState> old = std::move(w.savedGroups);
  w.savedGroups.reset();
  if (auto st = ImportSavedGroups(w, groups, orders); !st) {
    w.savedGroups = std::move(old);
    return st;
  }
  return {};
}

std::optional<std::size_t> savedGroupOf(const World& w, EntityID id) {
  if (!w.savedGroups) return std::nullopt;
  const auto& groups = w.savedGroups->Groups;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    for (const SavedGroupMember& m : groups[i].Members) {
      if (m.Bound && m.Entity == id) return i;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> savedGroupIndex(const World& w, std::uint32_t group_id) {
  if (!w.savedGroups) return std::nullopt;
  const auto& groups = w.savedGroups->Groups;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].ID == group_id) return i;
  }
  return std::nullopt;
}

Status detachSavedMember(World& w, EntityID id) {
  VM_CHECK(detachTerminalRegistry(w, id, false));
  if (!w.savedGroups) return {};
  for (SavedGroup& g : w.savedGroups->Groups) {
    std::erase_if(g.Members, [&](const SavedGroupMember& m) { return m.Bound && m.Entity == id; });
  }
  return {};
}

void forgetSavedActor(World& w, EntityID id) {
  if (!w.savedGroups) return;
  auto& orders = w.savedGroups->Orders;
  erase_if(orders, [&](const SavedActorOrder& o) { return o.Entity == id; });
  for (SavedActorOrder& o : orders) {
    if (o.Strike.Attacker == id) o.Strike.Attacker = 0;
    if (o.EscortBound && o.EscortTarget == id) {
      o.EscortBound = false;
      o.EscortTarget = 0;
    }
  }
}

Status walkSavedMembers(World& w, std::uint32_t group_id,
                        const std::function<Status(std::size_t)>& step) {
  auto g = savedGroupIndex(w, group_id);
  if (!g || w.savedGroups->Groups[*g].Members.empty()) return {};
  SavedGroupMember current = w.savedGroups->Groups[*g].Members.front();
  for (;;) {
    if (!current.Bound) return {};
    const std::int64_t row = indexOfEntity(w.entities, current.Entity);
    if (row < 0) return {};
    if (!motionActive(w, current.Entity)) VM_CHECK(step(static_cast<std::size_t>(row)));
    g = savedGroupIndex(w, group_id);
    if (!g) return {};
    const auto& members = w.savedGroups->Groups[*g].Members;
    const auto it = std::find_if(members.begin(), members.end(), [&](const SavedGroupMember& m) {
      return m.Bound && m.Entity == current.Entity;
    });
    if (it == members.end() || std::next(it) == members.end()) return {};
    current = *std::next(it);
  }
}

SavedLiving savedLiving(const World& w, const SavedGroup& g) {
  SavedLiving out;
  for (const SavedGroupMember& m : g.Members) {
    const std::int64_t row = m.Bound ? indexOfEntity(w.entities, m.Entity) : -1;
    if (row < 0) return {};
    const auto r = static_cast<std::size_t>(row);
    const Entity& e = w.entities[r];
    if (Alive(e) && !e.OffMap && !stoneCursed(w, r)) out.rows.push_back(r);
  }
  out.materialised = true;
  return out;
}

}  // namespace vellmark::sim
