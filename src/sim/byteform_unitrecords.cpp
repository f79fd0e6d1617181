// Sections of the byte form made of fixed-size records about single units and structures: flight
// runs (124), death items (134), summon keys (131), unit purses (137), dead ranks (138),
// beyond-slot books (140), actor kinds (139), area hit counts (141) and structure owners (143).
#include <algorithm>

#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"
#include "sim/actors.h"
#include "sim/areaeffects.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/deadpool.h"
#include "sim/deathroll.h"
#include "sim/flights.h"
#include "sim/items_ops.h"
#include "sim/savedstructures.h"
#include "sim/summons.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kDeathItemVersion = 134;
constexpr std::uint8_t kPurseVersion = 137;
constexpr std::uint8_t kDeadRankVersion = 138;
constexpr std::uint8_t kBeyondBookVersion = 140;
constexpr std::uint8_t kBookSelectionVersion = 108;
constexpr std::uint8_t kActorKindVersion = 139;
constexpr std::uint8_t kStructureOwnerVersion = 143;
constexpr std::uint8_t kAreaHitVersion = 141;
constexpr std::uint8_t kSummonKeyVersion = 131;
constexpr const char* kSummonKeyRefusal = "malformed summoned key section";
constexpr std::uint8_t kFlightRunVersion = 124;
constexpr const char* kFlightRunRefusal = "sim: malformed flight release run span";
constexpr const char* kAreaHitRefusal = "malformed area hit count section";
constexpr const char* kDeathItemRefusal = "malformed death item section";
constexpr const char* kPurseRefusal = "malformed purse section";
constexpr const char* kBeyondBookRefusal = "malformed beyond-slot book section";
constexpr const char* kBookSelectionRefusal = "malformed admitted book selection";
constexpr const char* kDeadRankRefusal = "malformed dead rank section";
constexpr const char* kActorKindRefusal = "malformed actor kind section";
constexpr const char* kStructureOwnerRefusal = "malformed structure-owner section";

// Closes the records appended after `inner_len` bytes; no records, no section.
Result<Bytes> closeRecords(Bytes form, std::uint8_t prior, std::size_t inner_len,
                           std::uint8_t version) {
  if (form.size() == inner_len) return form;
  return endWrapper(std::move(form), prior, inner_len, version);
}

// Opens a section of `record`-byte records, decodes the enclosed form into a copy of the world,
// hands each record to `apply` (copy, record number, bytes) and takes the copy when it encodes
// back to exactly the form. The enclosed form's own refusal passes through; every other failure
// is the section's one refusal.
template <class Apply>
Status readRecords(World& w, ByteSpan form, bool proven, std::uint8_t version, std::size_t record,
                   const char* refusal, Apply apply) {
  const Opened o = readWrapper(form, version);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len == 0 || len % record != 0) return errs::fail(refusal);
  World copy = w;
  VM_CHECK(decodeInner(copy, o, proven));
  std::size_t k = 0;
  for (std::size_t off = o.payloadStart; off < o.payloadEnd; off += record, ++k) {
    if (!apply(copy, k, form.data() + off)) return errs::fail(refusal);
  }
  if (!marshalsTo(copy, form, proven)) return errs::fail(refusal);
  w = std::move(copy);
  return {};
}

// Records of units in ascending index order: true when `index` follows `previous` and names a
// unit of the world.
bool nextIndex(const World& w, std::uint32_t index, std::int64_t& previous) {
  if (static_cast<std::int64_t>(index) <= previous || index >= w.entities.size()) return false;
  previous = index;
  return true;
}

}  // namespace

Result<Bytes> appendFlightRuns(const World& w, Bytes form) {
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  for (const Entity& e : w.entities) {
    if (!e.FlightRun.Active && !e.ClientClassFixed) continue;
    detail::appendU32(form, e.ID);
    form.push_back(static_cast<std::uint8_t>((e.FlightRun.Active ? 1 : 0) |
                                             (e.ClientClassFixed ? 2 : 0)));
    form.push_back(e.FlightRun.Kind);
    form.push_back(e.FlightRun.Phase);
    detail::appendU32(form, e.FlightRun.Elapsed);
  }
  return closeRecords(std::move(form), prior, inner_len, kFlightRunVersion);
}

