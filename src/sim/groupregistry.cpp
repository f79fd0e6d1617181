// The player and formation registries of the game-form group table.
#include "sim/groupregistry.h"

#include <algorithm>

#include "sim/groupcommands.h"
#include "sim/grouppass.h"
#include "sim/players.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::size_t kMaxRegistry = 65535;

void clearGroupBinding(SourceBinding& b) {
  b.GroupIndex = 0;
  b.GroupSelector = 0;
  b.GroupOwnerKey = 0;
  b.GroupOwnerSlot = 0;
  b.GroupOwnerResolved = false;
}

const SavedGroupPlayer* playerOf(const SavedGroupState& t, std::uint32_t id) {
  const auto it = std::find_if(t.Players.begin(), t.Players.end(),
                               [&](const SavedGroupPlayer& p) { return p.ID == id; });
  return it == t.Players.end() ? nullptr : &*it;
}

}  // namespace

std::pair<std::vector<SavedGroupPlayer>, bool> SavedGroupPlayers(const World& w) {
  if (!w.savedGroups || !w.savedGroups->PlayersPresent) return {{}, false};
  return {w.savedGroups->Players, true};
}

std::pair<std::vector<SavedPlayerFormation>, bool> SavedPlayerFormations(const World& w) {
  if (!w.savedGroups || !w.savedGroups->FormationsPresent) return {{}, false};
  return {w.savedGroups->Formations, true};
}

Status ImportSavedGroupPlayers(World& w, std::span<const SavedGroupPlayer> players,
                               std::span<const SavedGroupContainer> containers) {
  if (!w.savedGroups || w.savedGroups->PlayersPresent) {
    return errs::fail("sim: initial Player containers require an unbound saved Group registry");
  }
  SavedGroupState t = *w.savedGroups;
  if (players.size() > kMaxRegistry || containers.size() > kMaxRegistry ||
      containers.size() != t.Groups.size()) {
    return errs::fail("sim: Player container counts are invalid");
  }
  t.Players.assign(players.begin(), players.end());
  t.PlayersPresent = true;
  std::uint32_t previous = 0;
  for (const SavedGroupContainer& c : containers) {
    if (c.GroupID == 0 || c.PlayerID == 0 || c.GroupID <= previous) {
      return errs::fail("sim: Player container mappings are not exact ordered identities");
    }
    previous = c.GroupID;
  }
  for (SavedGroup& g : t.Groups) {
    const auto it = std::lower_bound(
        containers.begin(), containers.end(), g.ID,
        [](const SavedGroupContainer& c, std::uint32_t id) { return c.GroupID < id; });
    if (it == containers.end() || it->GroupID != g.ID) {
      return errs::fail("sim: Player containers do not cover every saved Group");
    }
    g.ContainerID = it->PlayerID;
  }
  if (auto fault = savedGroupPlayersFault(t)) return errs::fail(std::move(*fault));
  if (w.currentPlayers && w.currentPlayers->Players != t.Players) {
    auto fresh = std::make_shared<CurrentPlayerState>();
    fresh->Players = t.Players;
    w.currentPlayers = std::move(fresh);
  }
  w.savedGroups = std::move(t);
  return {};
}

Status bindSavedPlayerFormations(std::optional<SavedGroupState>& table,
                                 std::span<const SavedPlayerFormation> formations,
                                 std::span<const SavedGroupOwner> owners) {
  if (!table || !table->PlayersPresent || table->FormationsPresent) {
    return errs::fail("sim: formation import requires unbound exact Players");
  }
  SavedGroupState t = *table;
  t.Formations.assign(formations.begin(), formations.end());
  t.FormationsPresent = true;
  if (owners.size() != t.Groups.size()) {
    return errs::fail("sim: formation owners do not cover every Group");
  }
  std::uint32_t previous = 0;
  for (const SavedGroupOwner& o : owners) {
    if (o.GroupID == 0 || o.GroupID <= previous) {
      return errs::fail("sim: formation Group owners are not strictly ordered");
    }
    previous = o.GroupID;
  }
  for (SavedGroup& g : t.Groups) {
    const auto it =
        std::lower_bound(owners.begin(), owners.end(), g.ID,
                         [](const SavedGroupOwner& o, std::uint32_t id) { return o.GroupID < id; });
    if (it == owners.end() || it->GroupID != g.ID) {
      return errs::fail("sim: formation owner names another Group");
    }
    g.OwnerID = it->PlayerID;
  }
  if (auto fault = savedFormationsFault(t)) return errs::fail(std::move(*fault));
  table = std::move(t);
  return {};
}

Status ImportSavedPlayerFormations(World& w, std::span<const SavedPlayerFormation> formations,
                                   std::span<const SavedGroupOwner> owners) {
  return bindSavedPlayerFormations(w.savedGroups, formations, owners);
}

