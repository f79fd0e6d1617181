#include "mapload/modspells.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "base/edition.h"
#include "data/spellpresentation.h"
#include "data/table.h"
#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "mapload/spellbooks.h"
#include "sim/spellformula.h"
#include "sim/tables.h"

namespace vellmark::mapload {
namespace {

constexpr std::string_view kNoSpellTable = "the game has no spell table";

std::string blanked(std::string_view name) {
  std::string s(name);
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

// The rule of spell `index` as the mission's table holds it, with its arm.
sim::SpellRule ruleOf(const data::Table* table, const data::Spell& spell, std::size_t index) {
  std::vector<sim::SpellRule> one = spellRules(std::span(&spell, 1));
  one[0].ID = static_cast<std::uint16_t>(index + 1);
  if (table != nullptr && table->SpellArms) SecondGameSpellArms(one);
  return one[0];
}

// The arm of spell `index`: its catalogue arm in the second game, else its own number.
std::uint16_t armOf(const data::Table* table, std::size_t index) {
  std::vector<sim::SpellRule> one(1);
  one[0].ID = static_cast<std::uint16_t>(index + 1);
  if (table != nullptr && table->SpellArms) SecondGameSpellArms(one);
  return sim::ArmID(one[0]);
}

// v × Num ÷ Den, the quotient toward zero, clamped to lo .. hi. The product of a 32-bit value
// and a 64-bit numerator fits 128 bits.
std::int32_t scaled(std::int64_t v, const mod::SpellRatio& r, std::int32_t lo, std::int32_t hi) {
  if (r.Den < 1) return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, lo, hi));
  const __int128 q = static_cast<__int128>(v) * r.Num / r.Den;
  return static_cast<std::int32_t>(std::clamp<__int128>(q, lo, hi));
}

Result<std::vector<data::Spell>> tableSpells(const data::Table* table) {
  return data::LoadSpells(table != nullptr ? table->Spells : nullptr);
}

bool anyTable(const mod::SpellRow& r) {
  return r.Power.Set || r.DamageFactor.Set || r.RangeBonus.Set || r.DurationFactor.Set ||
         r.Magnitude.Set;
}

}  // namespace

rules::SpellGame SpellGameOf(const data::Table* table) {
  if (table == nullptr || table->Edition == nullptr) return 0;
  // A name the presentations do not know plays as the first game.
  const data::SpellPresentation* p = data::SpellPresentationFor(table->Edition->Spells);
  return p != nullptr ? p->Game : 0;
}

int modSpellIndex(std::span<const data::Spell> spells, std::string_view name) {
  const std::string want = blanked(name);
  for (std::size_t i = 0; i < spells.size(); ++i) {
    if (!spells[i].Name.empty() && spells[i].Name == want) return static_cast<int>(i);
  }
  return -1;
}

std::optional<std::uint16_t> ModSpellNumber(const data::Table* table, std::string_view name) {
  if (table == nullptr) return std::nullopt;
  auto spells = tableSpells(table);
  if (!spells) return std::nullopt;
  const int i = modSpellIndex(*spells, name);
  if (i < 0) return std::nullopt;
  return static_cast<std::uint16_t>(i + 1);
}

