// The group models a world builds from its units: the engine group records, frozen once, and
// the game-form group table in the form the game's own saves use.
#include <algorithm>

#include "sim/areadrivers.h"
#include "sim/clock.h"
#include "sim/deadpool.h"
#include "sim/groupcommands.h"
#include "sim/grouppass.h"
#include "sim/groupwords.h"
#include "sim/lifestate.h"
#include "sim/movers.h"
#include "sim/patrols.h"
#include "sim/players.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

// The groups a script names by number, and the units it names.
struct ScriptNames {
  std::vector<std::uint32_t> groups;
  std::vector<EntityID> units;
  bool names(const World& w, std::uint32_t group, std::span<const std::size_t> rows) const {
    if (std::find(groups.begin(), groups.end(), group) != groups.end()) return true;
    return std::any_of(rows.begin(), rows.end(), [&](std::size_t r) {
      return std::find(units.begin(), units.end(), w.entities[r].ID) != units.end();
    });
  }
};

ScriptNames scriptNamedGroups(const World& w) {
  ScriptNames n;
  if (!w.script) return n;
  auto take = [&](const auto& op) {
    if (op.HasGroup) n.groups.push_back(op.Group);
    if (op.HasUnit) n.units.push_back(op.Unit);
    if (op.HasUnit2) n.units.push_back(op.Unit2);
  };
  for (const ScriptCheck& c : w.script->Checks()) take(c);
  for (const ScriptInstant& i : w.script->Instants()) take(i);
  return n;
}

const std::vector<SavedGroupPlayer>* currentPlayerList(const World& w) {
  return w.currentPlayers ? &w.currentPlayers->Players : nullptr;
}

void constructGroupPlayers(const World& w, SavedGroupState& t) {
  const auto* players = currentPlayerList(w);
  if (!players) return;
  std::vector<std::uint32_t> containers;
  for (const SavedGroup& g : t.Groups) {
    const auto it = std::find_if(players->begin(), players->end(), [&](const SavedGroupPlayer& p) {
      return p.Slot == g.Owner.Owner;
    });
    if (it == players->end()) return;
    containers.push_back(it->ID);
  }
  for (std::size_t i = 0; i < t.Groups.size(); ++i) t.Groups[i].ContainerID = containers[i];
  t.Players = *players;
  t.PlayersPresent = true;
}

// The group and its members' actor orders, as construction builds them for the owner's group.
Result<std::vector<SavedActorOrder>> constructedGroup(const World& w, std::uint32_t owner,
                                                      std::uint32_t group,
                                                      std::span<const std::size_t> rows,
                                                      const ScriptNames& named, bool native,
                                                      SavedGroup& g) {
  Rng unused = w.rng;  // construction never latches, so it draws nothing
  g = SavedGroup{};
  g.Selector = group;
  g.Owner = SavedGroupReference{.Class = 1, .Owner = owner};
  auto apply = [&](const GroupWordUpdate& u) {
    applyGroupWords(w.game, w.entities, unused, g, rows, u);
  };
  apply({.mask = words::kActive, .active = 1});
  std::uint32_t state = 0;
  if (owner == 1) {
    apply({.mask = words::kOrder, .encodeOrder = true, .order = 3});
    state = 12;
  } else if (owner != 0) {
    apply({.mask = 0xF1,
           .centroidMode = 2,
           .noticeMode = 2,
           .radiusMode = 1,
           .encodeOrder = true,
           .order = 1});
    state = 11;
  }
  if (native) {
    const auto it = std::find_if(w.groups.begin(), w.groups.end(), [&](const GroupAI& a) {
      return a.owner == owner && a.group == group;
    });
    if (it != w.groups.end()) {
      apply({.mask = static_cast<std::uint16_t>(it->order == 1 ? 0xCD : 0x4D),
             .encodeOrder = true,
             .order = it->order,
             .roamCounter = it->roamCounter,
             .notice = it->base,
             .x = it->commandedX,
             .y = it->commandedY});
    }
  }
  if (named.names(w, group, rows)) apply({.mask = words::kAlwaysActive});
  std::vector<SavedActorOrder> orders;
  for (std::size_t r : rows) {
    const Entity& e = w.entities[r];
    g.Members.push_back({.Entity = e.ID, .Bound = true, .Archive = e.SourceBinding.ArchiveIndex});
    if (owner == 0) continue;
    VM_TRY(SavedActorOrder o, constructedOrder(w, state, r));
    orders.push_back(std::move(o));
  }
  return orders;
}

}  // namespace

