// Sections 120 and 123 of the byte form: the reference words dead bodies keep, and the maximum
// health of the game's dead records.
#include <algorithm>
#include <array>
#include <vector>

#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/deadbodies_form.h"
#include "sim/lifestate.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kBodyReferenceVersion = 120;
constexpr const char* kBodyReferenceRefusal = "malformed body references";
constexpr std::uint8_t kDeadHealthVersion = 123;
constexpr const char* kDeadHealthRefusal = "malformed original dead maximum health section";

using References = std::array<std::uint32_t, 3>;

// The count of a counted payload of `record`-byte entries; 0 when the payload is shorter than
// `least` bytes, counts nothing or is not exactly the count's entries long.
std::uint32_t countedEntries(ByteSpan form, const Opened& o, std::size_t record,
                             std::size_t least) {
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len < least) return 0;
  const std::uint32_t n = bytesio::le32(form.data() + o.payloadStart);
  return std::uint64_t{n} * record + 4 == len ? n : 0;
}

}  // namespace

References bodyReferences(const Entity& e) {
  return Alive(e) || Dying(e) ? References{} : e.BodyReferences;
}

Result<Bytes> appendBodyReferences(const World& w, Bytes form) {
  const auto n = static_cast<std::uint32_t>(
      std::count_if(w.entities.begin(), w.entities.end(),
                    [](const Entity& e) { return bodyReferences(e) != References{}; }));
  if (n == 0) return form;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  detail::appendU32(form, n);
  for (const Entity& e : w.entities) {
    const References refs = bodyReferences(e);
    if (refs == References{}) continue;
    detail::appendU32(form, e.ID);
    for (const std::uint32_t r : refs) detail::appendU32(form, r);
  }
  return endWrapper(std::move(form), prior, inner_len, kBodyReferenceVersion);
}

Status unmarshalBodyReferences(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kBodyReferenceVersion);
  const std::uint32_t n = countedEntries(form, o, 16, 20);
  if (n == 0) return errs::fail(kBodyReferenceRefusal);
  return commitSection(w, o, form, proven, kBodyReferenceRefusal, [&](World& copy) {
    if (copy.entities.size() < n) return false;
    std::int64_t previous = -1;
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint8_t* p = form.data() + o.payloadStart + 4 + 16 * std::size_t{k};
      const std::int64_t row = indexOfEntity(copy.entities, bytesio::le32(p));
      if (row <= previous) return false;
      previous = row;
      Entity& e = copy.entities[static_cast<std::size_t>(row)];
      const References refs = {bytesio::le32(p + 4), bytesio::le32(p + 8), bytesio::le32(p + 12)};
      if (refs == References{} || Alive(e) || Dying(e)) return false;
      e.BodyReferences = refs;
    }
    return true;
  });
}

Result<Bytes> appendOriginalDeadHealth(const World& w, Bytes form) {
  std::vector<std::pair<EntityID, std::int32_t>> pairs;
  for (const OriginalDeadRecord& d : w.originalDead) {
    if (!d.Source.MaxHPPresent) continue;
    const std::int64_t row = indexOfEntity(w.entities, d.ID);
    pairs.emplace_back(d.ID,
                       row < 0 ? d.Source.MaxHP : w.entities[static_cast<std::size_t>(row)].MaxHP);
  }
  if (pairs.empty()) return form;
  std::ranges::stable_sort(pairs, {}, &std::pair<EntityID, std::int32_t>::first);
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  detail::appendU32(form, static_cast<std::uint32_t>(pairs.size()));
  for (const auto& [id, max_hp] : pairs) {
    detail::appendU32(form, id);
    detail::appendU32(form, static_cast<std::uint32_t>(max_hp));
  }
  return endWrapper(std::move(form), prior, inner_len, kDeadHealthVersion);
}

Status unmarshalOriginalDeadHealth(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kDeadHealthVersion);
  const std::uint32_t n = countedEntries(form, o, 8, 12);
  if (n == 0) return errs::fail(kDeadHealthRefusal);
  return commitSection(w, o, form, proven, kDeadHealthRefusal, [&](World& copy) {
    if (copy.originalDead.size() < n) return false;
    std::int64_t previous = -1;
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint8_t* p = form.data() + o.payloadStart + 4 + 8 * std::size_t{k};
      const EntityID id = bytesio::le32(p);
      const auto max_hp = static_cast<std::int32_t>(bytesio::le32(p + 4));
      if (static_cast<std::int64_t>(id) <= previous) return false;
      previous = id;
      const auto d = std::ranges::find(copy.originalDead, id, &OriginalDeadRecord::ID);
      if (d == copy.originalDead.end()) return false;
      const std::int64_t row = indexOfEntity(copy.entities, id);
      if (row >= 0 && copy.entities[static_cast<std::size_t>(row)].MaxHP != max_hp) return false;
      d->Source.MaxHP = max_hp;
      d->Source.MaxHPPresent = true;
    }
    return true;
  });
}

}  // namespace vellmark::sim
