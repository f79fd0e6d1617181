// The actor traversal: the world's own order of its on-map actors, which decides ties wherever a
// pass takes the first actor that fits. Absent, it is the on-map actors in identity order.
#pragma once

#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;

std::vector<EntityID> ActorTraversal(const World& w);
// The order units are visited in without an explicit traversal: the on-map units in list order.
std::vector<EntityID> naturalActorTraversal(const World& w);
// Checks the list strictly and installs it; on failure the traversal is unchanged.
Status RestoreActorTraversal(World& w, std::span<const EntityID> ids);
// Installs the list of the record of current actions leniently: off-map actors are dropped and
// unlisted on-map actors appended.
Status restoreActionActorTraversal(World& w, std::span<const EntityID> ids);
// Rebuilds the traversal from the saved group table, which the world must have.
Status RebuildLoadedActorTraversal(World& w);
void appendActorTraversal(World& w, EntityID id);
void unlinkActorTraversal(World& w, EntityID id);

}  // namespace vellmark::sim
