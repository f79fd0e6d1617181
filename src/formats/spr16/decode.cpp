#include "bytesio/bytesio.h"
#include "formats/spr16/spr16.h"
#include "gofmt/gofmt.h"

namespace vellmark::spr16 {

namespace {

using bytesio::le16;
using bytesio::le32;

constexpr std::size_t kTableBytes = 1024;

struct Record {
  std::uint32_t width;
  std::uint32_t height;
  std::span<const std::uint8_t> block;
};

Result<std::vector<Record>> records(std::span<const std::uint8_t> data, std::uint64_t start) {
  const std::uint64_t length = data.size();
  if (length > kMaxStream) {
    return errs::fail(
        gofmt::sprintf("spr16: %d-byte stream exceeds the %d-byte cap", length, kMaxStream));
  }
  if (length < start + 4)
    return errs::fail(gofmt::sprintf("spr16: stream too small: %d bytes", length));
  const std::uint64_t trailer_at = length - 4;
  const std::uint32_t count = le32(data.data() + trailer_at) & 0x7FFFFFFFu;
  if (count > kMaxFrames) {
    return errs::fail(
        gofmt::sprintf("spr16: frame count %d exceeds the %d cap", count, kMaxFrames));
  }
  std::vector<Record> out;
  out.reserve(count);
  std::uint64_t p = start;
  std::uint64_t pixels = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (p + 12 > trailer_at) {
      return errs::fail(
          gofmt::sprintf("spr16: frame %d header does not fit before the trailer", i));
    }
    const std::uint32_t w = le32(data.data() + p);
    const std::uint32_t h = le32(data.data() + p + 4);
    const std::uint32_t size = le32(data.data() + p + 8);
    if (w > kMaxDimension || h > kMaxDimension) {
      return errs::fail(gofmt::sprintf("spr16: frame %d is %dx%d, over the %d dimension cap", i, w,
                                       h, kMaxDimension));
    }
    if (size > kMaxBlock) {
      return errs::fail(gofmt::sprintf("spr16: frame %d block of %d bytes exceeds the %d-byte cap",
                                       i, size, kMaxBlock));
    }
    if (p + 12 + size > trailer_at) {
      return errs::fail(gofmt::sprintf(
          "spr16: frame %d block (%d bytes) does not fit before the trailer", i, size));
    }
    pixels += std::uint64_t{w} * h;
    if (pixels > kPixelBudget) {
      return errs::fail(
          gofmt::sprintf("spr16: frame %d brings the sprite to %d pixels, over the %d-pixel budget",
                         i, pixels, kPixelBudget));
    }
    out.push_back({w, h, data.subspan(p + 12, size)});
    p += 12 + std::uint64_t{size};
  }
  return out;
}

// The write position in a frame's grid, shared by both block codings.
class Cursor {
 public:
  Cursor(std::uint32_t w, std::uint32_t h) : w_(w), h_(h), n_(std::uint64_t{w} * h) {}

  Status announce(std::uint64_t count) const {
    if (count != 0 && pos_ == n_) {
      return errs::fail(
          gofmt::sprintf("spr16: op with count %d after the %dx%d grid completed", count, w_, h_));
    }
    return {};
  }
  Status skip(std::uint64_t count) {
    if (pos_ + count > n_) {
      return errs::fail(
          gofmt::sprintf("spr16: skip of %d moves past the %dx%d grid", count, w_, h_));
    }
    pos_ += count;
    return {};
  }
  Status rows(std::uint64_t count) {
    if (pos_ + count * w_ > n_) {
      return errs::fail(gofmt::sprintf("spr16: blank-row op of %d rows moves past the %dx%d grid",
                                       count, w_, h_));
    }
    pos_ += count * w_;
    return {};
  }
  Result<std::uint64_t> paint() {
    if (pos_ == n_) {
      return errs::fail(gofmt::sprintf("spr16: literal paints past the %dx%d grid", w_, h_));
    }
    return pos_++;
  }

