// Section 113 of the byte form: the game's own records kept with unregistered items, each under
// the ordinal of its item position.
#include <cstring>

#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/nativebasis.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kNativeItemVersion = 113;
constexpr const char* kNativeItemRefusal = "malformed native Item record span";
constexpr std::size_t kNativeItemRow = 47;

void putRecord(Bytes& out, std::uint32_t ordinal, const NativeItemRecord& r) {
  detail::appendU32(out, ordinal);
  out.push_back(r.Class);
  out.insert(out.end(), r.Token.Position.begin(), r.Token.Position.end());
  detail::appendU32(out, r.Token.RuntimeID);
  out.push_back(r.Token.T0C);
  detail::appendU16(out, r.Token.T0E);
  detail::appendU32(out, r.Token.T08);
  detail::appendU16(out, r.Token.T18);
  detail::appendU32(out, r.Token.T1C);
  detail::appendU32(out, r.Token.Identity);
  detail::appendU32(out, r.Token.Reference);
  out.push_back(r.F45);
  out.push_back(r.F46);
  out.push_back(r.F47);
  detail::appendU16(out, r.F48);
}

NativeItemRecord getRecord(const std::uint8_t* p) {
  NativeItemRecord r;
  r.Class = p[4];
  std::memcpy(r.Token.Position.data(), p + 5, r.Token.Position.size());
  r.Token.RuntimeID = bytesio::le32(p + 17);
  r.Token.T0C = p[21];
  r.Token.T0E = bytesio::le16(p + 22);
  r.Token.T08 = bytesio::le32(p + 24);
  r.Token.T18 = bytesio::le16(p + 28);
  r.Token.T1C = bytesio::le32(p + 30);
  r.Token.Identity = bytesio::le32(p + 34);
  r.Token.Reference = bytesio::le32(p + 38);
  r.F45 = p[42];
  r.F46 = p[43];
  r.F47 = p[44];
  r.F48 = bytesio::le16(p + 45);
  return r;
}

}  // namespace

Result<Bytes> appendNativeItemRecords(const World& w, Bytes form) {
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  detail::eachItem(w, [&](std::uint32_t ordinal, const ItemInstance& item) {
    if (item.NativeRecord) putRecord(form, ordinal, *item.NativeRecord);
  });
  if (form.size() == inner_len) return form;
  return endWrapper(std::move(form), prior, inner_len, kNativeItemVersion);
}

Status unmarshalNativeItemRecords(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kNativeItemVersion);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len == 0 || len % kNativeItemRow != 0) return errs::fail(kNativeItemRefusal);
  const std::size_t rows = len / kNativeItemRow;
  auto row_at = [&](std::size_t k) { return form.data() + o.payloadStart + kNativeItemRow * k; };
  for (std::size_t k = 1; k < rows; ++k) {
    if (bytesio::le32(row_at(k)) <= bytesio::le32(row_at(k - 1))) {
      return errs::fail(kNativeItemRefusal);
    }
  }
  return commitSection(w, o, form, proven, kNativeItemRefusal, [&](World& copy) {
    std::size_t cursor = 0;
    detail::eachItem(copy, [&](std::uint32_t ordinal, ItemInstance& item) {
      if (cursor == rows || bytesio::le32(row_at(cursor)) != ordinal) return;
      if (item.Code == 0 || item.ObjectID != 0) return;
      item.NativeRecord = getRecord(row_at(cursor));
      ++cursor;
    });
    return cursor == rows;
  });
}

}  // namespace vellmark::sim
