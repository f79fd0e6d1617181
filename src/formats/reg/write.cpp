#include <cstdint>
#include <limits>

#include "bytesio/bytesio.h"
#include "formats/reg/internal.h"
#include "gofmt/gofmt.h"

namespace vellmark::reg {

namespace {

using bytesio::le32;
using detail::Access;
using detail::kHeaderSize;
using detail::kRecordSize;

void put32(std::vector<std::uint8_t>& out, std::uint64_t off, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[off + static_cast<std::uint64_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

Result<const Node*> lookupValue(const Reg* reg, std::string_view section, std::string_view key,
                                ValueType want) {
  if (reg == nullptr) return errs::fail("reg: nil registry");
  const Node* n = detail::lookup(*reg, section, key);
  if (n == nullptr) return errs::fail(gofmt::sprintf("reg: no %s/%s node", section, key));
  if (n->Dir || n->Type != want) {
    return errs::fail(gofmt::sprintf("reg: %s/%s is not type %d", section, key, want));
  }
  return n;
}

}  // namespace

Result<std::vector<std::uint8_t>> SetInt(std::span<const std::uint8_t> stream, const Reg* reg,
                                         std::string_view section, std::string_view key,
                                         std::int32_t value) {
  VM_TRY(const Node* node, lookupValue(reg, section, key, TypeInt));
  const std::uint64_t rec = kHeaderSize + kRecordSize * Access::index(*node);
  if (stream.size() < rec + kRecordSize) {
    return errs::fail(gofmt::sprintf("reg: node %d record at %d overruns a %d-byte stream",
                                     Access::index(*node), rec, stream.size()));
  }
  std::vector<std::uint8_t> out(stream.begin(), stream.end());
  put32(out, rec + 4, static_cast<std::uint32_t>(value));
  return out;
}

Result<std::vector<std::uint8_t>> SetIntArray(std::span<const std::uint8_t> stream, const Reg* reg,
                                              std::string_view section, std::string_view key,
                                              std::span<const std::int32_t> values) {
  VM_TRY(const Node* node, lookupValue(reg, section, key, TypeIntArray));
  const std::uint64_t length = stream.size();
  if (length < kHeaderSize) {
    return errs::fail(gofmt::sprintf("reg: stream too small: %d bytes", length));
  }
  const std::uint32_t n = reg->NodeCount;
  const std::uint64_t table_end = kHeaderSize + kRecordSize * n;
  if (length < table_end + 4) {
    return errs::fail(gofmt::sprintf("reg: node table of %d nodes needs %d bytes, stream has %d", n,
                                     table_end + 4, length));
  }
  const std::uint8_t* p = stream.data();
  const std::uint32_t h = le32(p + table_end);
  const std::uint64_t heap_start = table_end + 4;
  if (length < heap_start + h) {
    return errs::fail(gofmt::sprintf("reg: heap [%d, %d) past the end of a %d-byte stream",
                                     heap_start, heap_start + h, length));
  }
  const std::uint32_t index = Access::index(*node);
  const std::uint32_t d = Access::rawD(*node);
  const std::uint32_t s = Access::rawSz(*node);
  const std::uint64_t span_end = std::uint64_t{d} + s;
  if (span_end > h) {
    return errs::fail(gofmt::sprintf("reg: node %d heap span [%d, %d) outside a %d-byte heap",
                                     index, d, span_end, h));
  }
  // The size word and the heap-length word are 32 bits; refuse what they cannot hold.
  const std::uint64_t l = 4 * std::uint64_t{values.size()};
  const std::uint64_t new_h = std::uint64_t{h} - s + l;
  if (l > std::numeric_limits<std::uint32_t>::max() ||
      new_h > std::numeric_limits<std::uint32_t>::max()) {
    return errs::fail(gofmt::sprintf("reg: %d values do not fit a 32-bit heap", values.size()));
  }
  if (index >= n) {
    return errs::fail(gofmt::sprintf("reg: node %d record at %d overruns a %d-byte stream", index,
                                     kHeaderSize + kRecordSize * index, length));
  }

  std::vector<std::uint8_t> out;
  out.reserve(heap_start + new_h);
  out.insert(out.end(), p, p + table_end);
  const auto delta = static_cast<std::uint32_t>(static_cast<std::uint32_t>(l) - s);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint64_t rec = kHeaderSize + kRecordSize * i;
    if (i == index) {
      put32(out, rec + 8, static_cast<std::uint32_t>(l));
      continue;
    }
    const std::uint32_t kind = le32(p + rec + 12);
    const std::uint32_t type = kind & 0x0Eu;
    if ((kind & 1u) != 0 || (type != TypeString && type != TypeIntArray)) continue;
    const std::uint32_t data = le32(p + rec + 4);
    if (data >= span_end) put32(out, rec + 4, data + delta);  // wraps as the 32-bit word does
  }
  bytesio::Writer w;
  w.u32(static_cast<std::uint32_t>(new_h));
  w.bytes(stream.subspan(heap_start, d));
  for (std::int32_t v : values) w.i32(v);
  w.bytes(stream.subspan(heap_start + span_end, h - span_end));
  out.insert(out.end(), w.data().begin(), w.data().end());
  return out;
}

}  // namespace vellmark::reg
