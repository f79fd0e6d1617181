#include <limits>

#include "bytesio/bytesio.h"
#include "formats/spr256/spr256.h"
#include "gofmt/gofmt.h"

namespace vellmark::spr256 {

namespace {

using bytesio::le32;

constexpr std::uint64_t kTableBytes = 1024;
constexpr std::uint64_t kMaxCount = 63;  // the most an operation's count can say

// Decodes one frame's block; `pixels` is the running total of the sprite's pixels.
Result<Frame> decodeFrame(std::uint32_t w, std::uint32_t h, std::span<const std::uint8_t> block,
                          std::uint64_t& pixels) {
  const std::uint64_t n = std::uint64_t{w} * h;
  constexpr auto kInt = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
  if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) || w > kInt ||
      h > kInt) {
    return errs::fail(gofmt::sprintf("frame %dx%d exceeds the addressable pixel limit", w, h));
  }
  // Every row is completed by at least one control byte, which covers at most 63 of them.
  const std::uint64_t size = block.size();
  if (h > kMaxCount * size) {
    return errs::fail(
        gofmt::sprintf("frame %dx%d has more rows than a %d-byte block can cover", w, h, size));
  }
  pixels += n;
  if (pixels > kPixelBudget) {
    return errs::fail(
        gofmt::sprintf("frame %dx%d brings the sprite to %d pixels, over the %d-pixel budget", w, h,
                       pixels, kPixelBudget));
  }

  Frame f{static_cast<int>(w), static_cast<int>(h), std::vector<Pixel>(n)};
  std::uint64_t e = 0, column = 0, rows = 0;
  auto advance = [&] {
    ++e;
    if (++column == w) {
      column = 0;
      ++rows;
    }
  };
  std::uint64_t off = 0;
  while (off < size) {
    const std::uint8_t b = block[off];
    const std::uint64_t count = b & 0x3Fu;
    switch (b >> 6) {
      case 0:
        if (off + 1 + count > size) {
          return errs::fail(
              gofmt::sprintf("literal run of %d overruns its %d-byte block", count, size));
        }
        for (std::uint64_t k = 0; k < count; ++k) {
          if (w == 0 || e == n) {
            return errs::fail(
                gofmt::sprintf("literal pixel advances the cursor past the %dx%d grid", w, h));
          }
          f.Pixels[e] = Pixel{block[off + 1 + k], true};
          advance();
        }
        off += 1 + count;
        continue;
      case 1:
        if (count == 0) break;
        if (column != 0) {
          return errs::fail(
              gofmt::sprintf("blank-row op not at a row boundary (column %d)", column));
        }
        if (rows + count > h) {
          return errs::fail(gofmt::sprintf("blank-row op overruns the %d-row grid", h));
        }
        rows += count;
        e += std::uint64_t{w} * count;
        break;
      default:  // 2 and 3 both skip transparent pixels
        for (std::uint64_t k = 0; k < count; ++k) {
          if (w == 0 || e >= n) {
            return errs::fail(
                gofmt::sprintf("transparent skip advances the cursor past the %dx%d grid", w, h));
          }
          advance();
        }
        break;
    }
    off += 1;
  }
  if (column != 0 || rows != h) {
    return errs::fail(gofmt::sprintf("RLE block does not tile the %dx%d grid (%d rows, column %d)",
                                     w, h, rows, column));
  }
  return f;
}

}  // namespace

Result<Sprite> Decode(std::span<const std::uint8_t> data) {
  const std::uint64_t length = data.size();
  if (length < 4) return errs::fail(gofmt::sprintf("spr256: stream too small: %d bytes", length));
  const std::uint64_t trailer_at = length - 4;
  const std::uint32_t trailer = le32(data.data() + trailer_at);
  Sprite s;
  std::uint64_t start = 0;
  if ((trailer & 0x80000000u) != 0) {
    if (length < kTableBytes + 4) {
      return errs::fail(gofmt::sprintf("spr256: has-palette stream too small: %d bytes", length));
    }
    s.HasPalette = true;
    s.Palette.resize(256);
    for (std::size_t i = 0; i < 256; ++i) {
      s.Palette[i] = pal::Color{data[4 * i + 2], data[4 * i + 1], data[4 * i]};
    }
    start = kTableBytes;
  }
  const std::uint32_t count = trailer & 0x7FFFFFFFu;
  const std::uint64_t region = length - start - 4;
  if (region / 12 < count) {
    return errs::fail(
        gofmt::sprintf("spr256: %d frames do not fit the %d-byte frame region", count, region));
  }
  s.Frames.reserve(count);
  std::uint64_t p = start;
  std::uint64_t pixels = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (p + 12 > trailer_at) {
      return errs::fail(
          gofmt::sprintf("spr256: frame %d header does not fit before the trailer", i));
    }
    const std::uint32_t w = le32(data.data() + p);
    const std::uint32_t h = le32(data.data() + p + 4);
    const std::uint32_t size = le32(data.data() + p + 8);
    if (p + 12 + size > trailer_at) {
      return errs::fail(gofmt::sprintf(
          "spr256: frame %d block (%d bytes) does not fit before the trailer", i, size));
    }
    auto frame = decodeFrame(w, h, data.subspan(p + 12, size), pixels);
    if (!frame) return errs::fail(gofmt::errorf("spr256: frame %d: %w", i, frame.error()));
    s.Frames.push_back(std::move(*frame));
    p += 12 + std::uint64_t{size};
  }
  return s;
}

std::optional<std::array<image::RGBA8, 256>> Sprite::Table() const {
  if (!HasPalette || Palette.size() != 256) return std::nullopt;
  std::array<image::RGBA8, 256> out;
  for (std::size_t i = 0; i < 256; ++i) out[i] = Palette[i].Opaque();
  return out;
}

image::RGBA Frame::RGBA(const std::array<image::RGBA8, 256>& table) const {
  std::vector<image::RGBA8> colours;
  colours.reserve(Pixels.size());
  for (const Pixel& p : Pixels) colours.push_back(p.Opaque ? table[p.Index] : image::RGBA8{});
  return pal::Picture(Width, Height, colours);
}

}  // namespace vellmark::spr256
