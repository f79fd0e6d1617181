#include "sim/savedobjectlayout.h"

#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/leform.h"
#include "sim/sourceequip.h"

namespace vellmark::sim {

namespace {

template <class Origin, class F>
void eachField(Origin& o, F& f) requires std::same_as<std::remove_const_t<Origin>, SavedObjectOrigin>
{
  f(o.Kind);
  f(o.Parent);
}

template <class Owner, class F>
void eachField(Owner& o, F& f) requires std::same_as<std::remove_const_t<Owner>, SavedObjectOwner>
{
  f(o.Kind);
  f(o.Entity);
  f(o.Object);
  f(o.Slot);
  f(o.SessionHandle);
}

template <class Token, class F>
void eachField(Token& t, F& f) requires std::same_as<std::remove_const_t<Token>, SavedObjectToken>
{
  for (auto& b : t.Position) f(b);
  f(t.RuntimeID);
  f(t.T0C);
  f(t.T0E);
  f(t.T08);
  f(t.T18);
  f(t.T1C);
  f(t.Identity);
  f(t.Reference);
}

template <class Effect, class F>
void eachField(Effect& e, F& f) requires std::same_as<std::remove_const_t<Effect>, ItemEffect>
{
  f(e.Kind);
  f(e.Mode);
  f(e.Operand);
}

template <class Spell, class F>
void eachField(Spell& s, F& f) requires std::same_as<std::remove_const_t<Spell>, SourceItemSpell>
{
  f(s.Present);
  f(s.ID);
  f(s.Range);
  f(s.Defensive);
  f(s.ManaCost);
}

template <class Book, class F>
void eachField(Book& b, F& f) requires std::same_as<std::remove_const_t<Book>, SavedBookRoot>
{
  f(b.Entity);
  for (auto& id : b.Slots) f(id);
}

// Appends a record of `width` bytes through its field walk.
template <std::size_t Width, class T>
void appendFields(std::vector<std::uint8_t>& b, const T& v) {
  const std::size_t at = b.size();
  b.resize(at + Width);
  detail::PutLE p{std::span<std::uint8_t>(b).subspan(at, Width)};
  eachField(v, p);
}

template <std::size_t Width, class T>
void readFields(SavedObjectReader& r, T& v) {
  const auto bytes = r.take(Width);
  if (!bytes) return;
  detail::GetLE g{*bytes};
  eachField(v, g);
}

}  // namespace

void appendSavedObjectLayout(std::vector<std::uint8_t>& b, const SavedObjectOrigin& v) {
  appendFields<kSavedOriginBytes>(b, v);
}
void appendSavedObjectLayout(std::vector<std::uint8_t>& b, const SavedObjectOwner& v) {
  appendFields<kSavedOwnerBytes>(b, v);
}
void appendSavedObjectLayout(std::vector<std::uint8_t>& b, const SavedObjectToken& v) {
  appendFields<kSavedTokenBytes>(b, v);
}
void appendSavedObjectLayout(std::vector<std::uint8_t>& b, const ItemEffect& v) {
  appendFields<kItemEffectBytes>(b, v);
}
void appendSavedObjectLayout(std::vector<std::uint8_t>& b, const SourceItemSpell& v) {
  appendFields<kItemSpellBytes>(b, v);
}
void appendSavedObjectLayout(std::vector<std::uint8_t>& b, const SourceEquipment& v) {
  const std::size_t at = b.size();
  b.resize(at + kEquipmentBytes);
  putSourceEquipment(std::span<std::uint8_t>(b).subspan(at, kEquipmentBytes), v);
}
void appendSavedObjectLayout(std::vector<std::uint8_t>& b, const SavedBookRoot& v) {
  appendFields<kSavedBookRootBytes>(b, v);
}

std::optional<std::span<const std::uint8_t>> SavedObjectReader::take(std::size_t n) {
  if (failure_) return std::nullopt;
  if (rest_.size() < n) {
    fail(Error("sim: truncated saved object suffix"));
    return std::nullopt;
  }
  const auto out = rest_.first(n);
  rest_ = rest_.subspan(n);
  return out;
}

namespace {

template <class T>
void readInteger(SavedObjectReader& r, T& v) {
  const auto bytes = r.take(sizeof(T));
  if (!bytes) return;
  detail::GetLE g{*bytes};
  g(v);
}

}  // namespace

void readSavedObjectLayout(SavedObjectReader& r, std::uint8_t& v) { readInteger(r, v); }
void readSavedObjectLayout(SavedObjectReader& r, std::uint16_t& v) { readInteger(r, v); }
void readSavedObjectLayout(SavedObjectReader& r, std::uint32_t& v) { readInteger(r, v); }
void readSavedObjectLayout(SavedObjectReader& r, std::uint64_t& v) { readInteger(r, v); }
void readSavedObjectLayout(SavedObjectReader& r, SavedObjectOrigin& v) {
  readFields<kSavedOriginBytes>(r, v);
}
void readSavedObjectLayout(SavedObjectReader& r, SavedObjectOwner& v) {
  readFields<kSavedOwnerBytes>(r, v);
}
void readSavedObjectLayout(SavedObjectReader& r, SavedObjectToken& v) {
  readFields<kSavedTokenBytes>(r, v);
}
void readSavedObjectLayout(SavedObjectReader& r, ItemEffect& v) {
  readFields<kItemEffectBytes>(r, v);
}
void readSavedObjectLayout(SavedObjectReader& r, SourceItemSpell& v) {
  readFields<kItemSpellBytes>(r, v);
}
void readSavedObjectLayout(SavedObjectReader& r, SourceEquipment& v) {
  const auto bytes = r.take(kEquipmentBytes);
  if (bytes) v = getSourceEquipment(*bytes);
}
void readSavedObjectLayout(SavedObjectReader& r, SavedBookRoot& v) {
  readFields<kSavedBookRootBytes>(r, v);
}

bool SavedObjectReader::boolean() {
  std::uint8_t v = 0;
  fixed(v);
  if (v > 1) fail(Error("sim: noncanonical saved object boolean"));
  return v == 1;
}

SavedObjectCoverage SavedObjectReader::coverage() {
  SavedObjectCoverage c;
  std::uint16_t len = 0;
  fixed(c.Unknown);
  fixed(len);
  if (failure_) return c;
  if (len > kMaxSavedText) {
    fail(Error("sim: saved object coverage exceeds text bound"));
    return c;
  }
  if (const auto text = take(len)) c.Unsupported.assign(text->begin(), text->end());
  return c;
}

std::vector<SavedObjectID> SavedObjectReader::ids() {
  std::uint32_t count = 0;
  fixed(count);
  if (failure_ || count > kMaxSavedRecords || std::uint64_t{count} * 8 > rest_.size()) {
    replaceFailure(Error("sim: saved object edge count exceeds payload"));
    return {};
  }
  std::vector<SavedObjectID> out(count);
  for (SavedObjectID& id : out) fixed(id);
  return out;
}

ItemStack SavedObjectReader::stack() {
  ItemStack s;
  fixed(s.Item.ObjectID);
  fixed(s.Count);
  if (failure_ || rest_.size() < 11 || detail::rd32(rest_, 7) > kMaxSavedRecords) {
    replaceFailure(Error("sim: saved object item head/effect count is invalid"));
    return {};
  }
  auto head = decodeItemBytes(rest_, "saved object item");
  if (!head) {
    fail(std::move(head).error());
    return {};
  }
  rest_ = rest_.subspan(head->used);
  const SavedObjectID id = s.Item.ObjectID;
  s.Item = std::move(head->value);
  s.Item.ObjectID = id;
  s.Item.WeightPresent = boolean();
  std::uint16_t weight = 0;
  fixed(weight);
  s.Item.Weight = static_cast<std::int16_t>(weight);
  const auto equipment = take(kEquipmentBytes);
  if (!equipment) return {};
  for (std::size_t flag : {49, 70, 76}) {
    if ((*equipment)[flag] > 1) fail(Error("sim: noncanonical saved object equipment boolean"));
  }
  if (failure_) return {};
  s.Item.SourceEquipment = getSourceEquipment(*equipment);
  return s;
}

}  // namespace vellmark::sim
