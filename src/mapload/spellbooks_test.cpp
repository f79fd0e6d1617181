#include "mapload/spellbooks.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/edition.h"
#include "data/table.h"
#include "formats/zmp/map.h"
#include "gameid/gameid.h"
#include "mapload/unitblocks.h"
#include "testkit/table_builder.h"
#include "testkit/zmp_builder.h"

namespace vellmark::mapload {
namespace {

namespace zf = testkit::zmpfile;

// `rows` spells, each dealing 1 to 2, in the second game's table when `second` is set.
data::Table spellTable(int rows, bool second) {
  testkit::DataBinBuilder bin;
  for (int n = 1; n <= rows; ++n) {
    bin.row(testkit::kSpells, {.name = "Spell " + std::to_string(n),
                               .params = testkit::SpellRowCells({.mana = n,
                                                                 .range = n + 1,
                                                                 .damageMin = 1,
                                                                 .damageMax = 2,
                                                                 .defensive = n % 2 == 0})});
  }
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  data::Table t = made ? std::move(*made) : data::Table{};
  auto edition = std::make_shared<base::Edition>();
  edition->Spells = gameid::Name(second ? gameid::GameId::kes2 : gameid::GameId::kes1);
  t.Edition = edition;
  t.SpellArms = second;
  return t;
}

TEST(SpellBooks, RowsBecomeRules) {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kSpells, {.name = "Ward",
                             .params = testkit::SpellRowCells({.complication = 300,
                                                               .mana = 70000,
                                                               .school = 258,
                                                               .delivery = 2,
                                                               .range = 7,
                                                               .distribution = 3,
                                                               .radius = 2,
                                                               .areaDuration = 40,
                                                               .duration = 50,
                                                               .defensive = true}),
                             .strings = {"speed = 5 : single 5"}});
  bin.row(testkit::kSpells, {.name = "Haste",
                             .params = testkit::SpellRowCells({}),
                             .strings = {"speed = 5 : charges 5"}});
  bin.row(testkit::kSpells, {.name = "Slow",
                             .params = testkit::SpellRowCells({}),
                             .strings = {"speed = -3 : duration 5000"}});
  auto t = testkit::TableOf(std::move(bin));
  ASSERT_TRUE(t) << t.error().message();
  const std::vector<sim::SpellRule> rules = SpellRules(&*t);
  ASSERT_EQ(rules.size(), 3u);

  const sim::SpellRule& ward = rules[0];
  EXPECT_EQ(ward.ID, 1);
  EXPECT_EQ(ward.Complication, 255);  // the row's value is clamped to a byte when read
  EXPECT_EQ(ward.ManaCost, 70000);
  EXPECT_EQ(ward.School, 2);  // low byte of 258
  EXPECT_EQ(ward.Delivery, 2);
  EXPECT_EQ(ward.MaxRange, 7);
  EXPECT_TRUE(ward.Area);
  EXPECT_EQ(ward.Distribution, 3);
  EXPECT_EQ(ward.Radius, 2);
  EXPECT_EQ(ward.AreaDuration, 40);
  EXPECT_EQ(ward.SpellDuration, 50);
  EXPECT_TRUE(ward.Defensive);
  EXPECT_EQ(ward.EffectKind, 2);
  EXPECT_EQ(ward.EffectMode, 8);
  EXPECT_EQ(ward.EffectMagnitude, 5);
  EXPECT_EQ(ward.EffectDuration, 5);  // a single-use effect keeps its duration
  EXPECT_EQ(ward.Arm, 0);
  EXPECT_EQ(rules[1].ID, 2);
  EXPECT_EQ(rules[1].EffectMode, 4);
  EXPECT_EQ(rules[1].EffectDuration, 80);  // timed modes count sixteenths
  EXPECT_EQ(rules[2].EffectDuration, static_cast<std::uint16_t>(5000 * 16));

