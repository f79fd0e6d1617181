#include "sim/steprate.h"

#include "exact/exact.h"

namespace vellmark::sim {

std::int32_t rateOf(std::uint8_t slope_row, bool non_ground, std::int32_t multiplier,
                    std::int32_t speed, std::int32_t cost_from, std::int32_t cost_to,
                    std::int32_t height_from, std::int32_t height_to) {
  std::int64_t v = 0;
  if (non_ground) {
    v = speed;
  } else {
    const std::int64_t a = std::int64_t{speed} * multiplier;
    const std::int64_t s =
        exact::clamp<std::int64_t>(exact::wrapInt8(std::int64_t{height_from} - height_to), -32, 32);
    // Right shifts of negative values are arithmetic in C++20 and later.
    if (slope_row == 1 && s < 0) {
      v = a - ((-s * a) >> 6);
    } else {
      v = a + ((a * s) >> 6);
    }
    std::int64_t divisor = ((std::int64_t{cost_from} + cost_to) & 0xFF) / 2;
    if (divisor == 0) divisor = 8;
    v /= divisor;
  }
  return static_cast<std::int32_t>(exact::clamp<std::int64_t>(v, 1, 63));
}

}  // namespace vellmark::sim
