// Walk claims in the byte form: one record per mover record holding a claim, for units that
// exist and walk without a game-form motion (a motion carries its own claim).
#include "sim/claims_form.h"

#include "bytesio/bytesio.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/movement_services.h"
#include "sim/movers.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kClaimVersion = 125;
constexpr std::size_t kClaimRecord = 9;
constexpr const char* kClaimRefusal = "malformed walk claim section";

}  // namespace

Result<Bytes> appendWalkClaims(const World& w, Bytes form) {
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  for (const MoverRecord& m : w.movers) {
    if (m.Claim == WalkClaim{} || indexOfEntity(w.entities, m.Entity) < 0 ||
        motionMover(w, m.Entity) != nullptr) {
      continue;
    }
    detail::appendU32(form, m.Entity);
    detail::appendU16(form, m.Claim.Target);
    detail::appendU16(form, m.Claim.Claim);
    form.push_back(m.Claim.Arrived ? 1 : 0);
  }
  if (form.size() == inner_len) return form;
  return endWrapper(std::move(form), prior, inner_len, kClaimVersion);
}

Status unmarshalWalkClaims(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kClaimVersion);
  if (!o.ok) return errs::fail(kClaimRefusal);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (len == 0 || len % kClaimRecord != 0) return errs::fail(kClaimRefusal);
  World copy = w;
  VM_CHECK(decodeInner(copy, o, proven));
  if (!keepsMovers(copy)) return errs::fail(kClaimRefusal);
  buildMissingMovers(copy);
  bool first = true;
  EntityID previous = 0;
  for (std::size_t off = o.payloadStart; off < o.payloadEnd; off += kClaimRecord) {
    const std::uint8_t* p = form.data() + off;
    const EntityID id = bytesio::le32(p);
    const WalkClaim claim{
        .Target = bytesio::le16(p + 4), .Claim = bytesio::le16(p + 6), .Arrived = p[8] == 1};
    const auto [i, found] = moverIndex(copy, id);
    if (!found || (!first && id <= previous) || p[8] > 1 || claim == WalkClaim{}) {
      return errs::fail(kClaimRefusal);
    }
    copy.movers[i].Claim = claim;
    previous = id;
    first = false;
  }
  if (!marshalsTo(copy, form, proven)) return errs::fail(kClaimRefusal);
  w = std::move(copy);
  return {};
}

}  // namespace vellmark::sim
