// Section 104 of the byte form: the area cost entries that walking has worn down. Entries at
// their full raised cost follow from the effects and are not written.
#include "sim/areacost.h"
#include "sim/byteform.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kAreaCostVersion = 104;
constexpr const char* kAreaCostSectionRefusal = "malformed area cost section";

}  // namespace

Result<Bytes> appendAreaCosts(const World& w, Bytes form) {
  const Bytes payload = areaCostPayload(w);
  if (payload.empty()) return form;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  form.insert(form.end(), payload.begin(), payload.end());
  return endWrapper(std::move(form), prior, inner_len, kAreaCostVersion);
}

Status unmarshalAreaCosts(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kAreaCostVersion);
  if (!o.ok) return errs::fail(kAreaCostSectionRefusal);
  const ByteSpan payload = form.subspan(o.payloadStart, o.payloadEnd - o.payloadStart);
  if (!areaCostPayloadShaped(payload)) return errs::fail(kAreaCostSectionRefusal);
  return commitSection(w, o, form, proven, kAreaCostSectionRefusal,
                       [&](World& copy) { return bool(applyAreaCostPayload(copy, payload)); });
}

}  // namespace vellmark::sim
