// Section 130 of the byte form: five-byte records of an index and a high byte, units first by
// their position, then saved structures by theirs with bit 31 set.
#include "sim/byteform_internal.h"
#include "sim/tokenrows.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kTokenRowVersion = 130;
constexpr const char* kTokenRowRefusal = "malformed token row section";
constexpr std::size_t kTokenRow = 5;
constexpr std::uint32_t kStructureBit = 0x80000000u;

void putRow(Bytes& out, std::uint32_t index, std::uint16_t value) {
  detail::appendU32(out, index);
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

Result<Bytes> appendTokenRows(const World& w, Bytes form) {
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  for (std::size_t j = 0; j < w.entities.size(); ++j) {
    const std::uint16_t row = w.entities[j].SourceBinding.TokenRow;
    if (row > 0xFF) putRow(form, static_cast<std::uint32_t>(j), row);
  }
  for (std::size_t j = 0; j < w.savedStructures.size(); ++j) {
    const std::uint16_t token = w.savedStructures[j].Token0C;
    if (token > 0xFF) putRow(form, kStructureBit | static_cast<std::uint32_t>(j), token);
  }
  if (form.size() == inner_len) return form;
  return endWrapper(std::move(form), prior, inner_len, kTokenRowVersion);
}

Status unmarshalTokenRows(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kTokenRowVersion);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len == 0 || len % kTokenRow != 0) return errs::fail(kTokenRowRefusal);
  const ByteSpan body = form.subspan(o.payloadStart, len);
  return commitSection(w, o, form, proven, kTokenRowRefusal, [&](World& copy) {
    std::vector<Entity>& units = copy.entities;
    std::vector<SavedStructure>& structures = copy.savedStructures;
    std::int64_t previous = -1;
    for (std::size_t off = 0; off < body.size(); off += kTokenRow) {
      const std::uint32_t index = detail::rd32(body, off);
      const std::uint16_t high = static_cast<std::uint16_t>(body[off + 4] << 8);
      if (static_cast<std::int64_t>(index) <= previous || high == 0) return false;
      previous = index;
      if ((index & kStructureBit) == 0) {
        if (index >= units.size() || units[index].SourceBinding.Class == 0) return false;
        units[index].SourceBinding.TokenRow |= high;
      } else {
        const std::uint32_t at = index - kStructureBit;
        if (at >= structures.size()) return false;
        structures[at].Token0C |= high;
      }
    }
    return true;
  });
}

}  // namespace vellmark::sim