std::uint32_t effectiveGroup(const Entity& e) {
  return e.CommandGroup != 0 ? e.CommandGroup : e.Group;
}

std::vector<GroupAI> groupKeys(std::span<const Entity> units) {
  std::vector<GroupAI> keys;
  for (const Entity& e : units) {
    if (e.Owner == 0) continue;
    const std::uint32_t g = effectiveGroup(e);
    const bool seen = std::any_of(keys.begin(), keys.end(), [&](const GroupAI& k) {
      return k.owner == e.Owner && k.group == g;
    });
    if (!seen) keys.push_back({.owner = e.Owner, .group = g});
  }
  std::sort(keys.begin(), keys.end(), [](const GroupAI& a, const GroupAI& b) {
    return std::pair(a.owner, a.group) < std::pair(b.owner, b.group);
  });
  return keys;
}

Result<std::vector<GroupAI>> freezeGroups(std::span<const Entity> units) {
  std::vector<GroupAI> records = groupKeys(units);
  std::vector<std::size_t> members;
  for (GroupAI& r : records) {
    members.clear();
    for (std::size_t i = 0; i < units.size(); ++i) {
      const Entity& e = units[i];
      if (e.Owner == r.owner && effectiveGroup(e) == r.group && Alive(e)) members.push_back(i);
    }
    r.base = centroidNotice(units, members);
    r.order = r.owner == 1 ? 3 : 1;
  }
  return records;
}

FrozenGroup FrozenGroupAI(const World& w, std::uint32_t owner, std::uint32_t group) {
  for (const GroupAI& g : w.groups) {
    if (g.owner == owner && g.group == group) return {g.order, g.base, true};
  }
  return {};
}

Result<SavedActorOrder> constructedOrder(const World& w, std::uint32_t state, std::size_t row) {
  const Entity& e = w.entities[row];
  SavedActorOrder o;
  o.Entity = e.ID;
  o.State = state;
  o.Raw[raw::kPost] = static_cast<std::uint8_t>(e.PostX);
  o.Raw[raw::kPost + 1] = static_cast<std::uint8_t>(e.PostY);
  o.Raw[raw::kReach] = e.Reach;
  o.Raw[raw::kConstructed] = 1;
  // The creature spell window (bytes 120 to 143) stays zero; the spell reader fills an all-zero
  // window back in.
  if (e.ActorState == 8 || e.ActorState == 17 || e.ActorState == 22) {
    o.State = e.ActorState;
    o.Authored = true;
  }
  if (e.ActorState == 10) {
    auto [patrol, ok] = PatrolOrder(e, o.Raw);
    if (ok) {
      patrol.Authored = true;
      return patrol;
    }
  }
  return o;
}

Result<std::vector<SavedActorOrder>> constructedGroup(const World& w, std::uint32_t owner,
                                                      std::uint32_t group,
                                                      std::span<const std::size_t> rows,
                                                      bool native, SavedGroup& g) {
  return constructedGroup(w, owner, group, rows, scriptNamedGroups(w), native, g);
}

