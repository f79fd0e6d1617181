#include "sim/traversal.h"

#include <algorithm>

#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::size_t kMaxTraversal = 65535;

std::vector<EntityID>& makeExplicit(World& w) {
  if (!w.actorTraversal) w.actorTraversal = naturalActorTraversal(w);
  return *w.actorTraversal;
}

bool listed(const std::vector<EntityID>& ids, EntityID id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

Status lengthFault(const World& w, std::size_t n) {
  if (n > w.entities.size() || n > kMaxTraversal) {
    return errs::fail("sim: oversized on-map actor traversal");
  }
  return {};
}

// Per unit index: whether the unit is listed already. Lists can be as long as the unit list,
// so membership is kept by index rather than searched.
using Listed = std::vector<char>;

// Appends every on-map actor not listed yet, in unit-list order.
void appendUnlisted(const World& w, const Listed& seen, std::vector<EntityID>& ids) {
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    if (!w.entities[i].OffMap && !seen[i]) ids.push_back(w.entities[i].ID);
  }
}

}  // namespace

std::vector<EntityID> naturalActorTraversal(const World& w) {
  std::vector<EntityID> ids;
  for (const auto& e : w.entities) {
    if (!e.OffMap) ids.push_back(e.ID);
  }
  return ids;
}

std::vector<EntityID> ActorTraversal(const World& w) {
  return w.actorTraversal ? *w.actorTraversal : naturalActorTraversal(w);
}

Status RestoreActorTraversal(World& w, std::span<const EntityID> ids) {
  VM_CHECK(lengthFault(w, ids.size()));
  Listed seen(w.entities.size(), 0);
  std::vector<EntityID> out;
  out.reserve(ids.size());
  for (EntityID id : ids) {
    const std::int64_t i = indexOfEntity(w.entities, id);
    if (i < 0 || w.entities[static_cast<std::size_t>(i)].OffMap ||
        seen[static_cast<std::size_t>(i)]) {
      return errs::fail("sim: invalid on-map actor traversal");
    }
    seen[static_cast<std::size_t>(i)] = 1;
    out.push_back(id);
  }
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    if (!w.entities[i].OffMap && !seen[i]) {
      return errs::fail("sim: incomplete on-map actor traversal");
    }
  }
  w.actorTraversal = std::move(out);
  return {};
}

Status restoreActionActorTraversal(World& w, std::span<const EntityID> ids) {
  VM_CHECK(lengthFault(w, ids.size()));
  Listed seen(w.entities.size(), 0);
  std::vector<EntityID> out;
  for (EntityID id : ids) {
    const std::int64_t i = indexOfEntity(w.entities, id);
    if (i < 0 || seen[static_cast<std::size_t>(i)]) {
      return errs::fail("sim: invalid on-map actor traversal");
    }
    seen[static_cast<std::size_t>(i)] = 1;
    if (!w.entities[static_cast<std::size_t>(i)].OffMap) out.push_back(id);
  }
  appendUnlisted(w, seen, out);
  w.actorTraversal = std::move(out);
  return {};
}

Status RebuildLoadedActorTraversal(World& w) {
  if (!w.savedGroups) {
    return errs::fail("sim: rebuilding the actor traversal needs a saved group table");
  }
  const SavedGroupState& table = *w.savedGroups;
  Listed seen(w.entities.size(), 0);
  std::vector<EntityID> out;
  auto place = [&](const SavedGroup& g) {
    for (const auto& m : g.Members) {
      if (!m.Bound) continue;
      const std::int64_t i = indexOfEntity(w.entities, m.Entity);
      if (i < 0) continue;
      const auto k = static_cast<std::size_t>(i);
      if (w.entities[k].OffMap || seen[k]) continue;
      seen[k] = 1;
      out.push_back(m.Entity);
    }
  };
  if (table.PlayersPresent) {
    for (const auto& p : table.Players) {
      for (const auto& g : table.Groups) {
        if (g.ContainerID == p.ID) place(g);
      }
    }
  } else {
    for (const auto& g : table.Groups) place(g);
  }
  appendUnlisted(w, seen, out);
  w.actorTraversal = std::move(out);
  return {};
}

void appendActorTraversal(World& w, EntityID id) {
  auto& ids = makeExplicit(w);
  if (!listed(ids, id)) ids.push_back(id);
}

void unlinkActorTraversal(World& w, EntityID id) {
  auto& ids = makeExplicit(w);
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

}  // namespace vellmark::sim
