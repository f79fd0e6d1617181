// The byte form's sections of unit behaviour and combat: pending orders (102), native training
// (105), escort residues (116), held orders (118) and victim kinds (136).
#include <algorithm>
#include <array>

#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/escorts.h"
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

constexpr std::uint8_t kEscortVersion = 116;
constexpr const char* kEscortRefusal = "malformed escort continuation";
constexpr std::size_t kEscortRecord = 6;

constexpr std::uint8_t kHeldOrderVersion = 118;
constexpr const char* kHeldOrderRefusal = "malformed held order";
constexpr std::size_t kHeldOrderRecord = 21;

// A section of records keyed by ascending unit identity: a count, then for each unit that
// `has` a record its identity and what `put` appends. No record, no section.
template <class Has, class Put>
Result<Bytes> appendKeyed(const World& w, Bytes form, std::uint8_t version, Has has, Put put) {
  std::uint32_t count = 0;
  for (const Entity& e : w.entities) count += has(e) ? 1 : 0;
  if (count == 0) return form;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  detail::appendU32(form, count);
  for (const Entity& e : w.entities) {
    if (!has(e)) continue;
    detail::appendU32(form, e.ID);
    put(e, form);
  }
  return endWrapper(std::move(form), prior, inner_len, version);
}

// Reads such a section into a copy of the world: the payload at least `shortest` bytes, 1 to
// `most` records of `record` bytes, each naming a unit after the previous one; `apply` takes
// the record (past the identity) to its unit and may refuse it. The copy must encode back to the
// form before it replaces the world.
template <class Apply>
Status readKeyed(World& w, ByteSpan form, bool proven, std::uint8_t version, std::size_t shortest,
                 std::size_t record, std::uint64_t most, const char* refusal, Apply apply) {
  const Opened o = readWrapper(form, version);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len < shortest) return errs::fail(refusal);
  const std::uint64_t count = bytesio::le32(form.data() + o.payloadStart);
  if (count == 0 || count > most || len != 4 + record * count) return errs::fail(refusal);
  World copy = w;
  VM_CHECK(decodeInner(copy, o, proven));
  if (count > copy.entities.size()) return errs::fail(refusal);
  std::int64_t previous = -1;
  for (std::size_t off = o.payloadStart + 4; off < o.payloadEnd; off += record) {
    const std::uint8_t* r = form.data() + off;
    const std::int64_t row = indexOfEntity(copy.entities, bytesio::le32(r));
    if (row <= previous || !apply(copy.entities[static_cast<std::size_t>(row)], r + 4)) {
      return errs::fail(refusal);
    }
    previous = row;
  }
  if (!marshalsTo(copy, form, proven)) return errs::fail(refusal);
  w = std::move(copy);
  return {};
}

// The action states a pending order may carry beside a retreat continuation, each plus 1.
constexpr std::array<std::uint8_t, 9> kRetainedStateCodes = {3, 4, 9, 11, 12, 13, 18, 23, 24};

}  // namespace

Result<Bytes> appendPendingOrders(const World& w, Bytes form) {
  auto has = [](const Entity& e) { return e.PendingOrder.Kind != 0; };
  auto put = [](const Entity& e, Bytes& out) {
    const PendingOrder& p = e.PendingOrder;
    const std::uint8_t code =
        e.Retreat.Known && e.ActorState != 22 ? static_cast<std::uint8_t>(e.ActorState + 1) : 0;
    out.push_back(p.Kind);
    out.push_back(static_cast<std::uint8_t>((p.RowAdmitted ? 0x80 : 0) | (p.Collect ? 0x40 : 0) |
                                            (code & 0x3F)));
    detail::appendU16(out, p.Spell);
    detail::appendU32(out, p.Target);
    detail::appendU32(out, static_cast<std::uint32_t>(p.X));
    detail::appendU32(out, static_cast<std::uint32_t>(p.Y));
  };
  return appendKeyed(w, std::move(form), kPendingOrderVersion, has, put);
}

