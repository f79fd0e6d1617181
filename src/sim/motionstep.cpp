// Advancing game-form motions: the hand-over of a motion's remaining route to the engine.
#include <algorithm>
#include <cstdlib>

#include "sim/motions.h"
#include "sim/turn.h"
#include "sim/world.h"

namespace vellmark::sim {

bool beginSavedRouteContinuation(World& w, std::size_t row, SavedActorMotion& m) {
  Entity& e = w.entities[row];
  const std::uint16_t here = packCell(e.X, e.Y);
  // The dynamic route first; the static one when the dynamic has nothing beyond this cell.
  const std::vector<std::uint16_t>* chosen = nullptr;
  std::size_t skip = 0;
  for (const auto* list : {&m.DynamicRoute, &m.StaticRoute}) {
    std::size_t lead = 0;
    while (lead < list->size() && (*list)[lead] == here) ++lead;
    if (lead < list->size()) {
      chosen = list;
      skip = lead;
      break;
    }
  }
  if (chosen == nullptr) return false;
  const std::uint16_t first = chosen->front();
  if (std::max(std::abs((first & 0xFF) - e.X), std::abs((first >> 8) - e.Y)) > 2) return false;
  std::vector<Cell>& route = w.routes[row];
  route.clear();
  for (std::size_t i = skip; i < chosen->size(); ++i) {
    route.push_back(Cell{(*chosen)[i] & 0xFF, (*chosen)[i] >> 8});
  }
  m.Current = false;
  m.Active = false;
  m.Issue = "native movement continues the imported route";
  ++w.motionEpoch;
  const Cell last = route.back();
  cancelTurnForTargetChange(w, row, last.X, last.Y);
  Entity& u = w.entities[row];
  u.HasTarget = true;
  u.TargetX = last.X;
  u.TargetY = last.Y;
  return true;
}

}  // namespace vellmark::sim
