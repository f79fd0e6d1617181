#include "mapload/spellbooks.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include "data/table.h"
#include "exact/exact.h"
#include "formats/zmp/map.h"
#include "mapload/modspells.h"
#include "mapload/unitblocks.h"
#include "mod/terrain.h"
#include "sim/spellarms.h"

namespace vellmark::mapload {

Result<std::vector<sim::SpellRule>> CheckedSpellRules(const data::Table* table) {
  if (table == nullptr) return std::vector<sim::SpellRule>{};
  if (table->builtSpellRules) return *table->builtSpellRules;
  VM_TRY(std::vector<data::Spell> spells, data::LoadSpells(table->Spells));
  const mod::SpellData* mods = table->Mods != nullptr ? &table->Mods->Spells : nullptr;
  if (mods != nullptr) {
    applyModSpells(table, spells,
                   table->SpellArms ? kSecondGameDamageCeiling : kFirstGameDamageCeiling, *mods);
  }
  std::vector<sim::SpellRule> rules = spellRules(spells);
  if (table->SpellArms) SecondGameSpellArms(rules);
  if (mods != nullptr) applyModSpellTargets(rules, spells, *mods);
  return rules;
}

std::vector<sim::SpellRule> SpellRules(const data::Table* table) {
  auto rules = CheckedSpellRules(table);
  return rules ? std::move(*rules) : std::vector<sim::SpellRule>{};
}

void BuildSpellRules(data::Table& table) {
  table.builtSpellRules.reset();
  table.builtSpellRules = std::make_shared<const std::vector<sim::SpellRule>>(SpellRules(&table));
}

std::vector<sim::SpellRule> spellRules(std::span<const data::Spell> spells) {
  // Effect modes with any of the duration, continuous or charges bits count their duration
  // in sixteenths.
  constexpr std::uint8_t kTimedModes = 0x07;
  std::vector<sim::SpellRule> out;
  out.reserve(spells.size());
  for (std::size_t i = 0; i < spells.size(); ++i) {
    const data::Spell& s = spells[i];
    sim::SpellRule r;
    r.ID = static_cast<std::uint16_t>(i + 1);
    r.Delivery = exact::wrapUint8(s.Delivery);
    r.EffectSpeed = s.EffectSpeed;
    r.Complication = exact::wrapUint8(s.Complication);
    r.ManaCost = s.ManaCost;
    r.School = exact::wrapUint8(s.School);
    r.MaxRange = exact::wrapUint8(s.MaxRange);
    r.DamageMin = s.DamageMin;
    r.DamageMax = s.DamageMax;
    r.TargetsUnit = s.TargetsUnit;
    r.Damaging = s.Damaging;
    r.Defensive = s.Defensive;
    r.Restorative = s.Restorative;
    r.Area = s.Area;
    r.Distribution = s.Distribution;
    r.Radius = s.Radius;
    r.AreaDuration = s.AreaDuration;
    r.SpellDuration = s.SpellDuration;
    r.EffectKind = s.Effect.Kind;
    r.EffectMode = s.Effect.Mode;
    r.EffectMagnitude = s.Effect.Magnitude;
    r.EffectDuration = s.Effect.Duration;
    if ((s.Effect.Mode & kTimedModes) != 0) {
      r.EffectDuration = exact::wrapUint16(std::int64_t{s.Effect.Duration} * 16);
    }
    out.push_back(r);
  }
  return out;
}

void SecondGameSpellArms(std::vector<sim::SpellRule>& rules) {
  sim::AssignSecondGameArms(rules);
  for (sim::SpellRule& r : rules) {
    std::tie(r.Damaging, r.Restorative) = data::ClassifySpell(r.Arm, r.DamageMin, r.DamageMax);
  }
}

void giveMapSpells(SpawnBlock& block, const zmp::Map* map, std::uint16_t unit_id,
                   const data::Table* table) {
  if (map == nullptr) return;
  // Keys come in ascending order.
  const auto records = map->UnitSpellRecords(unit_id);
  if (records.empty()) return;
  const std::vector<sim::SpellRule> rules = SpellRules(table);
  const int limit = BookSpellLimit(table);
  for (const auto& [spell, indices] : records) {
    const int n = spell;
    if (block.Book.State != 0 || block.KnownSpells == 0) {
      if (block.Book.State != 2 && block.Book.State != 3) block.Book = sim::Spellbook{.State = 2};
      insertBookSpell(&block.Book, &block.KnownSpells, n, rules, limit);
    } else if (n >= 1 && n <= std::min(limit, 29)) {
      block.KnownSpells |= std::uint32_t{1} << n;
    }
  }
}

}  // namespace vellmark::mapload
