#include "formats/fame/fame.h"

#include <algorithm>

#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"

namespace vellmark::fame {

Result<std::vector<Record>> Parse(std::span<const std::uint8_t> data) {
  bytesio::Reader r(data);
  std::uint32_t count = 0;
  if (!r.u32(count)) return errs::fail("FAME: truncated count");
  if (count > MaxRecords || count > r.remaining() / 17) {
    return errs::fail(gofmt::sprintf("FAME: invalid record count %d", count));
  }
  std::vector<Record> out;
  out.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t n = 0;
    if (!r.u32(n)) return errs::fail(gofmt::sprintf("FAME: truncated record %d", i));
    if (n == 0 || n > MaxNameSpan || !r.can(std::uint64_t{n} + 12)) {
      return errs::fail(gofmt::sprintf("FAME: invalid name span at record %d", i));
    }
    bytesio::ByteSpan span;
    r.bytes(n, span);
    std::string_view text = bytesio::asText(span);
    std::size_t zero = text.find('\0');
    if (zero == std::string_view::npos) {
      return errs::fail(gofmt::sprintf("FAME: unterminated name at record %d", i));
    }
    Record rec;
    rec.Name = std::string(text.substr(0, zero));
    rec.NameSpan = Bytes(span.begin(), span.end());
    r.i32(rec.Score);
    r.u32(rec.Tail[0]);
    r.u32(rec.Tail[1]);
    out.push_back(std::move(rec));
  }
  return out;
}

Result<Bytes> Marshal(const std::vector<Record>& records) {
  if (records.size() > MaxRecords) return errs::fail("FAME: too many records");
  bytesio::Writer w;
  w.u16(static_cast<std::uint16_t>(records.size()));
  w.u16(0);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& rec = records[i];
    if (rec.Name.size() >= MaxNameSpan || rec.Name.find('\0') != std::string::npos) {
      return errs::fail(gofmt::sprintf("FAME: invalid name at record %d", i));
    }
    w.u32(static_cast<std::uint32_t>(rec.Name.size() + 1));
    w.bytes(rec.Name);
    w.u8(0);
    w.i32(rec.Score);
    w.u32(rec.Tail[0]);
    w.u32(rec.Tail[1]);
  }
  return w.take();
}

Result<std::vector<Record>> Insert(const std::vector<Record>& records, int limit, Record rec) {
  if (records.size() > MaxRecords || limit < 0 || limit > static_cast<int>(MaxRecords)) {
    return errs::fail("FAME: invalid table limit");
  }
  auto at = std::find_if(records.begin(), records.end(),
                         [&](const Record& r) { return r.Score <= rec.Score; });
  std::vector<Record> out;
  out.reserve(records.size() + 1);
  out.insert(out.end(), records.begin(), at);
  out.push_back(std::move(rec));
  out.insert(out.end(), at, records.end());
  if (out.size() > static_cast<std::size_t>(limit)) out.resize(static_cast<std::size_t>(limit));
  return out;
}

}  // namespace vellmark::fame
