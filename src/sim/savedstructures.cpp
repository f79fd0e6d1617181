#include "sim/savedstructures.h"

#include <algorithm>
#include <map>
#include <set>

#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"
#include "sim/byteform_internal.h"
#include "sim/cellplanes.h"
#include "sim/cellrecords.h"
#include "sim/identities.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr SavedStructureClass kOutpost = 2;
constexpr SavedStructureClass kTavern = 3;
constexpr SavedStructureClass kShop = 4;
constexpr SavedStructureClass kPointer = 9;

// The smallest record: to the outpost record count inclusive. Token0C keeps its low byte here;
// the token rows section carries the high byte of a larger value.
constexpr std::size_t kRecordMin = 107;
constexpr std::size_t kCellRecord = 9;
constexpr std::size_t kFormMin = kHeaderLen + 4;

Error atIndex(const char* format, std::size_t i) {
  return gofmt::errorf(format, i);
}

std::optional<Error> structureFault(const Structure& live, const SavedStructure& s,
                                    const SavedStructure* previous, std::size_t i,
                                    std::set<std::uint32_t>& keys,
                                    std::set<std::uint16_t>& archives,
                                    std::set<std::uint32_t>& authored_indices,
                                    std::map<std::uint32_t, SavedStructureClass>& authored) {
  if (s.ID != live.ID || (previous != nullptr && s.ID <= previous->ID)) {
    return atIndex("saved structures: invalid native ordering at %d", i);
  }
  const bool archived = !savedClassGenerated(s.Class);
  if (!savedClassKnown(s.Class) || s.SourceKey == 0 || keys.contains(s.SourceKey) ||
      (archived && (s.ArchiveIndex == 0 || archives.contains(s.ArchiveIndex))) ||
      (!archived && s.ArchiveIndex != 0)) {
    return atIndex("saved structures: invalid class/source identity at %d", i);
  }
  keys.insert(s.SourceKey);
  if (archived) archives.insert(s.ArchiveIndex);

  bool ambiguous = s.HasAuthored ? s.AuthoredID == 0 || s.AuthoredIndex != s.ID ||
                                       authored_indices.contains(s.AuthoredIndex)
                                 : s.AuthoredIndex != 0;
  if (s.AuthoredID != 0) {
    const auto earlier = authored.find(s.AuthoredID);
    if (earlier != authored.end() &&
        !(savedClassGenerated(s.Class) && savedClassGenerated(earlier->second))) {
      ambiguous = true;
    }
  }
  if (ambiguous) return atIndex("saved structures: ambiguous authored binding at %d", i);
  if (s.HasAuthored) authored_indices.insert(s.AuthoredIndex);
  if (s.AuthoredID != 0) authored[s.AuthoredID] = s.Class;

  if (live.Col < 0 || live.Col > 255 || live.Row < 0 || live.Row > 255 ||
      s.Position[0] != live.Col || s.Position[1] != live.Row) {
    return atIndex("saved structures: position disagrees at %d", i);
  }
  const SavedStructureClass base = savedBaseClass(s.Class);
  if (base != kOutpost &&
      (s.OutpostWords != std::array<std::uint32_t, 4>{} || !s.OutpostRecords.empty())) {
    return Error("saved structures: Outpost state on another class");
  }
  if (base != kShop && s.Shop70 != 0) return Error("saved structures: Shop state on another class");
  if (base != kTavern && s.Tavern9C != 0) {
    return Error("saved structures: Tavern state on another class");
  }
  if (s.Class != kPointer && s.Pointer6C != 0) {
    return Error("saved structures: Pointer state on another class");
  }
  return std::nullopt;
}

// Reads the body's fields in order; a read past the end gives zeros and marks the reading.
struct BodyReader {
  ByteSpan b;
  std::size_t at = 0;
  std::optional<Error> mark;

  std::size_t left() const { return b.size() - at; }
  std::uint64_t take(std::size_t n) {
    if (n > left()) {
      at = b.size();
      mark = Error("saved structures: truncated payload");
      return 0;
    }
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < n; ++k) v |= std::uint64_t{b[at + k]} << (8 * k);
    at += n;
    return v;
  }
  std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(take(4)); }
  bool presence() {
    const std::uint8_t v = u8();
    if (v > 1) mark = Error("saved structures: noncanonical presence byte");
    return v == 1;
  }
  template <std::size_t N>
  void bytes(std::array<std::uint8_t, N>& out) {
    for (auto& v : out) v = u8();
  }
};

