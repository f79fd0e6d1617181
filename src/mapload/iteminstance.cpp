#include "mapload/iteminstance.h"

#include <array>
#include <cmath>
#include <limits>

#include "base/edition.h"
#include "data/shopclasses.h"
#include "data/table.h"
#include "exact/exact.h"
#include "gameid/gameid.h"
#include "gofmt/gofmt.h"
#include "shopstock/enchant.h"
#include "unitext/unitext.h"

namespace vellmark::mapload {

namespace {

constexpr std::array<std::string_view, 49> kEffectNames = {
    "price",
    "body",
    "mind",
    "reaction",
    "spirit",
    "health",
    "healthmax",
    "healthregeneration",
    "mana",
    "manamax",
    "manaregeneration",
    "tohit",
    "damagemin",
    "damagemax",
    "defence",
    "absorbtion",
    "speed",
    "rotationspeed",
    "scanrange",
    "protection0",
    "protectionfire",
    "protectionwater",
    "protectionair",
    "protectionearth",
    "protectionastral",
    "fighterskill0",
    "skillblade",
    "skillaxe",
    "skillbludgeon",
    "skillpike",
    "skillshooting",
    "mageskill0",
    "skillfire",
    "skillwater",
    "skillair",
    "skillearth",
    "skillastral",
    "itemlore",
    "magiclore",
    "creaturelore",
    "castspell",
    "teachspell",
    "damage",
    "damagefire",
    "damagewater",
    "damageair",
    "damageearth",
    "damageastral",
    "damagebonus",
};

constexpr std::uint8_t kCastSpell = 41, kTeachSpell = 42;
constexpr std::uint8_t kPotion = 3, kScroll = 4, kBook = 5;

int typeOf(std::uint16_t code) {
  return code >> 8 & 15;
}
int rowOf(std::uint16_t code) {
  return code & 31;
}
int shapeOf(std::uint16_t code) {
  return code >> 5 & 7;
}
int materialOf(std::uint16_t code) {
  return code >> 12 & 15;
}

// The pricing every mission price uses: a price effect adds, casts on worn armour count as
// points, cast power is signed, a cap of 9999999, spells priced by column 20 and effects by
// column 0.
const shopstock::EffectPricing& missionPricing() {
  static const shopstock::EffectPricing p{.FixedPrice = false,
                                          .PointWear = 6,
                                          .SignedPower = true,
                                          .Cap = 9999999,
                                          .SpellColumn = 20,
                                          .MagicColumn = 0};
  return p;
}

const data::DataBinTable* tableOfType(const data::Table& t, int type) {
  if (type == 1) return t.Weapons;
  if (type == 2) return t.Shields;
  if (type >= 3 && type <= 12) return t.Armors;
  return nullptr;
}

std::optional<std::vector<std::int32_t>> rowOf(const data::DataBinTable* table, int row) {
  if (table == nullptr || row <= 0 || row >= table->Len()) return std::nullopt;
  return table->EntryParams(row);
}

std::int32_t itemPrice(std::uint16_t code, const data::DataBinTable* type_table,
                       const data::Table& t) {
  const auto params = rowOf(type_table, rowOf(code));
  if (!params || params->size() <= 2) return 0;
  return data::ItemPrice((*params)[2], t.Shapes, t.Materials, shapeOf(code), materialOf(code));
}

std::optional<std::int32_t> baseItemPrice(std::uint16_t code, const data::Table& t) {
  const int type = typeOf(code);
  if (type >= 1 && type <= 12) {
    const data::DataBinTable* table = tableOfType(t, type);
    if (t.Shapes == nullptr || t.Materials == nullptr || table == nullptr) return std::nullopt;
    return itemPrice(code, table, t);
  }
  if (type == 14) {
    const auto params = rowOf(t.MagicItems, code & 255);
    if (!params || params->empty()) return std::nullopt;
    return (*params)[0];
  }
  return std::nullopt;
}

bool armourCastsInPoints(std::uint16_t code, const data::Table& t) {
  const int type = typeOf(code);
  if (type < 2 || type > 12) return false;
  if (t.Edition) return t.Edition->ArmourCastPoints();
  return base::Game(gameid::GameId::kes1).Edition().ArmourCastPoints();
}

std::int32_t storedItemPrice(std::int32_t base, std::span<const ItemEffect> effects, bool points,
                             const data::Table& t) {
  const std::int64_t price =
      shopstock::EffectsPrice(base, effects, points ? 4 : 1, t.Magic, t.Spells, missionPricing());
  return static_cast<std::int32_t>(price);
}

std::uint8_t magicKind(const std::string& name) {
  constexpr std::array<std::pair<std::string_view, std::uint8_t>, 4> prefixes = {
      {{"Potion", kPotion}, {"Scroll", kScroll}, {"SuperScroll", kScroll}, {"Book", kBook}}};
  for (const auto& [prefix, kind] : prefixes) {
    if (name.starts_with(prefix)) return kind;
  }
  return 0;
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' ||
                        s.back() == '\n' || s.back() == '\v' || s.back() == '\f')) {
    s.remove_suffix(1);
  }
  return s;
}

}  // namespace

