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
  std::vector<std::pair<std::uint32_t, std::int32_t>> slots;
  auto set = [&](std::uint32_t key, std::int64_t index) {
    const auto at =
        std::lower_bound(slots.begin(), slots.end(), key,
                         [](const auto& slot, std::uint32_t k) { return slot.first < k; });
    if (at != slots.end() && at->first == key) {
      at->second = static_cast<std::int32_t>(index);
    } else {
      slots.insert(at, {key, static_cast<std::int32_t>(index)});
    }
  };
  if (w.hasSavedStructures) {
    // A later cell of one key overwrites an earlier one.
    for (const SavedStructureCell& c : w.savedStructureCells) {
      if (c.HasStructure) set(c.Cell, indexOfStructure(w.structures, c.ID));
    }
  } else {
    for (std::size_t i = 0; i < w.structures.size(); ++i) {
      const Structure& s = w.structures[i];
      if (s.Attach == 0) continue;
      bool contested = false;
      for (std::uint32_t j = 0; j < s.Height && !contested; ++j) {
        for (std::uint32_t k = 0; k < s.Width; ++k) {
          const std::uint32_t bit = s.Width * j + k;
          if (bit >= 32 || ((s.Attach >> bit) & 1) == 0) continue;
          // Keys are 16-bit, as the game computes them.
          const auto key =
              static_cast<std::uint16_t>(((static_cast<std::uint32_t>(s.Row) + j) << 8) +
                                         static_cast<std::uint32_t>(s.Col) + k);
          // The first structure keeps a contested cell; this one claims no more.
          if (std::ranges::binary_search(slots, key, {},
                                         [](const auto& slot) { return slot.first; })) {
            contested = true;
            break;
          }
          set(key, static_cast<std::int64_t>(i));
        }
      }
    }
  }
  w.structureSlots = std::move(slots);
}

std::int64_t structureSlotOf(const World& w, std::uint32_t key) {
  const auto& slots = w.structureSlots;
  const auto at =
      std::lower_bound(slots.begin(), slots.end(), key,
                       [](const auto& slot, std::uint32_t k) { return slot.first < k; });
  if (at == slots.end() || at->first != key) return -1;
  return at->second;
}

}  // namespace vellmark::sim