SpellRefusal modSpellFormulaRefusal(rules::SpellGame game, const data::Spell& spell,
                                    const sim::SpellRule& rule, const mod::SpellRow& row) {
  const char* name = spell.Name.c_str();
  const bool no_pair = spell.DamageMin < 1 && spell.DamageMax < 1;
  if (row.DamageFactor.Set && no_pair) {
    return {row.DamageFactor.Line,
            gofmt::sprintf(
                "%s has no damage or healing pair, so damage_factor does not apply to it", name)};
  }
  if (row.RangeBonus.Set && spell.MaxRange == 0 && !(row.Range.Set && row.Range.Val != 0)) {
    return {row.RangeBonus.Line,
            gofmt::sprintf("%s has range 0, so range_bonus does not apply to it", name)};
  }
  const sim::SpellArm& arm = sim::armRow(sim::ArmID(rule));
  if (row.DurationFactor.Set && !sim::DurationTableRule(game, rule)) {
    if (arm.lastingDuration) {
      return {row.DurationFactor.Line,
              gofmt::sprintf("%s draws its duration from 0 up to a ceiling of power in this game, "
                             "so duration_factor does not apply to it",
                             name)};
    }
    return {row.DurationFactor.Line,
            gofmt::sprintf(
                "%s has no power-scaled duration, so duration_factor does not apply to it", name)};
  }
  if (row.Magnitude.Set && !arm.formulaMagnitude) {
    return {row.Magnitude.Line,
            gofmt::sprintf("%s has no power-scaled magnitude, so magnitude does not apply to it",
                           name)};
  }
  return {};
}

SpellRefusal ModSpellRefusal(const data::Table* table, const mod::SpellRow& row) {
  auto spells = tableSpells(table);
  if (table == nullptr || !spells || spells->empty()) {
    return {row.Line, std::string(kNoSpellTable)};
  }
  const int index = modSpellIndex(*spells, row.Target);
  if (index < 0) {
    return {row.Line, gofmt::sprintf("spell %q is not a row of the spell table", row.Target)};
  }
  const auto at = static_cast<std::size_t>(index);
  const data::Spell& spell = (*spells)[at];
  const char* name = spell.Name.c_str();
  if (table->SpellArms && row.DamageMax.Set && row.DamageMax.Val > kSecondGameDamageCeiling) {
    return {row.DamageMax.Line,
            gofmt::sprintf("%s damage.max is %d, outside the second game's 0..255", name,
                           row.DamageMax.Val)};
  }
  if (row.DamageMax.Set && spell.DamageMin < 1 && spell.DamageMax < 1) {
    return {row.DamageMax.Line, gofmt::sprintf("%s has no damage or healing pair to edit", name)};
  }
  if (row.Effect) {
    std::string kind = row.Effect->Kind;
    if (kind.empty()) kind = data::SpellEffectKindName(spell.Effect.Kind);
    if (kind.empty()) kind = "none";
    if (kind != "none" && row.Effect->Mode.empty() &&
        data::SpellEffectModeName(spell.Effect.Mode).empty()) {
      return {
          row.Effect->Line,
          gofmt::sprintf("%s has no effect mode to keep; give effect.mode with effect.kind", name)};
    }
  }
  const sim::SpellRule rule = ruleOf(table, spell, at);
  const auto [damaging, heals] =
      data::ClassifySpell(sim::ArmID(rule), spell.DamageMin, spell.DamageMax);
  if (row.HealHostile.Set && !heals) {
    return {row.HealHostile.Line,
            gofmt::sprintf("%s does not heal, so heal_hostile does not apply to it", name)};
  }
  if (row.SelfCast.Set && !damaging) {
    return {row.SelfCast.Line,
            gofmt::sprintf("%s does not damage, so self_cast does not apply to it", name)};
  }
  if (row.AreaHits.Set && !spell.Area) {
    return {row.AreaHits.Line,
            gofmt::sprintf("%s is not an area spell, so area_hits does not apply to it", name)};
  }
  if (row.Rays.Set && !sim::armRow(sim::ArmID(rule)).prismatic) {
    return {row.Rays.Line,
            gofmt::sprintf("%s does not fire rays, so rays does not apply to it", name)};
  }
  return modSpellFormulaRefusal(SpellGameOf(table), spell, rule, row);
}

