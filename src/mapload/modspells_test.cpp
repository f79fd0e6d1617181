#include "mapload/modspells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "base/edition.h"
#include "data/table.h"
#include "gameid/gameid.h"
#include "mapload/spellbooks.h"
#include "mod/terrain.h"
#include "sim/spellformula.h"
#include "sim/tables.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

// The first spell number (the first game's arm) whose arm row answers `has`.
template <class Has>
int firstArm(Has has) {
  for (int n = 1; n <= 28; ++n) {
    if (has(sim::armRow(static_cast<std::uint16_t>(n)))) return n;
  }
  ADD_FAILURE() << "no arm row fits";
  return 1;
}
int prismaticArm() {
  return firstArm([](const sim::SpellArm& a) { return a.prismatic; });
}
int plainArm() {
  return firstArm([](const sim::SpellArm& a) {
    return !a.prismatic && !a.formulaMagnitude && !a.lastingDuration && !a.heals;
  });
}

// `rows` spells dealing 10 to 20 at range 5 for mana 10, durations 500. Spell 1 "Fire Arrow"
// deals 4000 to 5000 with a timed speed effect; spell 2 "Ball" is an area spell of radius 3;
// spell 3 "Ward" has no damage, no range and no effect; spell 6 "Heal" is the first game's
// healing spell.
data::Table modTable(int rows, bool second, mod::SpellData spells = {}) {
  testkit::DataBinBuilder bin;
  for (int n = 1; n <= rows; ++n) {
    testkit::SpellCells c{.mana = 10,
                          .range = 5,
                          .areaDuration = 500,
                          .duration = 500,
                          .damageMin = 10,
                          .damageMax = 20};
    std::string name = "Spell " + std::to_string(n);
    std::vector<std::string> effect;
    if (n == 1) {
      name = "Fire Arrow";
      c.damageMin = 4000;
      c.damageMax = 5000;
      effect = {"speed = 5 : duration 5"};
    } else if (n == 2) {
      name = "Ball";
      c.distribution = 3;
      c.radius = 3;
    } else if (n == 3) {
      name = "Ward";
      c.damageMin = c.damageMax = c.range = 0;
    } else if (n == 6) {
      name = "Heal";
    }
    bin.row(testkit::kSpells,
            {.name = name, .params = testkit::SpellRowCells(c), .strings = effect});
  }
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  data::Table t = made ? std::move(*made) : data::Table{};
  auto edition = std::make_shared<base::Edition>();
  edition->Spells = gameid::Name(second ? gameid::GameId::kes2 : gameid::GameId::kes1);
  t.Edition = edition;
  t.SpellArms = second;
  auto mods = std::make_shared<mod::Data>();
  mods->Spells = std::move(spells);
  t.Mods = mods;
  return t;
}

std::vector<data::Spell> spellsOf(const data::Table& t) {
  auto s = data::LoadSpells(t.Spells);
  EXPECT_TRUE(s) << s.error().message();
  return s ? *s : std::vector<data::Spell>{};
}

mod::SpellRatio ratio(std::int64_t num, std::int64_t den) {
  return {.Set = true, .Num = num, .Den = den, .Line = 1};
}
mod::SpellInt set(std::int32_t v, int line = 0) {
  return {.Set = true, .Val = v, .Line = line};
}

TEST(ModSpells, FindingASpell) {
  const data::Table t = modTable(3, false);
  const std::vector<data::Spell> spells = spellsOf(t);
  EXPECT_EQ(modSpellIndex(spells, "Fire_Arrow"), 0);
  EXPECT_EQ(modSpellIndex(spells, "Fire Arrow"), 0);
  EXPECT_EQ(modSpellIndex(spells, "fire_arrow"), -1);
  EXPECT_EQ(modSpellIndex(spells, "Ward"), 2);
  std::vector<data::Spell> unnamed = spells;
  unnamed[0].Name.clear();
  EXPECT_EQ(modSpellIndex(unnamed, ""), -1);
  EXPECT_EQ(ModSpellNumber(&t, "Ball"), 2);
  EXPECT_EQ(ModSpellNumber(&t, "Frost"), std::nullopt);
  EXPECT_EQ(ModSpellNumber(nullptr, "Ball"), std::nullopt);
}

