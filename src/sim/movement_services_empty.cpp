// The empty-data paths of the services in movement_services.h: no game-form motions, no
// structures in use, no orders beyond the move goal, no escorts, attacks or groups. The owning
// topics replace these definitions.
#include "sim/movement_services.h"
#include "sim/world.h"

namespace vellmark::sim {

bool computerIdle(const World&, std::size_t) {
  return false;
}

}  // namespace vellmark::sim