namespace detail {

std::optional<std::uint8_t> effectKind(std::string_view word) {
  const std::string lower = unitext::lower(word);
  for (std::size_t i = 0; i < kEffectNames.size(); ++i) {
    if (kEffectNames[i] == lower) return static_cast<std::uint8_t>(i + 1);
  }
  return std::nullopt;
}

Result<Decimal> signedDecimalPrefix(std::string_view text) {
  text = unitext::trimSpace(text);
  if (text.empty()) return Decimal{0, true};
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  if (n == 0) return Decimal{};
  // Accumulated towards the negative side, where the 64-bit range is one wider.
  std::int64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int d = text[i] - '0';
    if (v < (std::numeric_limits<std::int64_t>::min() + d) / 10) {
      return errs::fail(
          gofmt::sprintf("strconv.ParseInt: parsing %q: value out of range",
                         std::string(negative ? "-" : "") + std::string(text.substr(0, n))));
    }
    v = v * 10 - d;
  }
  if (!negative) {
    if (v == std::numeric_limits<std::int64_t>::min()) {
      return errs::fail(
          gofmt::sprintf("strconv.ParseInt: parsing %q: value out of range", text.substr(0, n)));
    }
    v = -v;
  }
  return Decimal{v, true};
}

Result<std::int16_t> unsignedPowerPrefix(std::string_view text) {
  text = unitext::trimSpace(text);
  std::string digits;
  if (!text.empty() && text.front() == '+') {
    digits = "+";
    text.remove_prefix(1);
  }
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  if (n == 0) return std::int16_t{0};
  digits += text.substr(0, n);
  std::int64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > std::numeric_limits<std::int16_t>::max()) {
      return errs::fail(gofmt::sprintf("cast power %q is outside i16", digits));
    }
  }
  return static_cast<std::int16_t>(v);
}

Result<EffectMode> effectMode(std::string_view text) {
  if (text.empty() || text == "permanent") return EffectMode{0, 0};
  if (text == "singleuse") return EffectMode{8, 0};
  constexpr std::array<std::pair<std::string_view, std::uint8_t>, 3> keywords = {
      {{"charges", 4}, {"duration", 1}, {"continuous", 2}}};
  for (const auto& [word, mode] : keywords) {
    const std::size_t at = text.find(word);
    if (at == std::string_view::npos) continue;
    auto count = signedDecimalPrefix(text.substr(at + word.size()));
    if (!count || !count->Present) {
      return errs::fail(gofmt::sprintf("effect mode %q has an indeterminate count", text));
    }
    return EffectMode{mode,
                      static_cast<std::uint16_t>(static_cast<std::uint64_t>(count->Value) << 4)};
  }
  return EffectMode{0, 0};
}

