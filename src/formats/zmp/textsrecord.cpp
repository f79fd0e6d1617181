#include "formats/zmp/textsrecord.h"

#include "formats/zmp/internal.h"
#include "gofmt/gofmt.h"
#include "unitext/unitext.h"

namespace vellmark::zmp {

using bytesio::le32;

namespace {

constexpr std::uint32_t kTextsVersion = 1;
constexpr std::size_t kTextsHead = 8;
constexpr std::uint64_t kMaxPages = 1024;
constexpr std::uint64_t kMaxName = 128;
constexpr std::uint64_t kMaxPage = 1 << 20;

template <class... A>
std::unexpected<Error> textsRefusal(std::string_view format, const A&... args) {
  return errs::fail("zmp: the texts record: " + gofmt::sprintf(format, args...));
}

bool validPart(std::string_view part) {
  return !part.empty() && part != "." && part != "..";
}

// Lengths beyond the payload are reported as one more than the payload holds.
std::uint64_t reported(std::uint64_t length, std::uint64_t payload_size) {
  return length > payload_size ? payload_size + 1 : length;
}

}  // namespace

bool checkTextsName(std::string_view name) {
  if (name.empty() || name.size() > kMaxName || !unitext::valid(name)) return false;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\' || c == ':' || c < 32 || c == 127) return false;
  }
  const std::size_t slash = name.find('/');
  if (slash == std::string_view::npos) return validPart(name);
  const std::string_view first = name.substr(0, slash);
  const std::string_view second = name.substr(slash + 1);
  return validPart(first) && validPart(second) && second.find('/') == std::string_view::npos;
}

Result<Bytes> EncodeTextsRecord(const Pages& pages) {
  if (pages.size() > kMaxPages)
    return textsRefusal("%d pages, at most %d", pages.size(), kMaxPages);
  bytesio::Writer w;
  w.u32(kTextsVersion);
  w.u32(static_cast<std::uint32_t>(pages.size()));
  // The map keeps its names in byte order, which is the record's order.
  for (const auto& [name, page] : pages) {
    if (!checkTextsName(name)) return textsRefusal("page name %q is not a page path", name);
    if (page.size() > kMaxPage) {
      return textsRefusal("page %q is %d bytes, at most %d", name, page.size(), kMaxPage);
    }
    w.u32(static_cast<std::uint32_t>(name.size()));
    w.bytes(name);
    w.u32(static_cast<std::uint32_t>(page.size()));
    w.bytes(page);
  }
  return w.take();
}

Result<Pages> DecodeTextsRecord(ByteSpan payload) {
  const std::uint64_t size = payload.size();
  if (size < kTextsHead) return textsRefusal("%d bytes, under its %d-byte head", size, kTextsHead);
  const std::uint32_t version = le32(payload.data());
  const std::uint32_t count = le32(payload.data() + 4);
  if (version != kTextsVersion) return textsRefusal("version %d, want %d", version, kTextsVersion);
  if (count > kMaxPages) return textsRefusal("%d pages, at most %d", count, kMaxPages);
  if (size - kTextsHead < 8ull * count) {
    return textsRefusal("%d pages need %d bytes, %d remain", count, 8ull * count,
                        size - kTextsHead);
  }
  Pages pages;
  std::string previous;
  std::uint64_t o = kTextsHead;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (size - o < 4)
      return textsRefusal("%s needs 4 bytes, %d remain", "a page name's length", size - o);
    const std::uint32_t n = le32(payload.data() + o);
    o += 4;
    const std::uint64_t left = size - o;
    if (n == 0 || n > kMaxName || n > left) {
      return textsRefusal("page %d's name is %d bytes; %d remain, at most %d", i, reported(n, size),
                          left, kMaxName);
    }
    std::string name(bytesio::asText(payload.subspan(static_cast<std::size_t>(o), n)));
    o += n;
    if (!checkTextsName(name)) return textsRefusal("page name %q is not a page path", name);
    if (i > 0 && name <= previous)
      return textsRefusal("page %q is out of name order or named twice", name);
    if (size - o < 4)
      return textsRefusal("%s needs 4 bytes, %d remain", "a page's length", size - o);
    const std::uint32_t m = le32(payload.data() + o);
    o += 4;
    if (m > kMaxPage || m > size - o) {
      return textsRefusal("page %q is %d bytes; %d remain, at most %d", name, reported(m, size),
                          size - o, kMaxPage);
    }
    const auto first = payload.begin() + static_cast<std::ptrdiff_t>(o);
    pages.emplace(name, Bytes(first, first + m));
    o += m;
    previous = std::move(name);
  }
  if (o != size) return textsRefusal("%d byte(s) follow the last page", size - o);
  return pages;
}

