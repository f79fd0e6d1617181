// Sections 107, 109, 112 and 114 of the byte form: native classes, the core values of native
// bases, their live blocks, and their scalars with the position block.
#include <algorithm>
#include <cstring>

#include "gofmt/gofmt.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/nativebasis.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kClassVersion = 107;
constexpr const char* kClassRefusal = "malformed native class section";
constexpr std::uint8_t kCoreVersion109 = 109;
constexpr const char* kCoreRefusal = "malformed native actor basis";
constexpr std::uint8_t kLiveVersion = 112;
constexpr const char* kLiveRefusal = "malformed native live blocks";
constexpr std::uint8_t kScalarVersion = 114;
constexpr const char* kScalarRefusal = "malformed native scalar section";

constexpr std::size_t kClassRecord = 5;
constexpr std::size_t kCoreRecord = 107;
constexpr std::size_t kLiveRecord = 59;
constexpr std::size_t kScalarRecord = 105;
constexpr std::uint32_t kMaxRecords = 65535;

bool sourceBacked(const Entity& e) {
  return e.ActorLoad.Source.Class != 0;
}

// The record count of a section payload of fixed-size records: 0 when the envelope did not
// open, the payload is too short, counts no record or more than the cap, or is not exactly the
// count's records long.
std::uint32_t recordCount(ByteSpan form, const Opened& o, std::size_t record) {
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len < 4 + record) return 0;
  const std::uint32_t n = bytesio::le32(form.data() + o.payloadStart);
  if (n > kMaxRecords || std::uint64_t{n} * record + 4 != len) return 0;
  return n;
}

const std::uint8_t* recordAt(ByteSpan form, const Opened& o, std::size_t record, std::size_t k) {
  return form.data() + o.payloadStart + 4 + record * k;
}

// No more records than the world has identities to hold them.
bool withinIdentities(const World& w, std::uint32_t n) {
  return std::uint64_t{n} <=
         w.entities.size() + w.originalDead.size() + w.currentTerminalActors.size();
}

// The basis the world holds for an identity: its unit's, else the last retained one, else none.
NativeActorBasis heldBasis(const World& w, EntityID id) {
  const std::int64_t row = indexOfEntity(w.entities, id);
  if (row >= 0) return w.entities[static_cast<std::size_t>(row)].NativeBasis;
  for (auto it = w.removedNativeBases.rbegin(); it != w.removedNativeBases.rend(); ++it) {
    if (it->ID == id) return it->Basis;
  }
  return {};
}

template <std::size_t N>
void putBytes(Bytes& out, const std::array<std::uint8_t, N>& a) {
  out.insert(out.end(), a.begin(), a.end());
}

template <std::size_t N>
void getBytes(std::array<std::uint8_t, N>& a, const std::uint8_t* p) {
  std::memcpy(a.data(), p, N);
}

// Closes the records as a counted section; a world with none writes nothing.
Result<Bytes> closeRecords(Bytes form, std::vector<NativeActorBasisRecord> records,
                           std::uint8_t version,
                           void (*put)(Bytes&, const NativeActorBasisRecord&)) {
  if (records.empty()) return form;
  std::ranges::stable_sort(records, {}, &NativeActorBasisRecord::ID);
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  detail::appendU32(form, static_cast<std::uint32_t>(records.size()));
  for (const NativeActorBasisRecord& r : records) put(form, r);
  return endWrapper(std::move(form), prior, inner_len, version);
}

// Every retained record and unit basis that `keep` admits, retained first.
template <class Keep>
std::vector<NativeActorBasisRecord> storedRecords(const World& w, Keep keep) {
  std::vector<NativeActorBasisRecord> out;
  for (const NativeActorBasisRecord& r : w.removedNativeBases) {
    if (keep(r.Basis)) out.push_back(r);
  }
  for (const Entity& e : w.entities) {
    if (keep(e.NativeBasis)) out.push_back({e.ID, e.NativeBasis});
  }
  return out;
}

