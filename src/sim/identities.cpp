#include "sim/identities.h"

#include <algorithm>
#include <bit>

#include "gofmt/gofmt.h"
#include "sim/byteform.h"
#include "sim/world.h"

namespace vellmark::sim {

// The entity identity floor.

namespace {
void raiseFloor(World& w, EntityID id) {
  w.entityIDFloor = std::max(w.entityIDFloor, std::uint64_t{id} + 1);
}
}  // namespace

void ReserveEntityIDs(World& w, std::span<const EntityID> ids) {
  for (EntityID id : ids) raiseFloor(w, id);
}

void reserveObservableEntityIDs(World& w) {
  for (const auto& e : w.entities) raiseFloor(w, e.ID);
  for (const auto& d : w.originalDead) raiseFloor(w, d.ID);
  reserveScriptEntityIDs(w);
}

void reserveScriptEntityIDs(World& w) {
  if (!w.script) return;
  for (const auto& c : w.script->Checks()) {
    if (c.HasUnit) raiseFloor(w, c.Unit);
    if (c.HasUnit2) raiseFloor(w, c.Unit2);
  }
  for (const auto& i : w.script->Instants()) {
    if (i.HasUnit) raiseFloor(w, i.Unit);
    if (i.HasUnit2) raiseFloor(w, i.Unit2);
  }
}

std::optional<Error> entityIDFloorFault(std::uint64_t floor) {
  if (floor > kEntityIDNamespace) {
    return gofmt::errorf("sim: entity identity floor %d exceeds namespace", floor);
  }
  return std::nullopt;
}

Result<SplitFloor> splitEntityIDFloor(bytesio::ByteSpan form) {
  if (form.size() < 42) return errs::fail("sim: truncated entity identity floor");
  const std::uint64_t floor = bytesio::le64(form.data() + form.size() - 8);
  if (auto err = entityIDFloorFault(floor)) return errs::fail(std::move(*err));
  return SplitFloor{form.first(form.size() - 8), floor};
}

// Runtime identities.

std::uint32_t RuntimeIDSet::lowestFree() const {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == ~std::uint64_t{0}) continue;
    return static_cast<std::uint32_t>(i * 64 + std::countr_one(words[i]));
  }
  return 0;
}

namespace {

// The identity an original dead record carries: its terminal state's once that has a stage,
// else its source state's.
std::uint32_t deadRecordRuntimeID(const OriginalDeadRecord& d) {
  return d.Current.Stage != 0 ? d.Current.RuntimeID : d.State.RuntimeID;
}

const SavedSackObject* registrySack(const World& w, SavedObjectID object_id) {
  return w.savedObjects ? w.savedObjects->sack(object_id) : nullptr;
}

// The carriers' identities without the orphans.
RuntimeIDSet carriedMarks(const World& w) {
  RuntimeIDSet set = RuntimeIDSet::withZero();
  eachRuntimeIDOwner(w, [&](std::uint32_t id) {
    if (id != 0) set.mark(id);
  });
  return set;
}

// Whether the actor has an identity of its own or through its original dead record.
bool actorHasRuntimeID(const World& w, const Entity& e) {
  if (e.SourceBinding.RuntimeID != 0) return true;
  for (const auto& d : w.originalDead) {
    if (d.ID == e.ID && d.Current.Stage == 0) return d.State.RuntimeID != 0;
  }
  return false;
}

void insertActors(World& w, std::span<const EntityID> ids, RuntimeIDSet& marks) {
  for (EntityID id : ids) {
    const std::int64_t i = indexOfEntity(w.entities, id);
    if (i < 0) continue;
    Entity& e = w.entities[static_cast<std::size_t>(i)];
    if (e.OffMap || actorHasRuntimeID(w, e)) continue;
    e.SourceBinding.RuntimeID = marks.take();
  }
}

}  // namespace

void eachRuntimeIDOwner(const World& w, const std::function<void(std::uint32_t)>& visit) {
  for (const auto& e : w.entities) visit(e.SourceBinding.RuntimeID);
  for (const auto& d : w.originalDead) visit(deadRecordRuntimeID(d));
  for (const auto& s : w.savedStructures) visit(s.RuntimeID);
  if (w.savedObjects) {
    for (const auto& s : w.savedObjects->Sacks) {
      if (!s.Retired) visit(s.Token.RuntimeID);
    }
  }
  for (const auto& s : w.sacks) visit(s.runtimeID);
}