Status unmarshalFlightRuns(World& w, ByteSpan form, bool proven) {
  std::int64_t previous = -1;
  return readRecords(w, form, proven, kFlightRunVersion, 11, kFlightRunRefusal,
                     [&](World& copy, std::size_t, const std::uint8_t* p) {
                       const EntityID id = bytesio::le32(p);
                       const std::uint8_t flags = p[4];
                       const FlightRun run{.Active = (flags & 1) != 0,
                                           .Kind = p[5],
                                           .Phase = p[6],
                                           .Elapsed = bytesio::le32(p + 7)};
                       const std::int64_t i = indexOfEntity(copy.entities, id);
                       if (i < 0 || std::int64_t{id} <= previous) return false;
                       previous = id;
                       if (flags == 0 || (flags & ~3) != 0) return false;
                       const bool sound = run.Active ? (run.Kind == 1 || run.Kind == 3) && run.Phase <= 5
                                                     : run == FlightRun{};
                       if (!sound) return false;
                       Entity& e = copy.entities[static_cast<std::size_t>(i)];
                       e.FlightRun = run;
                       e.ClientClassFixed = (flags & 2) != 0;
                       return true;
                     });
}

Result<Bytes> appendDeathItems(const World& w, Bytes form) {
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const DeathItemRoll& r = w.entities[i].DeathItem;
    if (r == DeathItemRoll{}) continue;
    detail::appendU32(form, static_cast<std::uint32_t>(i));
    detail::appendU32(form, static_cast<std::uint32_t>(r.Chance));
    detail::appendU32(form, static_cast<std::uint32_t>(r.Min));
    detail::appendU32(form, static_cast<std::uint32_t>(r.Max));
    detail::appendU32(form, r.Mask);
  }
  return closeRecords(std::move(form), prior, inner_len, kDeathItemVersion);
}

Status unmarshalDeathItems(World& w, ByteSpan form, bool proven) {
  std::int64_t previous = -1;
  return readRecords(w, form, proven, kDeathItemVersion, 20, kDeathItemRefusal,
                     [&](World& copy, std::size_t, const std::uint8_t* p) {
                       const std::uint32_t index = bytesio::le32(p);
                       if (!nextIndex(copy, index, previous)) return false;
                       copy.entities[index].DeathItem =
                           DeathItemRoll{.Chance = static_cast<std::int32_t>(bytesio::le32(p + 4)),
                                         .Min = static_cast<std::int32_t>(bytesio::le32(p + 8)),
                                         .Max = static_cast<std::int32_t>(bytesio::le32(p + 12)),
                                         .Mask = bytesio::le32(p + 16)};
                       return true;
                     });
}

namespace {

// A section of one non-zero 32-bit word a unit: (unit index, word) pairs in unit order.
Result<Bytes> appendUnitWords(const World& w, Bytes form, std::uint32_t Entity::*field,
                              std::uint8_t version) {
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const std::uint32_t value = w.entities[i].*field;
    if (value == 0) continue;
    detail::appendU32(form, static_cast<std::uint32_t>(i));
    detail::appendU32(form, value);
  }
  return closeRecords(std::move(form), prior, inner_len, version);
}

Status unmarshalUnitWords(World& w, ByteSpan form, bool proven, std::uint32_t Entity::*field,
                          std::uint8_t version, const char* refusal) {
  std::int64_t previous = -1;
  return readRecords(w, form, proven, version, 8, refusal,
                     [&](World& copy, std::size_t, const std::uint8_t* p) {
                       const std::uint32_t index = bytesio::le32(p);
                       const std::uint32_t value = bytesio::le32(p + 4);
                       if (!nextIndex(copy, index, previous) || value == 0) return false;
                       copy.entities[index].*field = value;
                       return true;
                     });
}

}  // namespace

Result<Bytes> appendPurses(const World& w, Bytes form) {
  return appendUnitWords(w, std::move(form), &Entity::Purse, kPurseVersion);
}

Status unmarshalPurses(World& w, ByteSpan form, bool proven) {
  return unmarshalUnitWords(w, form, proven, &Entity::Purse, kPurseVersion, kPurseRefusal);
}

