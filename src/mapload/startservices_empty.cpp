// Mission-start services whose topics are not built yet: each refuses in words.
#include "errs/errs.h"
#include "mapload/rearm.h"

namespace vellmark::mapload {

Result<bool> RearmWithLayers(sim::World&, sim::EntityID, const data::Profile&,
                             const std::optional<data::Weapon>&, bool, const data::Hero&,
                             const data::Table*, std::int32_t, std::span<const std::uint16_t>,
                             std::span<const AuthoredLayer>) {
  return errs::fail("mapload: rearming a unit with layers is not available yet");
}

}  // namespace vellmark::mapload