Result<SavedGroupState> constructedGroups(const World& w, bool native) {
  struct Key {
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
  };
  std::vector<Key> keys;
  for (const Entity& e : w.entities) {
    if (terminalRegistryActor(e)) continue;
    const Key k{e.Owner, effectiveGroup(e)};
    const bool seen = std::any_of(keys.begin(), keys.end(), [&](const Key& o) {
      return o.owner == k.owner && o.group == k.group;
    });
    if (!seen) keys.push_back(k);
  }
  const auto* players = currentPlayerList(w);
  const bool ranked =
      players && std::all_of(keys.begin(), keys.end(), [&](const Key& k) {
        return std::any_of(players->begin(), players->end(),
                           [&](const SavedGroupPlayer& p) { return p.Slot == k.owner; });
      });
  auto rank = [&](std::uint32_t owner) -> std::uint64_t {
    if (!ranked) return owner;
    for (std::size_t i = 0; i < players->size(); ++i) {
      if ((*players)[i].Slot == owner) return i;
    }
    return owner;
  };
  std::stable_sort(keys.begin(), keys.end(),
                   [&](const Key& a, const Key& b) { return rank(a.owner) < rank(b.owner); });

  const ScriptNames named = scriptNamedGroups(w);
  SavedGroupState t;
  t.fresh = true;
  t.native = native;
  std::vector<std::size_t> rows;
  for (const Key& k : keys) {
    rows.clear();
    for (std::size_t i = 0; i < w.entities.size(); ++i) {
      const Entity& e = w.entities[i];
      if (!terminalRegistryActor(e) && e.Owner == k.owner && effectiveGroup(e) == k.group) {
        rows.push_back(i);
      }
    }
    SavedGroup g;
    VM_TRY(std::vector<SavedActorOrder> orders,
           constructedGroup(w, k.owner, k.group, rows, named, native, g));
    g.ID = static_cast<std::uint32_t>(t.Groups.size() + 1);
    for (SavedActorOrder& o : orders) t.Orders.push_back(std::move(o));
    t.Groups.push_back(std::move(g));
  }
  t.HighWater = static_cast<std::uint32_t>(t.Groups.size());
  constructGroupPlayers(w, t);
  return t;
}

bool groupsStillConstructed(const World& w) {
  if (!w.savedGroups || !w.savedGroups->fresh) return false;
  const auto now = constructedGroups(w, w.savedGroups->native);
  return now && *now == *w.savedGroups;
}

bool groupsAsConstructed(const World& w) {
  return w.savedGroups && !w.savedGroups->native && groupsStillConstructed(w);
}

bool GroupsConstructed(const World& w) {
  return w.savedGroups && w.savedGroups->fresh;
}

bool GroupsNative(const World& w) {
  return GroupsConstructed(w) && w.savedGroups->native;
}

// A created unit gets a command group of its own whose members follow their own orders; with
// `guards` the group guards where the unit stands.
Status groupCreatedActor(World& w, std::size_t row, std::int32_t x, std::int32_t y,
                         std::uint32_t owner_id, const SavedGroupReference& owner, bool guards) {
  if (!w.savedGroups) return {};
  const std::size_t one[] = {row};
  if (!newSavedCommandGroup(w, one, 0, x, y, false, owner_id, false)) {
    return errs::fail("sim: created actor saved group identity space exhausted");
  }
  const std::size_t g = *savedGroupOf(w, w.entities[row].ID);
  if (owner.Class == 1) w.savedGroups->Groups[g].Owner = owner;
  if (guards) {
    setGroupWords(w, g, one,
                  {.mask = 0xD1, .centroidMode = 2, .noticeMode = 2, .radiusMode = 1, .order = 1});
  }
  return syncSavedActorCommand(w, row);
}

// The clock row's start, the game-form group table of a world that has none, and the engine
// mover records; the game-form effects have no carriers yet.
Status constructCarriers(World& w, bool native) {
  initialClock(w);
  keepWorldEffectDriverSet(w);
  if (!w.savedGroups) {
    VM_TRY(SavedGroupState t, constructedGroups(w, native));
    w.savedGroups = std::move(t);
  }
  buildMissingMovers(w);
  return {};
}

}  // namespace vellmark::sim
