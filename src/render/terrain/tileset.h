// Terrain tiles: the install's paletted strips of 32 x 32 tiles loaded into a tileset of 128
// slots and the dirt overlay, the tile words of the map grid, and the blits of paletted sprite
// frames into RGBA pictures, plain or lit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "image/image.h"
#include "render/terrain/art.h"
#include "render/terrain/light.h"
#include "vfs/source.h"

namespace vellmark::terrain {

inline constexpr int TileSize = 32;
inline constexpr int MaxStripFrames = 14;

struct Strip {
  std::vector<image::Paletted> SubCells;  // 32 x 32 each, top of the source first
};
using StripPtr = std::shared_ptr<const Strip>;

struct Tileset {
  std::array<StripPtr, 128> Slots;  // slot s belongs to tile group s / 4
  StripPtr Dirt;
  std::int64_t Loaded = 0;
  std::vector<std::string> Missing;
};

using vfs::EntrySource;

// Never fails: strips that cannot be read leave their slot empty and their name in Missing.
Tileset LoadTileset(const EntrySource* src);
Result<Strip> ReadStrip(std::span<const std::uint8_t> bytes);
Result<Strip> SliceStrip(const image::Paletted* pic);
// A copy keeping only the groups whose bit is set; none for an absent tileset.
std::optional<Tileset> Admit(const Tileset* t, std::uint32_t mask);
const Strip* Slot(const Tileset* t, std::int64_t index);
const image::Paletted* SubCell(const Strip* s, std::int64_t index);

std::string TilePath(std::int64_t file, std::int64_t index);
std::int64_t SlotIndex(std::int64_t file, std::int64_t index);
bool SlotAdmitted(std::uint32_t mask, std::int64_t slot);
std::string GroupStripPath(std::int64_t group, std::int64_t strip);
struct GroupStrip {
  std::int64_t Group = 0;
  std::int64_t Strip = 0;
  bool Found = false;
  friend bool operator==(const GroupStrip&, const GroupStrip&) = default;
};
// The replaceable strip (groups 13 to 31) a mod file name stands for.
GroupStrip ModGroupStrip(std::string_view name);

inline constexpr std::uint16_t ImpassableBit = 0x2000;
std::vector<std::uint16_t> RenderTileWords(std::span<const std::uint16_t> words);
bool IsImpassable(std::uint16_t word);
bool IsWaterGroup(std::int64_t group);
struct TileRef {
  std::int64_t Slot = 0;
  std::int64_t SubCell = 0;
  bool Water = false;
  friend bool operator==(const TileRef&, const TileRef&) = default;
};
TileRef Resolve(std::uint16_t word);
std::int64_t DirtSubCell(std::int64_t column, std::int64_t row);

// The lit colour of one palette entry; level 8 with no tint keeps a colour frame's colour.
image::RGBA8 SpriteRGBA(image::RGBA8 c, std::int64_t level, bool grayscale, Tint tint);
void BlitStatic(image::RGBA* dst, const StaticFrame* f, std::int64_t x, std::int64_t y);
void BlitStaticLit(image::RGBA* dst, const StaticFrame* f, std::int64_t x, std::int64_t y,
                   std::int64_t level, Tint tint);
image::RGBA RGBALit(const StaticFrame* f, Tint tint, std::int64_t level);

namespace detail {
struct TileParts {
  std::int64_t Group = 0, Strip = 0, SubCell = 0;
};
TileParts splitTileWord(std::uint16_t word);
}  // namespace detail

}  // namespace vellmark::terrain