Result<Bytes> appendSummonKeys(const World& w, Bytes form) {
  return appendUnitWords(w, std::move(form), &Entity::summonKey, kSummonKeyVersion);
}

Status unmarshalSummonKeys(World& w, ByteSpan form, bool proven) {
  return unmarshalUnitWords(w, form, proven, &Entity::summonKey, kSummonKeyVersion,
                            kSummonKeyRefusal);
}

Result<Bytes> appendBeyondBooks(const World& w, Bytes form) {
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const BookSlot& b = w.entities[i].Book.Beyond;
    if (b == BookSlot{}) continue;
    detail::appendU32(form, static_cast<std::uint32_t>(i));
    form.push_back(b.Range);
    form.push_back(b.Defensive);
    detail::appendU16(form, b.ManaCost);
  }
  return closeRecords(std::move(form), prior, inner_len, kBeyondBookVersion);
}

Status unmarshalBeyondBooks(World& w, ByteSpan form, bool proven) {
  std::int64_t previous = -1;
  return readRecords(w, form, proven, kBeyondBookVersion, 8, kBeyondBookRefusal,
                     [&](World& copy, std::size_t, const std::uint8_t* p) {
                       const std::uint32_t index = bytesio::le32(p);
                       if (!nextIndex(copy, index, previous)) return false;
                       Entity& e = copy.entities[index];
                       e.Book.Beyond = BookSlot{.Range = p[4],
                                                .Defensive = p[5],
                                                .ManaCost = bytesio::le16(p + 6)};
                       return e.Book.Beyond != BookSlot{} &&
                              !validateSpellbook(e.KnownSpells, e.Book);
                     });
}

Result<Bytes> appendBookSelections(const World& w, Bytes form) {
  std::uint32_t count = 0;
  for (const Entity& e : w.entities) count += e.AdmittedBookSpell != 0 ? 1 : 0;
  if (count == 0) return form;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  detail::appendU32(form, count);
  for (const Entity& e : w.entities) {
    if (e.AdmittedBookSpell == 0) continue;
    detail::appendU32(form, e.ID);
    detail::appendU16(form, e.AdmittedBookSpell);
  }
  return endWrapper(std::move(form), prior, inner_len, kBookSelectionVersion);
}

Status unmarshalBookSelections(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kBookSelectionVersion);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len <= 9) return errs::fail(kBookSelectionRefusal);
  const std::uint32_t count = bytesio::le32(form.data() + o.payloadStart);
  if (count < 1 || count > 65535 || len != 4 + 6 * std::uint64_t{count}) {
    return errs::fail(kBookSelectionRefusal);
  }
  World copy = w;
  VM_CHECK(decodeInner(copy, o, proven));
  std::int64_t previous = -1;
  for (std::size_t off = o.payloadStart + 4; off < o.payloadEnd; off += 6) {
    const EntityID id = bytesio::le32(form.data() + off);
    const std::uint16_t spell = bytesio::le16(form.data() + off + 4);
    const std::int64_t row = indexOfEntity(copy.entities, id);
    if (row < 0 || static_cast<std::int64_t>(id) <= previous || spell == 0 ||
        !detail::admitsSpellID(copy, spell)) {
      return errs::fail(kBookSelectionRefusal);
    }
    previous = id;
    copy.entities[static_cast<std::size_t>(row)].AdmittedBookSpell = spell;
  }
  if (!marshalsTo(copy, form, proven)) return errs::fail(kBookSelectionRefusal);
  w = std::move(copy);
  return {};
}

Result<Bytes> appendDeadRanks(const World& w, Bytes form) {
  const std::vector<std::size_t> rows = corpseList(w);
  if (std::is_sorted(rows.begin(), rows.end())) return form;
  // The reader gives ranks only to bodies without dwell; a list it would refuse is not written.
  // A ranked body at the first decay stage is not yet a terminal one while the sections inside
  // the corpse-decay marks are read, so membership of the registry is not asked here.
  for (std::size_t row : rows) {
    const Entity& e = w.entities[row];
    if (Alive(e) || e.Dwell != 0) {
      return errs::fail(
          gofmt::errorf("sim: dead list holds actor %d, which is alive or still dwelling", e.ID));
    }
  }
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  for (std::size_t row : rows) detail::appendU32(form, static_cast<std::uint32_t>(row));
  return closeRecords(std::move(form), prior, inner_len, kDeadRankVersion);
}

