#include "data/spells.h"

#include <array>
#include <limits>
#include <optional>

#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "unitext/unitext.h"

namespace vellmark::data {

namespace {

constexpr std::size_t kReadCells = 19;

struct Word {
  std::string_view word;
  std::uint8_t value;
};

constexpr std::array<Word, 8> kKinds = {{
    {"health", 1},
    {"speed", 2},
    {"scanrange", 3},
    {"absorbtion", 4},
    {"protectionfire", 5},
    {"protectionwater", 6},
    {"protectionair", 7},
    {"protectionearth", 8},
}};

constexpr std::array<Word, 5> kModes = {{
    {"duration", 1},
    {"continuous", 2},
    {"charges", 4},
    {"singleuse", 8},
    {"single", 8},
}};

template <std::size_t N>
std::uint8_t lookupWord(const std::array<Word, N>& words, std::string_view w) {
  for (const Word& entry : words) {
    if (entry.word == w) return entry.value;
  }
  return 0;
}

// The simulation's spell behaviours mark the healing spell and the life-draining spell.
constexpr std::int64_t kHealingSpell = 6;
constexpr std::int64_t kDrainingSpell = 11;

bool asciiBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::vector<std::string_view> fields(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && asciiBlank(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !asciiBlank(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// Decimal digits only, as an unsigned value no greater than `max`.
std::optional<std::uint64_t> parseDigits(std::string_view s, std::uint64_t max) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > max) return std::nullopt;
  }
  return v;
}

// The first word of the value; empty when none has it.
template <std::size_t N>
std::string_view nameOf(const std::array<Word, N>& words, std::uint8_t value) {
  if (value == 0) return {};
  for (const Word& entry : words) {
    if (entry.value == value) return entry.word;
  }
  return {};
}

std::optional<std::int32_t> parseInt32(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  constexpr std::uint64_t kMaxMagnitude = 2147483648ULL;
  const auto v = parseDigits(s, kMaxMagnitude);
  if (!v || (!negative && *v == kMaxMagnitude)) return std::nullopt;
  const std::int64_t signed_v =
      negative ? -static_cast<std::int64_t>(*v) : static_cast<std::int64_t>(*v);
  return static_cast<std::int32_t>(signed_v);
}

std::int32_t atLeastZero(std::int32_t v) {
  return v < 0 ? 0 : v;
}

std::uint8_t byteClamp(std::int32_t v) {
  return static_cast<std::uint8_t>(exact::clamp<std::int32_t>(v, 0, 255));
}

}  // namespace

SpellEffectKind SpellEffectKindNamed(std::string_view name) {
  return lookupWord(kKinds, unitext::lower(name));
}

SpellEffectMode SpellEffectModeNamed(std::string_view name) {
  return lookupWord(kModes, unitext::lower(name));
}

std::string_view SpellEffectKindName(SpellEffectKind kind) {
  return nameOf(kKinds, kind);
}

std::string_view SpellEffectModeName(SpellEffectMode mode) {
  return nameOf(kModes, mode);
}

bool blankSpellEntry(const Collection* table, int row) {
  return table->EntryName(row).empty() && table->EntryParams(row).empty();
}

std::pair<bool, bool> ClassifySpell(std::int64_t number, std::int32_t damage_min,
                                    std::int32_t damage_max) {
  const bool has_damage = damage_min >= 1 || damage_max > 0;
  const bool fits = number >= 0 && number <= std::numeric_limits<std::uint16_t>::max();
  const bool heals = fits && number == kHealingSpell;
  const bool drains = fits && number == kDrainingSpell;
  return {has_damage && !heals && !drains, has_damage && heals};
}

SpellEffect parseSpellEffect(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma != std::string_view::npos) text = text.substr(0, comma);
  text = unitext::trimSpace(text);

  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0) return {};
  const std::size_t colon = text.find(':', eq + 1);
  if (colon == std::string_view::npos) return {};

  const std::uint8_t kind =
      lookupWord(kKinds, unitext::lower(unitext::trimSpace(text.substr(0, eq))));
  if (kind == 0) return {};
  const auto magnitude = parseInt32(unitext::trimSpace(text.substr(eq + 1, colon - eq - 1)));
  if (!magnitude) return {};
  const auto words = fields(unitext::trimSpace(text.substr(colon + 1)));
  if (words.size() != 2) return {};
  const std::uint8_t mode = lookupWord(kModes, unitext::lower(words[0]));
  if (mode == 0) return {};
  const auto duration = parseDigits(words[1], std::numeric_limits<std::uint16_t>::max());
  if (!duration) return {};
  return {kind, mode, *magnitude, static_cast<std::uint16_t>(*duration)};
}

Result<std::vector<Spell>> LoadSpells(const Collection* table) {
  std::vector<Spell> out;
  if (table == nullptr) return out;
  int last = table->Len() - 1;
  while (last > 0 && blankSpellEntry(table, last)) --last;

  for (int n = 1; n <= last; ++n) {
    const std::string name = table->EntryName(n);
    const std::vector<std::int32_t> c = table->EntryParams(n);
    if (c.size() < kReadCells) {
      return errs::fail(
          gofmt::sprintf("data: spell %d %q carries %d parameter(s); slots 0 to %d are read", n,
                         name, c.size(), kReadCells - 1));
    }
    if (c[1] < 0) {
      return errs::fail(
          gofmt::sprintf("data: spell %d %q: mana cost %d is negative", n, name, c[1]));
    }
    Spell s;
    s.Name = name;
    s.Complication = exact::clamp<std::int32_t>(c[0], 0, 255);
    s.ManaCost = c[1];
    s.School = c[2];
    s.TargetsUnit = c[4] == 1;
    s.Delivery = atLeastZero(c[5]);
    s.MaxRange = atLeastZero(c[6]);
    s.EffectSpeed = atLeastZero(c[7]);
    s.Area = c[8] != 1;
    s.Distribution = byteClamp(c[8]);
    s.Radius = byteClamp(c[9]);
    s.AreaDuration = atLeastZero(c[11]);
    s.SpellDuration = atLeastZero(c[14]);
    s.DamageMin = atLeastZero(c[16]);
    s.DamageMax = atLeastZero(c[17]);
    s.Defensive = c[18] == 1;
    const std::vector<std::string> texts = table->EntryStrings(n);
    if (!texts.empty()) s.Effects = texts[0];
    s.Effect = parseSpellEffect(s.Effects);
    std::tie(s.Damaging, s.Restorative) = ClassifySpell(n, s.DamageMin, s.DamageMax);
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace vellmark::data
