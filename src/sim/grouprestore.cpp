#include "sim/grouprestore.h"

#include <algorithm>
#include <map>
#include <set>

#include "sim/players.h"
#include "sim/world.h"

namespace vellmark::sim {

std::uint32_t GroupHighWater(const World& w) {
  return w.savedGroups ? w.savedGroups->HighWater : 0;
}

Status RestoreGroupContinuations(World& w, std::span<const GroupContinuation> continuations,
                                 std::uint32_t high_water,
                                 std::span<const std::uint32_t> absent_players) {
  const std::size_t groups = w.savedGroups ? w.savedGroups->Groups.size() : 0;
  if (continuations.size() != groups) {
    return errs::fail("sim: incomplete current Group continuation");
  }
  if (!w.savedGroups) return {};
  SavedGroupState t = *w.savedGroups;
  std::optional<CurrentPlayerState> players;
  if (w.currentPlayers) players = *w.currentPlayers;
  std::map<std::uint32_t, SavedGroup> index;
  for (SavedGroup& g : t.Groups) index.emplace(g.ID, std::move(g));
  t.Groups.clear();
  t.HighWater = high_water;
  for (const GroupContinuation& c : continuations) {
    const auto it = index.find(c.Group);
    if (it == index.end()) return errs::fail("sim: absent or repeated current Group");
    SavedGroup g = std::move(it->second);
    index.erase(it);
    if (c.RootOnly) {
      if (c.Authored) return errs::fail("sim: actor root cannot restore a native authored Group");
      continue;
    }
    g.ID = c.ID;
    g.Authored = c.Authored;
    if (c.Uncontained) {
      if (!c.Authored)
        return errs::fail("sim: only an authored Group restores without a container");
      g.ContainerID = 0;
      g.OwnerID = 0;
    }
    if (c.Authored) {
      if (!(g.Reference == SavedGroupReference{}) || g.Owner.Class != 1) {
        return errs::fail("sim: authored Group lacks its current owner");
      }
      g.Owner.Key = 0;
      g.Owner.Archive = 0;
    } else if (c.KeylessOwner != 0 && g.Owner.Class == 1 && g.Owner.Key == c.KeylessOwner) {
      g.Owner.Key = 0;
      g.Owner.Archive = 0;
    }
    t.Groups.push_back(std::move(g));
  }
  if (!absent_players.empty()) {
    if (!t.PlayersPresent || t.Players.size() < absent_players.size()) {
      return errs::fail("sim: absent current Players lack their exact carrier");
    }
    std::set<std::uint32_t> absent;
    for (std::uint32_t id : absent_players) {
      const bool known = std::any_of(t.Players.begin(), t.Players.end(),
                                     [&](const SavedGroupPlayer& p) { return p.ID == id; });
      if (id == 0 || !known || !absent.insert(id).second) {
        return errs::fail("sim: absent current Player identity is unknown or repeated");
      }
    }
    for (const SavedGroup& g : t.Groups) {
      if (absent.contains(g.ContainerID) || absent.contains(g.OwnerID)) {
        return errs::fail("sim: absent current Player still owns a native Group");
      }
    }
    std::erase_if(t.Players, [&](const SavedGroupPlayer& p) { return absent.contains(p.ID); });
    std::erase_if(t.Formations,
                  [&](const SavedPlayerFormation& f) { return absent.contains(f.PlayerID); });
    if (players) {
      std::erase_if(players->Players,
                    [&](const SavedGroupPlayer& p) { return absent.contains(p.ID); });
      std::erase_if(players->Participants,
                    [&](const PlayerParticipant& p) { return absent.contains(p.PlayerID); });
    }
  }
  const std::optional<SavedGroupState> table = t;
  if (auto fault = savedGroupsFault(table, w.entities, w.originalDead)) {
    return errs::fail(std::move(*fault));
  }
  if (auto fault = currentPlayersFault(players ? &*players : nullptr)) {
    return errs::fail(std::move(*fault));
  }
  w.savedGroups = std::move(t);
  if (players) w.currentPlayers = std::make_shared<CurrentPlayerState>(std::move(*players));
  return {};
}

Status RestoreGroupCarrierPresence(World& w, bool players, bool formations) {
  if (formations && !players) return errs::fail("sim: invalid current Group carrier presence");
  if (!w.savedGroups) return {};
  std::optional<SavedGroupState> t = *w.savedGroups;
  if (!players) {
    t->Players.clear();
    t->PlayersPresent = false;
    for (SavedGroup& g : t->Groups) g.ContainerID = 0;
  }
  if (!formations) {
    t->Formations.clear();
    t->FormationsPresent = false;
    for (SavedGroup& g : t->Groups) g.OwnerID = 0;
  }
  if (auto fault = savedGroupsFault(t, w.entities, w.originalDead)) {
    return errs::fail(std::move(*fault));
  }
  w.savedGroups = std::move(t);
  return {};
}

}  // namespace vellmark::sim