RuntimeIDSet runtimeIDMarks(const World& w) {
  RuntimeIDSet set = carriedMarks(w);
  for (std::uint16_t id : w.runtimeOrphans) set.mark(id);
  return set;
}

std::uint32_t allocateRuntimeID(const World& w) {
  return runtimeIDMarks(w).lowestFree();
}

std::uint32_t NextRuntimeID(const World& w) {
  return allocateRuntimeID(w);
}

std::vector<std::uint16_t> RuntimeIDMarks(const World& w) {
  const RuntimeIDSet set = runtimeIDMarks(w);
  std::vector<std::uint16_t> out;
  for (std::uint32_t n = 0; n < 65536; ++n) {
    if (set.has(n)) out.push_back(static_cast<std::uint16_t>(n));
  }
  return out;
}

std::uint32_t sackRuntimeID(const World& w, const Sack& s) {
  if (s.ObjectID == 0) return s.runtimeID;
  if (const auto* obj = registrySack(w, s.ObjectID)) return obj->Token.RuntimeID;
  return s.runtimeID;
}

std::vector<std::uint32_t> SackRuntimeIDs(const World& w) {
  std::vector<std::uint32_t> out;
  out.reserve(w.sacks.size());
  for (const auto& s : w.sacks) out.push_back(sackRuntimeID(w, s));
  return out;
}

Status RestoreGroundSackRuntimeIDs(World& w, std::span<const std::uint32_t> ids) {
  if (ids.size() != w.sacks.size()) {
    return errs::fail(
        gofmt::errorf("sim: %d Sack runtime ids for %d Sacks", ids.size(), w.sacks.size()));
  }
  World copy = w;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (copy.sacks[i].ObjectID != 0) {
      return errs::fail(gofmt::errorf("sim: Sack %d cannot take runtime id %#x", i, ids[i]));
    }
    copy.sacks[i].runtimeID = ids[i];
  }
  if (auto err = runtimeIDFault(copy)) return errs::fail(std::move(*err));
  w.sacks = std::move(copy.sacks);
  return {};
}

RuntimeIDSet loadedRuntimeIDMarks(std::span<const RuntimeIDLoad> loads) {
  RuntimeIDSet set = RuntimeIDSet::withZero();
  for (const auto& l : loads) {
    // A loaded sack takes a fresh identity at its place in the load order.
    if (l.Sack) set.take();
    if (l.Saved != 0) set.mark(l.Saved);
  }
  return set;
}

void RestoreRuntimeIDs(World& w, std::span<const RuntimeIDLoad> loads) {
  const RuntimeIDSet loaded = loadedRuntimeIDMarks(loads);
  const RuntimeIDSet carried = carriedMarks(w);
  std::vector<std::uint16_t> orphans;
  for (std::uint32_t n = 1; n < 65536; ++n) {
    if (loaded.has(n) && !carried.has(n)) orphans.push_back(static_cast<std::uint16_t>(n));
  }
  w.runtimeOrphans = std::move(orphans);
}

std::vector<std::uint32_t> RuntimeIDsAfterLoad(std::span<const RuntimeIDLoad> loads,
                                               std::span<const std::uint32_t> released,
                                               std::size_t count) {
  RuntimeIDSet set = loadedRuntimeIDMarks(loads);
  for (std::uint32_t id : released) {
    if ((id & 0xFFFF) != 0) set.clear(id);
  }
  std::vector<std::uint32_t> out;
  while (out.size() < count) {
    const std::uint32_t id = set.take();
    if (id == 0) break;
    out.push_back(id);
  }
  return out;
}

void RestoreActorRuntimeIDs(World& w, std::span<const ActorRuntimeIDLoad> loads) {
  std::vector<EntityID> dead;
  for (const auto& d : w.originalDead) dead.push_back(d.ID);
  for (const auto& l : loads) {
    const std::int64_t i = indexOfEntity(w.entities, l.Entity);
    if (i < 0 || std::find(dead.begin(), dead.end(), l.Entity) != dead.end()) continue;
    w.entities[static_cast<std::size_t>(i)].SourceBinding.RuntimeID = l.Saved;
  }
}

void InsertActorRuntimeIDs(World& w, std::span<const EntityID> ids) {
  RuntimeIDSet marks = runtimeIDMarks(w);
  insertActors(w, ids, marks);
}

