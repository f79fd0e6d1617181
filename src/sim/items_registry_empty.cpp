// The registry's item operations before the registry keeps items.
#include "sim/items_registry.h"
#include "sim/notyet.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

Status putCarriedObjectAt(World&, std::size_t, std::size_t, std::span<const std::size_t>,
                          const ItemStack&) {
  return errs::fail(notAvailable("placing registered items"));
}

Status constructSavedAcquisition(World&, ItemStack&) {
  return errs::fail(notAvailable("registering acquired items"));
}

Status disposeSavedObject(World&, SavedObjectID) {
  return errs::fail(notAvailable("disposing of registered items"));
}

Status absorbIntoObject(World&, SavedObjectID, std::uint32_t, const ItemStack&) {
  return errs::fail(notAvailable("absorbing items into registered items"));
}

Status syncSavedItemViews(World&, SavedObjectID, std::span<const std::size_t>) {
  return errs::fail(notAvailable("registered item views"));
}

Status syncSavedPack(World& w, std::size_t) {
  if (!w.savedObjects) return {};
  return errs::fail(notAvailable("registry packs"));
}

}  // namespace vellmark::sim

namespace vellmark::sim {

Status noteSavedSackAddition(World&, const Sack& sack, bool) {
  if (sack.ObjectID == 0) return {};
  return errs::fail(detail::notAvailable("registered sack additions"));
}

std::optional<Error> validateSavedObjects(const World& w) {
  if (!w.savedObjects) return std::nullopt;
  return detail::notAvailable("registry checks");
}

}  // namespace vellmark::sim