Status unmarshalPendingOrders(World& w, ByteSpan form, bool proven) {
  auto apply = [&](Entity& e, const std::uint8_t* r) {
    const std::uint8_t kind = r[0];
    const std::uint8_t code = r[1] & 0x3F;
    if (kind == 0) return false;
    if (code != 0 &&
        (!e.Retreat.Known || std::find(kRetainedStateCodes.begin(), kRetainedStateCodes.end(),
                                       code) == kRetainedStateCodes.end())) {
      return false;
    }
    e.PendingOrder = PendingOrder{.Kind = kind,
                                  .RowAdmitted = (r[1] & 0x80) != 0,
                                  .Target = bytesio::le32(r + 4),
                                  .Spell = bytesio::le16(r + 2),
                                  .X = static_cast<std::int32_t>(bytesio::le32(r + 8)),
                                  .Y = static_cast<std::int32_t>(bytesio::le32(r + 12)),
                                  .Collect = (r[1] & 0x40) != 0};
    if (code != 0) e.ActorState = static_cast<std::uint8_t>(code - 1);
    if (kind == 3) e.ActorState = 2;
    return true;
  };
  World copy = w;
  VM_CHECK(readKeyed(copy, form, proven, kPendingOrderVersion, 24, kPendingOrderRecord, 65535,
                     kPendingOrderRefusal, apply));
  // A proven form skips the round trip, which would have run this check.
  if (pendingOrderFault(copy)) return errs::fail(kPendingOrderRefusal);
  w = std::move(copy);
  return {};
}

Result<Bytes> appendHeldOrders(const World& w, Bytes form) {
  auto has = [](const Entity& e) { return heldOrder(e).Kind != 0; };
  auto put = [](const Entity& e, Bytes& out) {
    const HeldOrder h = heldOrder(e);
    out.push_back(h.Kind);
    for (std::uint32_t v : {h.Target, h.Phase, h.Countdown, h.Complete}) detail::appendU32(out, v);
  };
  return appendKeyed(w, std::move(form), kHeldOrderVersion, has, put);
}

Status unmarshalHeldOrders(World& w, ByteSpan form, bool proven) {
  auto apply = [](Entity& e, const std::uint8_t* r) {
    e.HeldOrder = HeldOrder{.Kind = r[0],
                            .Target = bytesio::le32(r + 1),
                            .Phase = bytesio::le32(r + 5),
                            .Countdown = bytesio::le32(r + 9),
                            .Complete = bytesio::le32(r + 13)};
    return r[0] != 0 && !heldOrderFault(e);
  };
  return readKeyed(w, form, proven, kHeldOrderVersion, 25, kHeldOrderRecord, 0xFFFFFFFFu,
                   kHeldOrderRefusal, apply);
}

Result<Bytes> appendEscortResidues(const World& w, Bytes form) {
  auto has = [](const Entity& e) { return e.EscortOrder != 0 || e.EscortTurnPending; };
  auto put = [](const Entity& e, Bytes& out) {
    out.push_back(e.EscortOrder);
    out.push_back(e.EscortTurnPending ? 1 : 0);
  };
  return appendKeyed(w, std::move(form), kEscortVersion, has, put);
}

Status unmarshalEscortResidues(World& w, ByteSpan form, bool proven) {
  auto apply = [](Entity& e, const std::uint8_t* r) {
    if (r[1] > 1 || (r[0] == 0 && r[1] == 0)) return false;
    e.EscortOrder = r[0];
    e.EscortTurnPending = r[1] != 0;
    return !escortResidueFault(e);
  };
  return readKeyed(w, form, proven, kEscortVersion, 10, kEscortRecord, 0xFFFFFFFFu, kEscortRefusal,
                   apply);
}

