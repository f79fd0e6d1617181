#include "formats/pal/pal.h"
#include "gofmt/gofmt.h"

namespace vellmark::pal {

namespace {

constexpr std::size_t kTableOffset = 54;
constexpr std::size_t kTableBytes = 1024;
constexpr std::size_t kOwnerBytes = 16 * kTableBytes;

Palette readTable(const std::uint8_t* p) {
  Palette out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = Color{p[4 * i + 2], p[4 * i + 1], p[4 * i]};
  }
  return out;
}

}  // namespace

Result<Palette> Decode(std::span<const std::uint8_t> data) {
  if (data.size() < kTableOffset + kTableBytes) {
    return errs::fail(
        gofmt::sprintf("pal: %d byte(s), want at least %d for a %d-byte table at 0x%x", data.size(),
                       kTableOffset + kTableBytes, kTableBytes, kTableOffset));
  }
  if (data[0] != 'B' || data[1] != 'M') {
    return errs::fail(gofmt::sprintf("pal: stream begins %#02x %#02x, want %#02x %#02x", data[0],
                                     data[1], 0x42, 0x4d));
  }
  return readTable(data.data() + kTableOffset);
}

Result<OwnerTables> DecodeOwnerTables(std::span<const std::uint8_t> data) {
  if (data.size() != kOwnerBytes) {
    return errs::fail(gofmt::sprintf("pal: owner stream is %d byte(s), want exactly %d",
                                     data.size(), kOwnerBytes));
  }
  OwnerTables out;
  for (std::size_t t = 0; t < out.size(); ++t) out[t] = readTable(data.data() + kTableBytes * t);
  return out;
}

}  // namespace vellmark::pal
