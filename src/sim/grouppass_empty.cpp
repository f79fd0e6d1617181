// The group AI before its topic is built: with no hostility between players and no game-form
// groups there is nothing to engage or order.
#include <array>

#include "sim/grouppass.h"
#include "sim/notyet.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

Status applyGroupOrder(World&, const Command&, std::span<const std::size_t> units) {
  if (units.empty()) return {};
  return errs::fail(notAvailable("group orders"));
}

Status engagementPassTraced(World& w, CastObservation*, GroupTrace*) {
  if (w.savedGroups) return errs::fail(notAvailable("the game-form group pass"));
  // Only the owners on the map matter, so compare owners rather than units.
  std::array<bool, kPlayerSlots> alive{}, present{};
  for (const auto& e : w.entities) {
    if (e.OffMap || !relationSlot(e.Owner)) continue;
    present[e.Owner] = true;
    if (Alive(e)) alive[e.Owner] = true;
  }
  for (std::uint32_t a = 1; a < kPlayerSlots; ++a) {
    if (!alive[a]) continue;
    for (std::uint32_t b = 1; b < kPlayerSlots; ++b) {
      if (present[b] && w.relations.Hostile(a, b)) {
        return errs::fail(notAvailable("the engagement pass"));
      }
    }
  }
  return {};
}

Status outpostPass(World& w) {
  if (!(w.outposts == Outposts{})) return errs::fail(notAvailable("the outpost pass"));
  return {};
}

std::optional<ActivityMask> kes2ActivityMask(const World&) {
  return std::nullopt;
}

Status commandSavedGroup(World&, std::span<const std::size_t>, std::uint8_t, std::int32_t,
                         std::int32_t) {
  return errs::fail(notAvailable("game-form group commands"));
}

}  // namespace vellmark::sim
