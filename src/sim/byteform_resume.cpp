// The carried resume-state block of the core byte form, written after the saved-objects block
// and closed by a footer holding the payload's length.
#include <algorithm>
#include <set>

#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"
#include "sim/resumestate.h"
#include "sim/savedobjectlayout.h"
#include "sim/spellgraph.h"
#include "sim/world.h"

namespace vellmark::sim {

using bytesio::ByteSpan;
using gofmt::errorf;

namespace {

constexpr std::size_t kFloor = 38;
constexpr std::uint32_t kMaxPayload = 64u << 20;
// Head, middle, five zero counts and a zero free index.
constexpr std::uint32_t kMinPayload = 470;
constexpr std::size_t kCellRecordLen = 52;
constexpr std::size_t kSpellEffectMin = 19;
constexpr std::size_t kProjectileLen = 66;
constexpr std::size_t kDiaryMin = 13;
constexpr std::size_t kDiaryEntryLen = 10;
constexpr int kMaxDepth = 16;

const char* const kNodeClasses[] = {kSpellEffectClass, kPointEffectClass, kAreaEffectClass,
                                    kSpellTransportClass};

// The registry's cursor with reads that answer their value: little-endian fields, the first
// error kept, and zeros for every read after it.
class FieldReader {
 public:
  explicit FieldReader(std::span<const std::uint8_t> b) : r_(b) {}
  template <class T>
  T fixed() {
    T v{};
    r_.fixed(v);
    return v;
  }
  bool boolean() { return r_.boolean(); }
  template <std::size_t N>
  void take(std::array<std::uint8_t, N>& out) {
    r_.fixed(out);
  }
  void fail(Error e) { r_.fail(std::move(e)); }
  bool failed() const { return r_.failure().has_value(); }
  std::size_t remaining() const { return failed() ? 0 : r_.remaining(); }
  const std::optional<Error>& error() const { return r_.failure(); }

