// The map document, new maps and the save form.
#include "formats/zmp/document.h"

#include <optional>

#include "codepage/codepage.h"
#include "formats/zmp/internal.h"
#include "gofmt/gofmt.h"
#include "unitext/unitext.h"

namespace vellmark::zmp {

using bytesio::le16;
using bytesio::le32;

namespace {

constexpr std::uint32_t kNewMapVersion = 990;
constexpr std::uint32_t kSaveFormVersion = 990;
constexpr std::int64_t kNewMapMinSide = 32;
constexpr std::int64_t kNewMapMaxSide = 256;
constexpr std::int64_t kNewMapStep = 8;
constexpr std::uint16_t kNewMapClearedBits = 0xDC00;
constexpr unsigned kNewMapMaxAltitude = 126;
constexpr std::uint32_t kQuarterPi = 0x3F490FDA;
constexpr std::size_t kUnitSize1 = 70;

void put32(Bytes& b, std::size_t off, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

Status checkSide(std::string_view what, std::int64_t v) {
  if (v < kNewMapMinSide || v > kNewMapMaxSide || v % kNewMapStep != 0) {
    return errs::fail(gofmt::errorf("zmp: new map %s %d is not %d to %d in steps of %d", what, v,
                                    kNewMapMinSide, kNewMapMaxSide, kNewMapStep));
  }
  return {};
}

Bytes groupRecord(std::uint32_t color, std::uint32_t participant, std::string_view name,
                  std::size_t self) {
  bytesio::Writer w(kGroupSize);
  w.u32(color);
  w.u32(participant);
  w.u32(0);
  w.bytes(name);
  w.zeros(32 - name.size());
  for (std::size_t j = 0; j < 16; ++j) w.u16(j == self ? 2 : 1);
  return w.take();
}

}  // namespace

// ---- Document ----

Result<Document> OpenDocument(ByteSpan data, Format format) {
  Document d;
  d.data_.assign(data.begin(), data.end());
  d.format_ = format;
  auto m = open(d.data_, format);
  if (!m) return errs::fail(gofmt::errorf("zmp: document rejected: %w", m.error()));
  std::size_t off = kHeaderLen;
  d.spans_.reserve(m->Records.size());
  for (const Record& r : m->Records) {
    d.spans_.push_back({.headerOff = off, .payloadSize = r.PayloadSize});
    off += kHeaderLen + r.PayloadSize;
  }
  return d;
}

Result<Map> Document::Map() const {
  return open(data_, format_);
}

std::uint32_t Document::Version() const {
  return le32(data_.data() + 16);
}

std::vector<std::uint32_t> Document::RecordTypeIDs() const {
  std::vector<std::uint32_t> ids;
  ids.reserve(spans_.size());
  for (const RecordSpan& s : spans_) ids.push_back(le32(data_.data() + s.headerOff + 12));
  return ids;
}

Bytes Document::RecordPayload(std::size_t index) const {
  if (index >= spans_.size()) return {};
  const RecordSpan& s = spans_[index];
  auto first = data_.begin() + static_cast<std::ptrdiff_t>(s.headerOff + kHeaderLen);
  return Bytes(first, first + static_cast<std::ptrdiff_t>(s.payloadSize));
}

// ---- New maps ----

Status NewMapSpec::Validate() const {
  VM_CHECK(checkSide("width", Width));
  VM_CHECK(checkSide("height", Height));
  if ((Tile & kNewMapClearedBits) != 0) {
    return errs::fail(gofmt::errorf("zmp: new map tile word %#x holds bits the save clears", Tile));
  }
  if (Altitude > kNewMapMaxAltitude) {
    return errs::fail(
        gofmt::errorf("zmp: new map altitude %d is above %d", Altitude, kNewMapMaxAltitude));
  }
  return {};
}

Result<Document> NewMap(const NewMapSpec& request) {
  VM_CHECK(request.Validate());
  const std::size_t n = static_cast<std::size_t>(request.Width * request.Height);

  Bytes meta(kMetaSize1, 0);
  put32(meta, 0, static_cast<std::uint32_t>(request.Width));
  put32(meta, 4, static_cast<std::uint32_t>(request.Height));
  put32(meta, 8, kQuarterPi);
  put32(meta, 12, 360);
  put32(meta, 16, 21);
  put32(meta, 20, 63);
  const std::uint16_t tile[1] = {request.Tile};
  put32(meta, 24, SavedTileGroupMask(Format::KES1, 0, tile));
  put32(meta, 28, 2);
  put32(meta, 112, 4);
  put32(meta, 116, 1);
  VM_TRY(Bytes name, MapNameField.Image("Multiplayer Map"));
  std::copy(name.begin(), name.end(), meta.begin() + 48);

  bytesio::Writer tiles(2 * n);
  for (std::size_t i = 0; i < n; ++i) tiles.u16(request.Tile);
  Bytes groups = groupRecord(1, 0, "Self", 0);
  Bytes enemy = groupRecord(2, 1, "Enemy", 1);
  groups.insert(groups.end(), enemy.begin(), enemy.end());

  struct Part {
    std::uint32_t type;
    Bytes payload;
  };
  const Part parts[] = {
      {0, std::move(meta)},
      {1, tiles.take()},
      {2, Bytes(n, request.Altitude)},
      {3, Bytes(n, 0)},
      {5, std::move(groups)},
      {4, {}},
      {9, Bytes(4, 0)},
      {8, {}},
      {6, {}},
      {7, Bytes(12, 0)},
  };
  bytesio::Writer file(20 + 10 * kHeaderLen + 4 * n + 800);
  file.u32(Magic);
  file.u32(kHeaderLen);
  file.u32(static_cast<std::uint32_t>(4 * n + 72));
  file.u32(static_cast<std::uint32_t>(std::size(parts)));
  file.u32(kNewMapVersion);
  for (const Part& p : parts) {
    file.u32(kRecordTag);
    file.u32(kHeaderLen);
    file.u32(static_cast<std::uint32_t>(p.payload.size()));
    file.u32(p.type);
    file.u32(0);
    file.bytes(p.payload);
  }
  return OpenDocument(file.data(), Format::KES1);
}

// ---- Save form ----

Result<Bytes> SaveForm(ByteSpan data, Format format) {
  VM_TRY(Document doc, OpenDocument(data, format));
  Bytes out = doc.Write();
  if (isKES2(format) || doc.Version() < kSaveFormVersion) return out;

  VM_TRY(zmp::Map m, doc.Map());
  std::size_t units_at = 0;
  std::size_t loot_at = 0;
  bool has_loot = false;
  const std::vector<std::uint32_t> types = doc.RecordTypeIDs();
  for (std::size_t i = 0; i < types.size(); ++i) {
    const std::size_t payload = doc.spans()[i].headerOff + kHeaderLen;
    if (types[i] == 6) units_at = payload;
    if (types[i] == 8) {
      loot_at = payload;
      has_loot = true;
    }
  }
  std::vector<std::size_t> heads;
  if (has_loot) {
    VM_TRY(heads, lootHeads(m, m.LootSection.Body));
  }

  const std::size_t groups = m.Groups.size();
  auto unitAt = [&](std::size_t k) { return units_at + kUnitSize1 * k; };
  auto headAt = [&](std::size_t k) { return loot_at + heads[k]; };

  for (std::size_t k = 0; k < m.Units.size(); ++k) {
    const std::size_t u = unitAt(k);
    if (groups > 0) {
      const std::uint32_t owner = le32(out.data() + u + 20);
      if (owner == 0 || owner > groups) put32(out, u + 20, 1);
    }
    const std::uint32_t link = le32(out.data() + u + 24);
    if (link == 0 || link > heads.size()) {
      put32(out, u + 24, 0);
    } else {
      put32(out, headAt(link - 1) + 4, le16(out.data() + u + 64));
    }
  }

  for (std::size_t k = 0; k < heads.size(); ++k) {
    const std::size_t h = headAt(k);
    const std::uint32_t owner = le32(out.data() + h + 4);
    if (owner == 0) continue;
    auto findUnit = [&](std::uint32_t id) -> std::optional<std::size_t> {
      for (std::size_t j = 0; j < m.Units.size(); ++j) {
        if (le16(out.data() + unitAt(j) + 64) == id) return j;
      }
      return std::nullopt;
    };
    std::optional<std::size_t> found = findUnit(owner);
    if (!found) {
      // Loot whose carrier is gone goes to the unit with id 1, if the map has one.
      found = findUnit(1);
      if (!found) continue;
      put32(out, h + 4, 1);
      put32(out, unitAt(*found) + 24, static_cast<std::uint32_t>(k + 1));
    }
    const std::size_t u = unitAt(*found);
    put32(out, h + 8, le32(out.data() + u));
    put32(out, h + 12, le32(out.data() + u + 4));
  }
  return out;
}

// ---- Text fields ----

Result<Bytes> encodeASCII(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (static_cast<std::uint8_t>(text[i]) < 0x80) continue;
    const char32_t r = unitext::decodeRune(text.substr(i)).rune;
    return errs::fail(
        gofmt::errorf("at byte %d, %#U is not ASCII: %w", i, gofmt::Rune{r}, Error(ErrFieldCodec)));
  }
  return Bytes(text.begin(), text.end());
}

Result<Bytes> encodeCP1251(std::string_view text) {
  Bytes out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unitext::Decoded d = unitext::decodeRune(text.substr(i));
    std::optional<std::uint8_t> b;
    if (!(d.rune == unitext::RuneError && d.width == 1)) {
      b = codepage::fromRune(codepage::Page::CP1251, d.rune);
    }
    if (!b) {
      const Error cause = d.width == 1 && d.rune == unitext::RuneError
                              ? gofmt::errorf("byte %d is not UTF-8", i)
                              : gofmt::errorf("%#U has no Windows-1251 byte", gofmt::Rune{d.rune});
      return errs::fail(gofmt::errorf("%w: %w", Error(ErrFieldCodec), cause));
    }
    out.push_back(*b);
    i += static_cast<std::size_t>(d.width);
  }
  return out;
}

std::string TextField::Decode(ByteSpan b) const {
  return ascii ? decodeASCII(b) : decodeCP1251(b);
}

Result<Bytes> TextField::Encode(std::string_view text) const {
  auto enc = ascii ? encodeASCII(text) : encodeCP1251(text);
  if (!enc) return errs::fail(gofmt::errorf("zmp: %s field: %w", Name, enc.error()));
  const std::size_t allowed = Terminated ? Width - 1 : Width;
  if (enc->size() > allowed) {
    return errs::fail(gofmt::errorf("zmp: %s field: %d encoded bytes, at most %d: %w", Name,
                                    enc->size(), allowed, Error(ErrFieldTooLong)));
  }
  const std::string back = Decode(*enc);
  if (back != text) {
    return errs::fail(gofmt::errorf("zmp: %s field: the bytes read back as %q, not %q: %w", Name,
                                    back, text, Error(ErrFieldReadBack)));
  }
  return enc;
}

Result<Bytes> TextField::Image(std::string_view text) const {
  VM_TRY(Bytes b, Encode(text));
  b.resize(Width, 0);
  return b;
}

}  // namespace vellmark::zmp
