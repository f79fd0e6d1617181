// The byte form's sections of unit behaviour and combat: pending orders (102), native training
// (105), held orders (118) and victim kinds (136).
#include <algorithm>
#include <array>

#include "bytesio/bytesio.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/orders.h"
#include "sim/training.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kPendingOrderVersion = 102;
constexpr const char* kPendingOrderRefusal = "malformed pending order continuation";
constexpr std::size_t kPendingOrderRecord = 20;

constexpr std::uint8_t kTrainingVersion = 105;
constexpr const char* kTrainingRefusal = "malformed native training section";
constexpr std::size_t kTrainingRecord = 28;

constexpr std::uint8_t kVictimKindVersion = 136;
constexpr const char* kVictimKindRefusal = "malformed victim kind section";

constexpr std::uint8_t kHeldOrderVersion = 118;
constexpr const char* kHeldOrderRefusal = "malformed held order";
constexpr std::size_t kHeldOrderRecord = 21;

// Where a section of records keyed by ascending unit identity stands: the opened envelope and
// its record count, or nothing when the envelope or the count is refused.
struct Keyed {
  Opened o;
  std::uint64_t count = 0;
};
std::optional<Keyed> openKeyed(ByteSpan form, std::uint8_t version, std::size_t shortest,
                               std::size_t record, std::uint64_t most) {
  Keyed k{readWrapper(form, version), 0};
  const std::size_t len = k.o.payloadEnd - k.o.payloadStart;
  if (!k.o.ok || len < shortest) return std::nullopt;
  k.count = bytesio::le32(form.data() + k.o.payloadStart);
  if (k.count == 0 || k.count > most || len != 4 + record * k.count) return std::nullopt;
  return k;
}

// The row of each record's unit in `copy`, rising strictly; -1 where a record breaks the order.
std::int64_t nextRow(const World& copy, const std::uint8_t* p, std::int64_t previous) {
  const std::int64_t row = indexOfEntity(copy.entities, bytesio::le32(p));
  return row > previous ? row : -1;
}

// The action states a pending order may carry beside a retreat continuation, each plus 1.
constexpr std::array<std::uint8_t, 9> kRetainedStateCodes = {3, 4, 9, 11, 12, 13, 18, 23, 24};

}  // namespace

Result<Bytes> appendPendingOrders(const World& w, Bytes form) {
  std::uint32_t count = 0;
  for (const Entity& e : w.entities) count += e.PendingOrder.Kind != 0 ? 1 : 0;
  if (count == 0) return form;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  detail::appendU32(form, count);
  for (const Entity& e : w.entities) {
    const PendingOrder& p = e.PendingOrder;
    if (p.Kind == 0) continue;
    const std::uint8_t code =
        e.Retreat.Known && e.ActorState != 22 ? static_cast<std::uint8_t>(e.ActorState + 1) : 0;
    detail::appendU32(form, e.ID);
    form.push_back(p.Kind);
    form.push_back(static_cast<std::uint8_t>((p.RowAdmitted ? 0x80 : 0) | (p.Collect ? 0x40 : 0) |
                                             (code & 0x3F)));
    detail::appendU16(form, p.Spell);
    detail::appendU32(form, p.Target);
    detail::appendU32(form, static_cast<std::uint32_t>(p.X));
    detail::appendU32(form, static_cast<std::uint32_t>(p.Y));
  }
  return endWrapper(std::move(form), prior, inner_len, kPendingOrderVersion);
}

