#include <cstdlib>
#include <string>

#include "bytesio/bytesio.h"
#include "formats/bmp/bmp.h"
#include "gofmt/gofmt.h"

namespace vellmark::bmp {

namespace {

using bytesio::le16;
using bytesio::le32;

constexpr std::uint64_t kHeaderSize = 54;
constexpr std::uint32_t kInfoSize = 40;
constexpr std::uint64_t kMaxEntries = 256;

struct Header {
  std::uint64_t width = 0;
  std::uint64_t rows = 0;
  bool bottom_up = false;
  std::uint64_t stride = 0;
  std::uint64_t offset = 0;
  std::vector<pal::Color> table;  // 8-bit files only
};

Result<Header> parse(std::span<const std::uint8_t> data, int depth) {
  const std::uint64_t length = data.size();
  if (length < kHeaderSize) {
    return errs::fail(
        gofmt::sprintf("bmp: %d bytes is shorter than the %d-byte header", length, kHeaderSize));
  }
  const std::uint8_t* p = data.data();
  if (p[0] != 'B' || p[1] != 'M') {
    return errs::fail(gofmt::sprintf("bmp: magic %q, want \"BM\"",
                                     std::string(reinterpret_cast<const char*>(p), 2)));
  }
  if (const std::uint32_t info = le32(p + 14); info != kInfoSize) {
    return errs::fail(gofmt::sprintf("bmp: info header is %d bytes, want %d", info, kInfoSize));
  }
  if (const std::uint16_t planes = le16(p + 26); planes != 1) {
    return errs::fail(gofmt::sprintf("bmp: %d colour planes, want 1", planes));
  }
  if (const std::uint16_t bits = le16(p + 28); bits != depth) {
    return errs::fail(gofmt::sprintf("bmp: %d bits per pixel, want %d", bits, depth));
  }
  if (const std::uint32_t compression = le32(p + 30); compression != 0) {
    return errs::fail(gofmt::sprintf("bmp: compression %d, want 0 (none)", compression));
  }
  const auto width = static_cast<std::int32_t>(le32(p + 18));
  if (width < 1) return errs::fail(gofmt::sprintf("bmp: width %d", width));
  const auto height = static_cast<std::int32_t>(le32(p + 22));
  if (height == 0) return errs::fail("bmp: height 0");

  Header h;
  h.width = static_cast<std::uint64_t>(width);
  h.bottom_up = height > 0;
  h.rows = height > 0 ? static_cast<std::uint64_t>(height)
                      : static_cast<std::uint64_t>(-static_cast<std::int64_t>(height));
  std::uint64_t table_end = kHeaderSize;
  if (depth == 8) {
    std::uint64_t entries = le32(p + 46);
    if (entries == 0) entries = kMaxEntries;
    if (entries > kMaxEntries) {
      return errs::fail(gofmt::sprintf("bmp: palette declares %d entries, want at most %d", entries,
                                       kMaxEntries));
    }
    table_end = kHeaderSize + 4 * entries;
    if (table_end > length) {
      return errs::fail(gofmt::sprintf("bmp: palette [%d, %d) overruns the %d-byte stream",
                                       kHeaderSize, table_end, length));
    }
    h.table.resize(entries);
    for (std::uint64_t i = 0; i < entries; ++i) {
      const std::uint8_t* e = p + kHeaderSize + 4 * i;
      h.table[i] = pal::Color{e[2], e[1], e[0]};
    }
  }
  h.offset = le32(p + 10);
  if (h.offset < table_end || h.offset > length) {
    return errs::fail(
        gofmt::sprintf("bmp: pixel data at %d, outside [%d, %d]", h.offset, table_end, length));
  }
  h.stride = (h.width * static_cast<std::uint64_t>(depth / 8) + 3) & ~std::uint64_t{3};
  if ((length - h.offset) / h.stride < h.rows) {
    return errs::fail(gofmt::sprintf("bmp: %dx%d needs %d-byte rows, %d bytes present", h.width,
                                     h.rows, h.stride, length - h.offset));
  }
  return h;
}

// The offset of output row y (0 at the top).
std::uint64_t rowAt(const Header& h, std::uint64_t y) {
  const std::uint64_t r = h.bottom_up ? h.rows - 1 - y : y;
  return h.offset + r * h.stride;
}

}  // namespace

Result<Image> Decode(std::span<const std::uint8_t> data) {
  VM_TRY(const Header h, parse(data, 24));
  Image img;
  img.Width = static_cast<int>(h.width);
  img.Height = static_cast<int>(h.rows);
  img.Pix.resize(h.width * h.rows);
  for (std::uint64_t y = 0; y < h.rows; ++y) {
    const std::uint8_t* row = data.data() + rowAt(h, y);
    for (std::uint64_t x = 0; x < h.width; ++x) {
      img.Pix[y * h.width + x] = pal::Color{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    }
  }
  return img;
}

Result<image::RGBA> DecodeRGBA(std::span<const std::uint8_t> data) {
  VM_TRY(const Header h, parse(data, 24));
  image::RGBA img = image::RGBA::make(static_cast<int>(h.width), static_cast<int>(h.rows));
  for (std::uint64_t y = 0; y < h.rows; ++y) {
    const std::uint8_t* row = data.data() + rowAt(h, y);
    std::uint8_t* out = img.pix.data() + 4 * y * h.width;
    for (std::uint64_t x = 0; x < h.width; ++x) {
      out[4 * x] = row[3 * x + 2];
      out[4 * x + 1] = row[3 * x + 1];
      out[4 * x + 2] = row[3 * x];
      out[4 * x + 3] = 255;
    }
  }
  return img;
}

Result<image::Paletted> DecodePaletted(std::span<const std::uint8_t> data) {
  VM_TRY(const Header h, parse(data, 8));
  image::Paletted img = image::Paletted::make(static_cast<int>(h.width), static_cast<int>(h.rows));
  img.palette.reserve(h.table.size());
  for (const pal::Color& c : h.table) img.palette.push_back(c.Opaque());
  const std::uint64_t entries = h.table.size();
  for (std::uint64_t y = 0; y < h.rows; ++y) {
    const std::uint8_t* row = data.data() + rowAt(h, y);
    for (std::uint64_t x = 0; x < h.width; ++x) {
      if (row[x] >= entries) {
        return errs::fail(gofmt::sprintf("bmp: pixel (%d,%d) index %d outside the %d-entry palette",
                                         x, y, row[x], entries));
      }
      img.pix[y * h.width + x] = row[x];
    }
  }
  return img;
}

}  // namespace vellmark::bmp
