#include <algorithm>

#include "sim/world.h"

namespace vellmark::sim {

std::int64_t indexOfStructure(std::span<const Structure> structures, std::uint32_t id) {
  const auto it = std::lower_bound(structures.begin(), structures.end(), id,
                                   [](const Structure& s, std::uint32_t v) { return s.ID < v; });
  if (it == structures.end() || it->ID != id) return -1;
  return it - structures.begin();
}

void rebuildStructureSlots(World& w) {
  w.structureSlots.clear();
  w.structureSlots.reserve(w.structures.size());
  for (std::size_t i = 0; i < w.structures.size(); ++i) {
    w.structureSlots.emplace_back(w.structures[i].ID, static_cast<std::int32_t>(i));
  }
}

}  // namespace vellmark::sim
