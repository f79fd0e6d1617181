// The source-equipment span of the actor-load section: every item place of the world has an
// ordinal, and the places whose game-form equipment record has a class are listed by it.
#include "gofmt/gofmt.h"
#include "sim/byteform_internal.h"
#include "sim/sourceequip.h"
#include "sim/world.h"

namespace vellmark::sim {

using gofmt::errorf;

namespace {

constexpr std::size_t kSpanRecord = 4 + kSourceEquipmentBytes;
// Offsets of the three flags within the 77-byte record.
constexpr std::size_t kDefinitionPresentAt = 49;
constexpr std::size_t kSpellPresentAt = 70;
constexpr std::size_t kEffectsUnsupportedAt = 76;

}  // namespace

std::size_t sourceEquipmentSectionLen(const World& w) {
  std::size_t records = 0;
  detail::eachSourceEquipment(w, [&](std::uint32_t, std::uint16_t, const SourceEquipment& s) {
    records += s.Class != 0 ? 1 : 0;
  });
  return records == 0 ? 0 : 4 + kSpanRecord * records;
}

namespace detail {

void putSourceEquipmentSpan(Put& p, const World& w) {
  const std::size_t len = sourceEquipmentSectionLen(w);
  if (len == 0) return;
  p.u32(static_cast<std::uint32_t>(len - 4));
  eachSourceEquipment(w, [&](std::uint32_t ordinal, std::uint16_t, const SourceEquipment& s) {
    if (s.Class == 0) return;
    p.u32(ordinal);
    putSourceEquipment(std::span(p.b).subspan(p.pos, kSourceEquipmentBytes), s);
    p.pos += kSourceEquipmentBytes;
  });
}

}  // namespace detail

std::optional<Error> sourceEquipmentFault(const World& w) {
  std::optional<Error> fault;
  detail::eachSourceEquipment(
      w, [&](std::uint32_t ordinal, std::uint16_t code, const SourceEquipment& s) {
        if (fault) return;
        if (auto err = Validate(s)) fault = errorf("item %d: %w", ordinal, *err);
        if (code == 0 && s.Class != 0) {
          fault = errorf("empty item %d has source equipment", ordinal);
        }
      });
  if (fault) return fault;
  if (auto rows = normaliseItemWeights(w.itemWeights); !rows) return std::move(rows.error());
  return std::nullopt;
}

Status decodeSourceEquipment(World& w, ByteSpan span) {
  if (span.size() % kSpanRecord != 0) return errs::fail("sim: invalid source equipment span");
  const std::size_t records = span.size() / kSpanRecord;
  auto record = [&](std::size_t k) { return span.subspan(kSpanRecord * k, kSpanRecord); };
  for (std::size_t k = 1; k < records; ++k) {
    if (detail::rd32(record(k), 0) <= detail::rd32(record(k - 1), 0)) {
      return errs::fail("sim: source equipment ordinals are not strictly increasing");
    }
  }
  std::size_t cursor = 0;
  std::optional<Error> fault;
  detail::eachSourceEquipment(
      w, [&](std::uint32_t ordinal, std::uint16_t code, SourceEquipment& s) {
        if (cursor == records || detail::rd32(record(cursor), 0) != ordinal) return;
        const ByteSpan bytes = record(cursor).subspan(4);
        s = getSourceEquipment(bytes);
        if (code == 0 || s.Class == 0) {
          fault = errorf("sim: source equipment ordinal %d is empty", ordinal);
        }
        if (bytes[kDefinitionPresentAt] > 1) {
          fault = Error("sim: noncanonical source equipment definition presence");
        }
        if (bytes[kSpellPresentAt] > 1) {
          fault = Error("sim: noncanonical source equipment Spell presence");
        }
        if (bytes[kEffectsUnsupportedAt] > 1) {
          fault = Error("sim: noncanonical source equipment unsupported-effects flag");
        }
        ++cursor;
      });
  if (fault) return errs::fail(std::move(*fault));
  if (cursor != records) {
    return errs::fail("sim: source equipment ordinal is outside item population");
  }
  if (auto err = sourceEquipmentFault(w)) return errs::fail(std::move(*err));
  return {};
}

}  // namespace vellmark::sim
