// The key tables of the scenario records, declared once per record; the strict decoder and the
// case-blind key check both walk them.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <type_traits>

#include "game/headless.h"
#include "gofmt/gofmt.h"
#include "jsonbind/jsonbind.h"
#include "lexpath/lexpath.h"
#include "unitext/unitext.h"

namespace vellmark::game {
namespace {

using Json = nlohmann::json;

enum class KeyKind { Scalar, Record, OptionalRecord, List, Array, Map };

struct RecordType;

// The kind of value a key holds; for lists, arrays and maps the element's own type.
struct KeyType {
  KeyKind kind = KeyKind::Scalar;
  const RecordType* record = nullptr;
  const KeyType* element = nullptr;
};

struct KeyInfo {
  std::string_view name;
  const KeyType* type = nullptr;
};

struct RecordType {
  std::vector<KeyInfo> keys;
};

template <class R>
struct Field {
  std::string_view name;
  const KeyType* type;
  Status (*decode)(const Json&, const std::string&, R&);
};

template <class R>
struct Schema {
  std::vector<Field<R>> fields;
  RecordType view;
};

// Every record of a scenario file.
template <class T>
inline constexpr bool kRecord = false;
template <>
inline constexpr bool kRecord<HeadlessScenario> = true;
template <>
inline constexpr bool kRecord<HeadlessWindow> = true;
template <>
inline constexpr bool kRecord<HeadlessStep> = true;
template <>
inline constexpr bool kRecord<HeadlessWorldSpec> = true;
template <>
inline constexpr bool kRecord<HeadlessUnitSpec> = true;
template <>
inline constexpr bool kRecord<HeadlessSpellSpec> = true;
template <>
inline constexpr bool kRecord<HeadlessCharacter> = true;
template <>
inline constexpr bool kRecord<HeadlessPoint> = true;
template <>
inline constexpr bool kRecord<HeadlessShopPointRef> = true;
template <>
inline constexpr bool kRecord<HeadlessMemberAssertion> = true;
template <>
inline constexpr bool kRecord<HeadlessStateAssertion> = true;
template <>
inline constexpr bool kRecord<HeadlessDocumentAssertion> = true;
template <>
inline constexpr bool kRecord<Shortcut> = true;
template <>
inline constexpr bool kRecord<HeadlessUntil> = true;
template <>
inline constexpr bool kRecord<HeadlessCell> = true;
template <>
inline constexpr bool kRecord<HeadlessUnitAssertion> = true;
template <>
inline constexpr bool kRecord<HeadlessCarry> = true;
template <>
inline constexpr bool kRecord<HeadlessWorldAssertion> = true;
template <>
inline constexpr bool kRecord<HeadlessInventoryAssertion> = true;
template <>
inline constexpr bool kRecord<HeadlessShopAssertion> = true;
template <>
inline constexpr bool kRecord<HeadlessSlotClause> = true;
template <>
inline constexpr bool kRecord<HeadlessCarryClause> = true;

template <class R>
const Schema<R>& schema();

template <class T>
struct Traits {
  static constexpr int shape = 0;  // 0 scalar, 1 optional, 2 vector, 3 array, 4 map
};
template <class T>
struct Traits<std::optional<T>> {
  static constexpr int shape = 1;
  using Inner = T;
};
template <class T>
struct Traits<std::vector<T>> {
  static constexpr int shape = 2;
  using Inner = T;
};
template <class T, std::size_t N>
struct Traits<std::array<T, N>> {
  static constexpr int shape = 3;
  using Inner = T;
};
template <class T>
struct Traits<std::map<std::string, T>> {
  static constexpr int shape = 4;
  using Inner = T;
};

template <class T>
const KeyType& keyTypeOf() {
  static const KeyType t = [] {
    KeyType k;
    if constexpr (kRecord<T>) {
      k.kind = KeyKind::Record;
      k.record = &schema<T>().view;
    } else if constexpr (Traits<T>::shape == 1) {
      const KeyType& inner = keyTypeOf<typename Traits<T>::Inner>();
      k = inner;
      if (inner.kind == KeyKind::Record) k.kind = KeyKind::OptionalRecord;
    } else if constexpr (Traits<T>::shape == 2) {
      k.kind = KeyKind::List;
      k.element = &keyTypeOf<typename Traits<T>::Inner>();
    } else if constexpr (Traits<T>::shape == 3) {
      k.kind = KeyKind::Array;
      k.element = &keyTypeOf<typename Traits<T>::Inner>();
    } else if constexpr (Traits<T>::shape == 4) {
      k.kind = KeyKind::Map;
      k.element = &keyTypeOf<typename Traits<T>::Inner>();
    }
    return k;
  }();
  return t;
}

// Decoding one value.

template <class T>
std::string_view typeName() {
  if constexpr (std::is_same_v<T, bool>) return "bool";
  if constexpr (std::is_same_v<T, std::string>) return "string";
  if constexpr (std::is_same_v<T, std::int8_t>) return "int8";
  if constexpr (std::is_same_v<T, std::uint8_t>) return "uint8";
  if constexpr (std::is_same_v<T, std::int16_t>) return "int16";
  if constexpr (std::is_same_v<T, std::uint16_t>) return "uint16";
  if constexpr (std::is_same_v<T, std::int32_t>) return "int32";
  if constexpr (std::is_same_v<T, std::uint32_t>) return "uint32";
  if constexpr (std::is_same_v<T, std::int64_t>) return "int64";
  if constexpr (std::is_same_v<T, std::uint64_t>) return "uint64";
  return "value";
}

template <class T>
Status decodeValue(const Json& v, const std::string& where, T& out);

template <class R>
Status decodeRecord(const Json& v, const std::string& where, R& out) {
  if (!v.is_object()) return errs::fail(jsonbind::typeError(v, where, "object"));
  const Schema<R>& s = schema<R>();
  for (const auto& [key, value] : v.items()) {
    const Field<R>* found = nullptr;
    for (const Field<R>& f : s.fields) {
      if (f.name == key) {
        found = &f;
        break;
      }
      if (found == nullptr && unitext::equalFold(f.name, key)) found = &f;
    }
    if (found == nullptr) return errs::fail(gofmt::sprintf("json: unknown field %q", key));
    VM_CHECK(found->decode(value, where.empty() ? key : where + "." + key, out));
  }
  return {};
}

template <class T>
Status decodeValue(const Json& v, const std::string& where, T& out) {
  if constexpr (kRecord<T>) {
    if (v.is_null()) return {};
    return decodeRecord(v, where, out);
  } else if constexpr (std::is_same_v<T, bool>) {
    if (v.is_null()) return {};
    if (!v.is_boolean()) return errs::fail(jsonbind::typeError(v, where, "bool"));
    out = v.get<bool>();
    return {};
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (v.is_null()) return {};
    if (!v.is_string()) return errs::fail(jsonbind::typeError(v, where, "string"));
    out = v.get<std::string>();
    return {};
  } else if constexpr (std::is_integral_v<T>) {
    if (v.is_null()) return {};
    bool fits = false;
    if (v.is_number_unsigned()) {
      const auto n = v.get<std::uint64_t>();
      fits = n <= static_cast<std::uint64_t>(std::numeric_limits<T>::max());
      if (fits) out = static_cast<T>(n);
    } else if (v.is_number_integer()) {
      const auto n = v.get<std::int64_t>();
      if constexpr (std::is_signed_v<T>) {
        fits = n >= std::numeric_limits<T>::min() && n <= std::numeric_limits<T>::max();
      } else {
        fits = n >= 0 && static_cast<std::uint64_t>(n) <= std::numeric_limits<T>::max();
      }
      if (fits) out = static_cast<T>(n);
    }
    if (!fits) return errs::fail(jsonbind::typeError(v, where, typeName<T>()));
    return {};
  } else if constexpr (Traits<T>::shape == 1) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    typename Traits<T>::Inner inner{};
    VM_CHECK(decodeValue(v, where, inner));
    out = std::move(inner);
    return {};
  } else if constexpr (Traits<T>::shape == 2) {
    if (v.is_null()) return {};
    if (!v.is_array()) return errs::fail(jsonbind::typeError(v, where, "array"));
    T items;
    for (std::size_t i = 0; i < v.size(); ++i) {
      typename Traits<T>::Inner item{};
      const std::string at = gofmt::sprintf("%s[%d]", where, i);
      if constexpr (std::is_same_v<typename Traits<T>::Inner, Shortcut>) {
        // A bare number is a slot's spell.
        if (v[i].is_number()) {
          VM_CHECK(decodeValue(v[i], at, item.Spell));
          items.push_back(item);
          continue;
        }
      }
      VM_CHECK(decodeValue(v[i], at, item));
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return {};
  } else if constexpr (Traits<T>::shape == 3) {
    if (v.is_null()) return {};
    if (!v.is_array()) return errs::fail(jsonbind::typeError(v, where, "array"));
    // Elements beyond the array's length are ignored; missing ones stay zero.
    T items{};
    for (std::size_t i = 0; i < v.size() && i < items.size(); ++i) {
      VM_CHECK(decodeValue(v[i], gofmt::sprintf("%s[%d]", where, i), items[i]));
    }
    out = items;
    return {};
  } else {
    static_assert(Traits<T>::shape == 4);
    if (v.is_null()) return {};
    if (!v.is_object()) return errs::fail(jsonbind::typeError(v, where, "object"));
    T items;
    for (const auto& [key, value] : v.items()) {
      typename Traits<T>::Inner item{};
      VM_CHECK(decodeValue(value, where + "." + key, item));
      items[key] = std::move(item);
    }
    out = std::move(items);
    return {};
  }
}

template <auto M>
struct MemberOf;
template <class R, class T, T R::*M>
struct MemberOf<M> {
  using Record = R;
  using Type = T;
};

// One key of a record's table: its JSON name and the field that holds it.
template <auto M>
Field<typename MemberOf<M>::Record> key(std::string_view name) {
  using R = typename MemberOf<M>::Record;
  using T = typename MemberOf<M>::Type;
  return Field<R>{name, &keyTypeOf<T>(),
                  [](const Json& v, const std::string& where, R& r) -> Status {
                    return decodeValue<T>(v, where, r.*M);
                  }};
}

template <class R>
Schema<R> table(std::vector<Field<R>> fields) {
  Schema<R> s{std::move(fields), {}};
  for (const Field<R>& f : s.fields) s.view.keys.push_back({f.name, f.type});
  return s;
}

// The key tables, in each record's declaration order.

template <>
const Schema<HeadlessWindow>& schema() {
  static const auto s =
      table<HeadlessWindow>({key<&HeadlessWindow::W>("w"), key<&HeadlessWindow::H>("h")});
  return s;
}

template <>
const Schema<HeadlessCell>& schema() {
  static const auto s = table<HeadlessCell>({key<&HeadlessCell::X>("x"), key<&HeadlessCell::Y>("y"),
                                             key<&HeadlessCell::Radius>("radius")});
  return s;
}

template <>
const Schema<HeadlessCarry>& schema() {
  static const auto s =
      table<HeadlessCarry>({key<&HeadlessCarry::Code>("code"), key<&HeadlessCarry::Count>("count"),
                            key<&HeadlessCarry::Absent>("absent")});
  return s;
}

template <>
const Schema<HeadlessUntil>& schema() {
  static const auto s = table<HeadlessUntil>({
      key<&HeadlessUntil::Unit>("unit"),
      key<&HeadlessUntil::Within>("within"),
      key<&HeadlessUntil::Dead>("dead"),
      key<&HeadlessUntil::Outcome>("outcome"),
      key<&HeadlessUntil::Screen>("screen"),
      key<&HeadlessUntil::Notice>("notice"),
      key<&HeadlessUntil::Control>("control"),
  });
  return s;
}

template <>
const Schema<HeadlessUnitAssertion>& schema() {
  using A = HeadlessUnitAssertion;
  static const auto s = table<A>({
      key<&A::Alive>("alive"),
      key<&A::X>("x"),
      key<&A::Y>("y"),
      key<&A::Within>("within"),
      key<&A::HPAtLeast>("hp_at_least"),
      key<&A::HPAtMost>("hp_at_most"),
      key<&A::ManaAtLeast>("mana_at_least"),
      key<&A::ManaAtMost>("mana_at_most"),
      key<&A::Autocast>("autocast"),
      key<&A::Owner>("owner"),
      key<&A::Group>("group"),
      key<&A::Carries>("carries"),
  });
  return s;
}

template <>
const Schema<HeadlessWorldAssertion>& schema() {
  using A = HeadlessWorldAssertion;
  static const auto s = table<A>({
      key<&A::Outcome>("outcome"),
      key<&A::TickAtLeast>("tick_at_least"),
      key<&A::TickAtMost>("tick_at_most"),
      key<&A::UnsupportedAtMost>("unsupported_at_most"),
      key<&A::ReachedUnsupportedAtMost>("reached_unsupported_at_most"),
      key<&A::AliveAtLeast>("alive_at_least"),
      key<&A::FallenAtMost>("fallen_at_most"),
      key<&A::Latched>("latched"),
      key<&A::NotLatched>("not_latched"),
      key<&A::Announced>("announced"),
  });
  return s;
}

template <>
const Schema<HeadlessShopPointRef>& schema() {
  using P = HeadlessShopPointRef;
  static const auto s =
      table<P>({key<&P::Surface>("surface"), key<&P::Index>("index"), key<&P::Code>("code")});
  return s;
}

template <>
const Schema<HeadlessPoint>& schema() {
  using P = HeadlessPoint;
  static const auto s = table<P>({
      key<&P::Spell>("spell"),
      key<&P::DollSlot>("doll_slot"),
      key<&P::DollBox>("doll_box"),
      key<&P::PackCell>("pack_cell"),
      key<&P::PackCode>("pack_code"),
      key<&P::Ground>("ground"),
      key<&P::Shop>("shop"),
      key<&P::ShopIdle>("shop_idle"),
      key<&P::WorldMapMission>("world_map_mission"),
      key<&P::WorldMapTown>("world_map_town"),
      key<&P::WorldMapMiss>("world_map_miss"),
      key<&P::Document>("document"),
      key<&P::TipClose>("tip_close"),
      key<&P::OffsetX>("offset_x"),
      key<&P::OffsetY>("offset_y"),
  });
  return s;
}

template <>
const Schema<HeadlessCharacter>& schema() {
  using C = HeadlessCharacter;
  static const auto s = table<C>({
      key<&C::Difficulty>("difficulty"),
      key<&C::Name>("name"),
      key<&C::Sex>("sex"),
      key<&C::Class>("class"),
      key<&C::Skill>("skill"),
      key<&C::Stats>("stats"),
  });
  return s;
}

template <>
const Schema<HeadlessMemberAssertion>& schema() {
  using M = HeadlessMemberAssertion;
  static const auto s = table<M>({
      key<&M::ID>("id"),
      key<&M::XP>("xp"),
      key<&M::Defense>("defense"),
      key<&M::Absorption>("absorption"),
      key<&M::Load>("load"),
      key<&M::Capacity>("capacity"),
      key<&M::Temporary>("temporary"),
      key<&M::Skills>("skills"),
      key<&M::SameCharacterAs>("same_character_as"),
  });
  return s;
}

template <>
const Schema<HeadlessDocumentAssertion>& schema() {
  using D = HeadlessDocumentAssertion;
  static const auto s = table<D>({
      key<&D::Element>("element"),
      key<&D::Elements>("elements"),
      key<&D::Page>("page"),
      key<&D::Pages>("pages"),
      key<&D::Picture>("picture"),
  });
  return s;
}

// The quick-spell slot's keys are its fields' own names.
template <>
const Schema<Shortcut>& schema() {
  static const auto s =
      table<Shortcut>({key<&Shortcut::Spell>("Spell"), key<&Shortcut::Item>("Item")});
  return s;
}

template <>
const Schema<HeadlessStateAssertion>& schema() {
  using A = HeadlessStateAssertion;
  static const auto s = table<A>({
      key<&A::QuickSpells>("quick_spells"),
      key<&A::CurrentSpell>("current_spell"),
      key<&A::SpellArmed>("spell_armed"),
      key<&A::Difficulty>("difficulty"),
      key<&A::Screen>("screen"),
      key<&A::Mission>("mission"),
      key<&A::Notice>("notice"),
      key<&A::TownPlace>("town_place"),
      key<&A::Purse>("purse"),
      key<&A::Documents>("documents"),
      key<&A::CollectedDocuments>("collected_documents"),
      key<&A::MemberCount>("member_count"),
      key<&A::Members>("members"),
      key<&A::Document>("document"),
  });
  return s;
}

template <>
const Schema<HeadlessSlotClause>& schema() {
  using C = HeadlessSlotClause;
  static const auto s =
      table<C>({key<&C::Slot>("slot"), key<&C::Code>("code"), key<&C::Empty>("empty")});
  return s;
}

template <>
const Schema<HeadlessCarryClause>& schema() {
  using C = HeadlessCarryClause;
  static const auto s =
      table<C>({key<&C::Code>("code"), key<&C::Count>("count"), key<&C::Absent>("absent")});
  return s;
}

template <>
const Schema<HeadlessInventoryAssertion>& schema() {
  using A = HeadlessInventoryAssertion;
  static const auto s = table<A>({
      key<&A::Subject>("subject"),
      key<&A::WeaponFallback>("weapon_fallback"),
      key<&A::Figure>("figure"),
      key<&A::Equipment>("equipment"),
      key<&A::Carries>("carries"),
      key<&A::Sacks>("sacks"),
  });
  return s;
}

template <>
const Schema<HeadlessShopAssertion>& schema() {
  using A = HeadlessShopAssertion;
  static const auto s = table<A>({
      key<&A::Member>("member"),
      key<&A::Gold>("gold"),
      key<&A::Doll>("doll"),
      key<&A::Worn>("worn"),
      key<&A::Carries>("carries"),
      key<&A::Table>("table"),
  });
  return s;
}

template <>
const Schema<HeadlessStep>& schema() {
  using S = HeadlessStep;
  static const auto s = table<S>({
      key<&S::Command>("command"),
      key<&S::Target>("target"),
      key<&S::Key>("key"),
      key<&S::Ticks>("ticks"),
      key<&S::Name>("name"),
      key<&S::ID>("id"),
      key<&S::Directory>("directory"),
      key<&S::Path>("path"),
      key<&S::Scaled>("scaled"),
      key<&S::Unit>("unit"),
      key<&S::Order>("order"),
      key<&S::X>("x"),
      key<&S::Y>("y"),
      key<&S::Spell>("spell"),
      key<&S::Player>("player"),
      key<&S::Character>("character"),
      key<&S::Action>("action"),
      key<&S::At>("at"),
      key<&S::Member>("member"),
      key<&S::State>("state"),
      key<&S::Until>("until"),
      key<&S::Expect>("expect"),
      key<&S::World>("world"),
      key<&S::Inventory>("inventory"),
      key<&S::Shop>("shop"),
  });
  return s;
}

template <>
const Schema<HeadlessUnitSpec>& schema() {
  using U = HeadlessUnitSpec;
  static const auto s = table<U>({
      key<&U::Ref>("ref"),
      key<&U::X>("x"),
      key<&U::Y>("y"),
      key<&U::Owner>("owner"),
      key<&U::Group>("group"),
      key<&U::HP>("hp"),
      key<&U::MaxHP>("max_hp"),
      key<&U::Damage>("damage"),
      key<&U::ScanRange>("scan_range"),
      key<&U::AlwaysHits>("always_hits"),
      key<&U::Mana>("mana"),
      key<&U::MaxMana>("max_mana"),
      key<&U::Mind>("mind"),
      key<&U::KnownSpells>("known_spells"),
      key<&U::Autocast>("autocast"),
      key<&U::RotationSpeed>("rotation_speed"),
  });
  return s;
}

template <>
const Schema<HeadlessSpellSpec>& schema() {
  using P = HeadlessSpellSpec;
  static const auto s = table<P>({
      key<&P::ID>("id"),
      key<&P::ManaCost>("mana_cost"),
      key<&P::School>("school"),
      key<&P::MaxRange>("max_range"),
      key<&P::DamageMin>("damage_min"),
      key<&P::DamageMax>("damage_max"),
      key<&P::TargetsUnit>("targets_unit"),
      key<&P::Area>("area"),
      key<&P::AreaDuration>("area_duration"),
      key<&P::Arm>("arm"),
  });
  return s;
}

template <>
const Schema<HeadlessWorldSpec>& schema() {
  using W = HeadlessWorldSpec;
  static const auto s = table<W>({
      key<&W::Width>("width"),
      key<&W::Height>("height"),
      key<&W::Seed>("seed"),
      key<&W::Units>("units"),
      key<&W::Hostile>("hostile"),
      key<&W::Spells>("spells"),
  });
  return s;
}

template <>
const Schema<HeadlessScenario>& schema() {
  using S = HeadlessScenario;
  static const auto s = table<S>({
      key<&S::Version>("version"),
      key<&S::Stage>("stage"),
      key<&S::Assets>("assets"),
      key<&S::Mission>("mission"),
      key<&S::Difficulty>("difficulty"),
      key<&S::Mage>("mage"),
      key<&S::World>("world"),
      key<&S::Window>("window"),
      key<&S::OriginalSaves>("original_saves"),
      key<&S::Saves>("saves"),
      key<&S::Steps>("steps"),
  });
  return s;
}

// The key check.

const KeyType* fieldType(const RecordType& r, std::string_view name) {
  for (const KeyInfo& k : r.keys) {
    if (unitext::equalFold(k.name, name)) return k.type;
  }
  return nullptr;
}

std::string jsonKeys(const RecordType& r) {
  std::string out;
  for (const KeyInfo& k : r.keys) {
    if (!out.empty()) out += ", ";
    out += k.name;
  }
  return out;
}

Status checkKeys(const Json& v, const KeyType& type, const std::string& path) {
  if (v.is_object() && type.kind == KeyKind::Map) {
    for (const auto& [k, value] : v.items()) {
      VM_CHECK(checkKeys(value, *type.element, path + "." + k));
    }
    return {};
  }
  if (v.is_object() && (type.kind == KeyKind::Record || type.kind == KeyKind::OptionalRecord)) {
    for (const auto& [k, value] : v.items()) {
      const KeyType* t = fieldType(*type.record, k);
      if (t == nullptr) {
        return errs::fail(gofmt::sprintf("%s: unknown key %q; accepted keys: %s", path, k,
                                         jsonKeys(*type.record)));
      }
      VM_CHECK(checkKeys(value, *t, path + "." + k));
    }
    return {};
  }
  if (v.is_array() && (type.kind == KeyKind::List || type.kind == KeyKind::Array)) {
    for (std::size_t i = 0; i < v.size(); ++i) {
      VM_CHECK(checkKeys(v[i], *type.element, gofmt::sprintf("%s[%d]", path, i + 1)));
    }
  }
  return {};
}

std::string reason(const Json::exception& e) {
  std::string_view w = e.what();
  if (std::size_t close = w.find("] "); close != std::string_view::npos) w.remove_prefix(close + 2);
  return "json: " + std::string(w);
}

// The first JSON value of the bytes, refusing a second one after it.
Result<Json> firstValue(std::string_view bytes) {
  std::istringstream in{std::string(bytes)};
  Json first;
  try {
    in >> first;
  } catch (const Json::exception& e) {
    return errs::fail(reason(e));
  }
  in >> std::ws;
  if (in.peek() == std::char_traits<char>::eof()) return first;
  try {
    Json second;
    in >> second;
  } catch (const Json::exception& e) {
    return errs::fail(reason(e));
  }
  return errs::fail("trailing JSON value");
}

bool absolutePath(const std::string& p) {
  return !p.empty() && p.front() == '/';
}

std::string resolved(const std::string& base, const std::string& p) {
  if (p.empty() || absolutePath(p)) return p;
  return lexpath::clean(base + "/" + p);
}

}  // namespace

Status checkScenarioKeys(std::string_view bytes) {
  auto doc = jsonbind::parse(bytes);
  if (!doc) return {};
  return checkKeys(*doc, keyTypeOf<HeadlessScenario>(), "scenario");
}

Result<HeadlessScenario> DecodeHeadlessScenario(std::string_view bytes, const std::string& folder) {
  if (auto st = checkScenarioKeys(bytes); !st) {
    return errs::fail(gofmt::errorf("decode scenario: %w", st.error()));
  }
  auto first = firstValue(bytes);
  if (!first) return errs::fail(gofmt::errorf("decode scenario: %w", first.error()));
  HeadlessScenario sc;
  if (first->is_null()) {
    // A null document leaves every key absent, as an empty object would.
  } else if (auto st = decodeRecord(*first, "", sc); !st) {
    return errs::fail(gofmt::errorf("decode scenario: %w", st.error()));
  }
  VM_CHECK(Validate(sc));
  sc.OriginalSaves = resolved(folder, sc.OriginalSaves);
  sc.Saves = resolved(folder, sc.Saves);
  for (HeadlessStep& s : sc.Steps) s.Path = resolved(folder, s.Path);
  return sc;
}

Result<HeadlessScenario> ReadHeadlessScenario(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return errs::fail(errs::sysError("open", path));
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) return errs::fail(errs::sysError("read", path));
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(path, ec);
  if (ec) return errs::fail(gofmt::sprintf("scenario folder: %s", ec.message()));
  return DecodeHeadlessScenario(buf.str(), lexpath::clean(abs.parent_path().string()));
}

}  // namespace vellmark::game
