// The height-displaced ground: every grid vertex raised by its cell's altitude, so each tile
// becomes a quadrilateral with vertical sides and slanted top and bottom edges. Converts
// between map positions and rows of the projected picture, lifts sprites, and composites the
// projected ground column by column.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "render/terrain/composite.h"
#include "render/terrain/light.h"
#include "render/terrain/tileset.h"

namespace vellmark::terrain {

// World y of a cell's top-left, top-right, bottom-left and bottom-right vertices.
struct CellQuad {
  std::int64_t TL = 0, TR = 0, BL = 0, BR = 0;
  // The top canvas row and the length of one pixel column (0 to 31) of the cell.
  std::pair<std::int64_t, std::int64_t> span(std::int64_t i) const;
  friend bool operator==(const CellQuad&, const CellQuad&) = default;
};

struct Projection {
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  std::int64_t MinV = 0, MaxV = 0;
  std::int64_t MinH = 0, MaxH = 0;

  // Signed altitude of the clamped cell; 0 outside the altitude list.
  std::int64_t Altitude(std::int64_t x, std::int64_t y) const;
  std::int64_t Vertex(std::int64_t x, std::int64_t y) const;
  std::pair<std::int64_t, std::int64_t> WorldCorner(std::int64_t x, std::int64_t y) const;
  std::int64_t CanvasHeight() const { return MaxV - MinV; }
  std::pair<std::int64_t, std::int64_t> OutputSize(std::int64_t scale) const;
  std::int64_t AnchorHeight(std::int64_t column, std::int64_t row) const;
  // The lift at a map point given in 1/256 of a cell.
  std::int64_t PointHeight(std::int64_t px, std::int64_t py) const;
  std::pair<std::int64_t, std::int64_t> CellColumnBounds(std::int64_t column, std::int64_t row,
                                                         std::int64_t sub) const;
  // The half-open range of map rows that may cover canvas rows y0 .. y1.
  std::pair<std::int64_t, std::int64_t> RowRange(double y0, double y1) const;
  CellQuad quad(std::int64_t column, std::int64_t row) const;
  bool flatCell(std::int64_t column, std::int64_t row) const;

  std::vector<std::uint8_t> altitudes;
};

Projection Project(std::span<const std::uint8_t> altitudes, std::int64_t width,
                   std::int64_t height);

Result<Render> CompositeProjectedLit(const Tileset* tileset, std::span<const std::uint8_t> heights,
                                     std::int64_t scale, const Grid& grid, const Light& light);

namespace detail {
struct CellLight {
  Tint tint{};
  std::array<std::uint8_t, 4> corners{};
};
Result<Render> compositeProjected(const Tileset* tileset, std::span<const std::uint8_t> heights,
                                  std::int64_t scale, bool lit, const Grid& grid,
                                  const Light& light);
void drawCellSpans(image::RGBA& dst, std::int64_t x, std::int64_t y, std::int64_t scale,
                   const CellQuad& q, const image::Paletted& tile, const image::Paletted* overlay,
                   const CellLight* light);
void fillCellSpans(image::RGBA& dst, std::int64_t x, std::int64_t y, std::int64_t scale,
                   const CellQuad& q, image::RGBA8 c);
}  // namespace detail

}  // namespace vellmark::terrain
