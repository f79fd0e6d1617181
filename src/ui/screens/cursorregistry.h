// The pointer's cursors: the fixed table of the 28 cursor slots with their files, formats,
// frame periods and per-game hot spots, and the registry of loaded slots by name.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "image/image.h"

namespace vellmark::screens {

// 0 a .16a sprite (palette, then index, coverage and painted flag a pixel); 1 a .256 sprite.
using CursorFormat = int;
inline constexpr CursorFormat kCursor16A = 0;
inline constexpr CursorFormat kCursor256 = 1;

// Milliseconds a frame of a cursor that never changes frame.
inline constexpr std::int64_t kStillCursorPeriod = 2000000000;

struct CursorRegistration {
  std::string_view name;
  std::string_view path;  // below "graphics/"
  CursorFormat format = kCursor16A;
  std::int64_t periodMillis = 0;
};

inline constexpr std::size_t kCursorCount = 28;
// The slot order is fixed: the attack cursor is slot 3.
inline constexpr std::size_t kAttackCursorSlot = 3;
const std::array<CursorRegistration, kCursorCount>& cursorTable();

// The picture pixel that sits on the pointer position.
struct HotSpot {
  int X = 0;
  int Y = 0;
  friend bool operator==(const HotSpot&, const HotSpot&) = default;
};
// The 28 hot spots of a game in table order: the second game's for "kes2", else the first's.
const std::array<HotSpot, kCursorCount>& cursorHotspots(std::string_view game);

struct CursorSlot {
  std::string Name;
  std::vector<image::RGBA> Frames;
  HotSpot Hotspot;
  std::int64_t FrameCount = 0;
  std::int64_t PeriodMillis = 0;
};

struct CursorRegistry {
  std::vector<CursorSlot> Slots;  // one per table row, in table order
  std::map<std::string, std::size_t, std::less<>> byName;

  // The slot of a name, or null.
  const CursorSlot* Find(std::string_view name) const;
};

// The registry of filled slots, with every slot findable by its name.
CursorRegistry newCursorRegistry(std::vector<CursorSlot> slots);

}  // namespace vellmark::screens