void putStructure(Bytes& b, const SavedStructure& s) {
  detail::appendU32(b, s.ID);
  b.push_back(s.Class);
  detail::appendU32(b, s.SourceKey);
  detail::appendU16(b, s.ArchiveIndex);
  detail::appendU32(b, s.AuthoredID);
  detail::appendU32(b, s.AuthoredIndex);
  b.push_back(s.HasAuthored ? 1 : 0);
  b.insert(b.end(), s.Position.begin(), s.Position.end());
  detail::appendU32(b, s.RuntimeID);
  b.push_back(static_cast<std::uint8_t>(s.Token0C));
  detail::appendU16(b, s.Token0E);
  detail::appendU16(b, s.Token18);
  detail::appendU32(b, s.Token1C);
  detail::appendU32(b, s.Reference);
  b.insert(b.end(), s.Base52.begin(), s.Base52.end());
  b.push_back(s.Kind);
  detail::appendU16(b, s.Field46);
  b.push_back(s.Field48);
  detail::appendU32(b, s.Blocking);
  detail::appendU32(b, s.Tavern9C);
  detail::appendU32(b, s.Shop70);
  for (std::uint32_t word : s.OutpostWords) detail::appendU32(b, word);
  detail::appendU32(b, static_cast<std::uint32_t>(s.OutpostRecords.size()));
  for (const auto& r : s.OutpostRecords) b.insert(b.end(), r.begin(), r.end());
  if (s.Class == kPointer) detail::appendU32(b, s.Pointer6C);
}

SavedStructure readStructure(BodyReader& r) {
  SavedStructure s;
  s.ID = r.u32();
  s.Class = r.u8();
  s.SourceKey = r.u32();
  s.ArchiveIndex = r.u16();
  s.AuthoredID = r.u32();
  s.AuthoredIndex = r.u32();
  s.HasAuthored = r.presence();
  r.bytes(s.Position);
  s.RuntimeID = r.u32();
  s.Token0C = r.u8();
  s.Token0E = r.u16();
  s.Token18 = r.u16();
  s.Token1C = r.u32();
  s.Reference = r.u32();
  r.bytes(s.Base52);
  s.Kind = r.u8();
  s.Field46 = r.u16();
  s.Field48 = r.u8();
  s.Blocking = r.u32();
  s.Tavern9C = r.u32();
  s.Shop70 = r.u32();
  for (std::uint32_t& word : s.OutpostWords) word = r.u32();
  return s;
}

constexpr std::size_t kBuildingWord = 12;

void putBuildingKey(SavedActorCell& c, std::uint32_t key) {
  for (std::size_t i = 0; i < 4; ++i) {
    c.Payload[kBuildingWord + i] = static_cast<std::uint8_t>(key >> (8 * i));
  }
}

// With game planes, every structure cell gets a cell record naming its building, made from the
// cell's baseline when the cell has none.
void attachStructureCellRecords(World& w) {
  if (!w.savedCellPlanes) return;
  const std::vector<SavedStructureCell> cells = w.savedStructureCells;
  for (const SavedStructureCell& c : cells) {
    if (!c.HasStructure) continue;
    auto at = std::ranges::lower_bound(w.cellRecords, c.Cell, {}, &SavedActorCell::Cell);
    if (at == w.cellRecords.end() || at->Cell != c.Cell) {
      SavedActorCell fresh{.Cell = c.Cell};
      fresh.Payload[0] = c.BaselineCost;
      fresh.Payload[1] = c.BaselineStatic;
      at = w.cellRecords.insert(at, fresh);
      w.savedCellPlanes->Static[c.Cell] |= 0x20;
    }
    const auto source = std::ranges::find(w.savedStructures, c.ID, &SavedStructure::ID);
    putBuildingKey(*at, source != w.savedStructures.end() ? source->SourceKey : 0);
    syncSavedStructureCell(w, *at);
    (void)recomputeSavedCellIssue(w, c.Cell);
  }
}