Result<Bytes> appendNativeTraining(const World& w, Bytes form) {
  auto has = [](const Entity& e) { return e.NativeTraining.Present; };
  auto put = [](const Entity& e, Bytes& out) {
    for (std::int32_t level : e.NativeTraining.Levels) {
      detail::appendU32(out, static_cast<std::uint32_t>(level));
    }
  };
  return appendKeyed(w, std::move(form), kTrainingVersion, has, put);
}

Status unmarshalNativeTraining(World& w, ByteSpan form, bool proven) {
  if (form.size() < kHeaderLen) return errs::fail("byte form truncated");
  auto apply = [](Entity& e, const std::uint8_t* r) {
    e.NativeTraining.Present = true;
    for (std::size_t i = 0; i < 6; ++i) {
      e.NativeTraining.Levels[i] = static_cast<std::int32_t>(bytesio::le32(r + 4 * i));
    }
    return true;
  };
  return readKeyed(w, form, proven, kTrainingVersion, 32, kTrainingRecord, 65535, kTrainingRefusal,
                   apply);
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

// The pursuit search section (117): the record of every unit whose pursuit is held.
namespace {

constexpr std::uint8_t kPursuitVersion = 117;
constexpr const char* kPursuitRefusal = "malformed pursuit search section";
constexpr std::size_t kPursuitRecord = 27;

bool onMap(const World& w, std::int32_t x, std::int32_t y) {
  return x >= 0 && y >= 0 && x < w.bounds.Width && y < w.bounds.Height;
}

// A held record the reader accepts: the pursuer attacks a unit, and the end and aim cells lie
// on the map.
bool pursuitFits(const World& w, const Entity& e) {
  const PursuitSearch& p = e.Pursuit;
  return e.HasAttackTarget && e.AttackTargetKind == 0 && onMap(w, p.EndX, p.EndY) &&
         onMap(w, p.AimX, p.AimY);
}

}  // namespace

Result<Bytes> appendPursuitSearches(const World& w, Bytes form) {
  // A record the reader would refuse would leave a form that does not read back.
  for (const Entity& e : w.entities) {
    if (e.Pursuit.Held && !pursuitFits(w, e)) {
      return errs::fail(gofmt::errorf(
          "sim: actor %d holds a pursuit without a unit target or with a cell off the map", e.ID));
    }
  }
  auto has = [](const Entity& e) { return e.Pursuit.Held; };
  auto put = [](const Entity& e, Bytes& out) {
    const PursuitSearch& p = e.Pursuit;
    detail::appendU32(out, p.Victim);
    detail::appendU16(out, p.Count);
    out.push_back(p.Passes);
    for (std::int32_t v : {p.EndX, p.EndY, p.AimX, p.AimY}) {
      detail::appendU32(out, static_cast<std::uint32_t>(v));
    }
  };
  return appendKeyed(w, std::move(form), kPursuitVersion, has, put);
}

Status unmarshalPursuitSearches(World& w, ByteSpan form, bool proven) {
  auto apply = [](Entity& e, const std::uint8_t* r) {
    auto at = [r](std::size_t off) { return static_cast<std::int32_t>(bytesio::le32(r + off)); };
    e.Pursuit = PursuitSearch{.Held = true,
                              .Victim = bytesio::le32(r),
                              .Count = bytesio::le16(r + 4),
                              .Passes = r[6],
                              .EndX = at(7),
                              .EndY = at(11),
                              .AimX = at(15),
                              .AimY = at(19)};
    return e.HasAttackTarget && e.AttackTargetKind == 0;
  };
  World copy = w;
  VM_CHECK(readKeyed(copy, form, proven, kPursuitVersion, 31, kPursuitRecord, 0xFFFFFFFFu,
                     kPursuitRefusal, apply));
  // The cells are checked on the decoded map; a proven form skips the round trip that would.
  for (const Entity& e : copy.entities) {
    if (e.Pursuit.Held && !pursuitFits(copy, e)) return errs::fail(kPursuitRefusal);
  }
  w = std::move(copy);
  return {};
}

}  // namespace vellmark::sim