Status unmarshalDeadRanks(World& w, ByteSpan form, bool proven) {
  return readRecords(w, form, proven, kDeadRankVersion, 4, kDeadRankRefusal,
                     [](World& copy, std::size_t k, const std::uint8_t* p) {
                       const std::uint32_t index = bytesio::le32(p);
                       if (index >= copy.entities.size()) return false;
                       Entity& e = copy.entities[index];
                       if (Alive(e) || e.Dwell != 0 || e.deadRank != 0) return false;
                       e.deadRank = static_cast<std::uint32_t>(k + 1);
                       return true;
                     });
}

Result<Bytes> appendActorKinds(const World& w, Bytes form) {
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const Entity& e = w.entities[i];
    if (e.KindWord == 0 && e.MainSkill == 0) continue;
    detail::appendU32(form, static_cast<std::uint32_t>(i));
    detail::appendU16(form, e.KindWord);
    detail::appendU32(form, static_cast<std::uint32_t>(e.MainSkill));
  }
  return closeRecords(std::move(form), prior, inner_len, kActorKindVersion);
}

Status unmarshalActorKinds(World& w, ByteSpan form, bool proven) {
  std::int64_t previous = -1;
  return readRecords(w, form, proven, kActorKindVersion, 10, kActorKindRefusal,
                     [&](World& copy, std::size_t, const std::uint8_t* p) {
                       const std::uint32_t index = bytesio::le32(p);
                       const std::uint16_t word = bytesio::le16(p + 4);
                       const auto skill = static_cast<std::int32_t>(bytesio::le32(p + 6));
                       if (!nextIndex(copy, index, previous) || (word == 0 && skill == 0)) {
                         return false;
                       }
                       copy.entities[index].KindWord = word;
                       copy.entities[index].MainSkill = skill;
                       return true;
                     });
}

Result<Bytes> appendAreaHitCounts(const World& w, Bytes form) {
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const std::int32_t count = w.entities[i].AreaHitCount;
    if (count == 0) continue;
    detail::appendU32(form, static_cast<std::uint32_t>(i));
    detail::appendU32(form, static_cast<std::uint32_t>(count));
  }
  return closeRecords(std::move(form), prior, inner_len, kAreaHitVersion);
}

Status unmarshalAreaHitCounts(World& w, ByteSpan form, bool proven) {
  std::int64_t previous = -1;
  return readRecords(w, form, proven, kAreaHitVersion, 8, kAreaHitRefusal,
                     [&](World& copy, std::size_t, const std::uint8_t* p) {
                       const std::uint32_t index = bytesio::le32(p);
                       const auto count = static_cast<std::int32_t>(bytesio::le32(p + 4));
                       if (!nextIndex(copy, index, previous) || count == 0) return false;
                       copy.entities[index].AreaHitCount = count;
                       return true;
                     });
}

Result<Bytes> appendStructureOwners(const World& w, Bytes form) {
  if (!w.game.structureOwners) return form;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  for (const Structure& s : w.structures) {
    if (s.Owner == 0) continue;
    detail::appendU32(form, s.ID);
    detail::appendU32(form, s.Owner);
  }
  return closeRecords(std::move(form), prior, inner_len, kStructureOwnerVersion);
}

Status unmarshalStructureOwners(World& w, ByteSpan form, bool proven) {
  std::int64_t previous = -1;
  return readRecords(w, form, proven, kStructureOwnerVersion, 8, kStructureOwnerRefusal,
                     [&](World& copy, std::size_t, const std::uint8_t* p) {
                       const std::uint32_t id = bytesio::le32(p);
                       const std::uint32_t owner = bytesio::le32(p + 4);
                       if (static_cast<std::int64_t>(id) <= previous || owner == 0) return false;
                       previous = id;
                       const auto it =
                           std::ranges::lower_bound(copy.structures, id, {}, &Structure::ID);
                       if (it == copy.structures.end() || it->ID != id) return false;
                       it->Owner = owner;
                       return true;
                     });
}

}  // namespace vellmark::sim