 private:
  SavedObjectReader r_;
};

bool resumeEmpty(const World& w) {
  const SavedProjectiles& p = w.savedProjectiles;
  return w.rawSessionHead == decltype(w.rawSessionHead){} &&
         w.rawSessionMid == decltype(w.rawSessionMid){} && w.savedCellRecords.empty() &&
         w.savedSpellEffects.empty() && p.FreeIndex == 0 && p.IDs.empty() && p.Items.empty() &&
         w.savedDiaries.empty();
}

void putSlot(bytesio::Writer& out, const SavedCellActorSlot& s) {
  out.u32(s.Key);
  out.u32(s.Entity);
  out.u8(s.Bound ? 1 : 0);
}

void putEffect(bytesio::Writer& out, const std::optional<SavedEffect>& e) {
  out.u8(e ? 1 : 0);
  if (!e) return;
  out.u8(e->Class == kDirectDamageClass ? 1 : 0);
  out.u8(e->E3C);
  out.u8(e->E3D);
  out.u32(e->E40);
  out.u8(e->E0C);
  out.bytes(ByteSpan(e->DirectDamage));
}

std::uint8_t nodeTag(const std::string& cls) {
  for (std::uint8_t i = 0; i < 4; ++i) {
    if (cls == kNodeClasses[i]) return i;
  }
  return 0;
}

void appendSpellEffectNode(bytesio::Writer& out, const SavedSpellEffect& e) {
  out.u8(nodeTag(e.Class));
  out.u8(e.SE40);
  out.u8(e.SE41);
  out.u32(e.PE44);
  out.bytes(ByteSpan(e.AE48));
  out.u16(e.AE4C);
  out.u16(e.ST4C);
  putEffect(out, e.PE48);
  putEffect(out, e.AE44);
  for (const auto* child : {&e.ST44, &e.ST48}) {
    out.u8(*child ? 1 : 0);
    if (*child) appendSpellEffectNode(out, **child);
  }
}

void appendCarriedCellRecords(bytesio::Writer& out, const std::vector<SavedCellRecord>& list) {
  out.u32(static_cast<std::uint32_t>(list.size()));
  for (const SavedCellRecord& r : list) {
    out.u16(r.Cell);
    out.u8(r.LayerCount);
    out.u8(r.Residue0);
    out.bytes(ByteSpan(r.Residue1));
    putSlot(out, r.Ground);
    putSlot(out, r.Air);
    out.u32(r.Sack);
    for (std::uint32_t v : r.SpellEffects) out.u32(v);
  }
}

void appendCarriedProjectiles(bytesio::Writer& out, const SavedProjectiles& p) {
  out.u16(p.FreeIndex);
  out.u32(static_cast<std::uint32_t>(p.IDs.size()));
  for (std::uint16_t id : p.IDs) out.u16(id);
  out.u32(static_cast<std::uint32_t>(p.Items.size()));
  for (const SavedProjectile& q : p.Items) {
    out.u16(q.ID);
    for (std::int32_t v : {q.X, q.Y, q.Z, q.Picture, q.Dir, q.Phase, q.LastAction, q.Action,
                           q.ActionDir, q.ActionTarget, q.ActionX, q.ActionY, q.ActionZ,
                           q.ActionPhase, q.ActionSegments, q.ActionSpell}) {
      out.i32(v);
    }
  }
}

void appendCarriedDiaries(bytesio::Writer& out, const std::vector<SavedDiary>& list) {
  out.u32(static_cast<std::uint32_t>(list.size()));
  for (const SavedDiary& d : list) {
    if (d.Owner.Player) {
      out.u8(1);
      out.u32(0);
    } else if (d.Owner.PlayerID != 0) {
      out.u8(2);
      out.u32(d.Owner.PlayerID);
    } else {
      out.u8(0);
      out.u32(d.Owner.Actor);
    }
    out.u32(static_cast<std::uint32_t>(d.Length));
    out.u32(static_cast<std::uint32_t>(d.Entries.size()));
    for (const SavedDiaryEntry& e : d.Entries) {
      out.u32(static_cast<std::uint32_t>(e.Index));
      out.u32(e.Count);
      out.u16(e.Remaining);
    }
  }
}

SavedCellActorSlot readSlot(FieldReader& r) {
  SavedCellActorSlot s;
  s.Key = r.fixed<std::uint32_t>();
  s.Entity = r.fixed<std::uint32_t>();
  s.Bound = r.boolean();
  return s;
}

void readCarriedCellRecords(FieldReader& r, std::vector<SavedCellRecord>& out) {
  const auto n = r.fixed<std::uint32_t>();
  if (r.failed()) return;
  if (std::uint64_t{n} * kCellRecordLen > r.remaining()) {
    return r.fail(Error("sim: carried cell record count exceeds payload"));
  }
  out.reserve(n);
  for (std::uint32_t i = 0; i < n && !r.failed(); ++i) {
    SavedCellRecord c;
    c.Cell = r.fixed<std::uint16_t>();
    c.LayerCount = r.fixed<std::uint8_t>();
    c.Residue0 = r.fixed<std::uint8_t>();
    r.take(c.Residue1);
    c.Ground = readSlot(r);
    c.Air = readSlot(r);
    c.Sack = r.fixed<std::uint32_t>();
    for (std::uint32_t& v : c.SpellEffects) v = r.fixed<std::uint32_t>();
    if (!out.empty() && c.Cell <= out.back().Cell) {
      return r.fail(Error("sim: carried cell records are not strictly ascending"));
    }
    out.push_back(c);
  }
}

std::optional<SavedEffect> readSavedEffectPtr(FieldReader& r) {
  if (!r.boolean()) return std::nullopt;
  SavedEffect e;
  const auto tag = r.fixed<std::uint8_t>();
  if (r.failed()) return std::nullopt;
  if (tag > 1) {
    r.fail(errorf("sim: invalid carried Effect class tag %d", tag));
    return std::nullopt;
  }
  e.Class = tag == 1 ? kDirectDamageClass : kPlainEffectClass;
  e.E3C = r.fixed<std::uint8_t>();
  e.E3D = r.fixed<std::uint8_t>();
  e.E40 = r.fixed<std::uint32_t>();
  e.E0C = r.fixed<std::uint8_t>();
  r.take(e.DirectDamage);
  if (r.failed()) return std::nullopt;
  if (auto err = savedEffectClassFault(e)) r.fail(std::move(*err));
  return e;
}

SavedSpellEffect readSpellEffectNode(FieldReader& r, int depth);

std::shared_ptr<SavedSpellEffect> readSpellEffectPtrNode(FieldReader& r, int depth) {
  if (!r.boolean() || r.failed()) return nullptr;
  auto node = std::make_shared<SavedSpellEffect>(readSpellEffectNode(r, depth));
  return r.failed() ? nullptr : node;
}

SavedSpellEffect readSpellEffectNode(FieldReader& r, int depth) {
  SavedSpellEffect e;
  if (depth > kMaxDepth) {
    r.fail(errorf("sim: carried SpellEffect nesting past %d", kMaxDepth));
    return e;
  }
  const auto tag = r.fixed<std::uint8_t>();
  if (r.failed()) return e;
  if (tag > 3) {
    r.fail(errorf("sim: invalid carried SpellEffect class tag %d", tag));
    return e;
  }
  e.Class = kNodeClasses[tag];
  e.SE40 = r.fixed<std::uint8_t>();
  e.SE41 = r.fixed<std::uint8_t>();
  e.PE44 = r.fixed<std::uint32_t>();
  r.take(e.AE48);
  e.AE4C = r.fixed<std::uint16_t>();
  e.ST4C = r.fixed<std::uint16_t>();
  e.PE48 = readSavedEffectPtr(r);
  e.AE44 = readSavedEffectPtr(r);
  e.ST44 = readSpellEffectPtrNode(r, depth + 1);
  e.ST48 = readSpellEffectPtrNode(r, depth + 1);
  if (r.failed()) return e;
  if (auto err = savedSpellEffectShapeFault(e)) r.fail(std::move(*err));
  return e;
}

void readCarriedSpellEffects(FieldReader& r, std::vector<SavedSpellEffect>& out) {
  const auto n = r.fixed<std::uint32_t>();
  if (r.failed()) return;
  if (std::uint64_t{n} * kSpellEffectMin > r.remaining()) {
    return r.fail(Error("sim: carried SpellEffect count exceeds payload"));
  }
  out.reserve(n);
  for (std::uint32_t i = 0; i < n && !r.failed(); ++i) out.push_back(readSpellEffectNode(r, 1));
}

void readCarriedProjectiles(FieldReader& r, SavedProjectiles& out) {
  out.FreeIndex = r.fixed<std::uint16_t>();
  const auto ids = r.fixed<std::uint32_t>();
  if (r.failed()) return;
  if (std::uint64_t{ids} * 2 > r.remaining()) {
    return r.fail(Error("sim: carried projectile id count exceeds payload"));
  }
  out.IDs.resize(ids);
  for (std::uint16_t& id : out.IDs) id = r.fixed<std::uint16_t>();
  const auto items = r.fixed<std::uint32_t>();
  if (r.failed()) return;
  if (std::uint64_t{items} * kProjectileLen > r.remaining()) {
    return r.fail(Error("sim: carried projectile item count exceeds payload"));
  }
  std::set<std::uint16_t> seen;
  out.Items.reserve(items);
  for (std::uint32_t i = 0; i < items && !r.failed(); ++i) {
    SavedProjectile q;
    q.ID = r.fixed<std::uint16_t>();
    for (std::int32_t* v : {&q.X, &q.Y, &q.Z, &q.Picture, &q.Dir, &q.Phase, &q.LastAction,
                            &q.Action, &q.ActionDir, &q.ActionTarget, &q.ActionX, &q.ActionY,
                            &q.ActionZ, &q.ActionPhase, &q.ActionSegments, &q.ActionSpell}) {
      *v = r.fixed<std::int32_t>();
    }
    if (!seen.insert(q.ID).second) {
      return r.fail(errorf("sim: carried projectiles have duplicate id %04x", q.ID));
    }
    out.Items.push_back(q);
  }
}

void readCarriedDiaries(FieldReader& r, std::vector<SavedDiary>& out) {
  const auto n = r.fixed<std::uint32_t>();
  if (r.failed()) return;
  if (std::uint64_t{n} * kDiaryMin > r.remaining()) {
    return r.fail(Error("sim: carried diary count exceeds payload"));
  }
  out.reserve(n);
  for (std::uint32_t i = 0; i < n && !r.failed(); ++i) {
    SavedDiary d;
    const auto kind = r.fixed<std::uint8_t>();
    const auto value = r.fixed<std::uint32_t>();
    d.Length = r.fixed<std::uint32_t>();
    if (r.failed()) return;
    if (kind == 0) {
      d.Owner.Actor = value;
    } else if (kind == 1) {
      if (value != 0) return r.fail(Error("sim: carried Player diary carries a nonzero Actor id"));
      d.Owner.Player = true;
    } else if (kind == 2) {
      if (value == 0) {
        return r.fail(Error("sim: carried diary of another Player has no Player identity"));
      }
      d.Owner.PlayerID = value;
    } else {
      return r.fail(errorf("sim: carried diary owner kind %d is not canonical", kind));
    }
    const auto entries = r.fixed<std::uint32_t>();
    if (r.failed()) return;
    if (std::uint64_t{entries} * kDiaryEntryLen > r.remaining()) {
      return r.fail(Error("sim: carried diary entry count exceeds payload"));
    }
    d.Entries.reserve(entries);
    for (std::uint32_t k = 0; k < entries && !r.failed(); ++k) {
      SavedDiaryEntry e;
      e.Index = r.fixed<std::uint32_t>();
      e.Count = r.fixed<std::uint32_t>();
      e.Remaining = r.fixed<std::uint16_t>();
      if (e.Index >= d.Length) {
        return r.fail(errorf("sim: carried diary entry index %d outside its own %d-element arrays",
                             e.Index, d.Length));
      }
      if (!d.Entries.empty() && e.Index <= d.Entries.back().Index) {
        return r.fail(Error("sim: carried diary entries are not strictly ascending by index"));
      }
      d.Entries.push_back(e);
    }
    out.push_back(std::move(d));
  }
  if (r.failed()) return;
  if (auto err = savedDiaryOwnerFault(out)) r.fail(std::move(*err));
}

}  // namespace

std::optional<Error> savedCellRecordOrderFault(const std::vector<SavedCellRecord>& records) {
  for (std::size_t i = 1; i < records.size(); ++i) {
    if (records[i].Cell <= records[i - 1].Cell) {
      return Error("sim: carried cell records are not strictly ascending");
    }
  }
  return std::nullopt;
}

std::optional<Error> carriedResumeStateFault(const World& w) {
  if (auto err = savedCellRecordOrderFault(w.savedCellRecords)) return err;
  for (std::size_t i = 0; i < w.savedSpellEffects.size(); ++i) {
    if (auto err = savedSpellEffectTreeFault(w.savedSpellEffects[i], 1)) {
      return errorf("sim: carried SpellEffect %d: %w", i, *err);
    }
  }
  std::set<std::uint16_t> seen;
  for (const SavedProjectile& q : w.savedProjectiles.Items) {
    if (!seen.insert(q.ID).second) {
      return errorf("sim: carried projectiles have duplicate id %04x", q.ID);
    }
  }
  if (auto err = savedDiaryOwnerFault(w.savedDiaries)) return err;
  for (std::size_t j = 0; j < w.savedDiaries.size(); ++j) {
    const SavedDiary& d = w.savedDiaries[j];
    if (d.Length < 0 || d.Length > 4294967295) {
      return errorf("sim: carried diary %d length %d does not fit the wire form", j, d.Length);
    }
    for (std::size_t k = 0; k < d.Entries.size(); ++k) {
      const std::int64_t index = d.Entries[k].Index;
      if (index < 0 || index >= d.Length) {
        return errorf("sim: carried diary %d entry %d index %d outside its own %d-element arrays",
                      j, k, index, d.Length);
      }
      if (k > 0 && index <= d.Entries[k - 1].Index) {
        return errorf("sim: carried diary %d entries are not strictly ascending by index", j);
      }
    }
  }
  return std::nullopt;
}

std::vector<std::uint8_t> appendCarriedResumeState(const World& w, std::vector<std::uint8_t> form) {
  bytesio::Writer out;
  if (!resumeEmpty(w)) {
    out.bytes(ByteSpan(w.rawSessionHead));
    out.bytes(ByteSpan(w.rawSessionMid));
    appendCarriedCellRecords(out, w.savedCellRecords);
    out.u32(static_cast<std::uint32_t>(w.savedSpellEffects.size()));
    for (const SavedSpellEffect& e : w.savedSpellEffects) appendSpellEffectNode(out, e);
    appendCarriedProjectiles(out, w.savedProjectiles);
    appendCarriedDiaries(out, w.savedDiaries);
  }
  form.insert(form.end(), out.data().begin(), out.data().end());
  bytesio::Writer len;
  len.u32(static_cast<std::uint32_t>(out.size()));
  form.insert(form.end(), len.data().begin(), len.data().end());
  return form;
}

Result<SplitResume> splitCarriedResumeState(std::span<const std::uint8_t> form) {
  const std::size_t n = form.size();
  if (n < kFloor) return errs::fail("sim: truncated carried resume-state footer");
  const std::uint32_t f = bytesio::le32(form.data() + n - 4);
  if (f == 0) return SplitResume{form.first(n - 4), {}};
  if (f > kMaxPayload || f > n - kFloor || f < kMinPayload) {
    return errs::fail("sim: invalid carried resume-state span");
  }
  const std::size_t start = n - 4 - f;
  FieldReader r(form.subspan(start, f));
  CarriedResumeSection s;
  r.take(s.head);
  r.take(s.mid);
  readCarriedCellRecords(r, s.cellRecords);
  readCarriedSpellEffects(r, s.spellEffects);
  readCarriedProjectiles(r, s.projectiles);
  readCarriedDiaries(r, s.diaries);
  if (r.error()) return errs::fail(*r.error());
  if (r.remaining() != 0) return errs::fail("sim: extra carried resume-state payload bytes");
  return SplitResume{form.first(start), std::move(s)};
}

void applyCarriedResumeState(World& w, CarriedResumeSection s) {
  w.rawSessionHead = s.head;
  w.rawSessionMid = s.mid;
  w.savedCellRecords = std::move(s.cellRecords);
  w.savedSpellEffects = std::move(s.spellEffects);
  w.savedProjectiles = std::move(s.projectiles);
  w.savedDiaries = FoldDiaryLooks(w, s.diaries);
}

}  // namespace vellmark::sim
