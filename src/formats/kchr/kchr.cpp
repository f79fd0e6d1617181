#include "formats/kchr/kchr.h"

#include <algorithm>
#include <string_view>

#include "bytesio/bytesio.h"

namespace vellmark::kchr {

namespace {

constexpr std::string_view kMagic = "KChr";

template <std::size_t N>
void take(ByteSpan data, std::size_t off, std::array<std::uint8_t, N>& out) {
  std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(off), N, out.begin());
}

}  // namespace

Result<Record> Read(ByteSpan data) {
  if (data.size() <= 3 || bytesio::asText(data.first(4)) != kMagic) {
    return errs::fail("kchr: not a character file");
  }
  if (data.size() < HeaderSize) return errs::fail("kchr: shorter than the character header");
  Record r;
  take(data, 4, r.Bytes04);
  std::string_view name = bytesio::asText(data.subspan(12, 32));
  r.Name = std::string(name.substr(0, name.find('\0')));
  take(data, 44, r.Bytes2C);
  r.Word4C = bytesio::le32(data.data() + 76);
  r.Word50 = bytesio::le32(data.data() + 80);
  for (std::size_t i = 0; i < 4; ++i) r.Stats[i] = bytesio::le32(data.data() + 84 + 4 * i);
  take(data, 100, r.Bytes64);
  take(data, 112, r.Bytes70);
  if (data.size() > HeaderSize) r.Rest = Bytes(data.begin() + HeaderSize, data.end());
  return r;
}

Result<Record> ReadHeader(ByteSpan data) {
  return Read(data);
}

Result<Bytes> Write(const Record& r) {
  if (r.Name.size() >= 32 || r.Name.find('\0') != std::string::npos) {
    return errs::fail("kchr: the name does not fit its 32-byte field");
  }
  bytesio::Writer w(HeaderSize + (r.Rest ? r.Rest->size() : 0));
  w.bytes(kMagic);
  w.bytes(r.Bytes04);
  w.bytes(r.Name);
  w.zeros(32 - r.Name.size());
  w.bytes(r.Bytes2C);
  w.u32(r.Word4C);
  w.u32(r.Word50);
  for (std::uint32_t s : r.Stats) w.u32(s);
  w.bytes(r.Bytes64);
  w.bytes(r.Bytes70);
  if (r.Rest) w.bytes(*r.Rest);
  return w.take();
}

}  // namespace vellmark::kchr
