#include "render/terrain/ticker.h"

#include <algorithm>

#include "render/terrain/tileset.h"

namespace vellmark::terrain {

namespace {

constexpr std::array<std::int64_t, 9> kSpeeds = {8, 10, 12, 14, 16, 20, 24, 28, 32};

std::array<std::int64_t, 17> buildCadenceLadder() {
  std::array<std::int64_t, 17> l{};
  for (std::int64_t k = 0; k < 3; ++k) l[static_cast<std::size_t>(k)] = RatePeriod(8 >> (3 - k));
  for (std::int64_t k = 3; k < 12; ++k) l[static_cast<std::size_t>(k)] = SpeedIndexPeriod(k - 3);
  for (std::int64_t k = 12; k < 17; ++k) {
    l[static_cast<std::size_t>(k)] = RatePeriod(std::int64_t{32} << (k - 11));
  }
  return l;
}

const std::array<std::int64_t, 17>& ladder() {
  static const std::array<std::int64_t, 17> l = buildCadenceLadder();
  return l;
}

}  // namespace

void Ticker::SetPeriod(std::int64_t period) {
  periodUS_ = period <= 0 ? 1 : period;
}

std::int64_t Ticker::AdvanceMicros(std::int64_t us) {
  if (us <= 0) return 0;
  // The carry stays below the period, so the sum cannot wrap unless us itself is near the top.
  const std::int64_t room = INT64_MAX - acc_;
  acc_ += std::min(us, room);
  const std::int64_t n = acc_ / periodUS_;
  acc_ -= n * periodUS_;
  count_ += static_cast<std::uint32_t>(static_cast<std::uint64_t>(n));
  return n;
}

void Ticker::Restore(std::uint32_t count, std::int64_t acc) {
  count_ = count;
  acc_ = acc;
}

Ticker NewTicker(std::int64_t period) {
  Ticker t;
  t.SetPeriod(period);
  return t;
}

std::int64_t ClampSpeedIndex(std::int64_t i) {
  return std::clamp<std::int64_t>(i, 0, 8);
}

std::int64_t TicksPerSecond(std::int64_t i) {
  return kSpeeds[static_cast<std::size_t>(ClampSpeedIndex(i))];
}

std::int64_t TickMillis(std::int64_t i) {
  return 1000 / TicksPerSecond(i);
}

std::int64_t SpeedIndexPeriod(std::int64_t i) {
  return TickMillis(i) * 1000;
}

std::int64_t ClampRate(std::int64_t rate) {
  return std::clamp<std::int64_t>(rate, 1, 1024);
}

std::int64_t RatePeriod(std::int64_t rate) {
  return 1000000 / ClampRate(rate);
}

std::int64_t RateOf(std::int64_t period) {
  return ClampRate(1000000 / std::max<std::int64_t>(period, 1));
}

std::int64_t ClampCadenceRung(std::int64_t rung) {
  return std::clamp<std::int64_t>(rung, 0, 16);
}

std::int64_t CadencePeriod(std::int64_t rung) {
  return ladder()[static_cast<std::size_t>(ClampCadenceRung(rung))];
}

std::int64_t CadenceRung(std::int64_t period) {
  for (std::size_t k = 0; k < 17; ++k) {
    if (ladder()[k] <= period) return static_cast<std::int64_t>(k);
  }
  return 16;
}

std::pair<std::int64_t, bool> SpeedIndexOf(std::int64_t period) {
  const std::int64_t k = CadenceRung(period);
  if (k >= 3 && k <= 11 && ladder()[static_cast<std::size_t>(k)] == period) return {k - 3, true};
  return {0, false};
}

std::int64_t WaterPhase(std::uint32_t count, std::int64_t group, std::int64_t column,
                        std::int64_t row) {
  // Unsigned arithmetic: only the low two bits matter, and nothing here may overflow.
  const std::uint64_t v =
      (static_cast<std::uint64_t>(count) >> 2) + static_cast<std::uint64_t>(group) +
      static_cast<std::uint64_t>(row) * (static_cast<std::uint64_t>(column) + 1);
  return static_cast<std::int64_t>(v & 3);
}

AnimatedTile ResolveAnimated(std::uint16_t word, std::int64_t column, std::int64_t row,
                             std::uint32_t count) {
  const detail::TileParts p = detail::splitTileWord(word);
  if (!IsWaterGroup(p.Group)) return AnimatedTile{4 * p.Group + p.Strip, p.SubCell, false};
  return AnimatedTile{32 + 4 * WaterPhase(count, p.Group, column, row) + p.Strip, p.SubCell, true};
}

}  // namespace vellmark::terrain
