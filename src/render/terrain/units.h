// Units and sacks on the map: which frame of a unit's sheet shows for its facing and action,
// its palette tier and owner colours, and where unit and sack sprites are placed.
#pragma once

#include <cstdint>
#include <utility>

#include "render/terrain/art.h"
#include "render/terrain/placement.h"

namespace vellmark::terrain {

struct FrameChoice {
  std::int64_t Frame = 0;
  bool Mirror = false;
  bool Found = true;
  friend bool operator==(const FrameChoice&, const FrameChoice&) = default;
};

FrameChoice selectUnitFrame(std::int64_t count, bool walking, std::int64_t dir16, std::int64_t dir8,
                            std::int64_t idlePhase, std::int64_t odometer, const UnitAnim& a);
FrameChoice SelectDeathFrame(std::int64_t count, std::int64_t dir8, std::int64_t ticksSinceDeath,
                             const UnitAnim& a);
FrameChoice SelectAttackFrame(std::int64_t count, std::int64_t dir8, std::int64_t step,
                              const UnitAnim& a);
// The frame list of a palette tier (1 first); the sheet itself for other tiers.
const FrameList& TierFrames(const UnitClass* c, std::int64_t tier);
const StaticFrame* BoundaryOf(const UnitClass* c, const StaticFrame* f);
const Palette* OwnerPalette(const UnitSet* set, const UnitClass* c, std::uint32_t owner);

std::pair<StaticPlacement, bool> UnitPlace(std::int64_t column, std::int64_t row,
                                           const UnitClass* c, const StaticFrame* f, bool mirror,
                                           std::int64_t lift, std::int64_t originY);
std::pair<StaticPlacement, bool> SackPlace(std::int64_t column, std::int64_t row,
                                           const StaticFrame* f, std::int64_t lift,
                                           std::int64_t originY);
// This tick's share of a move by (dx, dy) cells over n ticks, in 1/256 of a cell.
std::int64_t WalkAdvance(std::int64_t dx, std::int64_t dy, std::int64_t n, std::int64_t i);

}  // namespace vellmark::terrain