void applyModSpells(const data::Table* table, std::vector<data::Spell>& spells, int damage_ceiling,
                    const mod::SpellData& data) {
  if (data.Rows.empty() && data.Global.Globals().empty()) return;
  struct Marks {
    bool mana = false, range = false, radius = false, duration = false, area = false,
         damage = false, effect = false;
  };
  std::vector<Marks> marks(spells.size());
  for (const mod::SpellRow& row : data.Rows) {
    const int index = modSpellIndex(spells, row.Target);
    if (index < 0) continue;
    data::Spell& s = spells[static_cast<std::size_t>(index)];
    Marks& m = marks[static_cast<std::size_t>(index)];
    if (row.Mana.Set) s.ManaCost = row.Mana.Val, m.mana = true;
    if (row.Range.Set) s.MaxRange = row.Range.Val, m.range = true;
    if (row.Radius.Set) s.Radius = exact::wrapUint8(row.Radius.Val), m.radius = true;
    if (row.Duration.Set) s.SpellDuration = row.Duration.Val, m.duration = true;
    if (row.AreaLife.Set) s.AreaDuration = row.AreaLife.Val, m.area = true;
    if (row.DamageMax.Set) {
      s.DamageMin = row.DamageMin.Val;
      s.DamageMax = row.DamageMax.Val;
      m.damage = true;
    }
    if (row.Effect) {
      const mod::SpellEffectEdit& e = *row.Effect;
      if (!e.Kind.empty()) s.Effect.Kind = data::SpellEffectKindNamed(e.Kind);
      if (!e.Mode.empty()) s.Effect.Mode = data::SpellEffectModeNamed(e.Mode);
      if (e.Magnitude.Set) s.Effect.Magnitude = e.Magnitude.Val;
      if (e.Duration.Set) {
        s.Effect.Duration = exact::wrapUint16(e.Duration.Val);
        m.effect = true;
      }
    }
  }

  const mod::SpellGlobal& g = data.Global;
  for (std::size_t i = 0; i < spells.size(); ++i) {
    data::Spell& s = spells[i];
    const Marks& m = marks[i];
    const std::uint16_t arm = armOf(table, i);
    const bool restorative = data::ClassifySpell(arm, s.DamageMin, s.DamageMax).second;
    if (g.Mana.Set && !m.mana) s.ManaCost = scaled(s.ManaCost, g.Mana, 0, 32767);
    if (g.Range.Set && !m.range) s.MaxRange = scaled(s.MaxRange, g.Range, 0, 255);
    if (g.Radius.Set && !m.radius) {
      s.Radius = static_cast<std::uint8_t>(scaled(s.Radius, g.Radius, 0, 255));
    }
    if (g.Duration.Set) {
      if (!m.duration) s.SpellDuration = scaled(s.SpellDuration, g.Duration, 0, 4095);
      if (!m.area) s.AreaDuration = scaled(s.AreaDuration, g.Duration, 0, 4000);
      if (!m.effect) {
        s.Effect.Duration =
            static_cast<std::uint16_t>(scaled(s.Effect.Duration, g.Duration, 0, 4095));
      }
    }
    const mod::SpellRatio& damage = restorative ? g.Heal : g.Damage;
    if (!m.damage && (s.DamageMin > 0 || s.DamageMax > 0) && damage.Set) {
      s.DamageMin = scaled(s.DamageMin, damage, 0, damage_ceiling);
      s.DamageMax = scaled(s.DamageMax, damage, 0, damage_ceiling);
    }
    std::tie(s.Damaging, s.Restorative) = data::ClassifySpell(arm, s.DamageMin, s.DamageMax);
  }
}

void applyModSpellTargets(std::vector<sim::SpellRule>& rules, std::span<const data::Spell> spells,
                          const mod::SpellData& data) {
  constexpr std::uint8_t kHitsAll = 0, kHitsNotOwn = 1, kHitsHostile = 2;
  for (const mod::SpellRow& row : data.Rows) {
    const int index = modSpellIndex(spells, row.Target);
    if (index < 0 || static_cast<std::size_t>(index) >= rules.size()) continue;
    sim::SpellRule& r = rules[static_cast<std::size_t>(index)];
    r.HealHostile = row.HealHostile.Set && row.HealHostile.Val && r.Restorative;
    r.SelfCast = row.SelfCast.Set && row.SelfCast.Val && r.Damaging;
    if (row.Rays.Set && sim::armRow(sim::ArmID(r)).prismatic) {
      r.Rays = exact::wrapUint8(row.Rays.Val);
      r.Radius = 0;
    }
    if (row.AreaHits.Set && r.Area) {
      r.AreaHits = row.AreaHits.Val == "hostile"   ? kHitsHostile
                   : row.AreaHits.Val == "not_own" ? kHitsNotOwn
                                                   : kHitsAll;
    }
  }
}