Result<std::optional<ItemEffect>> parseItemEffect(std::uint8_t kind, std::string_view value,
                                                  const data::Table* table) {
  const std::size_t colon = value.find(':');
  const std::string_view operand = value.substr(0, colon);
  const std::string_view mode_text =
      colon == std::string_view::npos ? std::string_view{} : value.substr(colon + 1);
  VM_TRY(const EffectMode mode, effectMode(mode_text));
  ItemEffect e{.Kind = kind, .Mode = mode.Mode, .Operand = 0};
  const std::uint32_t count = std::uint32_t{mode.Count} << 16;
  if (kind == kCastSpell || kind == kTeachSpell) {
    const auto spell = SpellIDByToken(table, operand);
    if (!spell) return std::optional<ItemEffect>();
    const auto row = static_cast<std::uint32_t>(*spell) & 0xFFFF;
    if (kind == kTeachSpell) {
      e.Operand = row | count;
      return std::optional<ItemEffect>(e);
    }
    VM_TRY(const std::int16_t power, unsignedPowerPrefix(mode_text));
    e.Operand = static_cast<std::uint32_t>(power) << 16 | row;
    return std::optional<ItemEffect>(e);
  }
  if (kind >= 43 && kind <= 48) {
    const std::size_t dash = operand.find('-');
    if (dash == std::string_view::npos) return std::optional<ItemEffect>(e);
    auto lo = signedDecimalPrefix(operand.substr(0, dash));
    auto hi = signedDecimalPrefix(operand.substr(dash + 1));
    if (!lo || !hi || !lo->Present || !hi->Present) {
      return errs::fail(gofmt::sprintf(
          "effect kind %d range %q has an indeterminate original value", kind, operand));
    }
    const auto min = static_cast<std::uint64_t>(lo->Value);
    const auto span = static_cast<std::uint64_t>(hi->Value) - min;
    e.Operand = static_cast<std::uint32_t>((min & 255) | (span & 255) << 8) | count;
    return std::optional<ItemEffect>(e);
  }
  auto v = signedDecimalPrefix(operand);
  if (!v)
    return errs::fail(gofmt::errorf("effect kind %d operand %q: %w", kind, operand, v.error()));
  if (!v->Present) {
    return errs::fail(gofmt::sprintf(
        "effect kind %d operand %q has an indeterminate original value", kind, operand));
  }
  if (mode.Mode == 0 || mode.Mode == 8) {
    if (v->Value < std::numeric_limits<std::int32_t>::min() ||
        v->Value > std::numeric_limits<std::int32_t>::max()) {
      return errs::fail(gofmt::sprintf("effect kind %d operand %q is outside i32", kind, operand));
    }
    e.Operand = static_cast<std::uint32_t>(v->Value);
  } else {
    e.Operand = (static_cast<std::uint32_t>(static_cast<std::uint64_t>(v->Value)) & 0xFFFF) | count;
  }
  return std::optional<ItemEffect>(e);
}

ItemInstance equipmentInstance(std::uint16_t code, std::span<const ItemEffect> effects,
                               const data::Table& table) {
  ItemInstance item;
  item.Code = code;
  item.Effects.assign(effects.begin(), effects.end());
  const int type = typeOf(code);
  if (type == 1) item.Kind = 2;
  if (type >= 2 && type <= 12) item.Kind = 1;
  const std::int32_t row_price = itemPrice(code, tableOfType(table, type), table);
  item.Price = storedItemPrice(row_price, item.Effects, armourCastsInPoints(code, table), table);
  return item;
}

}  // namespace detail

