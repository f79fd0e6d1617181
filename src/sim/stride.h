// Strides: a unit crosses from one cell centre to the next in fixed fine steps a tick, and its
// logical cell switches as soon as its fine point leaves the origin cell.
#pragma once

#include <cstdint>
#include <optional>

#include "errs/errs.h"
#include "sim/world.h"

namespace vellmark::sim {

struct FinePoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
  bool operator==(const FinePoint&) const = default;
};

// Stores a new stride from one cell to an adjacent one at `rate`.
void retainStride(Entity& e, std::int32_t from_x, std::int32_t from_y, std::int32_t to_x,
                  std::int32_t to_y, std::uint8_t rate);
// The fine point after `elapsed` of `total` sub-steps.
FinePoint finePoint(const NativeStride& s, std::int64_t elapsed, std::int64_t total);
// Whether the fine point has left the origin cell along the moving axis.
bool committed(const NativeStride& s, std::int64_t elapsed, std::int64_t total);
// The stride's target while one is in flight, else the unit's cell.
Cell StepCell(const Entity& e);
std::optional<Error> strideFault(const Entity& e);

}  // namespace vellmark::sim
