// Section 119 of the byte form: the speed modifiers of native humans.
#include "bytesio/bytesio.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/speedword.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kSpeedModifierVersion = 119;
constexpr const char* kSpeedModifierRefusal = "malformed speed modifier";

}  // namespace

Result<Bytes> appendSpeedModifiers(const World& w, Bytes form) {
  std::uint32_t count = 0;
  for (const Entity& e : w.entities) count += e.SpeedModifier != 0;
  if (count == 0) return form;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  detail::appendU32(form, count);
  for (const Entity& e : w.entities) {
    if (e.SpeedModifier == 0) continue;
    detail::appendU32(form, e.ID);
    detail::appendU32(form, static_cast<std::uint32_t>(e.SpeedModifier));
  }
  return endWrapper(std::move(form), prior, inner_len, kSpeedModifierVersion);
}

Status unmarshalSpeedModifiers(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kSpeedModifierVersion);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len <= 11) return errs::fail(kSpeedModifierRefusal);
  const std::uint64_t count = bytesio::le32(form.data() + o.payloadStart);
  if (count == 0 || len != 4 + 8 * count) return errs::fail(kSpeedModifierRefusal);
  Bytes inner_form(form.begin(), form.begin() + static_cast<std::ptrdiff_t>(o.payloadStart));
  inner_form[0] = o.inner;
  World copy = w;
  VM_CHECK(unmarshalForm(copy, inner_form, proven));
  if (copy.entities.size() < count) return errs::fail(kSpeedModifierRefusal);
  std::int64_t previous = -1;
  for (std::size_t off = o.payloadStart + 4; off < o.payloadEnd; off += 8) {
    const std::int64_t row = indexOfEntity(copy.entities, bytesio::le32(form.data() + off));
    const auto modifier = static_cast<std::int32_t>(bytesio::le32(form.data() + off + 4));
    if (row <= previous || modifier == 0) return errs::fail(kSpeedModifierRefusal);
    Entity& e = copy.entities[static_cast<std::size_t>(row)];
    e.SpeedModifier = modifier;
    if (speedModifierFault(e)) return errs::fail(kSpeedModifierRefusal);
    previous = row;
  }
  if (!marshalsTo(copy, form, proven)) return errs::fail(kSpeedModifierRefusal);
  w = std::move(copy);
  return {};
}

}  // namespace vellmark::sim
