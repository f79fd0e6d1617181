#include "sim/cellplanes.h"

#include "sim/world.h"

namespace vellmark::sim {

namespace {
constexpr std::size_t kFirstBlockKey = 0x0807;
constexpr std::size_t kLastBlockKey = 0xEDED;
}  // namespace

std::vector<SavedActorBlock> planeBlocks(const SavedCellPlanes& p) {
  std::vector<SavedActorBlock> out;
  for (std::size_t k = kFirstBlockKey; k <= kLastBlockKey; ++k) {
    if (p.Dynamic[k] > 15)
      out.push_back({static_cast<std::uint16_t>(k), p.Dynamic[k], p.Static[k]});
  }
  return out;
}

void rebuildBlocks(World& w) {
  if (w.savedCellPlanes && w.savedMotion) w.savedMotion->Blocks = planeBlocks(*w.savedCellPlanes);
}

}  // namespace vellmark::sim