// Reads a basis section: the records, each built by `build` from the world it is read into
// (false refuses), are restored into the decoded world.
template <class Build>
Status readBasisSection(World& w, ByteSpan form, bool proven, std::uint8_t version,
                        std::size_t record, const char* refusal, Build build) {
  const Opened o = readWrapper(form, version);
  const std::uint32_t n = recordCount(form, o, record);
  if (n == 0) return errs::fail(refusal);
  return commitSection(w, o, form, proven, refusal, [&](World& copy) {
    if (!withinIdentities(copy, n)) return false;
    std::vector<NativeActorBasisRecord> records(n);
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint8_t* p = recordAt(form, o, record, k);
      records[k].ID = bytesio::le32(p);
      if (!build(copy, p, records[k])) return false;
    }
    return bool(RestoreNativeActorBases(copy, records));
  });
}

void putCore(Bytes& out, const NativeActorBasisRecord& r) {
  const NativeActorBasis& b = r.Basis;
  detail::appendU32(out, r.ID);
  out.push_back(static_cast<std::uint8_t>((b.BasePresent ? 1 : 0) | (b.ModifierPresent ? 2 : 0) |
                                          (b.BodyPresent ? 4 : 0) | (b.BodyKnown ? 8 : 0)));
  detail::appendU32(out, b.BaseKnown);
  putBytes(out, b.Base);
  detail::appendU64(out, b.ModifierKnown);
  putBytes(out, b.Modifier);
  detail::appendU16(out, b.Body);
}

void putLive(Bytes& out, const NativeActorBasisRecord& r) {
  const NativeActorBasis& b = r.Basis;
  detail::appendU32(out, r.ID);
  out.push_back(static_cast<std::uint8_t>((b.AttackPresent ? 1 : 0) | (b.DefencePresent ? 2 : 0)));
  detail::appendU32(out, b.AttackKnown);
  putBytes(out, b.Attack);
  detail::appendU32(out, b.DefenceKnown);
  putBytes(out, b.Defence);
}

void putScalars(Bytes& out, const NativeActorBasisRecord& r) {
  const NativeActorBasis& b = r.Basis;
  detail::appendU32(out, r.ID);
  out.push_back(static_cast<std::uint8_t>((b.ScalarsPresent ? 1 : 0) | (b.BlockPresent ? 2 : 0)));
  detail::appendU32(out, b.ScalarKnown);
  for (const std::int32_t v : b.Scalars) detail::appendU32(out, static_cast<std::uint32_t>(v));
  detail::appendU16(out, b.BlockKnown);
  putBytes(out, b.Block);
}

bool hasLiveBlocks(const NativeActorBasis& b) {
  return b.AttackPresent || b.DefencePresent;
}

}  // namespace

// ---- Native classes ----

bool SetNativeClass(World& w, EntityID id, bool present, bool fighter) {
  const std::int64_t row = indexOfEntity(w.entities, id);
  if (row < 0) return false;
  Entity& e = w.entities[static_cast<std::size_t>(row)];
  if (sourceBacked(e) || (present && !e.Humanoid) || (!present && fighter)) return false;
  e.NativeClass = {.Present = present, .Fighter = fighter};
  return true;
}

std::optional<Error> nativeClassFault(const World& w) {
  for (const Entity& e : w.entities) {
    const NativeClass& c = e.NativeClass;
    if ((!c.Present && c.Fighter) || (c.Present && (sourceBacked(e) || !e.Humanoid))) {
      return gofmt::errorf("sim: invalid native class for actor %d", e.ID);
    }
  }
  return std::nullopt;
}

Result<Bytes> appendNativeClasses(const World& w, Bytes form) {
  const auto n = static_cast<std::uint32_t>(
      std::ranges::count_if(w.entities, [](const Entity& e) { return e.NativeClass.Present; }));
  if (n == 0) return form;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  detail::appendU32(form, n);
  for (const Entity& e : w.entities) {
    if (!e.NativeClass.Present) continue;
    detail::appendU32(form, e.ID);
    form.push_back(e.NativeClass.Fighter ? 1 : 0);
  }
  return endWrapper(std::move(form), prior, inner_len, kClassVersion);
}

Status unmarshalNativeClasses(World& w, ByteSpan form, bool proven) {
  if (form.size() < kHeaderLen) return errs::fail("byte form truncated");
  const Opened o = readWrapper(form, kClassVersion);
  const std::uint32_t n = recordCount(form, o, kClassRecord);
  if (n == 0) return errs::fail(kClassRefusal);
  return commitSection(w, o, form, proven, kClassRefusal, [&](World& copy) {
    EntityID previous = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint8_t* p = recordAt(form, o, kClassRecord, k);
      const EntityID id = bytesio::le32(p);
      const std::int64_t row = indexOfEntity(copy.entities, id);
      if (row < 0 || (k > 0 && id <= previous) || p[4] > 1) return false;
      Entity& e = copy.entities[static_cast<std::size_t>(row)];
      if (sourceBacked(e)) return false;
      e.NativeClass = {.Present = true, .Fighter = p[4] == 1};
      previous = id;
    }
    return true;
  });
}