Status unmarshalPendingOrders(World& w, ByteSpan form, bool proven) {
  const auto k = openKeyed(form, kPendingOrderVersion, 24, kPendingOrderRecord, 65535);
  if (!k) return errs::fail(kPendingOrderRefusal);
  World copy = w;
  VM_CHECK(decodeInner(copy, k->o, proven));
  std::int64_t previous = -1;
  for (std::size_t off = k->o.payloadStart + 4; off < k->o.payloadEnd; off += kPendingOrderRecord) {
    const std::uint8_t* r = form.data() + off;
    const std::int64_t row = nextRow(copy, r, previous);
    const std::uint8_t kind = r[4];
    const std::uint8_t code = r[5] & 0x3F;
    if (row < 0 || kind == 0) return errs::fail(kPendingOrderRefusal);
    Entity& e = copy.entities[static_cast<std::size_t>(row)];
    if (code != 0 &&
        (!e.Retreat.Known || std::find(kRetainedStateCodes.begin(), kRetainedStateCodes.end(),
                                       code) == kRetainedStateCodes.end())) {
      return errs::fail(kPendingOrderRefusal);
    }
    e.PendingOrder = PendingOrder{.Kind = kind,
                                  .RowAdmitted = (r[5] & 0x80) != 0,
                                  .Target = bytesio::le32(r + 8),
                                  .Spell = bytesio::le16(r + 6),
                                  .X = static_cast<std::int32_t>(bytesio::le32(r + 12)),
                                  .Y = static_cast<std::int32_t>(bytesio::le32(r + 16)),
                                  .Collect = (r[5] & 0x40) != 0};
    if (code != 0) e.ActorState = static_cast<std::uint8_t>(code - 1);
    if (kind == 3) e.ActorState = 2;
    previous = row;
  }
  if (pendingOrderFault(copy) || !marshalsTo(copy, form, proven)) {
    return errs::fail(kPendingOrderRefusal);
  }
  w = std::move(copy);
  return {};
}

Result<Bytes> appendHeldOrders(const World& w, Bytes form) {
  std::uint32_t count = 0;
  for (const Entity& e : w.entities) count += heldOrder(e).Kind != 0 ? 1 : 0;
  if (count == 0) return form;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  detail::appendU32(form, count);
  for (const Entity& e : w.entities) {
    const HeldOrder h = heldOrder(e);
    if (h.Kind == 0) continue;
    detail::appendU32(form, e.ID);
    form.push_back(h.Kind);
    for (std::uint32_t v : {h.Target, h.Phase, h.Countdown, h.Complete}) detail::appendU32(form, v);
  }
  return endWrapper(std::move(form), prior, inner_len, kHeldOrderVersion);
}

Status unmarshalHeldOrders(World& w, ByteSpan form, bool proven) {
  const auto k = openKeyed(form, kHeldOrderVersion, 25, kHeldOrderRecord, 0xFFFFFFFFu);
  if (!k) return errs::fail(kHeldOrderRefusal);
  World copy = w;
  VM_CHECK(decodeInner(copy, k->o, proven));
  if (k->count > copy.entities.size()) return errs::fail(kHeldOrderRefusal);
  std::int64_t previous = -1;
  for (std::size_t off = k->o.payloadStart + 4; off < k->o.payloadEnd; off += kHeldOrderRecord) {
    const std::uint8_t* r = form.data() + off;
    const std::int64_t row = nextRow(copy, r, previous);
    if (row < 0 || r[4] == 0) return errs::fail(kHeldOrderRefusal);
    Entity& e = copy.entities[static_cast<std::size_t>(row)];
    e.HeldOrder = HeldOrder{.Kind = r[4],
                            .Target = bytesio::le32(r + 5),
                            .Phase = bytesio::le32(r + 9),
                            .Countdown = bytesio::le32(r + 13),
                            .Complete = bytesio::le32(r + 17)};
    if (heldOrderFault(e)) return errs::fail(kHeldOrderRefusal);
    previous = row;
  }
  if (!marshalsTo(copy, form, proven)) return errs::fail(kHeldOrderRefusal);
  w = std::move(copy);
  return {};
}