// A save's cell records may name buildings the save no longer holds: those keys are dropped.
void dropUnresolvedBuildingKeys(World& w) {
  if (!w.savedCellPlanes) return;
  for (SavedActorCell& c : w.cellRecords) {
    const std::uint32_t key = bytesio::le32(c.Payload.data() + kBuildingWord);
    if (key != 0 && savedCellBuilding(w, key).structure == nullptr) putBuildingKey(c, 0);
  }
}

}  // namespace

bool savedClassKnown(SavedStructureClass c) {
  return c >= 1 && c <= 9;
}

bool savedClassGenerated(SavedStructureClass c) {
  return c >= 5 && c <= 8;
}

SavedStructureClass savedBaseClass(SavedStructureClass c) {
  return savedClassGenerated(c) ? static_cast<SavedStructureClass>(c - 4) : c;
}

std::optional<Error> validateSavedStructures(std::span<const Structure> structures,
                                             std::span<const SavedStructure> saved,
                                             std::span<const SavedStructureCell> cells) {
  if (structures.size() != saved.size()) {
    return Error("saved structures: roster/source count mismatch");
  }
  std::set<std::uint32_t> keys;
  std::set<std::uint16_t> archives;
  std::set<std::uint32_t> authored_indices;
  std::map<std::uint32_t, SavedStructureClass> authored;
  for (std::size_t i = 0; i < saved.size(); ++i) {
    const SavedStructure* previous = i == 0 ? nullptr : &saved[i - 1];
    if (auto err = structureFault(structures[i], saved[i], previous, i, keys, archives,
                                  authored_indices, authored)) {
      return err;
    }
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const SavedStructureCell& c = cells[i];
    if (i > 0 && c.Cell <= cells[i - 1].Cell) {
      return Error("saved structures: cell order is not canonical");
    }
    const bool bound = c.HasStructure ? indexOfStructure(structures, c.ID) >= 0 : c.ID == 0;
    if (!bound) return gofmt::errorf("saved structures: invalid cell %04x binding", c.Cell);
  }
  return std::nullopt;
}

Status ConstructSavedStructures(World& w, std::span<const SavedStructure> saved,
                                std::span<const SavedStructureCell> cells) {
  if (w.tick != 0 || w.hasSavedStructures) {
    return errs::fail("saved structures: constructor requires a fresh unbound world");
  }
  for (const SavedStructure& s : saved) {
    if (!savedClassGenerated(s.Class)) {
      return errs::fail("saved structures: constructor requires generated provenance");
    }
  }
  std::vector<SavedStructure> records(saved.begin(), saved.end());
  RuntimeIDSet marks = runtimeIDMarks(w);
  for (SavedStructure& s : records) {
    if (s.RuntimeID == 0) s.RuntimeID = marks.take();
  }
  if (auto err = validateSavedStructures(w.structures, records, cells)) {
    return errs::fail(std::move(*err));
  }
  if (cells.size() != w.structureSlots.size()) {
    return errs::fail("saved structures: constructor cell roster differs from current aliases");
  }
  for (const SavedStructureCell& c : cells) {
    const std::int64_t slot = structureSlotOf(w, c.Cell);
    if (!c.HasStructure || slot < 0 || w.structures[static_cast<std::size_t>(slot)].ID != c.ID) {
      return errs::fail(
          "saved structures: constructor cell ownership differs from current aliases");
    }
  }
  w.savedStructures = std::move(records);
  w.savedStructureCells.assign(cells.begin(), cells.end());
  w.hasSavedStructures = true;
  rebuildStructureSlots(w);
  attachStructureCellRecords(w);
  return {};
}

