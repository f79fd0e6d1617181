// What the art loader and the renderer take from a class record: the frame layout of a unit
// class's sprite, frame timelines, and the install paths of palettes and portrait tiers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark::data {

// The order of the frames in a unit class's sprite: S single frames (one per stored facing),
// then the move, attack, dying and tail blocks of D stored directions each. Within a block the
// frame of direction d and phase p is base + slot * d + p.
struct UnitAnim {
  std::int64_t S = 0;
  std::int64_t D = 0;
  std::int64_t MoveBase = 0;
  std::int64_t AttackBase = 0;
  std::int64_t DyingBase = 0;
  std::int64_t TailBase = 0;
  std::int64_t MoveSlot = 0;
  std::int64_t MoveWind = 0;
  std::int64_t DyingSlot = 0;
  std::int64_t IdleSlot = 0;
  std::int64_t BoneSlot = 0;
  std::int64_t AttackSlot = 0;
  std::int64_t Total = 0;
  std::vector<int> MoveTrack;
  std::vector<int> IdleTrack;
  std::vector<int> AttackTrack;
  bool MoveOK = false;
  bool IdleOK = false;
  bool AttackOK = false;

  friend bool operator==(const UnitAnim&, const UnitAnim&) = default;
};

// A timeline holds at most this many frames; longer ones are cut (the game's own run to a few
// hundred).
inline constexpr std::size_t kMaxTimeline = 1 << 16;

// frame[i] repeated time[i] times for each i below the shorter list; times of 0 or less add
// nothing.
std::vector<int> Timeline(std::span<const std::int32_t> time, std::span<const std::int32_t> frame);

// The palette file of tier t beside a sprite base: ".../palette.pal" for tier 1,
// ".../paletteN.pal" above; empty for an empty base or a tier of 0 or less.
std::string palettePath(std::string_view base, int tier);

// "infowindow/<name>.bmp" for tier 1, "infowindow/<name><t>.bmp" for any other; empty for an
// empty name.
std::string PortraitTierPath(std::string_view name, int tier);

}  // namespace vellmark::data
