// The map's outposts a scripted mission start declares: their builder is not here yet, so a
// start that would need them says so.
#include "data/table.h"
#include "errs/errs.h"
#include "formats/zmp/map.h"
#include "mapload/missionstart.h"

namespace vellmark::mapload {

Status declareMapOutposts(sim::World& w, const zmp::Map* map, const data::Table*) {
  if (map == nullptr || !w.game.outposts || map->Meta.Word70 <= 1) return {};
  const auto entries = map->OutpostEntries();
  if (!entries || entries->empty()) return {};
  return errs::fail("mapload: map outposts are not available yet");
}

}  // namespace vellmark::mapload
