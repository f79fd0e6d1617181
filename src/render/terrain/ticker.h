// Time in ticks: the fixed-period accumulator that turns wall-clock microseconds into whole
// ticks, the nine speed settings and the 17-rung cadence ladder, and the water animation.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

namespace vellmark::terrain {

class Ticker {
 public:
  Ticker() = default;
  // A period <= 0 counts as 1; the carried microseconds and the count are kept.
  void SetPeriod(std::int64_t period);
  std::int64_t Period() const { return periodUS_; }
  std::uint32_t Count() const { return count_; }
  std::int64_t Remainder() const { return acc_; }
  // The whole ticks that elapsed.
  std::int64_t AdvanceMicros(std::int64_t us);
  void AdvanceOne() { ++count_; }
  void ResetPhase() { acc_ = 0; }
  void Restore(std::uint32_t count, std::int64_t acc);

 private:
  std::int64_t periodUS_ = 1;
  std::int64_t acc_ = 0;
  std::uint32_t count_ = 0;
};

Ticker NewTicker(std::int64_t period);

std::int64_t ClampSpeedIndex(std::int64_t i);
std::int64_t TicksPerSecond(std::int64_t i);
std::int64_t TickMillis(std::int64_t i);
std::int64_t SpeedIndexPeriod(std::int64_t i);
std::int64_t ClampRate(std::int64_t rate);
std::int64_t RatePeriod(std::int64_t rate);
std::int64_t RateOf(std::int64_t period);
std::int64_t ClampCadenceRung(std::int64_t rung);
std::int64_t CadencePeriod(std::int64_t rung);
// The first rung whose period is at most the given one; 16 when none is.
std::int64_t CadenceRung(std::int64_t period);
// The speed setting whose rung has exactly this period.
std::pair<std::int64_t, bool> SpeedIndexOf(std::int64_t period);

std::int64_t WaterPhase(std::uint32_t count, std::int64_t group, std::int64_t column,
                        std::int64_t row);
struct AnimatedTile {
  std::int64_t Slot = 0;
  std::int64_t SubCell = 0;
  bool Animated = false;
  friend bool operator==(const AnimatedTile&, const AnimatedTile&) = default;
};
// Water cells cycle through the four water groups, one every 4 ticks, each cell in its own
// phase.
AnimatedTile ResolveAnimated(std::uint16_t word, std::int64_t column, std::int64_t row,
                             std::uint32_t count);

}  // namespace vellmark::terrain
