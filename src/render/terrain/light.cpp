#include "render/terrain/light.h"

#include <algorithm>
#include <cmath>

#include "exact/exact.h"

namespace vellmark::terrain {

namespace {

constexpr Light kDay{0, 14, 32, {0, 0, 0}, 4, 2};
constexpr Light kNight{0, 32, 8, {0, 12, 48}, 8, 4};
constexpr double kSixth = 0.5235987755982989;

std::uint8_t ramp(int a, int b, int r) {
  return static_cast<std::uint8_t>(a + (b - a) * r / 120);
}

double SunAngle(std::uint64_t minute, bool cycle) {
  if (!cycle) return SunQuarter;
  const std::uint64_t m = minute % 1440;
  if (m < 720) return -SunQuarter + static_cast<double>(m) * 0.0021816615277777777;
  if (m < 960) return SunQuarter;
  if (m < 1200) return SunQuarter - static_cast<double>(m % 240) * 0.006544984583333333;
  return -SunQuarter;
}

}  // namespace

std::uint64_t ClockMinute(std::uint64_t tick) {
  return tick / 16;
}

bool RelightDue(std::uint64_t tick) {
  return tick % 16 == 0 && (tick / 16) % 20 == 0;
}

Light SkyLight(std::uint64_t minute, bool cycle) {
  const std::uint64_t m = minute % 1440;
  const std::uint64_t hour = ((m + 360) / 60) % 24;
  if (!cycle || (hour >= 6 && hour <= 17)) return kDay;
  const int r = static_cast<int>(m % 120);
  if (hour == 18 || hour == 19) {
    return Light{0, ramp(14, 24, r), ramp(32, 20, r), {ramp(0, 24, r), 0, ramp(0, 8, r)}, 6, 3};
  }
  if (hour == 20 || hour == 21) {
    return Light{
        0, ramp(24, 32, r), ramp(20, 8, r), {ramp(24, 0, r), ramp(0, 12, r), ramp(8, 48, r)}, 6, 3};
  }
  if (hour >= 22 || hour <= 1) return kNight;
  if (hour == 2 || hour == 3) {
    return Light{0, ramp(32, 28, r), ramp(8, 20, r), {ramp(0, 24, r), 12, ramp(48, 0, r)}, 6, 3};
  }
  return Light{0, ramp(28, 14, r), ramp(20, 32, r), {ramp(24, 0, r), ramp(12, 0, r), 0}, 6, 3};
}

Light SunAt(std::uint64_t minute, bool cycle) {
  Light l = SkyLight(minute, cycle);
  l.Theta = SunAngle(minute, cycle);
  return l;
}

std::optional<LevelPlane> LevelGrid(std::span<const std::uint8_t> heights, std::int64_t W,
                                    std::int64_t H, const Light& light) {
  if (W <= 0 || H <= 0) return std::nullopt;
  if (static_cast<unsigned __int128>(W) * static_cast<unsigned __int128>(H) > heights.size()) {
    return std::nullopt;
  }
  auto A = [&](std::int64_t x, std::int64_t y) {
    return static_cast<double>(
        static_cast<std::int8_t>(heights[static_cast<std::size_t>(y * W + x)]));
  };
  const double theta = std::fabs(light.Theta);
  const double base = light.Range / 2 + light.Ambient + 32;
  const double t = std::tan(theta);
  const double k = 32 / std::cos(theta);
  const double range = light.Range;
  auto F = [&](double d) {
    const double v = base - range * std::sin(kSixth - std::atan2(d, k));
    if (std::isnan(v) || v < 0) return 0.0;
    return v > 95 ? 95.0 : v;
  };
  LevelPlane out(static_cast<std::size_t>(W * H));
  for (std::int64_t r = 0; r < H; ++r) {
    const std::int64_t below = std::min(r + 1, H - 1);
    const std::int64_t p = std::max<std::int64_t>(r - 1, 0);
    for (std::int64_t c = 0; c < W; ++c) {
      const double h = A(c, r);
      const double s = A(c, below);
      double E = 0;
      if (light.Theta >= 0) {
        E = s - (s - A(std::max<std::int64_t>(c - 1, 0), below)) * t;
      } else {
        E = s + (A(std::min(c + 1, W - 1), below) - s) * t;
      }
      double N = 0;
      if (r == 1) {
        // Row 1 leans its north sample toward the next column, as the game's light does.
        N = A(c, 0) + (A(std::min(c + 1, W - 1), 0) - A(c, 0)) * t;
      } else {
        N = A(c, p) - (A(c, p) - A(std::max<std::int64_t>(c - 1, 0), p)) * t;
      }
      const double level = (F(E - h) + F(h - N)) * 0.5;
      out[static_cast<std::size_t>(r * W + c)] =
          static_cast<std::uint8_t>(exact::truncateOr<int>(level, 0));
    }
  }
  return out;
}

std::array<std::uint8_t, 4> CornerLevels(std::span<const std::uint8_t> levels, std::int64_t W,
                                         std::int64_t H, std::int64_t column, std::int64_t row) {
  if (W <= 0 || H <= 0 ||
      static_cast<unsigned __int128>(W) * static_cast<unsigned __int128>(H) > levels.size()) {
    return {};
  }
  auto at = [&](std::int64_t c, std::int64_t r) {
    c = std::clamp<std::int64_t>(c, 0, W - 1);
    r = std::clamp<std::int64_t>(r, 0, H - 1);
    return levels[static_cast<std::size_t>(r * W + c)];
  };
  const std::int64_t c = std::clamp<std::int64_t>(column, 0, W - 1);
  const std::int64_t r = std::clamp<std::int64_t>(row, 0, H - 1);
  return {at(c, r), at(c + 1, r), at(c, r + 1), at(c + 1, r + 1)};
}

std::int64_t InterpRow(const std::array<std::uint8_t, 4>& q, std::int64_t x, std::int64_t y,
                       std::int64_t n) {
  if (n <= 0) return q[0];
  const double fx = static_cast<double>(x) / static_cast<double>(n);
  const double fy = static_cast<double>(y) / static_cast<double>(n);
  const double top = q[0] * (1 - fx) + q[1] * fx;
  const double bottom = q[2] * (1 - fx) + q[3] * fx;
  return exact::truncateOr<std::int64_t>(top * (1 - fy) + bottom * fy, 0);
}

std::int64_t clampLevel(std::int64_t level) {
  return std::clamp<std::int64_t>(level, 0, 95);
}

std::uint8_t ShadeChannel(std::uint8_t channel, std::uint8_t tint, std::int64_t level) {
  const std::int64_t l = clampLevel(level);
  return static_cast<std::uint8_t>(std::min<std::int64_t>(255, (96 - l) * (channel + tint) / 32));
}

std::uint8_t TintChannel(std::uint8_t channel, std::uint8_t tint) {
  return static_cast<std::uint8_t>(std::min(255, channel + tint));
}

image::RGBA8 ShadeRGBA(image::RGBA8 c, std::int64_t level, Tint tint) {
  return {ShadeChannel(c.r, tint[0], level), ShadeChannel(c.g, tint[1], level),
          ShadeChannel(c.b, tint[2], level), 255};
}

float ShadeScale(std::int64_t level) {
  return static_cast<float>(96 - clampLevel(level)) * 0.03125f;
}

}  // namespace vellmark::terrain
