#include "render/terrain/composite.h"

#include <array>
#include <new>
#include <unordered_map>

#include "gofmt/gofmt.h"

namespace vellmark::terrain {

namespace detail {

Result<std::pair<std::int64_t, std::int64_t>> validateComposite(
    const Tileset* tileset, std::span<const std::uint8_t> heights, bool check_heights,
    std::int64_t scale, const std::function<std::int64_t()>& canvas_height, const Grid& grid) {
  if (tileset == nullptr) return errs::fail("terrain: nil tileset");
  if (grid.Width <= 0 || grid.Height <= 0) {
    return errs::fail(
        gofmt::sprintf("terrain: map is %dx%d, want positive dimensions", grid.Width, grid.Height));
  }
  // Sizes are multiplied in 128 bits: no map size or scale can wrap past the checks.
  using Wide = __int128;
  const Wide cells = Wide{grid.Width} * grid.Height;
  const std::string want =
      gofmt::sprintf("%d", static_cast<std::int64_t>(std::min<Wide>(cells, INT64_MAX)));
  if (static_cast<Wide>(grid.Tiles.size()) != cells) {
    return errs::fail(
        gofmt::sprintf("terrain: grid holds %d cells, want %s (W*H)", grid.Tiles.size(), want));
  }
  if (check_heights && static_cast<Wide>(heights.size()) != cells) {
    return errs::fail(
        gofmt::sprintf("terrain: height grid holds %d cells, want %s (W*H)", heights.size(), want));
  }
  if (scale < 1) return errs::fail(gofmt::sprintf("terrain: scale %d, want at least 1", scale));
  const Wide w = Wide{32} * grid.Width * scale;
  const Wide h = Wide{scale} * (canvas_height ? canvas_height() : 0);
  // Each side is checked before the product, so nothing here wraps even in 128 bits.
  if (w > MaxCompositePixels || h > MaxCompositePixels || w * h > MaxCompositePixels) {
    return errs::fail(gofmt::sprintf(
        "terrain: composite would be %dx%d px, over the %d-pixel cap; try a smaller scale",
        static_cast<std::int64_t>(std::min<Wide>(w, INT64_MAX)),
        static_cast<std::int64_t>(std::min<Wide>(h, INT64_MAX)), MaxCompositePixels));
  }
  return std::pair<std::int64_t, std::int64_t>{static_cast<std::int64_t>(w),
                                               static_cast<std::int64_t>(h)};
}

Result<image::RGBA> makeCanvas(std::int64_t w, std::int64_t h) {
  try {
    return image::RGBA::make(static_cast<int>(w), static_cast<int>(h));
  } catch (const std::bad_alloc&) {
    return errs::fail(gofmt::sprintf("terrain: cannot allocate a %dx%d px composite", w, h));
  }
}

image::RGBA8 paletteColor(const image::Paletted& pic, std::int64_t x, std::int64_t y) {
  const bool inside = x >= 0 && y >= 0 && x < pic.width && y < pic.height;
  const std::uint8_t i = inside ? pic.index(static_cast<int>(x), static_cast<int>(y)) : 0;
  return i < pic.palette.size() ? pic.palette[i] : PlaceholderColor;
}

image::RGBA8 overlayPixel(image::RGBA8 c, const image::Paletted& overlay, std::int64_t x,
                          std::int64_t y) {
  const bool inside = x >= 0 && y >= 0 && x < overlay.width && y < overlay.height;
  const std::uint8_t i = inside ? overlay.index(static_cast<int>(x), static_cast<int>(y)) : 0;
  return i == 0 ? c : paletteColor(overlay, x, y);
}

void fillCell(image::RGBA& dst, std::int64_t x, std::int64_t y, std::int64_t size, image::RGBA8 c) {
  for (std::int64_t py = std::max<std::int64_t>(y, 0);
       py < std::min<std::int64_t>(y + size, dst.height); ++py) {
    for (std::int64_t px = std::max<std::int64_t>(x, 0);
         px < std::min<std::int64_t>(x + size, dst.width); ++px) {
      dst.set(static_cast<int>(px), static_cast<int>(py), c);
    }
  }
}

namespace {

// Writes one tile pixel as an s x s block.
inline void putBlock(image::RGBA& dst, std::int64_t x, std::int64_t y, std::int64_t s,
                     image::RGBA8 c) {
  if (s == 1) {
    if (x >= 0 && y >= 0 && x < dst.width && y < dst.height) {
      std::uint8_t* o = dst.pix.data() + dst.offset(static_cast<int>(x), static_cast<int>(y));
      o[0] = c.r;
      o[1] = c.g;
      o[2] = c.b;
      o[3] = c.a;
    }
    return;
  }
  fillCell(dst, x, y, s, c);
}

}  // namespace

void drawCell(image::RGBA& dst, std::int64_t x, std::int64_t y, std::int64_t s,
              const image::Paletted& tile, const image::Paletted* overlay) {
  for (std::int64_t ty = 0; ty < 32; ++ty) {
    for (std::int64_t tx = 0; tx < 32; ++tx) {
      image::RGBA8 c = paletteColor(tile, tx, ty);
      if (overlay != nullptr) c = overlayPixel(c, *overlay, tx, ty);
      putBlock(dst, x + s * tx, y + s * ty, s, c);
    }
  }
}

CellLevels cellLevels(const std::array<std::uint8_t, 4>& corners) {
  CellLevels out;
  for (std::int64_t y = 0; y < 32; ++y) {
    for (std::int64_t x = 0; x < 32; ++x) {
      out[static_cast<std::size_t>(y * 32 + x)] =
          static_cast<std::uint8_t>(clampLevel(InterpRow(corners, x, y, 32)));
    }
  }
  return out;
}

namespace {

// ShadeChannel for every level and every channel + tint sum (0 .. 510).
struct ShadeTable {
  std::array<std::array<std::uint8_t, 511>, 96> v;
  ShadeTable() {
    for (std::int64_t l = 0; l < 96; ++l) {
      for (std::int64_t c = 0; c < 511; ++c) {
        v[static_cast<std::size_t>(l)][static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>(std::min<std::int64_t>(255, (96 - l) * c / 32));
      }
    }
  }
};

const ShadeTable& shadeTable() {
  static const ShadeTable t;
  return t;
}

}  // namespace

void drawCellLit(image::RGBA& dst, std::int64_t x, std::int64_t y, std::int64_t s,
                 const image::Paletted& tile, const image::Paletted* overlay,
                 const CellLevels& levels, Tint tint) {
  const ShadeTable& table = shadeTable();
  const bool plain = tile.width == 32 && tile.height == 32;
  for (std::int64_t ty = 0; ty < 32; ++ty) {
    for (std::int64_t tx = 0; tx < 32; ++tx) {
      image::RGBA8 c;
      if (plain) {
        // The tile's own pixels: no bounds to check.
        const std::uint8_t i = tile.pix[static_cast<std::size_t>(ty * 32 + tx)];
        c = i < tile.palette.size() ? tile.palette[i] : PlaceholderColor;
      } else {
        c = paletteColor(tile, tx, ty);
      }
      if (overlay != nullptr) c = overlayPixel(c, *overlay, tx, ty);
      const auto& row = table.v[levels[static_cast<std::size_t>(ty * 32 + tx)]];
      c = image::RGBA8{row[c.r + tint[0]], row[c.g + tint[1]], row[c.b + tint[2]], 255};
      putBlock(dst, x + s * tx, y + s * ty, s, c);
    }
  }
}

}  // namespace detail

bool Grid::BorderCell(std::int64_t column, std::int64_t row) const {
  if (Width <= 0 || Height <= 0 || column < 0 || row < 0 || column >= Width || row >= Height) {
    return false;
  }
  const auto i = static_cast<unsigned __int128>(row) * static_cast<unsigned __int128>(Width) +
                 static_cast<unsigned __int128>(column);
  if (i >= Block.size()) return false;
  return (Block[static_cast<std::size_t>(i)] & 2) != 0;
}

Result<Render> CompositeLit(const Tileset* tileset, std::span<const std::uint8_t> heights,
                            std::int64_t scale, const Grid& grid, const Light& light) {
  VM_TRY(const auto size,
         detail::validateComposite(
             tileset, heights, true, scale, [&grid] { return 32 * grid.Height; }, grid));
  const std::optional<LevelPlane> levels = LevelGrid(heights, grid.Width, grid.Height, light);
  Render r;
  VM_TRY(r.Image, detail::makeCanvas(size.first, size.second));
  // A cell's level pattern depends only on its four corners: each pattern is worked out once.
  std::unordered_map<std::uint32_t, detail::CellLevels> patterns;
  const std::span<const std::uint8_t> plane =
      levels ? std::span<const std::uint8_t>(*levels) : std::span<const std::uint8_t>();
  const std::int64_t cell = 32 * scale;
  for (std::int64_t row = 0; row < grid.Height; ++row) {
    for (std::int64_t col = 0; col < grid.Width; ++col) {
      const std::uint16_t word = grid.Tiles[static_cast<std::size_t>(row * grid.Width + col)];
      const TileRef ref = Resolve(word);
      const image::Paletted* tile = SubCell(Slot(tileset, ref.Slot), ref.SubCell);
      if (tile == nullptr) {
        detail::fillCell(r.Image, cell * col, cell * row, cell, PlaceholderColor);
        ++r.Placeholders;
        continue;
      }
      const image::Paletted* overlay = nullptr;
      if (IsImpassable(word) && !ref.Water) {
        overlay = SubCell(tileset->Dirt.get(), DirtSubCell(col, row));
      }
      const std::array<std::uint8_t, 4> corners =
          CornerLevels(plane, grid.Width, grid.Height, col, row);
      const std::uint32_t key = static_cast<std::uint32_t>(corners[0]) |
                                (static_cast<std::uint32_t>(corners[1]) << 8) |
                                (static_cast<std::uint32_t>(corners[2]) << 16) |
                                (static_cast<std::uint32_t>(corners[3]) << 24);
      auto it = patterns.find(key);
      if (it == patterns.end()) it = patterns.emplace(key, detail::cellLevels(corners)).first;
      detail::drawCellLit(r.Image, cell * col, cell * row, scale, *tile, overlay, it->second,
                          light.SkyTint);
    }
  }
  return r;
}

}  // namespace vellmark::terrain
