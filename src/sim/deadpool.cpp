#include "sim/deadpool.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <vector>

#include "sim/terminalactors.h"
#include "sim/world.h"

namespace vellmark::sim {

bool terminalRegistryActor(const Entity& e) {
  return (e.CorpseDecayed || e.Decay > 1) && !Alive(e);
}

std::vector<std::size_t> corpseList(const World& w) {
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const Entity& e = w.entities[i];
    if (terminalRegistryActor(e) || e.deadRank != 0) rows.push_back(i);
  }
  std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
    return w.entities[a].deadRank < w.entities[b].deadRank;
  });
  return rows;
}

std::vector<EntityID> DeadList(const World& w) {
  std::vector<EntityID> ids;
  for (std::size_t row : corpseList(w)) ids.push_back(w.entities[row].ID);
  return ids;
}

void rankDead(World& w, std::size_t index) {
  if (!w.game.deadList || w.entities[index].deadRank != 0) return;
  std::uint32_t top = 0;
  for (const Entity& e : w.entities) top = std::max(top, e.deadRank);
  if (top == std::numeric_limits<std::uint32_t>::max()) {
    // The ranks would wrap: number the ranked bodies again from 1, keeping their order.
    std::vector<std::size_t> ranked;
    for (std::size_t i = 0; i < w.entities.size(); ++i) {
      if (w.entities[i].deadRank != 0) ranked.push_back(i);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [&](std::size_t a, std::size_t b) {
      return w.entities[a].deadRank < w.entities[b].deadRank;
    });
    top = 0;
    for (std::size_t i : ranked) w.entities[i].deadRank = ++top;
  }
  w.entities[index].deadRank = top + 1;
}

void LoadDeadList(World& w, std::span<const EntityID> ids) {
  for (EntityID id : ids) {
    const std::int64_t row = indexOfEntity(w.entities, id);
    if (row < 0 || !terminalRegistryActor(w.entities[static_cast<std::size_t>(row)])) continue;
    rankDead(w, static_cast<std::size_t>(row));
  }
}

std::optional<EntityID> pooledDead(const World& w) {
  std::optional<EntityID> lowest;
  auto offer = [&](EntityID id) {
    if (!lowest || id < *lowest) lowest = id;
  };
  for (const CurrentTerminalActor& t : w.currentTerminalActors) {
    if (LeavesNoBody(t)) continue;
    offer(t.ID);
  }
  for (const OriginalDeadRecord& d : w.originalDead) {
    if (d.Current.Stage == 5 && indexOfEntity(w.entities, d.ID) < 0) offer(d.ID);
  }
  return lowest;
}

void takePooledDead(World& w, EntityID id) {
  // Fresh lists, so that holders of the old ones keep them.
  const auto without = [id](const auto& list) {
    std::remove_cvref_t<decltype(list)> kept;
    for (const auto& r : list) {
      if (r.ID != id) kept.push_back(r);
    }
    return kept;
  };
  w.currentTerminalActors = without(w.currentTerminalActors);
  w.originalDead = without(w.originalDead);
  w.passiveBodies = without(w.passiveBodies);
  w.removedNativeBases = without(w.removedNativeBases);
}

ActorCreationProfile poolCreation(World& w, ActorCreationProfile profile) {
  if (!profile.pooled) return profile;
  const std::optional<EntityID> id = pooledDead(w);
  if (!id) return profile;
  takePooledDead(w, *id);
  profile.reuse = *id;
  return profile;
}

std::vector<CorpseState> AppendCorpseStates(const World& w, std::vector<CorpseState> states) {
  states.reserve(states.size() + w.entities.size());
  for (const Entity& e : w.entities) states.push_back({e.ID, e.Owner, e.Decay});
  return states;
}

}  // namespace vellmark::sim