Result<Bytes> FrameTextsRecord(const Pages& pages) {
  VM_TRY(const Bytes payload, EncodeTextsRecord(pages));
  Bytes out;
  out.reserve(kHeaderLen + payload.size());
  putRecordHeader(out, kTextsRecordType, static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

namespace {

// The offset just past the last record that the walk read.
std::size_t recordsEnd(const std::vector<Record>& records) {
  std::size_t end = kHeaderLen;
  for (const Record& r : records) end += kHeaderLen + r.PayloadSize;
  return end;
}

}  // namespace

Result<Bytes> AppendTextsRecord(ByteSpan map_file, const Pages& pages) {
  VM_TRY(const Map m, open(map_file, Format::KES1));
  if (!m.HasScriptRecord()) {
    return textsRefusal("the map carries no script record; texts ride only in an extended map");
  }
  if (m.HasTextsRecord()) return textsRefusal("the map already carries one");
  VM_TRY(const Bytes record, FrameTextsRecord(pages));
  const std::size_t end = recordsEnd(m.Records);
  Bytes out(map_file.begin(), map_file.begin() + static_cast<std::ptrdiff_t>(end));
  bytesio::Writer count;
  count.u32(m.RecordCount + 1);
  std::copy(count.data().begin(), count.data().end(), out.begin() + 12);
  out.insert(out.end(), record.begin(), record.end());
  out.insert(out.end(), map_file.begin() + static_cast<std::ptrdiff_t>(end), map_file.end());
  return out;
}

WithoutTexts WithoutTextsRecord(ByteSpan map_file) {
  auto w = walkRecordsIn(map_file, Format::KES1);
  if (!w || w->texts_records == 0) return {Bytes(map_file.begin(), map_file.end()), false};
  Bytes out(map_file.begin(), map_file.begin() + kHeaderLen);
  std::size_t off = kHeaderLen;
  for (const Record& r : w->records) {
    const std::size_t next = off + kHeaderLen + r.PayloadSize;
    if (r.TypeID != kTextsRecordType) {
      out.insert(out.end(), map_file.begin() + static_cast<std::ptrdiff_t>(off),
                 map_file.begin() + static_cast<std::ptrdiff_t>(next));
    }
    off = next;
  }
  out.insert(out.end(), map_file.begin() + static_cast<std::ptrdiff_t>(off), map_file.end());
  bytesio::Writer count;
  count.u32(w->RecordCount - static_cast<std::uint32_t>(w->texts_records));
  std::copy(count.data().begin(), count.data().end(), out.begin() + 12);
  return {std::move(out), true};
}

Result<MapTexts> TextsOf(ByteSpan map_file) {
  auto w = walkRecordsIn(map_file, Format::KES1);
  if (!w || w->texts_records == 0) return MapTexts{};
  if (w->texts_records > 1) return textsRefusal("the map carries %d of them", w->texts_records);
  MapTexts out;
  out.Found = true;
  VM_TRY(out.Pages, DecodeTextsRecord(w->texts_record));
  return out;
}

}  // namespace vellmark::zmp