Status ImportOriginalStructures(World& w, std::span<const Structure> structures,
                                std::span<const SavedStructure> saved,
                                std::span<const SavedStructureCell> cells,
                                std::span<const std::uint8_t> block) {
  if (w.tick != 0) return errs::fail("saved structures: requires an unadvanced world");
  if (block.size() != w.grid.size()) {
    return errs::fail("saved structures: block plane extent mismatch");
  }
  if (std::ranges::any_of(block, [](std::uint8_t b) { return b > 15; })) {
    return errs::fail("saved structures: reserved block bits");
  }
  std::vector<Structure> live(structures.begin(), structures.end());
  std::vector<SavedStructure> records(saved.begin(), saved.end());
  std::ranges::stable_sort(live, {}, &Structure::ID);
  std::ranges::stable_sort(records, {}, &SavedStructure::ID);
  // One entry a cell, the last given winning, in cell order.
  std::map<std::uint16_t, SavedStructureCell> by_cell;
  for (const SavedStructureCell& c : cells) by_cell[c.Cell] = c;
  std::vector<SavedStructureCell> unique;
  for (const auto& [cell, c] : by_cell) unique.push_back(c);
  if (auto err = validateSavedStructures(live, records, unique)) return errs::fail(std::move(*err));
  // Only the second game's rules keep structure owners.
  if (!w.game.structureOwners) {
    for (Structure& s : live) s.Owner = 0;
  }
  w.structures = std::move(live);
  w.savedStructures = std::move(records);
  w.savedStructureCells = std::move(unique);
  w.hasSavedStructures = true;
  w.grid.assign(block.begin(), block.end());
  syncNativeSavedPlaneGrid(w);
  dropUnresolvedBuildingKeys(w);
  rebuildStructureSlots(w);
  return {};
}

SavedStructureSet SavedStructures(const World& w) {
  return {w.savedStructures, w.savedStructureCells, w.hasSavedStructures};
}

Bytes savedStructureBody(const World& w) {
  Bytes b;
  if (!w.hasSavedStructures) return b;
  detail::appendU32(b, static_cast<std::uint32_t>(w.savedStructures.size()));
  for (const SavedStructure& s : w.savedStructures) putStructure(b, s);
  detail::appendU32(b, static_cast<std::uint32_t>(w.savedStructureCells.size()));
  for (const SavedStructureCell& c : w.savedStructureCells) {
    detail::appendU16(b, c.Cell);
    b.push_back(c.BaselineCost);
    b.push_back(c.BaselineStatic);
    detail::appendU32(b, c.ID);
    b.push_back(c.HasStructure ? 1 : 0);
  }
  return b;
}

Bytes appendSavedStructureSection(const World& w, Bytes form) {
  const Bytes body = savedStructureBody(w);
  form.insert(form.end(), body.begin(), body.end());
  detail::appendU32(form, static_cast<std::uint32_t>(body.size()));
  return form;
}

Result<SplitSavedStructures> splitSavedStructureSection(ByteSpan form) {
  if (form.size() < kFormMin) return errs::fail("saved structures: truncated footer");
  const std::uint64_t len = bytesio::le32(form.data() + form.size() - 4);
  if (len > form.size() - kFormMin)
    return errs::fail("saved structures: payload span overruns form");
  const std::size_t start = form.size() - 4 - static_cast<std::size_t>(len);
  SplitSavedStructures out{form.first(start), {}};
  if (len == 0) return out;
  out.set.present = true;
  BodyReader r{form.subspan(start, static_cast<std::size_t>(len))};
  const std::uint64_t n = r.u32();
  if (n * kRecordMin > r.left())
    return errs::fail("saved structures: source count overruns payload");
  for (std::uint64_t i = 0; i < n; ++i) {
    SavedStructure s = readStructure(r);
    const std::uint64_t k = r.u32();
    if (k * 8 > r.left()) return errs::fail("saved structures: Outpost count overruns payload");
    s.OutpostRecords.resize(static_cast<std::size_t>(k));
    for (auto& rec : s.OutpostRecords) r.bytes(rec);
    if (s.Class == kPointer) s.Pointer6C = r.u32();
    out.set.saved.push_back(std::move(s));
  }
  const std::uint64_t m = r.u32();
  if (m * kCellRecord > r.left())
    return errs::fail("saved structures: cell count overruns payload");
  for (std::uint64_t i = 0; i < m; ++i) {
    SavedStructureCell c;
    c.Cell = r.u16();
    c.BaselineCost = r.u8();
    c.BaselineStatic = r.u8();
    c.ID = r.u32();
    c.HasStructure = r.presence();
    out.set.cells.push_back(c);
  }
  if (r.mark) return errs::fail(std::move(*r.mark));
  if (r.left() != 0) return errs::fail("saved structures: trailing payload bytes");
  return out;
}

}  // namespace vellmark::sim
