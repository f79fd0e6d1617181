// The map container: file header, record walk, versions, the meta record and opening.
#include <cstring>

#include "codepage/codepage.h"
#include "formats/zmp/internal.h"
#include "gofmt/gofmt.h"

namespace vellmark::zmp {

using bytesio::le32;

namespace {

constexpr std::uint32_t kKES1MaxVersion = 1001;
constexpr std::uint32_t kKES1SkippingVersion = 1000;
constexpr std::uint32_t kKES2MinVersion = 1300;
constexpr std::uint32_t kKES2MaxVersion = 1600;

Status checkVersionKES1(std::uint32_t v) {
  if (v == kKES1SkippingVersion) {
    return errs::fail(gofmt::errorf(
        "zmp: formatVersion %d is the record-header-skipping dialect, which this reader does "
        "not implement",
        v));
  }
  if (v > kKES1MaxVersion) {
    return errs::fail(gofmt::errorf("zmp: formatVersion %d, want at most %d", v, kKES1MaxVersion));
  }
  return {};
}

Status checkVersionKES2(std::uint32_t v) {
  if (v < kKES2MinVersion || v > kKES2MaxVersion) {
    return errs::fail(gofmt::errorf("zmp: formatVersion %d outside the KES2 range %d to %d", v,
                                    kKES2MinVersion, kKES2MaxVersion));
  }
  return {};
}

const Dialect kDialects[2] = {
    {
        .meta_size = kMetaSize1,
        .checks_tag = true,
        .fixed_meta_size = false,
        .has_extension = false,
        .reads_texts = true,
        .keeps_tag = false,
        .wide_object_bit = false,
        .check_version = checkVersionKES1,
        .decode_meta = decodeMetaPayload,
        .decode_units = decodeUnits,
    },
    {
        .meta_size = kMetaSize2,
        .checks_tag = false,
        .fixed_meta_size = true,
        .has_extension = true,
        .reads_texts = false,
        .keeps_tag = true,
        .wide_object_bit = true,
        .check_version = checkVersionKES2,
        .decode_meta = decodeMetaKES2,
        .decode_units = decodeUnitsKES2,
    },
};

// The text up to the first zero byte (all of it when there is none).
ByteSpan untilZero(ByteSpan b) {
  const void* z = b.empty() ? nullptr : std::memchr(b.data(), 0, b.size());
  if (z == nullptr) return b;
  return b.first(static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - b.data()));
}

}  // namespace

const Dialect& dialectOf(Format f) {
  return kDialects[isKES2(f) ? 1 : 0];
}

Status checkVersion(std::uint32_t version, Format format) {
  return dialectOf(format).check_version(version);
}

std::string decodeASCII(ByteSpan b) {
  return std::string(bytesio::asText(untilZero(b)));
}

std::string decodeCP1251(ByteSpan b) {
  // The code-page table defines every byte, so decoding cannot fail.
  return codepage::decode(codepage::Page::CP1251, untilZero(b));
}

