#include "sim/creatureaim.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "sim/facing.h"
#include "sim/occupancy.h"
#include "sim/spellarms.h"
#include "sim/spellformula.h"
#include "sim/tables.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::array<CellStep, 8> kDefaultSteps = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

std::int64_t chebyshev(const Entity& a, const Entity& b) {
  return std::max(std::llabs(std::int64_t{a.X} - b.X), std::llabs(std::int64_t{a.Y} - b.Y));
}

}  // namespace

CreatureAim creatureAim(const World& w, std::uint32_t spell) {
  const CreatureAimProfile& p = w.game.creatureAim;
  if (!p.aims.empty()) return spell < p.aims.size() ? p.aims[spell] : CreatureAim{0};
  const std::uint32_t arm = SpellArmOf(w, spell);
  if (arm > 0xFFFF) return 0;
  return armRow(static_cast<std::uint16_t>(arm)).creatureAim;
}

std::pair<std::int32_t, std::int32_t> creatureStepCell(const World& w, std::size_t caster,
                                                       std::size_t victim) {
  const CreatureAimProfile& p = w.game.creatureAim;
  const std::int32_t heading = headingBetween(w, caster, victim);
  const std::span<const CellStep> steps =
      p.stepOffsets.size() == 8 ? p.stepOffsets : std::span<const CellStep>(kDefaultSteps);
  const CellStep step = steps[static_cast<std::size_t>((heading & 0xFF) / 32)];
  const Entity& c = w.entities[caster];
  std::int32_t x = c.X + step.x;
  std::int32_t y = c.Y + step.y;
  if (p.stepEdge == 0) {
    x = std::clamp(x, 0, std::max(w.bounds.Width - 1, 0));
    y = std::clamp(y, 0, std::max(w.bounds.Height - 1, 0));
    return {x, y};
  }
  // The packed cell word wraps an off-map step round to the far side.
  const auto word = static_cast<std::uint16_t>((static_cast<std::uint32_t>(y) << 8) |
                                               static_cast<std::uint32_t>(x));
  return {word & 0xFF, word >> 8};
}

CastAim creatureScanCell(const World& w, std::size_t caster, std::size_t victim) {
  const Entity& c = w.entities[caster];
  const Entity& v = w.entities[victim];
  const CreatureAimProfile& p = w.game.creatureAim;
  if (chebyshev(c, v) <= p.scanBeyond) return {};
  const std::uint8_t mask = p.scanMasks[c.Domain < 3 ? c.Domain : 0];
  const std::array<std::uint8_t, 1> masks{mask};
  for (std::int32_t y = v.Y - 1; y <= v.Y + 1; ++y) {
    for (std::int32_t x = v.X - 1; x <= v.X + 1; ++x) {
      if (!terrainOpenSize(w, c.Domain, c.TokenSize, x, y, masks)) continue;
      if (x == 0 && y == 0) return {};
      return CastAim{.X = x, .Y = y, .AtCell = true, .Ok = true};
    }
  }
  return {};
}

CastAim creatureAimOperands(const World& w, std::size_t caster, EntityID victim,
                            std::uint32_t spell) {
  const std::int64_t v = indexOfEntity(w.entities, victim);
  if (v < 0) return {};
  const auto vi = static_cast<std::size_t>(v);
  const Entity& c = w.entities[caster];
  const Entity& ve = w.entities[vi];
  switch (creatureAim(w, spell)) {
    case 1:
      return CastAim{.Target = ve.ID, .X = ve.X, .Y = ve.Y, .Ok = true};
    case 2:
      return CastAim{.Target = c.ID, .X = c.X, .Y = c.Y, .Ok = true};
    case 3:
      return CastAim{.X = ve.X, .Y = ve.Y, .AtCell = true, .Ok = true};
    case 4: {
      const auto [x, y] = creatureStepCell(w, caster, vi);
      return CastAim{.X = x, .Y = y, .AtCell = true, .Ok = true};
    }
    case 5:
      return creatureScanCell(w, caster, vi);
    default:
      return {};
  }
}

CastAim victimAimOperands(const World& w, EntityID victim) {
  const std::int64_t v = indexOfEntity(w.entities, victim);
  if (v < 0) return {};
  const Entity& ve = w.entities[static_cast<std::size_t>(v)];
  return CastAim{.Target = ve.ID, .X = ve.X, .Y = ve.Y, .Ok = true};
}

}  // namespace vellmark::sim