Result<Bytes> appendNativeTraining(const World& w, Bytes form) {
  std::uint32_t count = 0;
  for (const Entity& e : w.entities) count += e.NativeTraining.Present ? 1 : 0;
  if (count == 0) return form;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  detail::appendU32(form, count);
  for (const Entity& e : w.entities) {
    if (!e.NativeTraining.Present) continue;
    detail::appendU32(form, e.ID);
    for (std::int32_t level : e.NativeTraining.Levels) {
      detail::appendU32(form, static_cast<std::uint32_t>(level));
    }
  }
  return endWrapper(std::move(form), prior, inner_len, kTrainingVersion);
}

Status unmarshalNativeTraining(World& w, ByteSpan form, bool proven) {
  if (form.size() < kHeaderLen) return errs::fail("byte form truncated");
  const auto k = openKeyed(form, kTrainingVersion, 32, kTrainingRecord, 65535);
  if (!k) return errs::fail(kTrainingRefusal);
  World copy = w;
  VM_CHECK(decodeInner(copy, k->o, proven));
  std::int64_t previous = -1;
  for (std::size_t off = k->o.payloadStart + 4; off < k->o.payloadEnd; off += kTrainingRecord) {
    const std::uint8_t* r = form.data() + off;
    const std::int64_t row = nextRow(copy, r, previous);
    if (row < 0) return errs::fail(kTrainingRefusal);
    NativeTraining& t = copy.entities[static_cast<std::size_t>(row)].NativeTraining;
    t.Present = true;
    for (std::size_t i = 0; i < 6; ++i) {
      t.Levels[i] = static_cast<std::int32_t>(bytesio::le32(r + 4 + 4 * i));
    }
    previous = row;
  }
  if (!marshalsTo(copy, form, proven)) return errs::fail(kTrainingRefusal);
  w = std::move(copy);
  return {};
}

Result<Bytes> appendVictimKinds(const World& w, Bytes form) {
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const VictimKindList& list = w.entities[i].victimKinds;
    if (list.n == 0) continue;
    detail::appendU32(form, static_cast<std::uint32_t>(i));
    form.push_back(list.n);
    for (std::size_t k = 0; k < list.n && k < kVictimKinds; ++k) {
      detail::appendU32(form, list.entries[k].Kind);
      detail::appendU16(form, list.entries[k].count);
    }
  }
  if (form.size() == inner_len) return form;
  return endWrapper(std::move(form), prior, inner_len, kVictimKindVersion);
}

Status unmarshalVictimKinds(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kVictimKindVersion);
  if (!o.ok || o.payloadEnd == o.payloadStart) return errs::fail(kVictimKindRefusal);
  World copy = w;
  VM_CHECK(decodeInner(copy, o, proven));
  std::int64_t previous = -1;
  for (std::size_t off = o.payloadStart; off < o.payloadEnd;) {
    if (o.payloadEnd - off < 5) return errs::fail(kVictimKindRefusal);
    const auto unit = static_cast<std::int32_t>(bytesio::le32(form.data() + off));
    const std::uint8_t n = form[off + 4];
    off += 5;
    if (unit <= previous || static_cast<std::size_t>(unit) >= copy.entities.size() || n == 0 ||
        n > kVictimKinds || o.payloadEnd - off < 6 * std::size_t{n}) {
      return errs::fail(kVictimKindRefusal);
    }
    VictimKindList list;
    for (std::size_t k = 0; k < n; ++k, off += 6) {
      const VictimKind entry{bytesio::le32(form.data() + off),
                             bytesio::le16(form.data() + off + 4)};
      for (std::size_t j = 0; j < k; ++j) {
        if (list.entries[j].Kind == entry.Kind) return errs::fail(kVictimKindRefusal);
      }
      list.entries[k] = entry;
    }
    list.n = n;
    copy.entities[static_cast<std::size_t>(unit)].victimKinds = list;
    previous = unit;
  }
  if (!marshalsTo(copy, form, proven)) return errs::fail(kVictimKindRefusal);
  w = std::move(copy);
  return {};
}

}  // namespace vellmark::sim
