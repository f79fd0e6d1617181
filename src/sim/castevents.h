// The casting code's records of a tick: cast events, area paints and projectile phases, each
// appended to the step's cast observation; nothing is recorded without an observer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct CastObservation;
struct SpellRule;
struct CellEffect;

// An admitted cast at a unit (`at_cell` false) or a cell.
void recordAdmission(const World& w, CastObservation* obs, std::size_t caster, EntityID target,
                     bool at_cell, std::int32_t to_x, std::int32_t to_y, const SpellRule& row);
// A spell released at a unit from (from_x, from_y).
void recordFrom(const World& w, CastObservation* obs, std::size_t caster, std::size_t target,
                bool weapon, std::int32_t from_x, std::int32_t from_y, const SpellRule& row);
// The same from the caster's own cell.
void record(const World& w, CastObservation* obs, std::size_t caster, std::size_t target,
            bool weapon, const SpellRule& row);
// Cells an area effect painted, as cell words (X in the low byte, Y in the high byte).
void recordPaint(const World& w, CastObservation* obs, std::span<const std::uint16_t> cells,
                 const CellEffect& effect);

// What the phase report reads of a game-form projectile; positions in 1/256 cell.
struct ProjectileView {
  std::uint16_t ID = 0;
  std::int32_t Picture = 0;
  std::int32_t ActionPhase = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
};
void recordProjectilePhase(const World& w, CastObservation* obs, const ProjectileView& projectile,
                           std::uint32_t driver_owner);

struct CastContinuations {
  std::size_t Book = 0;
  std::size_t Scroll = 0;
  std::size_t Script = 0;
  friend bool operator==(const CastContinuations&, const CastContinuations&) = default;
};
CastContinuations NativeCastContinuations(const World& w);

}  // namespace vellmark::sim
