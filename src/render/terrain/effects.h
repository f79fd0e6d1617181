// Effect sprites (spell and projectile pictures, smoke trails) and the marks drawn around units
// held by an effect program: rings, sparks and the turning shield.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "image/image.h"
#include "render/terrain/art.h"

namespace vellmark::terrain {

struct EffectFrame {
  std::shared_ptr<const StaticFrame> Boundary;
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  std::vector<image::RGBA8> Pixels;
  image::RGBA RGBA() const;
};

struct EffectSheet {
  std::vector<EffectFrame> Frames;
  std::int64_t Phases = 0;
  std::int64_t RotationPhases = 1;
  bool Flip = false;
  std::int64_t Clock = 0;
  std::int64_t CenterX = 0;
  std::int64_t CenterY = 0;
};

struct EffectSet {
  std::optional<std::map<std::int64_t, bool>> Pictures;
  std::optional<std::map<std::int64_t, bool>> Homing;
  std::optional<std::map<std::int64_t, bool>> Unpaletted;
  std::map<std::int64_t, EffectSheet> Sheets;
  std::array<std::shared_ptr<const EffectSheet>, 2> Smoke;
};

struct EffectMark {
  std::int64_t DX = 0;
  std::int64_t DY = 0;
  std::int64_t Depth = 0;  // toward the back of the scene: behind the unit when >= 1
  std::int64_t Record = 0;
  std::int64_t Phase = 0;
  friend bool operator==(const EffectMark&, const EffectMark&) = default;
};

// A 1 x 1 transparent picture for an absent or empty frame.
image::RGBA FrameRGBA(const EffectFrame* f);
const EffectFrame* Frame(const EffectSheet* s, std::int64_t index);
const EffectSheet* SmokeSheet(const EffectSet* s, std::int64_t index);
const EffectSheet* Sheet(const EffectSet* s, std::int64_t picture);
bool Homes(const EffectSet* s, std::int64_t picture);
bool Smokes(const EffectSet* s, std::int64_t picture);
bool HasPicture(const EffectSet* s, std::int64_t picture);

// The largest unit size, in cells, that marks are drawn for; larger sizes from the tables are
// drawn at this size.
inline constexpr std::int64_t MaxMarkSize = 8;
std::vector<EffectMark> EffectMarkRecords(std::int64_t program, std::int64_t picture,
                                          std::uint16_t counter, std::int64_t size);

namespace detail {
std::vector<std::pair<std::int64_t, std::int64_t>> sampledCircle(std::int64_t radius,
                                                                 std::int64_t period);
std::int64_t sweepValue(std::int64_t s, std::int64_t t);
}  // namespace detail

}  // namespace vellmark::terrain