std::pair<std::uint8_t, bool> CommandFormationMode(const World& w, std::uint32_t slot) {
  if (!w.savedGroups || !w.savedGroups->FormationsPresent) {
    if (slot < w.formations.size()) return {w.formations[slot], true};
    return {2, false};
  }
  const auto command = static_cast<std::uint16_t>(slot);
  for (const SavedPlayerFormation& f : w.savedGroups->Formations) {
    if (static_cast<std::uint16_t>(f.CommandID) == command) return {f.Mode, true};
  }
  return {0, false};
}

Status setCommandFormation(World& w, std::uint32_t slot, std::uint8_t mode) {
  if (!w.savedGroups || !w.savedGroups->FormationsPresent) {
    if (slot < w.formations.size()) w.formations[slot] = mode;
    return {};
  }
  const auto command = static_cast<std::uint16_t>(slot);
  for (SavedPlayerFormation& f : w.savedGroups->Formations) {
    if (static_cast<std::uint16_t>(f.CommandID) == command) {
      f.Mode = mode;
      break;
    }
  }
  return {};
}

std::pair<std::uint32_t, bool> savedGroupParticipant(const World& w, const SavedGroup& g) {
  const SavedGroupState& t = *w.savedGroups;
  if (w.currentPlayers && w.currentPlayers->ParticipantsPresent && g.ContainerID != 0) {
    for (const PlayerParticipant& p : w.currentPlayers->Participants) {
      if (p.PlayerID == g.ContainerID) return {p.Value, true};
    }
  }
  std::uint32_t slot = 0;
  const SavedGroupPlayer* player =
      g.ContainerID != 0 && t.PlayersPresent ? playerOf(t, g.ContainerID) : nullptr;
  if (player) {
    slot = player->Slot;
  } else if (g.Owner.Class == 1) {
    slot = g.Owner.Owner;
  }
  if (slot == 0) return {0, false};
  if (playerControlledSlot(w, slot)) return {0, true};
  return {1, true};
}

void rebindDroppedSourceGroups(World& w, const std::set<std::uint32_t>& dropped) {
  for (Entity& e : w.entities) {
    if (!dropped.contains(e.SourceBinding.GroupIndex)) continue;
    clearGroupBinding(e.SourceBinding);
    const auto g = savedGroupOf(w, e.ID);
    if (!g) continue;
    const SavedGroup& group = w.savedGroups->Groups[*g];
    e.SourceBinding.GroupIndex = group.ID;
    e.SourceBinding.GroupSelector = group.Selector;
    e.SourceBinding.GroupOwnerKey = group.Owner.Key;
    e.SourceBinding.GroupOwnerSlot = static_cast<std::uint16_t>(group.Owner.Owner);
    e.SourceBinding.GroupOwnerResolved = group.Owner.Class != 0;
  }
}

std::pair<bool, std::function<void(World&)>> PruneGroupsForSaveUndo(World& w) {
  auto nothing = [](World&) {};
  if (!w.savedGroups || w.savedGroups->fresh) return {false, nothing};
  const auto& groups = w.savedGroups->Groups;
  auto [kept, dropped] = KeepGroupsForSave<SavedGroup>(groups, [&](std::size_t i) {
    const auto [value, known] = savedGroupParticipant(w, groups[i]);
    return GroupKeep{value, groups[i].Members.size(), known};
  });
  if (dropped.empty()) return {false, nothing};
  std::set<std::uint32_t> gone;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (dropped[i]) gone.insert(groups[i].ID);
  }
  SavedGroupState before = *w.savedGroups;
  std::vector<SourceBinding> bindings;
  bindings.reserve(w.entities.size());
  for (const Entity& e : w.entities) bindings.push_back(e.SourceBinding);
  w.savedGroups->Groups = std::move(kept);
  rebindDroppedSourceGroups(w, gone);
  syncSourceGroupSelectors(w);
  auto undo = [before = std::move(before), bindings = std::move(bindings)](World& u) {
    u.savedGroups = before;
    for (std::size_t i = 0; i < bindings.size() && i < u.entities.size(); ++i) {
      u.entities[i].SourceBinding = bindings[i];
    }
  };
  return {true, std::move(undo)};
}

void PruneGroupsForSave(World& w) {
  (void)PruneGroupsForSaveUndo(w);
}

GroupPruneScope::GroupPruneScope(World& w) : world_(w) {
  auto [changed, undo] = PruneGroupsForSaveUndo(w);
  changed_ = changed;
  undo_ = std::move(undo);
}

GroupPruneScope::~GroupPruneScope() {
  if (undo_) undo_(world_);
}

}  // namespace vellmark::sim
