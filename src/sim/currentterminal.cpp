// The terminal set: the rows of removed units whose bodies the world still answers for.
#include "sim/terminalactors.h"

#include "sim/world.h"

namespace vellmark::sim {

const CurrentTerminalActor* terminalActorOf(const World& w, EntityID id) {
  for (const CurrentTerminalActor& t : w.currentTerminalActors) {
    if (t.ID == id) return &t;
  }
  return nullptr;
}

const OriginalDeadRecord* originalDeadOf(const World& w, EntityID id) {
  for (const OriginalDeadRecord& d : w.originalDead) {
    if (d.ID == id) return &d;
  }
  return nullptr;
}

bool LeavesNoBody(const CurrentTerminalActor& a) {
  return a.Stage == 1 && a.HP < -600;
}

}  // namespace vellmark::sim