// ---- Core values ----

Result<Bytes> appendNativeActorBases(const World& w, Bytes form) {
  return closeRecords(std::move(form), storedRecords(w, hasCoreValues), kCoreVersion109, putCore);
}

Status unmarshalNativeActorBases(World& w, ByteSpan form, bool proven) {
  return readBasisSection(w, form, proven, kCoreVersion109, kCoreRecord, kCoreRefusal,
                          [](const World&, const std::uint8_t* p, NativeActorBasisRecord& r) {
                            const std::uint8_t flags = p[4];
                            if (flags == 0 || flags > 15) return false;
                            NativeActorBasis& b = r.Basis;
                            b.BasePresent = (flags & 1) != 0;
                            b.ModifierPresent = (flags & 2) != 0;
                            b.BodyPresent = (flags & 4) != 0;
                            b.BodyKnown = (flags & 8) != 0;
                            b.BaseKnown = bytesio::le32(p + 5);
                            getBytes(b.Base, p + 9);
                            b.ModifierKnown = bytesio::le64(p + 33);
                            getBytes(b.Modifier, p + 41);
                            b.Body = bytesio::le16(p + 105);
                            return true;
                          });
}

// ---- Live blocks ----

Result<Bytes> appendNativeLiveBlocks(const World& w, Bytes form) {
  return closeRecords(std::move(form), storedRecords(w, hasLiveBlocks), kLiveVersion, putLive);
}

Status unmarshalNativeLiveBlocks(World& w, ByteSpan form, bool proven) {
  return readBasisSection(w, form, proven, kLiveVersion, kLiveRecord, kLiveRefusal,
                          [](const World& copy, const std::uint8_t* p, NativeActorBasisRecord& r) {
                            const std::uint8_t flags = p[4];
                            if (flags == 0 || flags > 3) return false;
                            NativeActorBasis& b = r.Basis;
                            b = heldBasis(copy, r.ID);
                            b.AttackPresent = (flags & 1) != 0;
                            b.DefencePresent = (flags & 2) != 0;
                            b.AttackKnown = bytesio::le32(p + 5);
                            getBytes(b.Attack, p + 9);
                            b.DefenceKnown = bytesio::le32(p + 33);
                            getBytes(b.Defence, p + 37);
                            return true;
                          });
}

// ---- Scalars and the position block ----

Result<Bytes> appendNativeScalars(const World& w, Bytes form) {
  std::vector<NativeActorBasisRecord> records = RemovedNativeActorBases(w);
  for (const Entity& e : w.entities) records.push_back({e.ID, nativeBasisNow(w, e)});
  std::erase_if(records, [](const NativeActorBasisRecord& r) { return !hasScalarValues(r.Basis); });
  return closeRecords(std::move(form), std::move(records), kScalarVersion, putScalars);
}

Status unmarshalNativeScalars(World& w, ByteSpan form, bool proven) {
  return readBasisSection(w, form, proven, kScalarVersion, kScalarRecord, kScalarRefusal,
                          [](const World& copy, const std::uint8_t* p, NativeActorBasisRecord& r) {
                            const std::uint8_t flags = p[4];
                            if (flags == 0 || flags > 3) return false;
                            NativeActorBasis& b = r.Basis;
                            b = heldBasis(copy, r.ID);
                            b.ScalarsPresent = (flags & 1) != 0;
                            b.BlockPresent = (flags & 2) != 0;
                            b.ScalarKnown = bytesio::le32(p + 5);
                            for (std::size_t i = 0; i < b.Scalars.size(); ++i) {
                              b.Scalars[i] =
                                  static_cast<std::int32_t>(bytesio::le32(p + 9 + 4 * i));
                            }
                            b.BlockKnown = bytesio::le16(p + 93);
                            getBytes(b.Block, p + 95);
                            return true;
                          });
}

}  // namespace vellmark::sim