TEST(ModSpells, RowsAndGlobalRatios) {
  struct Case {
    const char* name;
    bool second;
    mod::SpellData data;
    int spell;  // 1-based
    std::function<void(const data::Spell&)> check;
  };
  mod::SpellData two_rows;
  two_rows.Rows = {{.Target = "Ball", .Mana = set(40)}, {.Target = "Ball", .Mana = set(70)}};
  two_rows.Global.Mana = ratio(2, 1);
  mod::SpellData damage;
  damage.Global.Damage = ratio(3, 2);
  mod::SpellData heal;
  heal.Global.Heal = ratio(1, 2);
  mod::SpellData longer;
  longer.Global.Duration = ratio(10, 1);
  mod::SpellData huge;
  huge.Global.Mana = ratio(std::numeric_limits<std::int64_t>::max(), 1);
  huge.Global.Range = ratio(-3, 1);
  huge.Global.Radius = ratio(7, 2);
  mod::SpellData effect;
  effect.Rows = {
      {.Target = "Ward",
       .Effect =
           mod::SpellEffectEdit{
               .Kind = "Health", .Mode = "charges", .Magnitude = set(-4), .Duration = set(9)}},
      {.Target = "Fire_Arrow",
       .DamageMin = set(0),
       .DamageMax = set(0),
       .Effect = mod::SpellEffectEdit{.Kind = "warmth"}}};
  effect.Global.Duration = ratio(2, 1);

  const std::vector<Case> cases = {
      {"the later row stays and the ratio passes over it", false, two_rows, 2,
       [](const data::Spell& s) { EXPECT_EQ(s.ManaCost, 70); }},
      {"the ratio scales what no row set", false, two_rows, 4,
       [](const data::Spell& s) { EXPECT_EQ(s.ManaCost, 20); }},
      {"damage up to the first game's ceiling", false, damage, 1,
       [](const data::Spell& s) {
         EXPECT_EQ(std::pair(s.DamageMin, s.DamageMax), std::pair(6000, 6898));
       }},
      {"damage up to the second game's ceiling", true, damage, 4,
       [](const data::Spell& s) {
         EXPECT_EQ(std::pair(s.DamageMin, s.DamageMax), std::pair(15, 30));
       }},
      {"the damage ratio passes over a healing spell", false, damage, 6,
       [](const data::Spell& s) {
         EXPECT_EQ(std::pair(s.DamageMin, s.DamageMax), std::pair(10, 20));
         EXPECT_TRUE(s.Restorative);
       }},
      {"the heal ratio scales it", false, heal, 6,
       [](const data::Spell& s) {
         EXPECT_EQ(std::pair(s.DamageMin, s.DamageMax), std::pair(5, 10));
       }},
      {"a pair of 0 to 0 is not scaled", false, damage, 3,
       [](const data::Spell& s) {
         EXPECT_EQ(std::pair(s.DamageMin, s.DamageMax), std::pair(0, 0));
       }},
      {"durations to their own ceilings", false, longer, 1,
       [](const data::Spell& s) {
         EXPECT_EQ(s.AreaDuration, 4000);
         EXPECT_EQ(s.SpellDuration, 4095);
         EXPECT_EQ(s.Effect.Duration, 50);
       }},
      {"products beyond 64 bits and negative ratios clamp", false, huge, 2,
       [](const data::Spell& s) {
         EXPECT_EQ(s.ManaCost, 32767);
         EXPECT_EQ(s.MaxRange, 0);
         EXPECT_EQ(s.Radius, 10);  // 3 × 7 ÷ 2, toward zero
       }},
      {"an effect edit by names", false, effect, 3,
       [](const data::Spell& s) {
         EXPECT_EQ(s.Effect,
                   (data::SpellEffect{.Kind = 1, .Mode = 4, .Magnitude = -4, .Duration = 9}));
       }},
      {"an unknown kind sets 0; the edited pair is reclassified", false, effect, 1,
       [](const data::Spell& s) {
         EXPECT_EQ(s.Effect.Kind, 0);
         EXPECT_EQ(s.Effect.Duration, 10);  // the ratio still scales an unmarked duration
         EXPECT_FALSE(s.Damaging);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const data::Table t = modTable(8, c.second);
    std::vector<data::Spell> spells = spellsOf(t);
    applyModSpells(&t, spells, c.second ? kSecondGameDamageCeiling : kFirstGameDamageCeiling,
                   c.data);
    c.check(spells[static_cast<std::size_t>(c.spell - 1)]);
  }

  // The second game's damage pair: 100 to 200 by 3/2 stops at 255.
  const data::Table t = modTable(8, true);
  std::vector<data::Spell> spells = spellsOf(t);
  spells[3].DamageMin = 100;
  spells[3].DamageMax = 200;
  applyModSpells(&t, spells, kSecondGameDamageCeiling, damage);
  EXPECT_EQ(std::pair(spells[3].DamageMin, spells[3].DamageMax), std::pair(150, 255));

  // Nothing to apply leaves the rows as they are.
  const std::vector<data::Spell> before = spellsOf(t);
  spells = before;
  applyModSpells(&t, spells, kSecondGameDamageCeiling, {});
  EXPECT_EQ(spells, before);
}

TEST(ModSpells, SettingsOnTheRules) {
  const int prism = prismaticArm();
  const data::Table t = modTable(std::max(prism, 8), false);
  const std::vector<data::Spell> spells = spellsOf(t);
  const std::string prism_name = spells[static_cast<std::size_t>(prism - 1)].Name;
  const mod::SpellBool yes{.Set = true, .Val = true};
  mod::SpellData data;
  data.Rows = {
      {.Target = "Heal", .HealHostile = yes, .SelfCast = yes},
      {.Target = "Spell 4", .HealHostile = yes, .SelfCast = yes},
      {.Target = "Ball", .Rays = set(9), .AreaHits = {.Set = true, .Val = "hostile"}},
      {.Target = prism_name, .Rays = set(0x105), .AreaHits = {.Set = true, .Val = "not_own"}},
      {.Target = "Spell 5"},  // clears what the rules held
  };
  std::vector<sim::SpellRule> rules = spellRules(spells);
  rules[4].HealHostile = rules[4].SelfCast = true;
  applyModSpellTargets(rules, spells, data);
  EXPECT_TRUE(rules[5].HealHostile);
  EXPECT_FALSE(rules[5].SelfCast);
  EXPECT_FALSE(rules[3].HealHostile);
  EXPECT_TRUE(rules[3].SelfCast);
  EXPECT_FALSE(rules[4].HealHostile);
  EXPECT_FALSE(rules[4].SelfCast);
  EXPECT_EQ(rules[1].Rays, 0) << "Ball fires no rays";
  EXPECT_EQ(rules[1].Radius, 3);
  EXPECT_EQ(rules[1].AreaHits, 2);
  const sim::SpellRule& p = rules[static_cast<std::size_t>(prism - 1)];
  EXPECT_EQ(p.Rays, 5);
  EXPECT_EQ(p.Radius, 0);
  EXPECT_EQ(p.AreaHits, 0) << "not an area spell";

  for (auto [choice, want] : std::vector<std::pair<std::string, int>>{
           {"hostile", 2}, {"not_own", 1}, {"all", 0}, {"other", 0}}) {
    std::vector<sim::SpellRule> r = spellRules(spells);
    r[1].AreaHits = 7;
    mod::SpellData d;
    d.Rows = {{.Target = "Ball", .AreaHits = {.Set = true, .Val = choice}}};
    applyModSpellTargets(r, spells, d);
    EXPECT_EQ(r[1].AreaHits, want) << choice;
  }
}

TEST(ModSpells, RowsRefused) {
  const int prism = prismaticArm();
  const int plain = plainArm();
  const data::Table first = modTable(std::max({prism, plain, 8}), false);
  const data::Table second = modTable(8, true);
  const std::vector<data::Spell> spells = spellsOf(first);
  const std::string prism_name = spells[static_cast<std::size_t>(prism - 1)].Name;
  const std::string plain_name = spells[static_cast<std::size_t>(plain - 1)].Name;
  const mod::SpellBool yes{.Set = true, .Val = true, .Line = 7};
  data::Table no_spells = modTable(0, false);

  struct Case {
    const char* name;
    const data::Table* table;
    mod::SpellRow row;
    SpellRefusal want;
  };
  const std::vector<Case> cases = {
      {"no table", nullptr, {.Line = 3, .Target = "Ball"}, {3, "the game has no spell table"}},
      {"no spells", &no_spells, {.Line = 3, .Target = "Ball"}, {3, "the game has no spell table"}},
      {"no such spell",
       &first,
       {.Line = 3, .Target = "Frost"},
       {3, "spell \"Frost\" is not a row of the spell table"}},
      {"second game damage",
       &second,
       {.Line = 3, .Target = "Ball", .DamageMin = set(1), .DamageMax = set(300, 5)},
       {5, "Ball damage.max is 300, outside the second game's 0..255"}},
      {"first game damage",
       &first,
       {.Line = 3, .Target = "Ball", .DamageMin = set(1), .DamageMax = set(300, 5)},
       {}},
      {"no pair to edit",
       &first,
       {.Line = 3, .Target = "Ward", .DamageMax = set(3, 5)},
       {5, "Ward has no damage or healing pair to edit"}},
      {"a kind without a mode",
       &first,
       {.Line = 3, .Target = "Ward", .Effect = mod::SpellEffectEdit{.Line = 6, .Kind = "speed"}},
       {6, "Ward has no effect mode to keep; give effect.mode with effect.kind"}},
      {"a kind over a spell with a mode",
       &first,
       {.Line = 3,
        .Target = "Fire_Arrow",
        .Effect = mod::SpellEffectEdit{.Line = 6, .Kind = "health"}},
       {}},
      {"heal hostile on a damaging spell",
       &first,
       {.Line = 3, .Target = "Ball", .HealHostile = yes},
       {7, "Ball does not heal, so heal_hostile does not apply to it"}},
      {"heal hostile on the healing spell",
       &first,
       {.Line = 3, .Target = "Heal", .HealHostile = yes},
       {}},
      {"self cast on a harmless spell",
       &first,
       {.Line = 3, .Target = "Ward", .SelfCast = yes},
       {7, "Ward does not damage, so self_cast does not apply to it"}},
      {"area hits on a point spell",
       &first,
       {.Line = 3, .Target = "Heal", .AreaHits = {.Set = true, .Val = "all", .Line = 8}},
       {8, "Heal is not an area spell, so area_hits does not apply to it"}},
      {"rays without rays",
       &first,
       {.Line = 3, .Target = plain_name, .Rays = set(2, 9)},
       {9, plain_name + " does not fire rays, so rays does not apply to it"}},
      {"rays on a prismatic spell",
       &first,
       {.Line = 3, .Target = prism_name, .Rays = set(2, 9)},
       {}},
      {"damage factor without a pair",
       &first,
       {.Line = 3, .Target = "Ward", .DamageFactor = {.Set = true, .Vals = {1}, .Line = 11}},
       {11, "Ward has no damage or healing pair, so damage_factor does not apply to it"}},
      {"range bonus at range 0",
       &first,
       {.Line = 3, .Target = "Ward", .RangeBonus = {.Set = true, .Vals = {1}, .Line = 12}},
       {12, "Ward has range 0, so range_bonus does not apply to it"}},
      {"range bonus with a range the row gives",
       &first,
       {.Line = 3,
        .Target = "Ward",
        .Range = set(4),
        .RangeBonus = {.Set = true, .Vals = {1}, .Line = 12}},
       {}},
      {"duration factor without a power-scaled duration",
       &first,
       {.Line = 3, .Target = plain_name, .DurationFactor = {.Set = true, .Vals = {1}, .Line = 13}},
       {13, plain_name + " has no power-scaled duration, so duration_factor does not apply to it"}},
      {"magnitude without a power-scaled magnitude",
       &first,
       {.Line = 3, .Target = plain_name, .Magnitude = {.Set = true, .Vals = {1}, .Line = 14}},
       {14, plain_name + " has no power-scaled magnitude, so magnitude does not apply to it"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ModSpellRefusal(c.table, c.row), c.want);
  }

  // A second-game spell whose duration is drawn up to a ceiling of power takes no duration
  // table; one whose magnitude scales with power takes a magnitude table.
  const data::Table wide = modTable(29, true);
  const std::vector<data::Spell> wide_spells = spellsOf(wide);
  const std::vector<sim::SpellRule> rules = SpellRules(&wide);
  const auto drawn = std::ranges::find_if(rules, [](const sim::SpellRule& r) {
    return sim::armRowOf(r).lastingDuration && !sim::DurationTableRule(1, r);
  });
  ASSERT_NE(drawn, rules.end());
  const std::string drawn_name = wide_spells[drawn->ID - 1u].Name;
  EXPECT_EQ(ModSpellRefusal(&wide, {.Target = drawn_name,
                                    .DurationFactor = {.Set = true, .Vals = {1}, .Line = 4}}),
            (SpellRefusal{4, drawn_name + " draws its duration from 0 up to a ceiling of power in "
                                          "this game, so duration_factor does not apply to it"}));
  const auto scaled = std::ranges::find_if(
      rules, [](const sim::SpellRule& r) { return sim::armRowOf(r).formulaMagnitude; });
  ASSERT_NE(scaled, rules.end());
  const mod::SpellRow magnitude{.Target = wide_spells[scaled->ID - 1u].Name,
                                .Magnitude = {.Set = true, .Vals = {1}, .Line = 4}};
  EXPECT_EQ(ModSpellRefusal(&wide, magnitude), SpellRefusal{});
}

TEST(ModSpells, FormulaTables) {
  const data::Table t = modTable(30, false);
  mod::SpellData data;
  data.Global.Power = {.Set = true, .Vals = {1, 2}};
  data.Global.DurationFactor = {.Set = true, .Vals = {3}};
  data.Rows = {
      {.Target = "Ball",
       .Power = {.Set = true, .Vals = {4}},
       .Magnitude = {.Set = true, .Vals = {5}}},
      {.Target = "Ball", .Power = {.Set = true, .Vals = {6}}},
      {.Target = "Spell 29", .RangeBonus = {.Set = true, .Vals = {7}}},
      {.Target = "Spell 30", .Magnitude = {.Set = true, .Vals = {8}}},  // past the tables
      {.Target = "Frost", .Power = {.Set = true, .Vals = {9}}},
  };
  const SpellFormulaTables got = SpellFormulas(&t, data);
  EXPECT_FALSE(got.Fault);
  data::SpellFormulaSet want;
  want.Global[0] = std::vector<std::int32_t>{1, 2};
  want.Global[3] = std::vector<std::int32_t>{3};
  want.Spell[0][2] = std::vector<std::int32_t>{6};
  want.Spell[4][2] = std::vector<std::int32_t>{5};
  want.Spell[2][29] = std::vector<std::int32_t>{7};
  EXPECT_EQ(got.Set.Global, want.Global);
  EXPECT_EQ(got.Set.Spell, want.Spell);

  // Rows with lists need the spell table; the global lists are kept.
  const SpellFormulaTables none = SpellFormulas(nullptr, data);
  ASSERT_TRUE(none.Fault);
  EXPECT_EQ(none.Fault->message(), "the game has no spell table");
  EXPECT_EQ(none.Set.Global, want.Global);
  mod::SpellData globals_only;
  globals_only.Global = data.Global;
  EXPECT_FALSE(SpellFormulas(nullptr, globals_only).Fault);
}

TEST(ModSpells, CatalogueEdits) {
  const data::Table t = modTable(3, false);
  const data::SpellGameProfile base = data::GameProfile(0);

  mod::SpellData off;
  off.Rows = {{.Target = "Ball"},
              {.Target = "Fire Arrow", .Off = {.Set = true, .Val = true, .Line = 4}}};
  ModSpellCatalogue got = ModSpellProfile(&t, off);
  EXPECT_EQ(got.Message, "");
  EXPECT_EQ(got.Profile, *base.Edited(0, {{.Name = "Fire Arrow", .Off = true}}));
  EXPECT_NE(got.Profile, base);

  mod::SpellData far;
  far.Rows = off.Rows;
  far.Rows.push_back({.Mod = "m",
                      .File = "f",
                      .Line = 2,
                      .Target = "Heal",
                      .Off = {.Set = true, .Val = false, .Line = 5},
                      .BookPosition = set(99, 6)});
  got = ModSpellProfile(&t, far);
  EXPECT_EQ(got.Profile, base);
  EXPECT_EQ(got.Refused.Target, "Heal");
  EXPECT_EQ(got.Refused.Mod, "m");
  EXPECT_EQ(got.Refused.Line, 6);
  EXPECT_EQ(got.Message, "book_position of Heal is 99, outside 1..24");

  mod::SpellData size;
  size.Global.BookSize = set(99, 8);
  size.Global.BookSizeMod = "sized";
  size.Global.BookSizeFile = "spells.toml";
  got = ModSpellProfile(&t, size);
  EXPECT_EQ(got.Profile, base);
  EXPECT_EQ(got.Refused.Mod, "sized");
  EXPECT_EQ(got.Refused.File, "spells.toml");
  EXPECT_EQ(got.Refused.Line, 8);
  EXPECT_EQ(got.Refused.Target, "");
  EXPECT_EQ(got.Message, "book_size is 99, outside 1..24");

  size.Global.BookSize = set(20, 8);
  EXPECT_EQ(ModSpellProfile(&t, size).Profile.Positions, 20);
  EXPECT_EQ(ModSpellProfile(&t, {}).Profile, base);
  // The table's own mods, and the second game's catalogue.
  const data::Table sized = modTable(3, false, size);
  const data::Table second = modTable(3, true);
  EXPECT_EQ(SpellGameProfileOf(&sized).Positions, 20);
  EXPECT_EQ(SpellGameProfileOf(&second), data::GameProfile(1));
  EXPECT_EQ(SpellGameProfileOf(nullptr), base);
}

TEST(ModSpells, TheMissionSpellTableTakesTheMods) {
  mod::SpellData data;
  data.Rows = {{.Target = "Heal", .Mana = set(33), .HealHostile = {.Set = true, .Val = true}}};
  data.Global.Damage = ratio(2, 1);
  const data::Table t = modTable(8, false, data);
  const std::vector<sim::SpellRule> rules = SpellRules(&t);
  ASSERT_EQ(rules.size(), 8u);
  EXPECT_EQ(rules[5].ManaCost, 33);
  EXPECT_TRUE(rules[5].HealHostile);
  EXPECT_EQ(rules[1].DamageMax, 40);
  EXPECT_EQ(rules[0].DamageMax, kFirstGameDamageCeiling);
}

}  // namespace
}  // namespace vellmark::mapload