  EXPECT_TRUE(SpellRules(nullptr).empty());
  // A row that does not load leaves the mission without spells; the checked form says why.
  testkit::DataBinBuilder broken;
  broken.row(testkit::kSpells, {.name = "Short", .params = {1, 2}});
  auto b = testkit::TableOf(std::move(broken));
  ASSERT_TRUE(b) << b.error().message();
  EXPECT_TRUE(SpellRules(&*b).empty());
  EXPECT_FALSE(CheckedSpellRules(&*b));
}

TEST(SpellBooks, SecondGameArms) {
  const data::Table first = spellTable(30, false);
  const data::Table second = spellTable(30, true);
  const std::vector<sim::SpellRule> a = SpellRules(&first);
  const std::vector<sim::SpellRule> b = SpellRules(&second);
  ASSERT_EQ(a.size(), 30u);
  ASSERT_EQ(b.size(), 30u);
  struct Case {
    int id;
    std::int32_t arm;  // second game
    bool damaging_first, restorative_first;
    bool damaging_second, restorative_second;
  };
  const std::vector<Case> cases = {
      {1, 1, true, false, true, false},
      {6, 8, false, true, true, false},     // the healing spell of the first game
      {11, 14, false, false, true, false},  // the draining spell of the first game
      {24, 6, true, false, false, true},    // heals through its arm in the second game
      {5, 65535, true, false, true, false},
      {30, 65535, true, false, true, false},  // past the catalogue's 29 entries
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const sim::SpellRule& x = a[static_cast<std::size_t>(c.id - 1)];
    const sim::SpellRule& y = b[static_cast<std::size_t>(c.id - 1)];
    EXPECT_EQ(x.Arm, 0);
    EXPECT_EQ(y.Arm, c.arm);
    EXPECT_EQ(std::pair(x.Damaging, x.Restorative),
              std::pair(c.damaging_first, c.restorative_first));
    EXPECT_EQ(std::pair(y.Damaging, y.Restorative),
              std::pair(c.damaging_second, c.restorative_second));
  }
}

TEST(SpellBooks, BuiltRulesServeEveryCopy) {
  data::Table t = spellTable(3, false);
  BuildSpellRules(t);
  const std::vector<sim::SpellRule> built = SpellRules(&t);
  ASSERT_EQ(built.size(), 3u);
  data::Table copy = t;
  copy.Spells = nullptr;  // the rows are no longer read
  EXPECT_EQ(SpellRules(&copy), built);
  copy.builtSpellRules.reset();
  EXPECT_TRUE(SpellRules(&copy).empty());
  // Building again reads the rows anew.
  BuildSpellRules(copy);
  EXPECT_TRUE(SpellRules(&copy).empty());
}

// A map whose enchantment records give unit 7 the spells 29, 3 and 2 (3 twice), and unit 8
// spell 4.
zmp::Map enchantedMap(int game) {
  zf::MapLayout layout = zf::basicMap(game);
  layout.markers = std::vector<zf::Bytes>{
      zf::markerRecord({.a = 8, .b = 7, .spell_raw = 29}),
      zf::markerRecord({.a = 8, .b = 7, .spell_raw = 3}),
      zf::markerRecord({.a = 8, .b = 8, .spell_raw = 4}),
      zf::markerRecord({.a = 8, .b = 7, .spell_raw = 2}),
      zf::markerRecord({.a = 8, .b = 7, .spell_raw = 3}),
  };
  const auto bytes = zf::build(layout);
  auto map = game == 1 ? zmp::OpenKES2(bytes) : zmp::Open(bytes);
  EXPECT_TRUE(map) << map.error().message();
  return map ? std::move(*map) : zmp::Map{};
}

TEST(SpellBooks, MapSpellsForAPlacedUnit) {
  struct Case {
    const char* name;
    bool second;
    std::uint8_t state;
    std::uint32_t known;
    std::uint16_t unit;
    std::uint8_t want_state;
    std::uint32_t want_known;
    bool beyond;  // spell 29 in the beyond slot
  };
  const std::uint32_t b2 = 1u << 2, b3 = 1u << 3, b29 = 1u << 29, b5 = 1u << 5;
  const std::vector<Case> cases = {
      {"no book and no spells: a fresh book", false, 0, 0, 7, 2, b2 | b3, false},
      {"the second game's book holds spell 29", true, 0, 0, 7, 2, b2 | b3 | b29, true},
      {"a held book keeps its state", false, 3, b5, 7, 3, b2 | b3 | b5, false},
      {"a book of another state is replaced", false, 1, b5, 7, 2, b2 | b3 | b5, false},
      {"known by bits only", true, 0, b5, 7, 0, b2 | b3 | b5 | b29, false},
      {"no records for the unit", false, 0, 0, 9, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const data::Table t = spellTable(30, c.second);
    const zmp::Map map = enchantedMap(c.second ? 1 : 0);
    SpawnBlock block;
    block.Book.State = c.state;
    block.KnownSpells = c.known;
    giveMapSpells(block, &map, c.unit, &t);
    EXPECT_EQ(block.Book.State, c.want_state);
    EXPECT_EQ(block.KnownSpells, c.want_known);
    if (c.want_state == 0) {
      EXPECT_EQ(block.Book.Slots, sim::Spellbook{}.Slots);
      continue;
    }
    // Spell n's slot holds its range (n + 1) and mana (n); others stay empty.
    EXPECT_EQ(block.Book.Slots[2], (sim::BookSlot{.Range = 4, .Defensive = 0, .ManaCost = 3}));
    EXPECT_EQ(block.Book.Slots[1], (sim::BookSlot{.Range = 3, .Defensive = 1, .ManaCost = 2}));
    EXPECT_EQ(block.Book.Slots[3], sim::BookSlot{});
    EXPECT_EQ(block.Book.Beyond != sim::BookSlot{}, c.beyond);
  }
}

}  // namespace
}  // namespace vellmark::mapload
