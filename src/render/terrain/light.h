// Terrain light: the sun angle and sky light of a game minute, one light level per cell from
// the altitudes and the sun, the spread of a cell's corner levels over its pixels, and the
// shading of a colour by a level and a tint.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image/image.h"

namespace vellmark::terrain {

// Added to red, green and blue before shading.
using Tint = std::array<std::uint8_t, 3>;

// The sun angle when the day cycle is off: a quarter turn's half to eight places.
inline constexpr double SunQuarter = 0.78539815;

struct Light {
  double Theta = 0;  // radians; negative in the morning, positive in the evening
  std::uint8_t Ambient = 0;
  std::uint8_t Range = 0;
  Tint SkyTint{};
  std::uint8_t ShroudObject = 0;
  std::uint8_t ShroudUnit = 0;
  friend bool operator==(const Light&, const Light&) = default;
};

// Levels run 0..95; 64 leaves a colour unchanged.
using LevelPlane = std::vector<std::uint8_t>;

std::uint64_t ClockMinute(std::uint64_t tick);
// Every 20 game minutes.
bool RelightDue(std::uint64_t tick);
Light SkyLight(std::uint64_t minute, bool cycle);
Light SunAt(std::uint64_t minute, bool cycle);
// One level per cell from signed 8-bit heights; none for bad sizes. Costly (a few
// transcendental calls a cell): callers compute it when the light changes, not each frame.
std::optional<LevelPlane> LevelGrid(std::span<const std::uint8_t> heights, std::int64_t width,
                                    std::int64_t height, const Light& light);
// Levels of cells (c, r), (c + 1, r), (c, r + 1), (c + 1, r + 1), clamped into the map.
std::array<std::uint8_t, 4> CornerLevels(std::span<const std::uint8_t> levels, std::int64_t width,
                                         std::int64_t height, std::int64_t column,
                                         std::int64_t row);
std::int64_t InterpRow(const std::array<std::uint8_t, 4>& corners, std::int64_t x, std::int64_t y,
                       std::int64_t n);
image::RGBA8 ShadeRGBA(image::RGBA8 c, std::int64_t level, Tint tint);
std::uint8_t ShadeChannel(std::uint8_t channel, std::uint8_t tint, std::int64_t level);
std::uint8_t TintChannel(std::uint8_t channel, std::uint8_t tint);
float ShadeScale(std::int64_t level);
std::int64_t clampLevel(std::int64_t level);

}  // namespace vellmark::terrain
