#include <algorithm>
#include <array>

#include "gofmt/gofmt.h"
#include "sim/movement_services.h"
#include "sim/savedstructures.h"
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
  // The game's own planes decide blocking unless every game-form structure was generated here.
  w.nativeStructurePlanes =
      w.hasSavedStructures && (w.savedStructures.empty() ||
                               std::ranges::any_of(w.savedStructures, [](const SavedStructure& s) {
                                 return !savedClassGenerated(s.Class);
                               }));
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

bool hasNativeStructurePlanes(const World& w) {
  return w.nativeStructurePlanes;
}

int structureBlocksCell(const World& w, std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || x > 0xFF || y > 0xFF) return 0;
  const std::int64_t index = structureSlotOf(w, static_cast<std::uint32_t>(x | y << 8));
  if (index < 0) return 0;
  const Structure& s = w.structures[static_cast<std::size_t>(index)];
  // The bit of the cell within the footprint, row-major, taken modulo 32 as the game does.
  const std::uint32_t bit =
      (static_cast<std::uint32_t>(x) +
       (static_cast<std::uint32_t>(y) - static_cast<std::uint32_t>(s.Row)) * s.Width -
       static_cast<std::uint32_t>(s.Col)) %
      32;
  return ((s.Blocking >> bit) & 1) != 0 ? 2 : 1;
}

bool RestoreStructureBlocking(World* w, std::span<const Structure> list) {
  if (w == nullptr || w->hasSavedStructures || list.size() != w->structures.size()) return false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Structure& a = w->structures[i];
    const Structure& b = list[i];
    if (a.ID != b.ID || a.Kind != b.Kind || a.Col != b.Col || a.Row != b.Row ||
        a.Width != b.Width || a.Height != b.Height || a.Attach != b.Attach) {
      return false;
    }
  }
  for (std::size_t i = 0; i < list.size(); ++i) w->structures[i].Blocking = list[i].Blocking;
  return true;
}

}  // namespace vellmark::sim

namespace vellmark::sim {

bool attackableStructure(const Structure& s) {
  return static_cast<std::int16_t>(s.Field42) > 0 && s.Width != 0 && s.Height != 0 &&
         (s.Attach & 1) != 0;
}

bool canAttackStructure(const World&, const Entity&, const Structure& s) {
  return attackableStructure(s);
}

Result<std::vector<Structure>> sortedStructures(std::vector<Structure> structures,
                                                bool partial_footprints) {
  std::ranges::stable_sort(structures, {}, &Structure::ID);
  for (std::size_t i = 0; i < structures.size(); ++i) {
    const Structure& s = structures[i];
    if (i > 0 && structures[i - 1].ID == s.ID) {
      return errs::fail(gofmt::errorf("sim: duplicate structure id %d", s.ID));
    }
    if (!partial_footprints && (s.Width == 0) != (s.Height == 0)) {
      return errs::fail(gofmt::errorf("sim: structure %d has incomplete footprint %dx%d", s.ID,
                                      s.Width, s.Height));
    }
  }
  return structures;
}

Status DeclareStructures(World& w, std::span<const Structure> structures) {
  VM_TRY(std::vector<Structure> list,
         sortedStructures({structures.begin(), structures.end()}, w.hasSavedStructures));
  if (!w.game.structureOwners) {
    for (Structure& s : list) s.Owner = 0;
  }
  w.structures = std::move(list);
  rebuildStructureSlots(w);
  return {};
}

std::vector<StructureCellBinding> StructureOccupancy(const World& w) {
  std::vector<StructureCellBinding> out;
  out.reserve(w.structureSlots.size());
  for (const auto& [key, index] : w.structureSlots) {
    if (index < 0) continue;
    out.push_back(
        {static_cast<std::uint16_t>(key), w.structures[static_cast<std::size_t>(index)].ID});
  }
  return out;
}

std::optional<Structure> scriptStructure(const World& w, std::uint32_t id, bool wanted) {
  if (!wanted) return std::nullopt;
  const std::int64_t i = indexOfStructure(w.structures, id);
  if (i < 0) return std::nullopt;
  return w.structures[static_cast<std::size_t>(i)];
}

}  // namespace vellmark::sim

namespace vellmark::sim {

namespace {
constexpr std::array<std::uint16_t, 9> kPlainUseKinds = {15, 16, 28, 29, 34, 35, 66, 76, 77};

bool scriptedKind(std::uint16_t kind) {
  return kind >= 70 && kind <= 75;
}
}  // namespace

std::int32_t pointerSlot(const Structure& s) {
  return scriptedKind(s.Kind) ? s.UseAmount : 0;
}

PointerWordValue PointerWord(const Structure& s) {
  if (!scriptedKind(s.Kind)) return {};
  return {s.UseAmount > 0 ? static_cast<std::uint32_t>(s.UseAmount) : 0xFFFFFFFFu, true};
}

bool Usable(const Structure& s) {
  if (s.Width == 0 || s.Height == 0) return false;
  return pointerSlot(s) > 0 || std::ranges::find(kPlainUseKinds, s.Kind) != kPlainUseKinds.end();
}

}  // namespace vellmark::sim
