#include "sim/stride.h"

#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "sim/heading.h"
#include "sim/steprate.h"

namespace vellmark::sim {

void retainStride(Entity& e, std::int32_t from_x, std::int32_t from_y, std::int32_t to_x,
                  std::int32_t to_y, std::uint8_t rate) {
  const std::int64_t dx = std::int64_t{to_x} - from_x, dy = std::int64_t{to_y} - from_y;
  const std::int32_t s = axisStep(rate, dx != 0 && dy != 0);
  NativeStride& st = e.Stride;
  st.Present = true;
  st.FromX = from_x;
  st.FromY = from_y;
  st.ToX = to_x;
  st.ToY = to_y;
  st.Rate = rate;
  st.StepX = exact::wrapInt8(dx * s);
  st.StepY = exact::wrapInt8(dy * s);
  st.Direction = directionOf(dx, dy).value_or(0);
}

FinePoint finePoint(const NativeStride& s, std::int64_t elapsed, std::int64_t total) {
  if (elapsed >= total) return {256 * std::int64_t{s.ToX} + 128, 256 * std::int64_t{s.ToY} + 128};
  FinePoint p{256 * std::int64_t{s.FromX} + 128, 256 * std::int64_t{s.FromY} + 128};
  const bool corner_rule = s.Direction == 1 || s.Direction == 5;
  for (std::int64_t i = 0; i < elapsed; ++i) {
    p.x += s.StepX;
    p.y += s.StepY;
    // The game nudges a diagonal point that lands on a cell corner back across the column edge.
    if (corner_rule && p.x % 256 == 0 && p.y % 256 == 0) p.x -= 1;
  }
  return p;
}

bool committed(const NativeStride& s, std::int64_t elapsed, std::int64_t total) {
  const FinePoint p = finePoint(s, elapsed, total);
  if (s.StepY != 0) return (p.y >> 8) != s.FromY;
  return (p.x >> 8) != s.FromX;
}

Cell StepCell(const Entity& e) {
  if (e.Stride.Present && e.Transit != 0) return Cell{e.Stride.ToX, e.Stride.ToY};
  return Cell{e.X, e.Y};
}

std::optional<Error> strideFault(const Entity& e) {
  const NativeStride& s = e.Stride;
  if (!s.Present) {
    if (s != NativeStride{}) return Error("absent native stride carries state");
    return std::nullopt;
  }
  if (!Alive(e) || e.TransitTotal == 0 || e.Transit >= e.TransitTotal) {
    return Error("native stride lacks a living valid transit");
  }
  const bool at_to = e.X == s.ToX && e.Y == s.ToY;
  const bool at_from = e.X == s.FromX && e.Y == s.FromY;
  if ((!at_to && !at_from) ||
      (at_from && !at_to && committed(s, e.TransitTotal - e.Transit, e.TransitTotal))) {
    return Error("native stride logical cell differs from actor position");
  }
  const std::int64_t dx = std::int64_t{s.ToX} - s.FromX, dy = std::int64_t{s.ToY} - s.FromY;
  if (dx < -1 || dx > 1 || dy < -1 || dy > 1 || (dx == 0 && dy == 0)) {
    return Error("native stride endpoints are not adjacent");
  }
  const StepOffset off = directionOffset(s.Direction);
  if (s.Direction > 7 || off.dx != dx || off.dy != dy) {
    return Error("native stride direction differs from its endpoints");
  }
  if (s.Rate == 0 || s.Rate > 63) {
    return gofmt::errorf("native stride rate %d is outside the native rate law", int{s.Rate});
  }
  const bool diagonal = dx != 0 && dy != 0;
  const std::int64_t step = axisStep(s.Rate, diagonal);
  const bool exact_steps = s.StepX == dx * step && s.StepY == dy * step;
  const bool slow_diagonal = diagonal && s.Rate == 1 && s.StepX == dx && s.StepY == dy;
  if (!exact_steps && !slow_diagonal) {
    return Error("native stride axis steps differ from its accepted rate");
  }
  if (e.TransitTotal != stepTicks(s.Rate, diagonal)) {
    return Error("native stride duration differs from its accepted axis step");
  }
  return std::nullopt;
}

}  // namespace vellmark::sim
