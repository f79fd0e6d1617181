// Enchantment and prices: one to three magic effects drawn for an item within its level's
// budget of points and the shelf's price limit, and the price of an item's effects.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "data/tables.h"
#include "shopitem/instance.h"
#include "shopstock/source.h"

namespace vellmark::shopstock {

using Effect = shopitem::ItemEffect;

// The enchantment and spell tables are read through their cells; absent tables are null.
using Params = data::Collection;

struct EffectPricing {
  bool FixedPrice = false;     // an effect of kind 1 is the item's whole price
  std::uint8_t PointWear = 0;  // wear bits of items whose casts are priced by points
  bool SignedPower = false;    // a cast's power is read as signed 16-bit
  std::int64_t Cap = 0;        // the highest price; 0 or less means none
  int SpellColumn = 0;         // the spell table cell that prices a cast
  int MagicColumn = 0;         // the enchantment table cell that prices a point
};

struct EnchantTarget {
  std::int32_t Price = 0;  // the bare item's price
  std::int32_t Level = 0;  // the budget of points
  std::int32_t Limit = 0;  // the shelf's price limit
  int Part = 0;            // equipment slot, 1 to 12
  bool Fighter = false;
  bool Caster = false;    // a mage's weapon: its first effect is always a cast
  std::uint8_t Wear = 0;  // 1 weapon, 2 shield, 4 armour
};

// One drawn effect: the effect, the points it uses and its price.
struct Drawn {
  Effect effect;
  std::int64_t points = 0;
  std::int64_t price = 0;
};

struct Enchant {
  const Params* Magic = nullptr;
  const Params* Spells = nullptr;
  std::vector<std::uint16_t> MageSpells;
  std::vector<std::uint16_t> FighterSpells;
  int MagePriceFactor = 0;
  int FighterPriceFactor = 0;
  EffectPricing Pricing;
  bool ClampPower = false;
  bool Replace = false;

  // The effects drawn for the item; nothing when no effect could be drawn.
  std::optional<std::vector<Effect>> Apply(const EnchantTarget& target, Source* source) const;

  // The steps of Apply.
  std::optional<int> pick(bool fighter, int part, Source& source) const;
  std::optional<Drawn> Ordinary(int kind, std::int64_t budget, std::int32_t left,
                                Source& source) const;
  std::optional<Drawn> Cast(bool fighter_list, std::int64_t budget, std::int32_t left,
                            Source& source) const;
  int usableBy(int kind) const;
  // A cast on shields and armour uses points: its power times cost of row 41.
  std::int64_t castPoints(const Effect& effect) const;
};

// The two games' settings.
struct EnchantSettings {
  std::vector<std::uint16_t> MageSpells;
  std::vector<std::uint16_t> FighterSpells;
  int MagePriceFactor = 0;
  int FighterPriceFactor = 0;
  EffectPricing Pricing;
  bool ClampPower = false;
};
const EnchantSettings& FirstGameEnchant();
const EnchantSettings& SecondGameEnchant();

// An enchanter over the tables with a game's settings. The second game always replaces; the
// first game's shop passes its profile's Repeat.
Enchant MakeEnchant(const EnchantSettings& settings, const Params* magic, const Params* spells,
                    bool replace);

// The integer part of 2^(ln(1 + power/30) / ln 1.2) x 10 x weight.
std::int64_t SpellPrice(std::int32_t weight, std::int32_t power);
// The price of points: 50 x (1.5^(points/70) + 1) x points, at most cap when cap > 0.
std::int64_t PointsMarkup(std::int64_t points, std::int64_t cap);
// The price of an item of price base with these effects.
std::int64_t EffectsPrice(std::int64_t base, std::span<const Effect> effects, std::uint8_t wear,
                          const Params* magic, const Params* spells, const EffectPricing& pricing);

// The integer part of a double, saturated at the ends of 64 bits and 0 for NaN: prices from
// absurd table values stay ordered instead of wrapping.
std::int64_t wholePart(double v);

}  // namespace vellmark::shopstock
