#include "sim/movers_form.h"

#include "bytesio/bytesio.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/movement_services.h"
#include "sim/movers.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kMoverVersion = 122;
constexpr const char* kMoverRefusal = "malformed mover records";
constexpr std::uint8_t kRadiusVersion = 126;
constexpr const char* kRadiusRefusal = "malformed mover radius section";

}  // namespace

Result<Bytes> appendMovers(const World& w, Bytes form) {
  const std::vector<MoverRecord> list = moversForm(w);
  if (list.empty()) return form;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  detail::appendU32(form, static_cast<std::uint32_t>(list.size()));
  for (const MoverRecord& m : list) {
    detail::appendU32(form, m.Entity);
    form.push_back(m.Mask);
    form.push_back(m.Joined ? 1 : 0);
  }
  return endWrapper(std::move(form), prior, inner_len, kMoverVersion);
}

Status unmarshalMovers(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kMoverVersion);
  if (!o.ok) return errs::fail(kMoverRefusal);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (len < 10) return errs::fail(kMoverRefusal);
  const std::uint64_t count = bytesio::le32(form.data() + o.payloadStart);
  if (count == 0 || len != 4 + 6 * count) return errs::fail(kMoverRefusal);
  World copy = w;
  VM_CHECK(decodeInner(copy, o, proven));
  if (copy.entities.size() < count || !keepsMovers(copy)) return errs::fail(kMoverRefusal);
  buildMissingMovers(copy);
  std::int64_t previous = -1;
  for (std::size_t off = o.payloadStart + 4; off < o.payloadEnd; off += 6) {
    const EntityID id = bytesio::le32(form.data() + off);
    const std::uint8_t joined = form[off + 5];
    const std::int64_t row = indexOfEntity(copy.entities, id);
    if (row <= previous || motionMover(copy, id) != nullptr || joined > 1) {
      return errs::fail(kMoverRefusal);
    }
    setMover(copy, MoverRecord{.Entity = id, .Mask = form[off + 4], .Joined = joined == 1});
    previous = row;
  }
  if (!marshalsTo(copy, form, proven)) return errs::fail(kMoverRefusal);
  w = std::move(copy);
  return {};
}

Result<Bytes> appendMoverRadii(const World& w, Bytes form) {
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  for (const MoverRecord& m : w.movers) {
    if (m.Radius == 5 || indexOfEntity(w.entities, m.Entity) < 0 ||
        motionMover(w, m.Entity) != nullptr) {
      continue;
    }
    detail::appendU32(form, m.Entity);
    form.push_back(m.Radius);
  }
  if (form.size() == inner_len) return form;
  return endWrapper(std::move(form), prior, inner_len, kRadiusVersion);
}

Status unmarshalMoverRadii(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kRadiusVersion);
  if (!o.ok) return errs::fail(kRadiusRefusal);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (len == 0 || len % 5 != 0) return errs::fail(kRadiusRefusal);
  World copy = w;
  VM_CHECK(decodeInner(copy, o, proven));
  if (!keepsMovers(copy)) return errs::fail(kRadiusRefusal);
  buildMissingMovers(copy);
  bool first = true;
  EntityID previous = 0;
  for (std::size_t off = o.payloadStart; off < o.payloadEnd; off += 5) {
    const EntityID id = bytesio::le32(form.data() + off);
    const std::uint8_t radius = form[off + 4];
    const auto [i, found] = moverIndex(copy, id);
    if (!found || (!first && id <= previous) || radius == 5) return errs::fail(kRadiusRefusal);
    copy.movers[i].Radius = radius;
    previous = id;
    first = false;
  }
  if (!marshalsTo(copy, form, proven)) return errs::fail(kRadiusRefusal);
  w = std::move(copy);
  return {};
}

}  // namespace vellmark::sim
