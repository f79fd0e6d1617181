// The tactical section (101) of the byte form: the actor traversal, when it is not the natural
// one, and the units' retreat continuations.
#include "bytesio/bytesio.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/retreat.h"
#include "sim/traversal.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kTacticalVersion = 101;
constexpr const char* kTacticalRefusal = "malformed tactical continuation";
constexpr std::size_t kRetreatRecord = 16;
constexpr std::uint64_t kMostEntries = 65535;

bool hasContinuation(const Entity& e) {
  return e.Retreat != RetreatContinuation{};
}

}  // namespace

Result<Bytes> appendTactical(const World& w, Bytes form) {
  const bool written = w.actorTraversal && *w.actorTraversal != naturalActorTraversal(w);
  std::uint32_t records = 0;
  for (const Entity& e : w.entities) records += hasContinuation(e) ? 1 : 0;
  if (!written && records == 0) return form;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  form.push_back(written ? 1 : 0);
  if (written) {
    detail::appendU32(form, static_cast<std::uint32_t>(w.actorTraversal->size()));
    for (EntityID id : *w.actorTraversal) detail::appendU32(form, id);
  } else {
    detail::appendU32(form, 0);
  }
  detail::appendU32(form, records);
  for (const Entity& e : w.entities) {
    if (!hasContinuation(e)) continue;
    const RetreatContinuation& r = e.Retreat;
    detail::appendU32(form, e.ID);
    form.push_back(static_cast<std::uint8_t>(1 | (r.Pending ? 2 : 0) | (r.Failure ? 4 : 0) |
                                             (r.Complete ? 8 : 0)));
    form.push_back(r.Progress);
    form.push_back(r.Counter);
    form.push_back(0);
    detail::appendU32(form, static_cast<std::uint32_t>(r.X));
    detail::appendU32(form, static_cast<std::uint32_t>(r.Y));
  }
  return endWrapper(std::move(form), prior, inner_len, kTacticalVersion);
}

Status unmarshalTactical(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kTacticalVersion);
  if (!o.ok) return errs::fail(kTacticalRefusal);
  const ByteSpan p = form.subspan(o.payloadStart, o.payloadEnd - o.payloadStart);
  if (p.size() <= 8 || p[0] > 1) return errs::fail(kTacticalRefusal);
  const std::uint64_t n = bytesio::le32(p.data() + 1);
  if (n > kMostEntries || p.size() < 4 * n + 9 || (n != 0 && p[0] == 0)) {
    return errs::fail(kTacticalRefusal);
  }
  const std::uint64_t m = bytesio::le32(p.data() + 5 + 4 * n);
  if (m > kMostEntries || p.size() != 4 * n + 9 + kRetreatRecord * m) {
    return errs::fail(kTacticalRefusal);
  }
  World copy = w;
  VM_CHECK(decodeInner(copy, o, proven));
  if (p[0] == 1) {
    std::vector<EntityID> ids(n);
    for (std::size_t i = 0; i < n; ++i) ids[i] = bytesio::le32(p.data() + 5 + 4 * i);
    if (!RestoreActorTraversal(copy, ids)) return errs::fail(kTacticalRefusal);
  }
  std::int64_t previous = -1;
  for (std::size_t i = 0; i < m; ++i) {
    const std::uint8_t* r = p.data() + 9 + 4 * n + kRetreatRecord * i;
    const std::int64_t row = indexOfEntity(copy.entities, bytesio::le32(r));
    const std::uint8_t flags = r[4];
    if (row <= previous || (flags & 1) == 0 || flags > 15 || r[7] != 0) {
      return errs::fail(kTacticalRefusal);
    }
    previous = row;
    copy.entities[static_cast<std::size_t>(row)].Retreat =
        RetreatContinuation{.Known = true,
                            .Pending = (flags & 2) != 0,
                            .Failure = (flags & 4) != 0,
                            .Complete = (flags & 8) != 0,
                            .X = static_cast<std::int32_t>(bytesio::le32(r + 8)),
                            .Y = static_cast<std::int32_t>(bytesio::le32(r + 12)),
                            .Progress = r[5],
                            .Counter = r[6]};
  }
  if (tacticalFault(copy) || !marshalsTo(copy, form, proven)) return errs::fail(kTacticalRefusal);
  w = std::move(copy);
  return {};
}

}  // namespace vellmark::sim
