#include "formats/itempkt/itempkt.h"

#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"

namespace vellmark::itempkt {

namespace {

constexpr std::size_t kHeader = 9;
constexpr std::size_t kHead = 7;
constexpr std::uint8_t kPriceTag = 1;

}  // namespace

Result<std::map<std::uint16_t, Record>> Parse(std::span<const std::uint8_t> data) {
  if (data.size() < kHeader) return errs::fail("itemname.pkt: short header");
  std::map<std::uint16_t, Record> out;
  std::size_t o = kHeader;
  while (o < data.size()) {
    if (!bytesio::fits(data.size(), o, kHead)) {
      return errs::fail(gofmt::sprintf("itemname.pkt: short record at %d", o));
    }
    const std::uint8_t* p = data.data() + o;
    const std::uint16_t code = bytesio::le16(p);
    Record rec;
    rec.Flags = p[4];
    const std::size_t c = p[6];
    if (!bytesio::fits(data.size(), o + kHead, c)) {
      return errs::fail(gofmt::sprintf("itemname.pkt: short attributes at %d", o));
    }
    bytesio::Reader attrs(data.subspan(o + kHead, c));
    while (!attrs.atEnd()) {
      std::uint8_t tag = 0;
      attrs.u8(tag);
      if (tag == kPriceTag) {
        if (!attrs.u32(rec.Price)) {
          return errs::fail(gofmt::sprintf("itemname.pkt: short tag %d at %d", tag, o));
        }
        rec.HasPrice = true;
      } else if (!attrs.skip(1)) {
        return errs::fail(gofmt::sprintf("itemname.pkt: short tag %d at %d", tag, o));
      }
    }
    out[code] = rec;
    o += kHead + c;
  }
  return out;
}

}  // namespace vellmark::itempkt
