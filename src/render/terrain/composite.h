// The whole ground of a map drawn on the CPU into one RGBA picture, cell by cell from the
// tileset, with the impassable overlay and per-pixel light, for headless frames and the editor.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "image/image.h"
#include "render/terrain/art.h"
#include "render/terrain/light.h"
#include "render/terrain/tileset.h"

namespace vellmark::terrain {

// The map as the renderer sees it.
struct Grid {
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  std::vector<std::uint16_t> Tiles;     // tile words with the impassable bit cleared
  std::vector<std::uint8_t> Altitudes;  // signed 8-bit heights in pixels
  std::vector<std::uint8_t> Overlay;    // static class of each cell
  std::vector<std::uint8_t> Block;      // bit 1: a cell of the border ring
  std::vector<StructureRecord> Structures;

  bool BorderCell(std::int64_t column, std::int64_t row) const;
};

struct Render {
  image::RGBA Image;
  std::int64_t Placeholders = 0;
  std::int64_t OriginY = 0;  // world y of the picture's top row
};

inline constexpr image::RGBA8 PlaceholderColor{255, 0, 255, 255};
// The most pixels one composite may hold (1 GiB of RGBA).
inline constexpr std::int64_t MaxCompositePixels = std::int64_t{1} << 28;

Result<Render> CompositeLit(const Tileset* tileset, std::span<const std::uint8_t> heights,
                            std::int64_t scale, const Grid& grid, const Light& light);

namespace detail {
// The checks every composite makes before drawing; canvas_height is the picture height in
// pixels at scale 1, asked only once the other checks pass. Answers (width, height).
Result<std::pair<std::int64_t, std::int64_t>> validateComposite(
    const Tileset* tileset, std::span<const std::uint8_t> heights, bool check_heights,
    std::int64_t scale, const std::function<std::int64_t()>& canvas_height, const Grid& grid);
// A transparent picture of the checked size; an allocation failure is an error.
Result<image::RGBA> makeCanvas(std::int64_t w, std::int64_t h);
image::RGBA8 paletteColor(const image::Paletted& pic, std::int64_t x, std::int64_t y);
image::RGBA8 overlayPixel(image::RGBA8 c, const image::Paletted& overlay, std::int64_t x,
                          std::int64_t y);
void fillCell(image::RGBA& dst, std::int64_t x, std::int64_t y, std::int64_t size, image::RGBA8 c);
void drawCell(image::RGBA& dst, std::int64_t x, std::int64_t y, std::int64_t scale,
              const image::Paletted& tile, const image::Paletted* overlay);
// The level of every pixel of a 32 x 32 cell, from its corner levels.
using CellLevels = std::array<std::uint8_t, 32 * 32>;
CellLevels cellLevels(const std::array<std::uint8_t, 4>& corners);
void drawCellLit(image::RGBA& dst, std::int64_t x, std::int64_t y, std::int64_t scale,
                 const image::Paletted& tile, const image::Paletted* overlay,
                 const CellLevels& levels, Tint tint);
}  // namespace detail

}  // namespace vellmark::terrain