Result<WalkedRecords> walkRecordsIn(ByteSpan data, Format format) {
  const Dialect& d = dialectOf(format);
  if (data.size() < kHeaderLen) {
    return errs::fail(gofmt::errorf("zmp: stream too small: %d bytes", data.size()));
  }
  WalkedRecords w;
  const std::uint32_t magic = le32(data.data());
  w.HdrLen = le32(data.data() + 4);
  w.DataSize = le32(data.data() + 8);
  w.RecordCount = le32(data.data() + 12);
  w.FormatVersion = le32(data.data() + 16);
  if (magic != Magic) return errs::fail(gofmt::errorf("zmp: bad magic %#08x", magic));
  if (w.HdrLen != kHeaderLen) {
    return errs::fail(gofmt::errorf("zmp: file header length %d, want %d", w.HdrLen, kHeaderLen));
  }
  if (w.RecordCount < kMinRecords) {
    return errs::fail(
        gofmt::errorf("zmp: recordCount %d, want at least %d", w.RecordCount, kMinRecords));
  }
  VM_CHECK(d.check_version(w.FormatVersion));

  std::uint64_t p = kHeaderLen;
  const std::uint64_t size = data.size();
  for (std::uint32_t j = 0; j < w.RecordCount; ++j) {
    if (!bytesio::fits(size, p, kHeaderLen)) {
      return errs::fail(gofmt::errorf("zmp: record %d header does not fit before EOF", j));
    }
    const std::uint8_t* h = data.data() + p;
    const std::uint32_t tag = le32(h);
    const std::uint32_t hdr_len = le32(h + 4);
    std::uint32_t payload_size = le32(h + 8);
    const std::uint32_t type = le32(h + 12);
    const std::uint32_t word10 = le32(h + 16);
    if (d.checks_tag && tag != kRecordTag) {
      return errs::fail(gofmt::errorf("zmp: record %d tag %d, want %d", j, tag, kRecordTag));
    }
    if (hdr_len != kHeaderLen) {
      return errs::fail(gofmt::errorf("zmp: record %d hdrLen %d, want %d", j, hdr_len, kHeaderLen));
    }
    if (d.fixed_meta_size && type == 0) payload_size = static_cast<std::uint32_t>(d.meta_size);
    if (!bytesio::fits(size, p + kHeaderLen, payload_size)) {
      return errs::fail(
          gofmt::errorf("zmp: record %d payload (%d bytes) overruns EOF", j, payload_size));
    }
    ByteSpan payload = data.subspan(static_cast<std::size_t>(p + kHeaderLen), payload_size);
    if (d.has_extension && type >= 10 && type <= 12) {
      w.ext[type - 10] = payload;
      w.ext_present[type - 10] = true;
    } else if (type == kScriptRecordType) {
      ++w.script_records;
      w.script_record = payload;
    } else if (type == kTextsRecordType && d.reads_texts) {
      ++w.texts_records;
      w.texts_record = payload;
    } else if (type < 10) {
      w.present[type] = true;
      w.payload[type] = payload;
      w.word10[type] = word10;
    }
    w.records.push_back(Record{.TypeID = type,
                               .PayloadSize = payload_size,
                               .Word10 = word10,
                               .Tag = d.keeps_tag ? tag : 0});
    p += kHeaderLen + static_cast<std::uint64_t>(payload_size);
  }
  w.end = static_cast<std::size_t>(p);

  if (!w.present[1]) return errs::fail("zmp: no type-1 record (tiles block not found)");
  if (!w.present[2]) return errs::fail("zmp: no type-2 record (altitudes block not found)");
  if (!w.present[0]) {
    return errs::fail("zmp: no type-0 record, and type-1 or a content record is present");
  }
  return w;
}

Result<DecodedMeta> decodeMetaPayload(ByteSpan payload) {
  if (payload.size() != kMetaSize1) {
    return errs::fail(
        gofmt::errorf("zmp: type-0 payload is %d bytes, want %d", payload.size(), kMetaSize1));
  }
  const std::uint8_t* b = payload.data();
  DecodedMeta out;
  out.info.Width = le32(b);
  out.info.Height = le32(b + 4);
  std::uint32_t angle_bits = le32(b + 8);
  std::memcpy(&out.angle, &angle_bits, sizeof out.angle);
  out.info.Name = decodeASCII(payload.subspan(48, 64));
  out.info.Description = decodeCP1251(payload.subspan(120, 64));
  Bytes list(payload.begin() + 120, payload.begin() + 632);
  for (std::uint8_t& c : list) {
    if (c == '\n') c = '#';
  }
  out.info.ListDescription = decodeCP1251(list);
  out.info.Word70 = le32(b + 112);
  out.info.Word74 = le32(b + 116);

  Meta& m = out.meta;
  m.Word0C = le32(b + 12);
  m.Word10 = le32(b + 16);
  m.Word14 = le32(b + 20);
  m.Bitmask = le32(b + 24);
  m.Count5 = le32(b + 28);
  m.Count4 = le32(b + 32);
  m.Count6 = le32(b + 36);
  m.Word28 = le32(b + 40);
  m.Word2C = le32(b + 44);
  m.Word70 = out.info.Word70;
  m.Word74 = out.info.Word74;
  std::memcpy(m.Slots.data(), b + 184, m.Slots.size());
  return out;
}

