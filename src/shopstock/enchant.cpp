#include <cmath>

#include "exact/exact.h"
#include "shopstock/enchant.h"

namespace vellmark::shopstock {

namespace {

std::optional<std::int32_t> cellAt(const Params* table, int row, int column) {
  if (!table || row < 0 || row >= table->Len() || column < 0) return std::nullopt;
  const std::vector<std::int32_t> cells = table->EntryParams(row);
  if (static_cast<std::size_t>(column) >= cells.size()) return std::nullopt;
  return cells[static_cast<std::size_t>(column)];
}

std::size_t cellCount(const Params* table, int row) {
  if (!table || row < 0 || row >= table->Len()) return 0;
  return table->EntryParams(row).size();
}

}  // namespace

const EnchantSettings& FirstGameEnchant() {
  static const EnchantSettings s{
      {1, 13, 14, 20, 11}, {20, 11}, 100, 10, {false, 6, true, 9'999'999, 20, 0}, false};
  return s;
}

const EnchantSettings& SecondGameEnchant() {
  static const EnchantSettings s{{1, 10, 11, 18, 26, 5, 16},          {18, 26}, 100, 10,
                                 {true, 6, false, 19'999'999, 20, 0}, true};
  return s;
}

Enchant MakeEnchant(const EnchantSettings& settings, const Params* magic, const Params* spells,
                    bool replace) {
  Enchant e;
  e.Magic = magic;
  e.Spells = spells;
  e.MageSpells = settings.MageSpells;
  e.FighterSpells = settings.FighterSpells;
  e.MagePriceFactor = settings.MagePriceFactor;
  e.FighterPriceFactor = settings.FighterPriceFactor;
  e.Pricing = settings.Pricing;
  e.ClampPower = settings.ClampPower;
  e.Replace = replace;
  return e;
}

int Enchant::usableBy(int kind) const {
  if (cellCount(Magic, kind) <= 3) return 3;
  return *cellAt(Magic, kind, 3);
}

std::int64_t Enchant::castPoints(const Effect& effect) const {
  const std::int64_t power = exact::wrapInt16(effect.Operand >> 16);
  const std::int64_t cost = cellAt(Magic, 41, 0).value_or(0);
  return power * cost;
}

std::optional<int> Enchant::pick(bool fighter, int part, Source& source) const {
  if (!Magic || part < 1 || part > 12) return std::nullopt;
  const int column = (fighter ? 4 : 16) + (part - 1);
  const int rows = Magic->Len();
  std::int64_t total = 0;
  for (int k = 1; k < rows; ++k) {
    if (auto c = cellAt(Magic, k, column)) total = *c;
  }
  if (total <= 0) return std::nullopt;
  for (int tries = 0; tries < 99; ++tries) {
    const std::int64_t e = source.Intn(total) + 1;
    std::int64_t prev = 0;
    for (int k = 1; k < rows; ++k) {
      const std::int64_t cur = cellAt(Magic, k, column).value_or(static_cast<std::int32_t>(prev));
      if (prev < e && e <= cur) return k;
      prev = cur;
    }
  }
  return std::nullopt;
}

std::optional<Drawn> Enchant::Ordinary(int kind, std::int64_t budget, std::int32_t left,
                                       Source& source) const {
  if (!Magic || kind < 0 || kind >= Magic->Len() || budget <= 0 || left <= 0) return std::nullopt;
  const std::vector<std::int32_t> row = Magic->EntryParams(kind);
  if (row.size() < 3) return std::nullopt;
  const std::int32_t cost = row[0];
  if (cost <= 0) return std::nullopt;
  const double x = static_cast<double>(budget) / static_cast<double>(std::int64_t{left} * 50) - 1.0;
  if (x <= 0) return std::nullopt;
  const std::int64_t by_level = static_cast<std::uint32_t>(left) / static_cast<std::uint32_t>(cost);
  const std::int64_t by_price =
      wholePart((70.0 / static_cast<double>(cost)) * (std::log(x) / std::log(1.5)));
  const std::int64_t cap = std::min({by_level, by_price, std::int64_t{row[2]}});
  if (row[1] > cap || cap <= 0) return std::nullopt;
  const std::int64_t r = source.Intn(cap) + 1;
  const std::int64_t value = std::max<std::int64_t>(r, row[1]);
  Drawn d;
  if (kind >= 44 && kind <= 48) {
    const std::int64_t m = std::min<std::int64_t>(cap, 255);
    const std::int64_t low = source.Intn(m) + 1;
    const std::int64_t half = m / 2;
    if (half <= 0) return std::nullopt;
    const std::int64_t high = source.Intn(half) + 1;
    d.effect = {static_cast<std::uint8_t>(kind), 0, exact::wrapUint32(high * 256 + low)};
    d.points = cost * (low + high);
    return d;
  }
  d.effect = {static_cast<std::uint8_t>(kind), 0, exact::wrapUint32(value)};
  d.points = cost * value;
  return d;
}

std::optional<Drawn> Enchant::Cast(bool fighter_list, std::int64_t budget, std::int32_t left,
                                   Source& source) const {
  const std::vector<std::uint16_t>& list = fighter_list ? FighterSpells : MageSpells;
  if (list.empty()) return std::nullopt;
  const int spell = list[static_cast<std::size_t>(
      std::clamp<std::int64_t>(source.Intn(static_cast<std::int64_t>(list.size())), 0,
                               static_cast<std::int64_t>(list.size()) - 1))];
  if (cellCount(Spells, spell) <= 20) return std::nullopt;
  const std::int32_t g = *cellAt(Spells, spell, 20);
  if (g <= 0) return std::nullopt;
  const double x = static_cast<double>(budget) / (static_cast<double>(g) * 10.0);
  if (x <= 1) return std::nullopt;
  const std::int64_t y =
      std::min<std::int64_t>(wholePart(30.0 * (std::pow(1.2, std::log2(x)) - 1.0)), 100);
  const std::int64_t limit = ClampPower ? std::min<std::int64_t>(left, y) : y;
  if (limit <= 0) return std::nullopt;
  const std::int64_t h = source.Intn(limit) + 1;
  Drawn d;
  d.effect = {41, 0, exact::wrapUint32(h * 65536 + spell)};
  d.points = 0;
  d.price = SpellPrice(g, static_cast<std::int32_t>(h));
  return d;
}

std::optional<std::vector<Effect>> Enchant::Apply(const EnchantTarget& t, Source* source) const {
  if (!Magic || !source) return std::nullopt;
  std::vector<Effect> effects;
  std::vector<std::int64_t> points;
  std::int32_t left = t.Level;
  auto recompute = [&] {
    std::int64_t sum = 0;
    for (std::int64_t p : points) sum = exact::addWrap64(sum, p);
    left = exact::wrapInt32(std::int64_t{t.Level} - sum);
  };
  auto current_price = [&]() -> std::int64_t {
    if (effects.empty()) return t.Price;
    return EffectsPrice(t.Price, effects, t.Wear, Magic, Spells, Pricing);
  };
  auto draw = [&](bool cast_mode) -> std::optional<Drawn> {
    const std::int64_t price = current_price();
    const std::int64_t budget = 2 * std::int64_t{t.Limit} - price;
    if (cast_mode) {
      const std::int64_t cast_budget = std::min(100 * price, budget);
      for (int tries = 1; tries <= 100; ++tries) {
        if (auto d = Cast(false, cast_budget, left, *source)) {
          // The hundredth success comes too late: its draws are spent all the same.
          if (tries < 100) return d;
          return std::nullopt;
        }
      }
      return std::nullopt;
    }
    const auto kind = pick(t.Fighter, t.Part, *source);
    if (!kind) return std::nullopt;
    if (*kind == 41) {
      const std::int64_t factor = t.Fighter ? FighterPriceFactor : MagePriceFactor;
      return Cast(t.Fighter, price * factor, left, *source);
    }
    return Ordinary(*kind, budget, left, *source);
  };
  auto add = [&](Drawn d) {
    if ((t.Wear & Pricing.PointWear) != 0 && d.effect.Kind == 41) d.points = castPoints(d.effect);
    const int u = usableBy(d.effect.Kind);
    bool fits = true;
    if (u != 3) {
      for (const Effect& e : effects) {
        if ((u & usableBy(e.Kind)) == 0) fits = false;
      }
    }
    if (fits) {
      bool replaced = false;
      if (Replace) {
        for (std::size_t i = 0; i < effects.size(); ++i) {
          if (effects[i].Kind == d.effect.Kind) {
            effects[i].Operand = d.effect.Operand;
            points[i] = d.points;
            replaced = true;
            break;
          }
        }
      }
      if (!replaced) {
        effects.push_back(d.effect);
        points.push_back(d.points);
      }
    }
    recompute();
  };

  auto first = draw(t.Caster);
  if (!first) return std::nullopt;
  const bool first_cast = first->effect.Kind == 41;
  add(*first);
  if (first_cast) return effects;
  for (int chance : {50, 25}) {
    if (source->Intn(101) >= chance) continue;
    auto more = draw(false);
    if (!more || more->effect.Kind == 41) return effects;
    add(*more);
  }
  return effects;
}

}  // namespace vellmark::shopstock
