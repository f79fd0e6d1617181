// Section 145 of the byte form: the walk refresh record of every unit that walks.
#include "bytesio/bytesio.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kWalkRefreshVersion = 145;
constexpr std::size_t kWalkRefreshRecord = 15;
constexpr const char* kWalkRefreshRefusal = "malformed walk refresh section";

}  // namespace

Result<Bytes> appendWalkRefresh(const World& w, Bytes form) {
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const WalkRefresh& r = w.entities[i].Walk;
    if (r == WalkRefresh{}) continue;
    detail::appendU32(form, static_cast<std::uint32_t>(i));
    form.push_back(r.Age);
    form.push_back(r.Searches);
    form.push_back(static_cast<std::uint8_t>((r.Listed ? 1 : 0) | (r.Waited ? 2 : 0)));
    detail::appendU32(form, static_cast<std::uint32_t>(r.NextX));
    detail::appendU32(form, static_cast<std::uint32_t>(r.NextY));
  }
  if (form.size() == inner_len) return form;
  return endWrapper(std::move(form), prior, inner_len, kWalkRefreshVersion);
}

Status unmarshalWalkRefresh(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kWalkRefreshVersion);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len == 0 || len % kWalkRefreshRecord != 0) return errs::fail(kWalkRefreshRefusal);
  Bytes inner_form(form.begin(), form.begin() + static_cast<std::ptrdiff_t>(o.payloadStart));
  inner_form[0] = o.inner;
  World copy = w;
  VM_CHECK(unmarshalForm(copy, inner_form, proven));
  std::int64_t previous = -1;
  for (std::size_t off = o.payloadStart; off < o.payloadEnd; off += kWalkRefreshRecord) {
    const std::uint8_t* p = form.data() + off;
    const std::uint32_t index = bytesio::le32(p);
    const std::uint8_t flags = p[6];
    if (static_cast<std::int64_t>(index) <= previous || index >= copy.entities.size() ||
        flags > 3) {
      return errs::fail(kWalkRefreshRefusal);
    }
    Entity& e = copy.entities[index];
    if (!e.HasTarget) return errs::fail(kWalkRefreshRefusal);
    e.Walk = WalkRefresh{.Age = p[4],
                         .Searches = p[5],
                         .Listed = (flags & 1) != 0,
                         .Waited = (flags & 2) != 0,
                         .NextX = static_cast<std::int32_t>(bytesio::le32(p + 7)),
                         .NextY = static_cast<std::int32_t>(bytesio::le32(p + 11))};
    previous = index;
  }
  if (!marshalsTo(copy, form, proven)) return errs::fail(kWalkRefreshRefusal);
  w = std::move(copy);
  return {};
}

}  // namespace vellmark::sim