Result<DecodedMeta> decodeMetaKES2(ByteSpan payload) {
  if (payload.size() != kMetaSize2) {
    return errs::fail(
        gofmt::errorf("zmp: type-0 payload is %d bytes, want %d", payload.size(), kMetaSize2));
  }
  // Rebuild the first game's layout and decode that, then add the second game's counts.
  Bytes first(kMetaSize1, 0);
  std::memcpy(first.data(), payload.data(), 48);
  std::memcpy(first.data() + 48, payload.data() + 68, 64);
  std::memcpy(first.data() + 112, payload.data() + 132, 8);
  std::memcpy(first.data() + 120, payload.data() + 148, 512);
  VM_TRY(DecodedMeta out, decodeMetaPayload(first));
  const std::uint8_t* b = payload.data();
  out.meta.Count10 = le32(b + 48);
  out.meta.Count11 = {le32(b + 52), le32(b + 56), le32(b + 60)};
  out.meta.Count12 = le32(b + 64);
  out.meta.Extra = {le32(b + 140), le32(b + 144)};
  return out;
}

Status decodeMeta(Map& m, ByteSpan payload, Format format) {
  VM_TRY(DecodedMeta d, dialectOf(format).decode_meta(payload));
  m.Angle = d.angle;
  m.Width = d.info.Width;
  m.Height = d.info.Height;
  m.Name = std::move(d.info.Name);
  m.Description = std::move(d.info.Description);
  m.Meta = d.meta;
  return {};
}

Result<Map> open(ByteSpan data, Format format) {
  const Dialect& d = dialectOf(format);
  VM_TRY(WalkedRecords w, walkRecordsIn(data, format));
  Map m;
  m.HdrLen = w.HdrLen;
  m.DataSize = w.DataSize;
  m.RecordCount = w.RecordCount;
  m.FormatVersion = w.FormatVersion;
  m.MetaRecordWord = w.word10[0];
  m.Records = std::move(w.records);
  m.present = w.present;
  m.scriptRecord.assign(w.script_record.begin(), w.script_record.end());
  m.scriptRecords = w.script_records;
  m.textsRecords = w.texts_records;

  VM_CHECK(decodeMeta(m, w.payload[0], format));
  VM_CHECK(decodeGrids(m, w.payload[1], w.payload[2], w.present[3], w.payload[3]));
  if (w.present[4]) VM_CHECK(decodeObjects(m, w.payload[4], format));
  if (w.present[5]) VM_CHECK(decodeGroups(m, w.payload[5]));
  if (w.present[6]) VM_CHECK(d.decode_units(m, w.payload[6]));
  VM_CHECK(decodeTriggers(m, w.payload[7], w.payload[8], w.present[7], w.present[9], w.payload[9]));
  decodeEnchantments(m);
  if (d.has_extension) VM_CHECK(decodeExtension(m, w));
  return m;
}

Result<Map> Open(ByteSpan data) {
  return open(data, Format::KES1);
}
Result<Map> OpenKES2(ByteSpan data) {
  return open(data, Format::KES2);
}

Result<Info> OpenInfo(ByteSpan data, Format format) {
  VM_TRY(WalkedRecords w, walkRecordsIn(data, format));
  VM_TRY(DecodedMeta d, dialectOf(format).decode_meta(w.payload[0]));
  d.info.FormatVersion = w.FormatVersion;
  return d.info;
}

void putRecordHeader(Bytes& out, std::uint32_t type, std::uint32_t payload_size) {
  bytesio::Writer wr(kHeaderLen);
  wr.u32(kRecordTag);
  wr.u32(kHeaderLen);
  wr.u32(payload_size);
  wr.u32(type);
  wr.u32(0);
  out.insert(out.end(), wr.data().begin(), wr.data().end());
}

}  // namespace vellmark::zmp
