// Finding a unit's game-form order record.
#include "sim/groups.h"
#include "sim/world.h"

namespace vellmark::sim {

const SavedActorOrder* savedOrder(const World& w, EntityID id) {
  if (!w.savedGroups) return nullptr;
  for (const SavedActorOrder& o : w.savedGroups->Orders) {
    if (o.Entity == id) return &o;
  }
  return nullptr;
}

SavedActorOrder* savedOrder(World& w, EntityID id) {
  return const_cast<SavedActorOrder*>(savedOrder(std::as_const(w), id));
}

}  // namespace vellmark::sim