 private:
  std::uint32_t w_, h_;
  std::uint64_t n_;
  std::uint64_t pos_ = 0;
};

Result<FrameA> decodeBlockA(const Record& r) {
  FrameA f{static_cast<int>(r.width), static_cast<int>(r.height), {}};
  f.Pixels.resize(std::uint64_t{r.width} * r.height);
  Cursor cur(r.width, r.height);
  const std::uint64_t size = r.block.size();
  std::uint64_t off = 0;
  while (off < size) {
    if (size - off < 2) {
      return errs::fail(
          gofmt::sprintf("spr16: control word truncated at byte %d of a %d-byte block", off, size));
    }
    const std::uint16_t w = le16(r.block.data() + off);
    const std::uint64_t n = w & 0x3FFFu;
    VM_CHECK(cur.announce(n));
    switch (w >> 14) {
      case 0: {
        if (off + 2 + 2 * n > size) {
          return errs::fail(
              gofmt::sprintf("spr16: literal run of %d words overruns its %d-byte block", n, size));
        }
        for (std::uint64_t k = 0; k < n; ++k) {
          const std::uint16_t c = le16(r.block.data() + off + 2 + 2 * k);
          VM_TRY(const std::uint64_t at, cur.paint());
          f.Pixels[at] = PixelA{static_cast<std::uint8_t>((c >> 1) & 0xFF),
                                static_cast<std::uint8_t>((c >> 9) & 0x0F), true};
        }
        off += 2 + 2 * n;
        continue;
      }
      case 2:
        VM_CHECK(cur.skip(n));
        break;
      default:  // 1 and 3 both skip whole rows
        VM_CHECK(cur.rows(n));
        break;
    }
    off += 2;
  }
  return f;
}

Result<FrameG> decodeBlockG(const Record& r) {
  FrameG f{static_cast<int>(r.width), static_cast<int>(r.height), {}};
  f.Pixels.resize(std::uint64_t{r.width} * r.height);
  Cursor cur(r.width, r.height);
  const std::uint64_t size = r.block.size();
  std::uint64_t off = 0;
  while (off < size) {
    const std::uint8_t b = r.block[off];
    const std::uint64_t n = b & 0x3Fu;
    VM_CHECK(cur.announce(n));
    switch (b >> 6) {
      case 0: {
        if (off + 1 + n > size) {
          return errs::fail(
              gofmt::sprintf("spr16: literal run of %d bytes overruns its %d-byte block", n, size));
        }
        for (std::uint64_t k = 0; k < n; ++k) {
          const std::uint8_t c = r.block[off + 1 + k];
          VM_TRY(const std::uint64_t low_at, cur.paint());
          f.Pixels[low_at] = PixelG{static_cast<std::uint8_t>(c & 0x0F), true};
          // The last byte of a run paints its high nibble only when it is not 0.
          if (k + 1 < n || (c >> 4) != 0) {
            VM_TRY(const std::uint64_t high_at, cur.paint());
            f.Pixels[high_at] = PixelG{static_cast<std::uint8_t>(c >> 4), true};
          }
        }
        off += 1 + n;
        continue;
      }
      case 1:
        VM_CHECK(cur.rows(n));
        break;
      default:  // 2 and 3 both skip pixels
        VM_CHECK(cur.skip(n));
        break;
    }
    off += 1;
  }
  return f;
}

}  // namespace

Result<SpriteA> DecodeA(std::span<const std::uint8_t> data, bool with_table) {
  VM_TRY(const auto recs, records(data, with_table ? kTableBytes : 0));
  SpriteA s;
  s.Frames.reserve(recs.size());
  for (const Record& r : recs) {
    VM_TRY(auto frame, decodeBlockA(r));
    s.Frames.push_back(std::move(frame));
  }
  if (with_table) {
    s.Palette.resize(256);
    for (std::size_t i = 0; i < 256; ++i) {
      s.Palette[i] = pal::Color{data[4 * i + 2], data[4 * i + 1], data[4 * i]};
    }
  }
  return s;
}

Result<std::vector<FrameG>> DecodeG(std::span<const std::uint8_t> data) {
  if (data.size() >= 4) {
    const std::uint32_t trailer = le32(data.data() + data.size() - 4);
    if ((trailer & 0x80000000u) != 0) {
      return errs::fail(gofmt::sprintf("spr16: unsupported negative .16 trailer %#08x", trailer));
    }
  }
  VM_TRY(const auto recs, records(data, 0));
  std::vector<FrameG> out;
  out.reserve(recs.size());
  for (const Record& r : recs) {
    VM_TRY(auto frame, decodeBlockG(r));
    out.push_back(std::move(frame));
  }
  return out;
}

Result<std::vector<int>> Advances(std::span<const std::uint8_t> data) {
  if (data.size() % 4 != 0) {
    return errs::fail(
        gofmt::sprintf("spr16: advance table of %d bytes is not a whole number of %d-byte entries",
                       data.size(), 4));
  }
  const std::size_t entries = data.size() / 4;
  if (entries > kMaxAdvances) {
    return errs::fail(gofmt::sprintf("spr16: advance table of %d entries exceeds the %d cap",
                                     entries, kMaxAdvances));
  }
  std::vector<int> out(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::uint32_t v = le32(data.data() + 4 * i);
    if (v > kMaxAdvance) {
      return errs::fail(
          gofmt::sprintf("spr16: advance %d of entry %d exceeds the %d cap", v, i, kMaxAdvance));
    }
    out[i] = static_cast<int>(v);
  }
  return out;
}

std::vector<image::RGBA8> FrameA::Colors(std::span<const pal::Color> palette) const {
  std::vector<image::RGBA8> out;
  out.reserve(Pixels.size());
  for (const PixelA& p : Pixels) {
    if (!p.Painted) {
      out.push_back(image::RGBA8{});
      continue;
    }
    const pal::Color c = p.Index < palette.size() ? palette[p.Index] : pal::Color{};
    const unsigned a = (p.Level * 255u + 255u) >> 4;
    auto scale = [a](std::uint8_t v) { return static_cast<std::uint8_t>(v * a / 255u); };
    out.push_back(image::RGBA8{scale(c.R), scale(c.G), scale(c.B), static_cast<std::uint8_t>(a)});
  }
  return out;
}

image::RGBA FrameA::RGBA(std::span<const pal::Color> palette) const {
  return pal::Picture(Width, Height, Colors(palette));
}

}  // namespace vellmark::spr16
