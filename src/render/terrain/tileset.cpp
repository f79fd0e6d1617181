#include "render/terrain/tileset.h"

#include <algorithm>

#include "formats/bmp/bmp.h"
#include "gofmt/gofmt.h"

namespace vellmark::terrain {

namespace {

constexpr std::string_view kTerrainPrefix = "graphics/terrain/";
constexpr std::string_view kDirtName = "graphics/terrain/dirt.bmp";

Status checkStrip(const image::Paletted* pic) {
  if (pic == nullptr) return errs::fail("terrain: nil strip image");
  if (pic->width != TileSize) {
    return errs::fail(
        gofmt::sprintf("terrain: strip is %d px wide, want %d", pic->width, TileSize));
  }
  if (pic->height <= 0 || pic->height % TileSize != 0) {
    return errs::fail(gofmt::sprintf("terrain: strip is %d px tall, want a positive multiple of %d",
                                     pic->height, TileSize));
  }
  return {};
}

StripPtr tryStrip(const EntrySource& src, const std::string& name,
                  std::vector<std::string>& missing) {
  auto bytes = src.ReadFile(name);
  if (!bytes) {
    missing.push_back(name);
    return nullptr;
  }
  auto strip = ReadStrip(*bytes);
  if (!strip) {
    missing.push_back(name);
    return nullptr;
  }
  return std::make_shared<const Strip>(std::move(*strip));
}

// Draws the frame's opaque pixels through a 256-colour table, alpha 255, clipped to dst.
void blitPalette(image::RGBA& dst, const StaticFrame& f, std::int64_t x, std::int64_t y,
                 const std::array<image::RGBA8, 256>& table) {
  const std::int64_t x0 = std::max<std::int64_t>(x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(x + f.Width, dst.width);
  const std::int64_t y1 = std::min<std::int64_t>(y + f.Height, dst.height);
  for (std::int64_t py = y0; py < y1; ++py) {
    const StaticPixel* row = f.Pixels.data() + (py - y) * f.Width;
    std::uint8_t* out = dst.pix.data() + dst.offset(0, static_cast<int>(py));
    for (std::int64_t px = x0; px < x1; ++px) {
      const StaticPixel& p = row[px - x];
      if (!p.Opaque) continue;
      const image::RGBA8 c = table[p.Index];
      std::uint8_t* o = out + px * 4;
      o[0] = c.r;
      o[1] = c.g;
      o[2] = c.b;
      o[3] = 255;
    }
  }
}

// Frames too short for their size, or without area, are skipped.
bool blitWalkable(const image::RGBA* dst, const StaticFrame* f) {
  return dst != nullptr && f != nullptr && f->Width > 0 && f->Height > 0 &&
         f->Pixels.size() >=
             static_cast<std::size_t>(f->Width) * static_cast<std::size_t>(f->Height);
}

std::array<image::RGBA8, 256> spriteRampRow(const StaticFrame& f, std::int64_t level, Tint tint) {
  std::array<image::RGBA8, 256> row;
  for (std::size_t i = 0; i < 256; ++i) row[i] = SpriteRGBA(f.Palette[i], level, f.Grayscale, tint);
  return row;
}

}  // namespace

Result<Strip> SliceStrip(const image::Paletted* pic) {
  VM_CHECK(checkStrip(pic));
  Strip s;
  const int n = pic->height / TileSize;
  s.SubCells.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    image::Paletted cell = image::Paletted::make(TileSize, TileSize);
    cell.palette = pic->palette;
    const std::size_t from = static_cast<std::size_t>(i) * TileSize * TileSize;
    std::copy_n(pic->pix.begin() + static_cast<std::ptrdiff_t>(from), TileSize * TileSize,
                cell.pix.begin());
    s.SubCells.push_back(std::move(cell));
  }
  return s;
}

Result<Strip> ReadStrip(std::span<const std::uint8_t> bytes) {
  VM_TRY(image::Paletted pic, bmp::DecodePaletted(bytes));
  VM_CHECK(checkStrip(&pic));
  const int n = pic.height / TileSize;
  if (n > MaxStripFrames) {
    return errs::fail(
        gofmt::sprintf("terrain: strip holds %d frames, at most %d", n, MaxStripFrames));
  }
  return SliceStrip(&pic);
}

Tileset LoadTileset(const EntrySource* src) {
  Tileset t;
  if (src == nullptr) {
    t.Missing.push_back("<no entry source>");
    return t;
  }
  for (std::int64_t f = 1; f <= 8; ++f) {
    for (std::int64_t k = 0; k < 16; ++k) {
      StripPtr s = tryStrip(*src, TilePath(f, k), t.Missing);
      if (s == nullptr) continue;
      t.Slots[static_cast<std::size_t>(SlotIndex(f, k))] = std::move(s);
      ++t.Loaded;
    }
  }
  t.Dirt = tryStrip(*src, std::string(kDirtName), t.Missing);
  return t;
}

std::optional<Tileset> Admit(const Tileset* t, std::uint32_t mask) {
  if (t == nullptr) return std::nullopt;
  Tileset out;
  out.Dirt = t->Dirt;
  out.Missing = t->Missing;
  for (std::int64_t s = 0; s < 128; ++s) {
    const StripPtr& strip = t->Slots[static_cast<std::size_t>(s)];
    if (strip == nullptr || !SlotAdmitted(mask, s)) continue;
    out.Slots[static_cast<std::size_t>(s)] = strip;
    ++out.Loaded;
  }
  return out;
}

const Strip* Slot(const Tileset* t, std::int64_t index) {
  if (t == nullptr || index < 0 || index > 127) return nullptr;
  return t->Slots[static_cast<std::size_t>(index)].get();
}

const image::Paletted* SubCell(const Strip* s, std::int64_t index) {
  if (s == nullptr || index < 0 || index >= static_cast<std::int64_t>(s->SubCells.size())) {
    return nullptr;
  }
  return &s->SubCells[static_cast<std::size_t>(index)];
}

std::string TilePath(std::int64_t file, std::int64_t index) {
  return gofmt::sprintf("%stile%d-%02d.bmp", kTerrainPrefix, file, index);
}

std::int64_t SlotIndex(std::int64_t file, std::int64_t index) {
  return (file - 1) * 16 + index;
}

bool SlotAdmitted(std::uint32_t mask, std::int64_t slot) {
  const std::int64_t group = slot / 4;
  return group >= 0 && group < 32 && ((mask >> group) & 1u) != 0;
}

std::string GroupStripPath(std::int64_t group, std::int64_t strip) {
  const std::int64_t q = group >= 0 ? group / 4 : -((-group + 3) / 4);
  const std::int64_t m = group - q * 4;
  return TilePath(q + 1, m * 4 + strip);
}

GroupStrip ModGroupStrip(std::string_view name) {
  for (std::int64_t g = 13; g <= 31; ++g) {
    for (std::int64_t s = 0; s < 4; ++s) {
      if (GroupStripPath(g, s) == name) return GroupStrip{g, s, true};
    }
  }
  return GroupStrip{};
}

std::vector<std::uint16_t> RenderTileWords(std::span<const std::uint16_t> words) {
  std::vector<std::uint16_t> out(words.begin(), words.end());
  for (std::uint16_t& w : out) w = static_cast<std::uint16_t>(w & ~ImpassableBit);
  return out;
}

bool IsImpassable(std::uint16_t word) {
  return (word & ImpassableBit) != 0;
}

bool IsWaterGroup(std::int64_t group) {
  return group >= 8 && group <= 11;
}

namespace detail {
TileParts splitTileWord(std::uint16_t word) {
  return TileParts{(word & 0x1FFF) >> 6, (word >> 4) & 3, word & 0xF};
}
}  // namespace detail

TileRef Resolve(std::uint16_t word) {
  const detail::TileParts p = detail::splitTileWord(word);
  const bool water = IsWaterGroup(p.Group);
  return TileRef{4 * (water ? 8 : p.Group) + p.Strip, p.SubCell, water};
}

std::int64_t DirtSubCell(std::int64_t column, std::int64_t row) {
  return (column + 5 * row) & 3;
}

image::RGBA8 SpriteRGBA(image::RGBA8 c, std::int64_t level, bool grayscale, Tint tint) {
  const std::int64_t f = 16 - std::clamp<std::int64_t>(level, 0, 15);
  if (grayscale) {
    const auto v =
        static_cast<std::uint8_t>(std::min<std::int64_t>(255, (c.r + c.g + c.b) * f * 2 / 48));
    return {v, v, v, 255};
  }
  auto ch = [f](std::uint8_t v, std::uint8_t t) {
    return static_cast<std::uint8_t>(std::min<std::int64_t>(255, (v + t) * f * 2 / 16));
  };
  return {ch(c.r, tint[0]), ch(c.g, tint[1]), ch(c.b, tint[2]), 255};
}

void BlitStatic(image::RGBA* dst, const StaticFrame* f, std::int64_t x, std::int64_t y) {
  if (!blitWalkable(dst, f)) return;
  if (f->Grayscale) {
    blitPalette(*dst, *f, x, y, spriteRampRow(*f, 8, Tint{}));
  } else {
    blitPalette(*dst, *f, x, y, f->Palette);
  }
}

void BlitStaticLit(image::RGBA* dst, const StaticFrame* f, std::int64_t x, std::int64_t y,
                   std::int64_t level, Tint tint) {
  if (!blitWalkable(dst, f)) return;
  blitPalette(*dst, *f, x, y, spriteRampRow(*f, level, tint));
}

image::RGBA RGBALit(const StaticFrame* f, Tint tint, std::int64_t level) {
  if (f == nullptr || f->Width <= 0 || f->Height <= 0) return image::RGBA{};
  image::RGBA out = image::RGBA::make(f->Width, f->Height);
  BlitStaticLit(&out, f, 0, 0, level, tint);
  return out;
}

}  // namespace vellmark::terrain