void insertActorRuntimeID(World& w, EntityID id) {
  RuntimeIDSet marks = runtimeIDMarks(w);
  insertActors(w, std::span<const EntityID>(&id, 1), marks);
}

void InsertSackRuntimeIDs(World& w) {
  RuntimeIDSet marks = runtimeIDMarks(w);
  for (auto& s : w.sacks) {
    if (s.ObjectID == 0 && s.runtimeID == 0) s.runtimeID = marks.take();
  }
}

std::optional<Error> runtimeIDFault(const World& w) {
  for (const auto& s : w.sacks) {
    if (s.runtimeID != 0 && s.ObjectID != 0) return Error("sim: Sack runtime id has two carriers");
  }
  const auto& orphans = w.runtimeOrphans;
  for (std::size_t i = 0; i < orphans.size(); ++i) {
    if (orphans[i] == 0 || (i > 0 && orphans[i] <= orphans[i - 1])) {
      return Error("sim: runtime orphan bits are not canonical");
    }
  }
  if (orphans.empty()) return std::nullopt;
  const RuntimeIDSet carried = carriedMarks(w);
  for (std::uint16_t id : orphans) {
    if (carried.has(id)) return gofmt::errorf("sim: runtime orphan bit %d is carried", id);
  }
  return std::nullopt;
}

namespace {
constexpr std::uint8_t kRuntimeIDVersion = 128;
constexpr const char* kRuntimeIDRefusal = "malformed runtime id section";

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
}  // namespace

Result<std::vector<std::uint8_t>> appendRuntimeIDs(const World& w, std::vector<std::uint8_t> form) {
  if (auto err = runtimeIDFault(w)) return errs::fail(std::move(*err));
  std::uint32_t sacks = 0;
  for (const auto& s : w.sacks) sacks += s.runtimeID != 0 ? 1 : 0;
  if (w.runtimeOrphans.empty() && sacks == 0) return form;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  putU32(form, static_cast<std::uint32_t>(w.runtimeOrphans.size()));
  for (std::uint16_t id : w.runtimeOrphans) {
    form.push_back(static_cast<std::uint8_t>(id));
    form.push_back(static_cast<std::uint8_t>(id >> 8));
  }
  putU32(form, sacks);
  for (std::size_t i = 0; i < w.sacks.size(); ++i) {
    if (w.sacks[i].runtimeID == 0) continue;
    putU32(form, static_cast<std::uint32_t>(i));
    putU32(form, w.sacks[i].runtimeID);
  }
  return endWrapper(std::move(form), prior, inner_len, kRuntimeIDVersion);
}

Status unmarshalRuntimeIDs(World& w, bytesio::ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kRuntimeIDVersion);
  if (!o.ok) return errs::fail(kRuntimeIDRefusal);
  const bytesio::ByteSpan payload = form.subspan(o.payloadStart, o.payloadEnd - o.payloadStart);
  if (payload.size() < 8) return errs::fail(kRuntimeIDRefusal);
  const std::uint64_t n = bytesio::le32(payload.data());
  if (n > 65536 || payload.size() < 2 * n + 8) return errs::fail(kRuntimeIDRefusal);
  const std::uint64_t m = bytesio::le32(payload.data() + 4 + 2 * n);
  if (m * 8 != payload.size() - (2 * n + 8)) return errs::fail(kRuntimeIDRefusal);

  World copy = w;
  VM_CHECK(decodeInner(copy, o, proven));
  for (std::uint64_t k = 0; k < m; ++k) {
    const std::uint8_t* p = payload.data() + 2 * n + 8 + 8 * k;
    const std::uint32_t index = bytesio::le32(p);
    const std::uint32_t id = bytesio::le32(p + 4);
    if (index >= copy.sacks.size() || id == 0 || copy.sacks[index].runtimeID != 0) {
      return errs::fail(kRuntimeIDRefusal);
    }
    copy.sacks[index].runtimeID = id;
  }
  if (n != 0) {
    copy.runtimeOrphans.clear();
    for (std::uint64_t k = 0; k < n; ++k) {
      copy.runtimeOrphans.push_back(bytesio::le16(payload.data() + 4 + 2 * k));
    }
  }
  if (runtimeIDFault(copy) || !marshalsTo(copy, form, proven)) {
    return errs::fail(kRuntimeIDRefusal);
  }
  w = std::move(copy);
  return {};
}

}  // namespace vellmark::sim
