#include "render/terrain/projection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "exact/exact.h"
#include "render/terrain/edges.h"

namespace vellmark::terrain {

namespace {

std::int64_t rowQuant(double v) {
  if (std::isnan(v)) return 0;
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return -2147483648LL;
  return exact::truncateOr<std::int64_t>(v, 0);
}

std::int64_t clampRow(std::int64_t r, std::int64_t h) {
  return std::clamp<std::int64_t>(r, 0, std::max<std::int64_t>(h, 0));
}

// Halving and quotients of signed values truncate toward zero, as C++ division does.
std::int64_t lerp32(std::int64_t a, std::int64_t b, std::int64_t f) {
  return a + (b - a) * f / 32;
}

}  // namespace

std::pair<std::int64_t, std::int64_t> CellQuad::span(std::int64_t i) const {
  const std::int64_t top = TL < TR ? EdgeForward(TL, TR, i) : EdgeMirrored(TL, TR, i);
  const std::int64_t bottom = BL < BR ? EdgeMirrored(BL, BR, i) : EdgeForward(BL, BR, i);
  return {top, bottom - top};
}

std::int64_t Projection::Altitude(std::int64_t x, std::int64_t y) const {
  if (Width <= 0 || Height <= 0) return 0;
  x = std::clamp<std::int64_t>(x, 0, Width - 1);
  y = std::clamp<std::int64_t>(y, 0, Height - 1);
  const auto i = static_cast<unsigned __int128>(y) * static_cast<unsigned __int128>(Width) +
                 static_cast<unsigned __int128>(x);
  if (i >= altitudes.size()) return 0;
  return static_cast<std::int8_t>(altitudes[static_cast<std::size_t>(i)]);
}

std::int64_t Projection::Vertex(std::int64_t x, std::int64_t y) const {
  return 32 * y - Altitude(x, y);
}

std::pair<std::int64_t, std::int64_t> Projection::WorldCorner(std::int64_t x,
                                                              std::int64_t y) const {
  return {32 * x, Vertex(x, y) - MinV};
}

std::pair<std::int64_t, std::int64_t> Projection::OutputSize(std::int64_t scale) const {
  return {32 * Width * scale, scale * (MaxV - MinV)};
}

std::int64_t Projection::AnchorHeight(std::int64_t c, std::int64_t r) const {
  c = std::clamp<std::int64_t>(c, 0, std::max<std::int64_t>(Width - 1, 0));
  r = std::clamp<std::int64_t>(r, 0, std::max<std::int64_t>(Height - 1, 0));
  return (Altitude(c, r) + Altitude(c + 1, r) + Altitude(c, r + 1) + Altitude(c + 1, r + 1)) / 4;
}

std::int64_t Projection::PointHeight(std::int64_t px, std::int64_t py) const {
  const std::int64_t c = px >> 8;
  const std::int64_t r = py >> 8;
  const std::int64_t fx = (px >> 3) & 31;
  const std::int64_t fy = (py >> 3) & 31;
  const std::int64_t top = lerp32(Altitude(c, r), Altitude(c + 1, r), fx);
  const std::int64_t bottom = lerp32(Altitude(c, r + 1), Altitude(c + 1, r + 1), fx);
  return lerp32(top, bottom, fy);
}

std::pair<std::int64_t, std::int64_t> Projection::CellColumnBounds(std::int64_t c, std::int64_t r,
                                                                   std::int64_t sub) const {
  const std::int64_t f = sub & 31;
  const std::int64_t A = WorldCorner(c, r).second, B = WorldCorner(c + 1, r).second;
  const std::int64_t C = WorldCorner(c, r + 1).second, D = WorldCorner(c + 1, r + 1).second;
  return {lerp32(A, B, f), lerp32(C, D, f)};
}

std::pair<std::int64_t, std::int64_t> Projection::RowRange(double y0, double y1) const {
  if (Height <= 0) return {0, 0};
  const std::int64_t first =
      clampRow(rowQuant(std::floor((y0 + static_cast<double>(MinV + MinH)) * 0.03125)) - 1, Height);
  std::int64_t last =
      clampRow(rowQuant(std::ceil((y1 + static_cast<double>(MinV + MaxH)) * 0.03125)), Height);
  return {first, std::max(last, first)};
}

CellQuad Projection::quad(std::int64_t c, std::int64_t r) const {
  return CellQuad{Vertex(c, r), Vertex(c + 1, r), Vertex(c, r + 1), Vertex(c + 1, r + 1)};
}

bool Projection::flatCell(std::int64_t c, std::int64_t r) const {
  const std::int64_t a = Altitude(c, r);
  return Altitude(c + 1, r) == a && Altitude(c, r + 1) == a && Altitude(c + 1, r + 1) == a;
}

Projection Project(std::span<const std::uint8_t> altitudes, std::int64_t width,
                   std::int64_t height) {
  Projection p;
  p.Width = width;
  p.Height = height;
  p.altitudes.assign(altitudes.begin(), altitudes.end());
  p.MinV = p.MaxV = p.Vertex(0, 0);
  p.MinH = p.MaxH = p.Altitude(0, 0);
  for (std::int64_t y = 0; y <= height; ++y) {
    for (std::int64_t x = 0; x <= width; ++x) {
      const std::int64_t v = p.Vertex(x, y);
      const std::int64_t a = p.Altitude(x, y);
      p.MinV = std::min(p.MinV, v);
      p.MaxV = std::max(p.MaxV, v);
      p.MinH = std::min(p.MinH, a);
      p.MaxH = std::max(p.MaxH, a);
    }
  }
  return p;
}

namespace detail {

namespace {

// Visits the s x s blocks of one non-flat cell's columns with their tile row and fraction.
template <class Paint>
void walkSpans(image::RGBA& dst, std::int64_t x, std::int64_t y, std::int64_t s, const CellQuad& q,
               Paint paint) {
  for (std::int64_t i = 0; i < 32; ++i) {
    const auto [top, n] = q.span(i);
    if (n <= 0) continue;
    const std::uint64_t step = 2097152u / static_cast<std::uint64_t>(n);
    for (std::int64_t j = 0; j < n; ++j) {
      const auto v = static_cast<std::int64_t>((static_cast<std::uint64_t>(j) * step) >> 16);
      const image::RGBA8 c = paint(i, v, j, n);
      fillCell(dst, x + s * i, y + s * (top + j), s, c);
    }
  }
}

}  // namespace

void drawCellSpans(image::RGBA& dst, std::int64_t x, std::int64_t y, std::int64_t s,
                   const CellQuad& q, const image::Paletted& tile, const image::Paletted* overlay,
                   const CellLight* light) {
  walkSpans(dst, x, y, s, q, [&](std::int64_t i, std::int64_t v, std::int64_t j, std::int64_t n) {
    image::RGBA8 c = paletteColor(tile, i, v);
    if (overlay != nullptr) c = overlayPixel(c, *overlay, i, v);
    if (light != nullptr) {
      const double fx = static_cast<double>(i) * 0.03125;
      const double fy = static_cast<double>(j) / static_cast<double>(n);
      const auto& k = light->corners;
      const double level =
          (1 - fy) * (k[0] * (1 - fx) + k[1] * fx) + fy * (k[2] * (1 - fx) + k[3] * fx);
      c = ShadeRGBA(c, exact::truncateOr<std::int64_t>(level, 0), light->tint);
    }
    return c;
  });
}

void fillCellSpans(image::RGBA& dst, std::int64_t x, std::int64_t y, std::int64_t s,
                   const CellQuad& q, image::RGBA8 c) {
  walkSpans(dst, x, y, s, q,
            [c](std::int64_t, std::int64_t, std::int64_t, std::int64_t) { return c; });
}

Result<Render> compositeProjected(const Tileset* tileset, std::span<const std::uint8_t> heights,
                                  std::int64_t scale, bool lit, const Grid& grid,
                                  const Light& light) {
  Projection p;
  VM_TRY(const auto size, validateComposite(
                              tileset, heights, true, scale,
                              [&] {
                                p = Project(heights, grid.Width, grid.Height);
                                return p.CanvasHeight();
                              },
                              grid));
  std::optional<LevelPlane> levels;
  if (lit) levels = LevelGrid(heights, grid.Width, grid.Height, light);
  const std::span<const std::uint8_t> plane =
      levels ? std::span<const std::uint8_t>(*levels) : std::span<const std::uint8_t>();
  Render r;
  r.OriginY = p.MinV;
  VM_TRY(r.Image, makeCanvas(size.first, size.second));
  CellLight cl{light.SkyTint, {}};
  for (std::int64_t row = 0; row < grid.Height; ++row) {
    for (std::int64_t col = 0; col < grid.Width; ++col) {
      const CellQuad q = p.quad(col, row);
      const bool flat = p.flatCell(col, row);
      const std::uint16_t word = grid.Tiles[static_cast<std::size_t>(row * grid.Width + col)];
      const TileRef ref = Resolve(word);
      const image::Paletted* tile = SubCell(Slot(tileset, ref.Slot), ref.SubCell);
      const std::int64_t x0 = 32 * scale * col;
      if (tile == nullptr) {
        if (flat) {
          fillCell(r.Image, x0, scale * (q.TL - p.MinV), 32 * scale, PlaceholderColor);
        } else {
          fillCellSpans(r.Image, x0, -scale * p.MinV, scale, q, PlaceholderColor);
        }
        ++r.Placeholders;
        continue;
      }
      const image::Paletted* overlay = nullptr;
      if (IsImpassable(word) && !ref.Water) {
        overlay = SubCell(tileset->Dirt.get(), DirtSubCell(col, row));
      }
      if (lit) cl.corners = CornerLevels(plane, grid.Width, grid.Height, col, row);
      if (flat) {
        const std::int64_t y0 = scale * (q.TL - p.MinV);
        if (lit) {
          drawCellLit(r.Image, x0, y0, scale, *tile, overlay, cellLevels(cl.corners), cl.tint);
        } else {
          drawCell(r.Image, x0, y0, scale, *tile, overlay);
        }
      } else {
        drawCellSpans(r.Image, x0, -scale * p.MinV, scale, q, *tile, overlay, lit ? &cl : nullptr);
      }
    }
  }
  return r;
}

}  // namespace detail

Result<Render> CompositeProjectedLit(const Tileset* tileset, std::span<const std::uint8_t> heights,
                                     std::int64_t scale, const Grid& grid, const Light& light) {
  return detail::compositeProjected(tileset, heights, scale, true, grid, light);
}

}  // namespace vellmark::terrain
