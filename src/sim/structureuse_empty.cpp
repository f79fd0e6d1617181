// Structure use before its topic is built: a world without uses passes through.
#include "sim/notyet.h"
#include "sim/structureuse.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

Status pruneStructureUses(World& w) {
  if (!w.structureUses.empty()) return errs::fail(notAvailable("structure uses"));
  return {};
}

Result<bool> beginStructureUse(World&, std::size_t, std::uint32_t) {
  return errs::fail(notAvailable("using a structure"));
}

}  // namespace vellmark::sim