SpellFormulaTables SpellFormulas(const data::Table* table, const mod::SpellData& data) {
  SpellFormulaTables out;
  const mod::SpellGlobal& g = data.Global;
  const std::array<const mod::SpellTable*, 4> globals = {&g.Power, &g.DamageFactor, &g.RangeBonus,
                                                         &g.DurationFactor};
  for (std::size_t f = 0; f < globals.size(); ++f) {
    if (globals[f]->Set) out.Set.Global[f] = globals[f]->Vals;
  }
  if (std::none_of(data.Rows.begin(), data.Rows.end(), anyTable)) return out;
  auto spells = tableSpells(table);
  if (!spells || spells->empty()) {
    out.Fault = Error(std::string(kNoSpellTable));
    return out;
  }
  for (const mod::SpellRow& row : data.Rows) {
    const int index = modSpellIndex(*spells, row.Target);
    const int n = index + 1;
    if (index < 0 || n >= rules::kSpellTableRows) continue;
    const std::array<const mod::SpellTable*, rules::kSpellFormulas> lists = {
        &row.Power, &row.DamageFactor, &row.RangeBonus, &row.DurationFactor, &row.Magnitude};
    for (std::size_t f = 0; f < lists.size(); ++f) {
      if (lists[f]->Set) out.Set.Spell[f][static_cast<std::size_t>(n)] = lists[f]->Vals;
    }
  }
  return out;
}

ModSpellCatalogue ModSpellProfile(const data::Table* table, const mod::SpellData& data) {
  ModSpellCatalogue out{.Profile = data::GameProfile(SpellGameOf(table))};
  std::vector<data::SpellEdit> edits;
  std::vector<const mod::SpellRow*> rows;
  for (const mod::SpellRow& row : data.Rows) {
    if (!row.Off.Set && !row.BookPosition.Set) continue;
    edits.push_back({.Name = row.Target,
                     .Off = row.Off.Set && row.Off.Val,
                     .On = row.Off.Set && !row.Off.Val,
                     .Position = row.BookPosition.Set ? row.BookPosition.Val : 0});
    rows.push_back(&row);
  }
  const mod::SpellInt& size = data.Global.BookSize;
  if (edits.empty() && !size.Set) return out;
  auto edited = out.Profile.Edited(size.Set ? size.Val : 0, edits);
  if (edited) {
    out.Profile = std::move(*edited);
    return out;
  }
  const auto* refused = edited.error().as<data::SpellEditError>();
  if (refused != nullptr && refused->Edit >= 0 &&
      static_cast<std::size_t>(refused->Edit) < rows.size()) {
    out.Refused = *rows[static_cast<std::size_t>(refused->Edit)];
    out.Refused.Line =
        out.Refused.BookPosition.Set ? out.Refused.BookPosition.Line : out.Refused.Off.Line;
    out.Message = refused->Msg;
    return out;
  }
  out.Refused.Mod = data.Global.BookSizeMod;
  out.Refused.File = data.Global.BookSizeFile;
  out.Refused.Line = size.Line;
  out.Message = edited.error().message();
  return out;
}

data::SpellGameProfile SpellGameProfileOf(const data::Table* table) {
  if (table == nullptr || table->Mods == nullptr) return ModSpellProfile(table, {}).Profile;
  return ModSpellProfile(table, table->Mods->Spells).Profile;
}

}  // namespace vellmark::mapload
