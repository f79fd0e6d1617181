#include "sim/savedobjectsbinary.h"

#include <array>
#include <string>

#include "gofmt/gofmt.h"
#include "sim/byteform_internal.h"
#include "sim/savedobjectlayout.h"
#include "sim/world.h"

namespace vellmark::sim {

using gofmt::errorf;

namespace {

using ByteList = std::vector<std::uint8_t>;

constexpr std::uint32_t kSchema = 2;
constexpr std::uint32_t kLegacySchema = 1;
constexpr std::uint64_t kMaxSuffixBytes = 0x4000000;
constexpr std::size_t kSuffixHeaderBytes = 13;
constexpr std::size_t kHandleRowBytes = 12;
// Schema, presence, the two row counts, Version, NextID and nine counts.
constexpr std::uint64_t kRegistryHeadBytes = 61;
// The smallest record of each counted table, in the order of the counts.
constexpr std::array<std::uint64_t, 9> kSmallest = {189, 76, 42, 69, 8, 48, 33, 12, 228};
constexpr std::uint64_t kSmallestLegacyItem = 209;

// How a message prints the cause of an error that has none.
constexpr const char* kNil = "<nil>";

template <class W, class F>
void walkHandles(W& w, F&& visit) {
  std::uint32_t index = 0;
  for (auto& s : w.sacks) {
    for (auto& item : s.ItemInstances) visit(index++, item.Code, item.ObjectID);
  }
  for (auto& row : w.carried) {
    for (auto& stack : row) visit(index++, stack.Item.Code, stack.Item.ObjectID);
  }
  for (auto& row : w.equipment) {
    for (auto& item : row) visit(index++, item.Code, item.ObjectID);
  }
  for (auto& cast : w.scrollCasts) visit(index++, cast.Item.Code, cast.Item.ObjectID);
}

std::uint64_t coverageBytes(const SavedObjectCoverage& c) { return c.Unsupported.size(); }

std::uint64_t reservationCount(const World& w) {
  std::uint64_t n = 0;
  for (const ScrollCast& cast : w.scrollCasts) n += cast.Item.ObjectID != 0;
  return n;
}

template <class T>
void put(ByteList& b, const T& v) {
  appendSavedObjectFixed(b, v);
}

void putIDs(ByteList& b, const std::vector<SavedObjectID>& ids) {
  put(b, static_cast<std::uint32_t>(ids.size()));
  for (SavedObjectID id : ids) put(b, id);
}

void putCoverage(ByteList& b, const SavedObjectCoverage& c) {
  put(b, c.Unknown);
  put(b, static_cast<std::uint16_t>(c.Unsupported.size()));
  b.insert(b.end(), c.Unsupported.begin(), c.Unsupported.end());
}

void putU32At(ByteList& b, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void putRegistry(const World& w, const SavedObjects& r, ByteList& b) {
  put(b, r.Version);
  put(b, r.NextID);
  for (std::uint64_t n : {r.Items.size(), r.Effects.size(), r.Spells.size(), r.Sacks.size(),
                          r.SackRoots.size(), r.Containers.size(), r.ItemRoots.size(),
                          reservationCount(w), r.BookRoots.size()}) {
    put(b, static_cast<std::uint32_t>(n));
  }
  for (const SavedItemObject& it : r.Items) {
    put(b, it.ID);
    put(b, it.Origin);
    put(b, it.Retired);
    put(b, it.InFlight);
    appendSavedObjectStack(b, it.Value);
    put(b, it.Token);
    put(b, it.F45);
    put(b, it.F46);
    put(b, it.F47);
    put(b, it.F48);
    putIDs(b, it.Effects);
    put(b, it.Spell);
    putCoverage(b, it.Coverage);
  }
  for (const SavedEffectObject& fx : r.Effects) {
    put(b, fx.ID);
    put(b, fx.Origin);
    put(b, fx.Token);
    put(b, fx.Value);
    put(b, fx.E0C);
    put(b, fx.ExternalReferences);
    put(b, fx.Retired);
    putCoverage(b, fx.Coverage);
  }
  for (const SavedSpellObject& s : r.Spells) {
    put(b, s.ID);
    put(b, s.Origin);
    put(b, s.Value);
    put(b, s.This);
    put(b, s.ExternalReferences);
    put(b, s.Retired);
    putCoverage(b, s.Coverage);
  }
  for (const SavedSackObject& s : r.Sacks) {
    put(b, s.ID);
    put(b, s.Origin);
    put(b, s.Token);
    put(b, s.Gold);
    put(b, s.Retired);
    putCoverage(b, s.Coverage);
  }
  for (SavedObjectID id : r.SackRoots) put(b, id);
  for (const SavedObjectContainer& c : r.Containers) {
    put(b, c.Owner);
    put(b, c.Present);
    put(b, c.InsertIndex);
    put(b, c.Accumulator);
    putIDs(b, c.Items);
    putCoverage(b, c.Coverage);
  }
  for (const SavedItemRoot& root : r.ItemRoots) {
    put(b, root.ID);
    put(b, root.Owner);
  }
  for (const ScrollCast& cast : w.scrollCasts) {
    if (cast.Item.ObjectID == 0) continue;
    put(b, cast.Caster);
    put(b, cast.Reservation);
  }
  for (const SavedBookRoot& book : r.BookRoots) put(b, book);
}

// ---- Reading ----

SavedItemObject readItem(SavedObjectReader& in, bool legacy) {
  SavedItemObject it;
  in.fixed(it.ID);
  in.fixed(it.Origin);
  if (legacy) {
    in.fixed(it.Owner);
  } else {
    it.Retired = in.boolean();
    in.fixed(it.InFlight);
  }
  it.Value = in.stack();
  in.fixed(it.Token);
  in.fixed(it.F45);
  in.fixed(it.F46);
  in.fixed(it.F47);
  in.fixed(it.F48);
  it.Effects = in.ids();
  in.fixed(it.Spell);
  it.Coverage = in.coverage();
  return it;
}

SavedEffectObject readEffect(SavedObjectReader& in) {
  SavedEffectObject fx;
  in.fixed(fx.ID);
  in.fixed(fx.Origin);
  in.fixed(fx.Token);
  in.fixed(fx.Value);
  in.fixed(fx.E0C);
  in.fixed(fx.ExternalReferences);
  fx.Retired = in.boolean();
  fx.Coverage = in.coverage();
  return fx;
}

SavedSpellObject readSpell(SavedObjectReader& in) {
  SavedSpellObject s;
  in.fixed(s.ID);
  in.fixed(s.Origin);
  s.Value.Present = in.boolean();
  in.fixed(s.Value.ID);
  in.fixed(s.Value.Range);
  in.fixed(s.Value.Defensive);
  in.fixed(s.Value.ManaCost);
  in.fixed(s.This);
  in.fixed(s.ExternalReferences);
  s.Retired = in.boolean();
  s.Coverage = in.coverage();
  return s;
}

SavedSackObject readSack(SavedObjectReader& in) {
  SavedSackObject s;
  in.fixed(s.ID);
  in.fixed(s.Origin);
  in.fixed(s.Token);
  in.fixed(s.Gold);
  s.Retired = in.boolean();
  s.Coverage = in.coverage();
  return s;
}

SavedObjectContainer readContainer(SavedObjectReader& in) {
  SavedObjectContainer c;
  in.fixed(c.Owner);
  c.Present = in.boolean();
  in.fixed(c.InsertIndex);
  in.fixed(c.Accumulator);
  c.Items = in.ids();
  c.Coverage = in.coverage();
  return c;
}

// Reads `count` records into the table, stopping at the first failure.
template <class T, class F>
void readTable(SavedObjectReader& in, std::uint32_t count, std::vector<T>& out, F&& read) {
  for (std::uint32_t i = 0; i < count && !in.failure(); ++i) out.push_back(read());
}

// Rows of index and identity: identities not 0, indices strictly increasing.
bool canonicalRows(std::span<const std::uint8_t> rows) {
  for (std::size_t off = 0; off < rows.size(); off += kHandleRowBytes) {
    if (detail::rd64(rows, off + 4) == 0) return false;
    if (off > 0 && detail::rd32(rows, off) <= detail::rd32(rows, off - kHandleRowBytes)) {
      return false;
    }
  }
  return true;
}

}  // namespace

void eachSavedObjectHandle(
    World& w, const std::function<void(std::uint32_t, std::uint16_t, SavedObjectID&)>& visit) {
  walkHandles(w, visit);
}

void eachSavedObjectHandle(
    const World& w,
    const std::function<void(std::uint32_t, std::uint16_t, SavedObjectID)>& visit) {
  walkHandles(w, visit);
}

Result<std::uint64_t> savedObjectsBinarySize(const World& w) {
  std::uint64_t handles = 0;
  std::optional<Error> fault;
  walkHandles(w, [&](std::uint32_t, std::uint16_t code, SavedObjectID id) {
    if (id == 0) return;
    ++handles;
    if (code == 0 && !fault) fault = Error("sim: empty item has saved object handle");
  });
  std::uint64_t sacks = 0;
  for (const Sack& s : w.sacks) sacks += s.ObjectID != 0;
  if (fault || handles + sacks > kMaxSavedRecords) {
    return errs::fail("sim: invalid saved object handle population: " +
                      (fault ? fault->message() : std::string(kNil)));
  }
  if (!w.savedObjects) {
    if (handles + sacks == 0) return 0;
    return errs::fail("sim: saved object handles lack registry");
  }
  const SavedObjects& r = *w.savedObjects;
  std::uint64_t n = kRegistryHeadBytes + kHandleRowBytes * (handles + sacks);
  for (const SavedItemObject& it : r.Items) {
    n += 189 + 6 * it.Value.Item.Effects.size() + 8 * it.Effects.size() + coverageBytes(it.Coverage);
  }
  for (const SavedEffectObject& fx : r.Effects) n += 76 + coverageBytes(fx.Coverage);
  for (const SavedSpellObject& s : r.Spells) n += 42 + coverageBytes(s.Coverage);
  for (const SavedSackObject& s : r.Sacks) n += 69 + coverageBytes(s.Coverage);
  n += 8 * r.SackRoots.size();
  for (const SavedObjectContainer& c : r.Containers) {
    n += 48 + 8 * c.Items.size() + coverageBytes(c.Coverage);
  }
  n += 33 * r.ItemRoots.size() + 12 * reservationCount(w) + 228 * r.BookRoots.size();
  if (n > kMaxSuffixBytes) return errs::fail("sim: saved object suffix exceeds byte bound");
  return n;
}

void appendSavedObjectStack(ByteList& b, const ItemStack& s) {
  const ItemInstance& item = s.Item;
  put(b, item.ObjectID);
  put(b, s.Count);
  put(b, item.Code);
  put(b, item.Kind);
  put(b, item.Price);
  put(b, static_cast<std::uint32_t>(item.Effects.size()));
  for (const ItemEffect& fx : item.Effects) put(b, fx);
  put(b, item.WeightPresent);
  put(b, item.Weight);
  put(b, item.SourceEquipment);
}

void appendSavedObjects(const World& w, ByteList& b) {
  const std::size_t start = b.size();
  bool any = w.savedObjects.has_value();
  walkHandles(w, [&](std::uint32_t, std::uint16_t, SavedObjectID id) { any |= id != 0; });
  for (const Sack& s : w.sacks) any |= s.ObjectID != 0;
  if (!any) {
    put(b, std::uint32_t{0});
    return;
  }
  put(b, kSchema);
  put(b, w.savedObjects.has_value());
  put(b, std::uint64_t{0});
  std::uint32_t items = 0, sacks = 0;
  walkHandles(w, [&](std::uint32_t index, std::uint16_t, SavedObjectID id) {
    if (id == 0) return;
    put(b, index);
    put(b, id);
    ++items;
  });
  for (std::size_t i = 0; i < w.sacks.size(); ++i) {
    if (w.sacks[i].ObjectID == 0) continue;
    put(b, static_cast<std::uint32_t>(i));
    put(b, w.sacks[i].ObjectID);
    ++sacks;
  }
  putU32At(b, start + 5, items);
  putU32At(b, start + 9, sacks);
  if (w.savedObjects) putRegistry(w, *w.savedObjects, b);
  put(b, static_cast<std::uint32_t>(b.size() - start));
}

Result<SplitSavedObjects> splitSavedObjects(std::span<const std::uint8_t> b) {
  const std::size_t len = b.size();
  if (len < kHeaderLen + 4) return errs::fail("sim: truncated saved object footer");
  const std::uint64_t n = detail::rd32(b, len - 4);
  if (n == 0) return SplitSavedObjects{b.first(len - 4), std::nullopt};
  if (n > kMaxSuffixBytes || n > len - kHeaderLen - 4 || n < kSuffixHeaderBytes + 36) {
    return errs::fail("sim: invalid saved object suffix span");
  }
  const std::size_t start = len - 4 - static_cast<std::size_t>(n);
  SavedObjectReader in(b.subspan(start, static_cast<std::size_t>(n)));
  std::uint32_t schema = 0;
  std::uint8_t presence = 0;
  in.fixed(schema);
  in.fixed(presence);
  if ((schema != kSchema && schema != kLegacySchema) || presence != 1) {
    return errs::fail("sim: invalid saved object schema/presence");
  }
  const bool legacy = schema == kLegacySchema;
  std::uint32_t item_rows = 0, sack_rows = 0;
  in.fixed(item_rows);
  in.fixed(sack_rows);
  const std::uint64_t rows = std::uint64_t{item_rows} + sack_rows;
  if (rows > kMaxSavedRecords || in.remaining() < kHandleRowBytes * rows + 36) {
    return errs::fail("sim: saved object handle counts exceed payload");
  }
  SavedObjectsSection section;
  section.legacy = legacy;
  const auto item_bytes = *in.take(kHandleRowBytes * item_rows);
  const auto sack_bytes = *in.take(kHandleRowBytes * sack_rows);
  if (!canonicalRows(item_bytes) || !canonicalRows(sack_bytes)) {
    return errs::fail("sim: noncanonical saved object handle rows");
  }
  section.itemHandles.assign(item_bytes.begin(), item_bytes.end());
  section.sackHandles.assign(sack_bytes.begin(), sack_bytes.end());

  SavedObjects& r = section.registry;
  in.fixed(r.Version);
  in.fixed(r.NextID);
  std::array<std::uint32_t, 9> counts{};
  for (std::size_t i = 0; i < (legacy ? 6 : 9); ++i) in.fixed(counts[i]);
  std::uint64_t total = 0, least = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    total += counts[i];
    least += counts[i] * (i == 0 && legacy ? kSmallestLegacyItem : kSmallest[i]);
  }
  if (in.failure() || r.Version != schema || r.NextID == 0 || total > kMaxSavedRecords ||
      in.remaining() < least) {
    return errs::fail("sim: saved object registry header/counts exceed payload");
  }
  readTable(in, counts[0], r.Items, [&] { return readItem(in, legacy); });
  readTable(in, counts[1], r.Effects, [&] { return readEffect(in); });
  readTable(in, counts[2], r.Spells, [&] { return readSpell(in); });
  readTable(in, counts[3], r.Sacks, [&] { return readSack(in); });
  readTable(in, counts[4], r.SackRoots, [&] {
    SavedObjectID id = 0;
    in.fixed(id);
    return id;
  });
  readTable(in, counts[5], r.Containers, [&] { return readContainer(in); });
  readTable(in, counts[6], r.ItemRoots, [&] {
    SavedItemRoot root;
    in.fixed(root.ID);
    in.fixed(root.Owner);
    return root;
  });
  EntityID previous_caster = 0;
  for (std::uint32_t i = 0; i < counts[7] && !in.failure(); ++i) {
    SavedScrollReservation res;
    in.fixed(res.Caster);
    in.fixed(res.Handle);
    if (in.failure()) res.Handle = 0;
    if (res.Handle == 0 || (i > 0 && res.Caster <= previous_caster)) {
      in.replaceFailure(Error("sim: invalid scroll reservation mapping"));
      break;
    }
    previous_caster = res.Caster;
    section.reservations.push_back(res);
  }
  readTable(in, counts[8], r.BookRoots, [&] {
    SavedBookRoot book;
    in.fixed(book);
    return book;
  });
  if (in.failure()) return errs::fail(*in.failure());
  if (in.remaining() != 0) return errs::fail("sim: extra saved object payload bytes");
  if (legacy) VM_CHECK(r.MigrateLegacyOwners());
  if (auto err = r.ValidateNoInFlight()) return errs::fail(std::move(*err));
  return SplitSavedObjects{b.first(start), std::move(section)};
}

Status applySavedObjects(World& w, const std::optional<SavedObjectsSection>& section) {
  if (!section) return {};
  const std::span<const std::uint8_t> rows = section->itemHandles;
  std::size_t at = 0;
  std::optional<Error> fault;
  walkHandles(w, [&](std::uint32_t index, std::uint16_t code, SavedObjectID& id) {
    if (at >= rows.size() || detail::rd32(rows, at) != index) return;
    if (code == 0 && !fault) fault = Error("sim: saved object handle names empty item");
    id = detail::rd64(rows, at + 4);
    at += kHandleRowBytes;
  });
  if (fault || at < rows.size()) {
    return errs::fail("sim: saved object item handle is outside live population: " +
                      (fault ? fault->message() : std::string(kNil)));
  }
  const std::span<const std::uint8_t> sacks = section->sackHandles;
  for (std::size_t off = 0; off < sacks.size(); off += kHandleRowBytes) {
    const std::uint32_t index = detail::rd32(sacks, off);
    if (index >= w.sacks.size()) {
      return errs::fail("sim: saved object Sack handle is outside live population");
    }
    w.sacks[index].ObjectID = detail::rd64(sacks, off + 4);
  }
  w.savedObjects = section->registry;
  const SavedObjects& r = *w.savedObjects;
  std::size_t next = 0;
  for (ScrollCast& cast : w.scrollCasts) {
    const SavedObjectID id = cast.Item.ObjectID;
    if (id == 0) continue;
    if (section->legacy) {
      cast.Reservation = r.sessionHandle(id);
    } else {
      if (next >= section->reservations.size() ||
          section->reservations[next].Caster != cast.Caster) {
        return errs::fail("sim: scroll reservation lacks exact caster");
      }
      cast.Reservation = section->reservations[next++].Handle;
    }
    const SavedObjectOwner owner{.Kind = SavedOwnerExternal, .SessionHandle = cast.Reservation};
    if (!r.HasLocation(id, owner, 0)) return errs::fail("sim: invalid scroll reservation root");
  }
  if (next < section->reservations.size()) {
    return errs::fail("sim: extra scroll reservation mapping");
  }
  return {};
}

}  // namespace vellmark::sim