ItemCell ParseItemCell(std::string_view text, const data::Table* table) {
  ItemCell cell;
  const std::size_t open = text.find('{');
  if (open == std::string_view::npos) {
    cell.Name = trimRight(text);
    return cell;
  }
  cell.Name = trimRight(text.substr(0, open));
  std::string_view list = text.substr(open + 1);
  if (const std::size_t close = list.find('}'); close != std::string_view::npos) {
    list = list.substr(0, close);
  }
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view part = list.substr(0, comma);
    const std::size_t eq = part.find('=');
    const auto kind = eq == std::string_view::npos
                          ? std::nullopt
                          : detail::effectKind(unitext::trimSpace(part.substr(0, eq)));
    if (!kind) {
      ++cell.Unknown;
    } else {
      auto effect = detail::parseItemEffect(*kind, part.substr(eq + 1), table);
      if (!effect) {
        cell.Fault = effect.error();
        return cell;
      }
      if (*effect) {
        cell.Effects.push_back(**effect);
      } else {
        ++cell.Unknown;
      }
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return cell;
}

std::optional<int> SpellIDByToken(const data::Table* table, std::string_view token) {
  if (table == nullptr || table->Spells == nullptr || token.empty()) return std::nullopt;
  std::string name(token);
  std::replace(name.begin(), name.end(), '_', ' ');
  for (int row = 1; row < table->Spells->Len(); ++row) {
    if (table->Spells->EntryName(row) == name) return row;
  }
  return std::nullopt;
}

ItemInstance ItemInstanceFromCode(std::uint16_t code, const data::Table* table) {
  ItemInstance item;
  item.Code = code;
  const int type = typeOf(code);
  if (type == 1) item.Kind = 2;
  if (type >= 2 && type <= 12) item.Kind = 1;
  if (table == nullptr) return item;
  if (type >= 1 && type <= 12) {
    item.Price = itemPrice(code, tableOfType(*table, type), *table);
    return item;
  }
  if (type != 14) return item;
  const data::DataBinTable* magic = table->MagicItems;
  const int row = code & 255;
  if (magic == nullptr || row == 0 || row >= magic->Len()) return item;
  item.Kind = magicKind(magic->EntryName(row));
  const std::vector<std::int32_t> params = magic->EntryParams(row);
  if (!params.empty()) item.Price = params[0];
  if (item.Kind == kPotion || item.Kind == kScroll) {
    const std::vector<std::string> strings = magic->EntryStrings(row);
    const std::string effects = strings.empty() ? std::string() : strings[0];
    const ItemCell cell = ParseItemCell("{" + effects + "}", table);
    if (!cell.Fault && cell.Unknown == 0) item.Effects = cell.Effects;
  }
  return item;
}

std::optional<std::int32_t> SpellBookCost(std::uint16_t spell, const data::Table* table) {
  if (table == nullptr || spell == 0) return std::nullopt;
  const auto params = rowOf(table->Spells, spell);
  if (!params || params->size() <= 21) return std::nullopt;
  return (*params)[21];
}

std::int32_t RepriceItemInstance(const data::Table* table, const ItemInstance& item) {
  if (item.Kind == kBook) {
    if (item.Effects.empty()) return 0;
    return SpellBookCost(static_cast<std::uint16_t>(item.Effects[0].Operand), table)
        .value_or(item.Price);
  }
  if (table == nullptr) return item.Price;
  const auto base = baseItemPrice(item.Code, *table);
  if (!base) return item.Price;
  if (item.Kind == kPotion) return *base;
  if (item.Kind != kScroll) {
    return storedItemPrice(*base, item.Effects, armourCastsInPoints(item.Code, *table), *table);
  }
  std::uint32_t sum = 0;
  for (const ItemEffect& e : item.Effects) {
    if (e.Kind != kCastSpell) continue;
    // Any row in the table counts here, row 0 included.
    const std::int16_t spell = exact::wrapInt16(e.Operand & 0xFFFF);
    if (spell < 0 || table->Spells == nullptr || spell >= table->Spells->Len()) continue;
    const std::vector<std::int32_t> row_params = table->Spells->EntryParams(spell);
    if (row_params.size() <= 20) continue;
    const double power = exact::wrapInt16(e.Operand >> 16);
    const double term = static_cast<double>(row_params[20]) *
                        std::pow(2.0, std::log(1.0 + power / 30.0) / std::log(1.2)) / 50.0;
    if (!std::isfinite(term)) continue;
    const auto whole = exact::truncate<std::int64_t>(term);
    if (!whole) continue;
    sum += static_cast<std::uint32_t>(static_cast<std::uint64_t>(*whole));
  }
  const std::int32_t total = exact::wrapInt32(sum);
  return total == 0 ? *base : total;
}

}  // namespace vellmark::mapload
