// Section 115 of the byte form: the drawing turns units hold.
#include "bytesio/bytesio.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kTurnStateVersion = 115;
constexpr const char* kTurnStateRefusal = "malformed turn state";
constexpr std::size_t kTurnRecord = 9;

}  // namespace

Result<Bytes> appendTurnStates(const World& w, Bytes form) {
  std::uint32_t count = 0;
  for (const Entity& e : w.entities) count += e.TurnState.Present ? 1 : 0;
  if (count == 0) return form;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  detail::appendU32(form, count);
  for (const Entity& e : w.entities) {
    const TurnState& t = e.TurnState;
    if (!t.Present) continue;
    detail::appendU32(form, e.ID);
    form.push_back(static_cast<std::uint8_t>((t.Active ? 1 : 0) | (t.DrawComplete ? 2 : 0)));
    form.insert(form.end(), {t.Counter, t.Drawn, t.DrawTarget, t.DrawRemaining});
  }
  return endWrapper(std::move(form), prior, inner_len, kTurnStateVersion);
}

Status unmarshalTurnStates(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kTurnStateVersion);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len <= 12) return errs::fail(kTurnStateRefusal);
  const std::uint64_t count = bytesio::le32(form.data() + o.payloadStart);
  if (count == 0 || len != 4 + kTurnRecord * count) return errs::fail(kTurnStateRefusal);
  World copy = w;
  VM_CHECK(decodeInner(copy, o, proven));
  if (copy.entities.size() < count) return errs::fail(kTurnStateRefusal);
  std::int64_t previous = -1;
  for (std::size_t off = o.payloadStart + 4; off < o.payloadEnd; off += kTurnRecord) {
    const std::int64_t row = indexOfEntity(copy.entities, bytesio::le32(form.data() + off));
    const std::uint8_t flags = form[off + 4];
    if (row <= previous || flags > 3) return errs::fail(kTurnStateRefusal);
    Entity& e = copy.entities[static_cast<std::size_t>(row)];
    e.TurnState = {.Present = true,
                   .Active = (flags & 1) != 0,
                   .DrawComplete = (flags & 2) != 0,
                   .Counter = form[off + 5],
                   .Drawn = form[off + 6],
                   .DrawTarget = form[off + 7],
                   .DrawRemaining = form[off + 8]};
    if (turnFault(e)) return errs::fail(kTurnStateRefusal);
    previous = row;
  }
  if (!marshalsTo(copy, form, proven)) return errs::fail(kTurnStateRefusal);
  w = std::move(copy);
  return {};
}

}  // namespace vellmark::sim
