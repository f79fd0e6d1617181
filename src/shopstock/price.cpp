#include <cmath>
#include <limits>

#include "exact/exact.h"
#include "shopstock/enchant.h"

namespace vellmark::shopstock {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

std::int64_t addSat(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kMax : kMin;
  return r;
}

std::int64_t subSat(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? kMax : kMin;
  return r;
}

std::int64_t mulSat(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? kMin : kMax;
  return r;
}

// The cell of a row, when the table has the row and the row the cell.
std::optional<std::int32_t> cellOf(const Params* table, int row, int column) {
  if (!table || row < 0 || row >= table->Len() || column < 0) return std::nullopt;
  const std::vector<std::int32_t> cells = table->EntryParams(row);
  if (static_cast<std::size_t>(column) >= cells.size()) return std::nullopt;
  return cells[static_cast<std::size_t>(column)];
}

// The power of a cast, the high 16 bits; nothing for a negative signed power.
std::optional<std::int64_t> castPower(const Effect& e, bool signed_power) {
  const auto high = static_cast<std::uint16_t>(e.Operand >> 16);
  if (!signed_power) return high;
  const std::int16_t power = exact::wrapInt16(high);
  if (power < 0) return std::nullopt;
  return power;
}

}  // namespace

std::int64_t wholePart(double v) {
  if (std::isnan(v)) return 0;
  if (auto t = exact::truncate<std::int64_t>(v)) return *t;
  return v > 0 ? kMax : kMin;
}

std::int64_t SpellPrice(std::int32_t weight, std::int32_t power) {
  const double doublings = std::log(1.0 + static_cast<double>(power) / 30.0) / std::log(1.2);
  const double scale = std::pow(2.0, doublings);
  return wholePart(scale * (10.0 * static_cast<double>(weight)));
}

std::int64_t PointsMarkup(std::int64_t points, std::int64_t cap) {
  if (points <= 0) return 0;
  const double p = static_cast<double>(points);
  const double m = 50.0 * ((std::pow(1.5, p / 70.0) + 1.0) * p);
  if (cap > 0 && m >= static_cast<double>(cap)) return cap;
  return wholePart(m);
}

std::int64_t EffectsPrice(std::int64_t base, std::span<const Effect> effects, std::uint8_t wear,
                          const Params* magic, const Params* spells, const EffectPricing& pricing) {
  std::int64_t added = 0;
  std::int64_t spell_prices = 0;
  std::int64_t points = 0;
  for (const Effect& e : effects) {
    const std::int64_t v = (e.Mode == 0 || e.Mode == 8)
                               ? std::int64_t{exact::wrapInt32(e.Operand)}
                               : std::int64_t{exact::wrapInt16(e.Operand & 0xFFFF)};
    if (e.Kind == 1) {
      if (pricing.FixedPrice) {
        const std::int64_t whole = exact::wrapInt32(e.Operand);
        return pricing.Cap > 0 && pricing.Cap <= whole ? pricing.Cap : whole;
      }
      added = addSat(added, v);
      continue;
    }
    if (e.Kind == 41 && (wear & pricing.PointWear) == 0) {
      const auto w = cellOf(spells, static_cast<int>(e.Operand & 0xFFFF), pricing.SpellColumn);
      if (!w || *w <= 0) continue;
      const auto power = castPower(e, pricing.SignedPower);
      if (!power) continue;
      spell_prices = addSat(spell_prices, SpellPrice(*w, static_cast<std::int32_t>(*power)));
      continue;
    }
    const auto w = cellOf(magic, e.Kind, pricing.MagicColumn);
    if (!w || *w <= 0) continue;
    std::int64_t value = v;
    if (e.Kind == 41) {
      const auto power = castPower(e, pricing.SignedPower);
      if (!power) continue;
      value = *power;
    } else if (e.Kind >= 44 && e.Kind <= 48) {
      value = (e.Operand & 0xFF) + ((e.Operand >> 8) & 0xFF);
    }
    points = addSat(points, mulSat(value, *w));
  }
  std::int64_t total = addSat(addSat(base, added), spell_prices);
  if (points > 0) {
    const std::int64_t cap =
        pricing.Cap > 0 && total < 0 ? subSat(pricing.Cap, total) : pricing.Cap;
    total = addSat(total, PointsMarkup(points, cap));
  }
  if (pricing.Cap > 0 && total >= pricing.Cap) return pricing.Cap;
  return std::max<std::int64_t>(total, std::numeric_limits<std::int32_t>::min());
}

}  // namespace vellmark::shopstock
