#include "mapload/unitblocks.h"

#include <gtest/gtest.h>

#include "base/edition.h"
#include "data/heroes.h"
#include "data/npccatalogue.h"
#include "data/table.h"
#include "formats/reg/reg.h"
#include "sim/world.h"
#include "testkit/npcreg_builder.h"
#include "testkit/table_builder.h"
#include "testkit/unit_rows.h"
#include "testkit/zmp_builder.h"

namespace vellmark::mapload {
namespace {

namespace zf = testkit::zmpfile;

// "Wolf" (face 2, server 700): body 90, health 100, speed 7, turn 12, scan 6, to-hit 40,
// a first resistance wider than a byte, and a water domain. "Digger" (face 4, server 701)
// keeps the defaults. "Guard NPC" and "Adept" (a caster) are persons of type 3, "Rider" of
// type 19, "Helmed" of type 6 wearing a helm.
data::Table blockTable(std::uint8_t keys) {
  testkit::DataBinBuilder bin;
  std::vector<std::int32_t> wolf = testkit::UnitRowCells(40, 2, 700);
  wolf[0] = 90;
  wolf[4] = 100;
  wolf[8] = 7;
  wolf[9] = 12;
  wolf[10] = 6;
  wolf[14] = 40;
  wolf[24] = 0x1FF;
  wolf[32] = 3;
  bin.row(testkit::kUnits, {.name = "Wolf", .params = wolf});
  bin.row(testkit::kUnits, {.name = "Digger", .params = testkit::UnitRowCells(40, 4, 701)});
  bin.row(testkit::kHumans, {.name = "Guard NPC", .params = testkit::HumanRowCells(3, 201)});
  bin.row(testkit::kHumans, {.name = "Rider", .params = testkit::HumanRowCells(19, 202)});
  std::vector<std::int32_t> adept = testkit::HumanRowCells(3, 203);
  adept[5] = 40;
  bin.row(testkit::kHumans, {.name = "Adept", .params = adept});
  testkit::ItemRows(bin);
  bin.row(
      testkit::kHumans,
      {.name = "Helmed", .params = testkit::HumanRowCells(6, 205), .strings = {"", "", "Helm"}});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  data::Table t = made ? std::move(*made) : data::Table{};
  t.UnitKeys = keys;
  return t;
}

// The placements of a map of the game, read back from its bytes.
std::vector<zmp::Unit> placed(int game, const std::vector<zf::Bytes>& records) {
  zf::MapLayout layout = zf::basicMap(game, 32, 32);
  layout.units = records;
  const zf::Bytes bytes = zf::build(layout);
  auto map = game == 0 ? zmp::Open(bytes) : zmp::OpenKES2(bytes);
  EXPECT_TRUE(map) << map.error().message();
  return map ? map->Units : std::vector<zmp::Unit>{};
}

TEST(UnitBlocks, CreatureRowsOfEitherGame) {
  struct Case {
    const char* name;
    int game;
    zf::Bytes record;
    std::int32_t cls;
  };
  const std::vector<Case> cases = {
      {"class keys", 0, zf::unitRecord1({.class_id = 40, .class_sub = 2}), 40},
      {"server keys", 1, zf::unitRecord2({.class_id = 5, .server_id = 700}), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const data::Table t = blockTable(static_cast<std::uint8_t>(c.game));
    const std::vector<zmp::Unit> units = placed(c.game, {c.record});
    ASSERT_EQ(units.size(), 1u);
    WornList override_worn{};
    override_worn[0].Code = 0x1234;
    auto b = blockFor(&t, 3, override_worn, units[0]);
    ASSERT_TRUE(b) << b.error().message();
    EXPECT_EQ(b->Class, c.cls);
    EXPECT_EQ(b->TypeID, 40);
    EXPECT_EQ(b->MaxHP, 150);  // the hardest difficulty's health
    EXPECT_FALSE(b->HasHP);
    EXPECT_EQ(b->Capacity, 300);  // whatever the row's body
    EXPECT_TRUE(b->NativeBasis.BodyKnown);
    EXPECT_EQ(b->NativeBasis.Body, 90);
    EXPECT_EQ(b->NativeBasis.BaseKnown, 0x3FFFFFu);
    EXPECT_EQ(b->NativeBasis.DefenceKnown, 1u << 16);
    EXPECT_TRUE(b->NativeBasis.ModifierPresent);
    EXPECT_EQ(b->NativeBasis.ModifierKnown, ~std::uint64_t{0});
    EXPECT_EQ(b->Speed, 7);
    EXPECT_EQ(b->RotationSpeed, 12);
    EXPECT_EQ(b->ScanRange, 6);
    EXPECT_EQ(b->Domain, 2);
    EXPECT_EQ(b->Skill[0], 40);
    EXPECT_EQ(b->Resistance[0], 0xFF);
    EXPECT_EQ(b->Combat.Values.ToHit, 90);  // 40 and the hardest difficulty's 50
    EXPECT_EQ(b->Combat.Reach, 1);
    // The override is for persons: the creature keeps its own worn items.
    EXPECT_EQ(b->Worn, WornList{});
    EXPECT_FALSE(b->Humanoid);
  }
}

TEST(UnitBlocks, AuthoredStatsOverlayTheRow) {
  const data::Table t = blockTable(0);
  const std::vector<zmp::Unit> units = placed(
      0, {zf::unitRecord1({.class_id = 40, .class_sub = 2, .body = 50, .mind = 9, .sight = 3}),
          zf::unitRecord1({.class_id = 40, .class_sub = 4, .reaction = 11, .speed = 13})});
  ASSERT_EQ(units.size(), 2u);
  auto wolf = blockFor(&t, 2, std::nullopt, units[0]);
  ASSERT_TRUE(wolf) << wolf.error().message();
  EXPECT_EQ(wolf->NativeBasis.Body, 50);
  EXPECT_EQ(wolf->Mind, 9);
  EXPECT_EQ(wolf->ScanRange, 3);
  EXPECT_EQ(wolf->Speed, 7);  // no authored speed
  EXPECT_EQ(wolf->Reaction, 30);

  // The digger works: its skills beyond the first are 30, and its first stays 0 as the row
  // leaves to-hit unset.
  auto digger = blockFor(&t, 2, std::nullopt, units[1]);
  ASSERT_TRUE(digger) << digger.error().message();
  EXPECT_EQ(digger->Skill, (std::array<std::int32_t, 6>{0, 30, 30, 30, 30, 30}));
  EXPECT_EQ(digger->Reaction, 11);
  EXPECT_EQ(digger->Speed, 13);
  EXPECT_EQ(digger->NativeBasis.Body, 30);
  EXPECT_EQ(digger->Mind, 20);
}

TEST(UnitBlocks, PlacementsWithoutARowTakeTheDefaults) {
  struct Case {
    const char* name;
    int game;
    zf::Bytes record;
    std::int32_t cls;
    std::int32_t speed;
    std::uint8_t scan;
    std::int32_t reaction;
    std::uint16_t body;
  };
  const std::vector<Case> cases = {
      {"no class row", 0, zf::unitRecord1({.class_id = 9}), 9, 10, 5, 30, 0},
      {"authored stats", 0,
       zf::unitRecord1({.class_id = 9, .body = 44, .reaction = 15, .speed = 12, .sight = 8}), 9, 12,
       8, 15, 44},
      {"no server row", 1, zf::unitRecord2({.class_id = 7, .server_id = 999}), 7, 10, 5, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const data::Table t = blockTable(static_cast<std::uint8_t>(c.game));
    const std::vector<zmp::Unit> units = placed(c.game, {c.record});
    ASSERT_EQ(units.size(), 1u);
    for (const data::Table* table : {&t, static_cast<const data::Table*>(nullptr)}) {
      auto b = blockFor(table, 2, std::nullopt, units[0]);
      ASSERT_TRUE(b) << b.error().message();
      EXPECT_EQ(b->Class, c.cls);
      EXPECT_EQ(b->MaxHP, 100);
      EXPECT_EQ(b->Speed, c.speed);
      EXPECT_EQ(b->ScanRange, c.scan);
      EXPECT_EQ(b->Reaction, c.reaction);
      EXPECT_EQ(b->NativeBasis.Body, c.body);
      EXPECT_EQ(b->NativeBasis.BodyKnown, c.body != 0);
      EXPECT_EQ(b->RotationSpeed, 16);
      EXPECT_EQ(b->Capacity, 300);
      EXPECT_EQ(b->Mind, 20);
      EXPECT_EQ(b->HealthRegenPeriod, 100);
      EXPECT_EQ(b->ManaRegenPeriod, 50);
      EXPECT_EQ(b->DyingTime, 8);
      EXPECT_EQ(b->Combat.Reach, 1);
      EXPECT_EQ(b->Combat.AttackChargeTime, 8);
      EXPECT_EQ(b->Combat.AttackRelaxTime, 4);
      EXPECT_EQ(b->TypeID, 0);
      EXPECT_EQ(b->TokenSize, 0);
    }
  }
}

TEST(UnitBlocks, RefusalsOfTheRows) {
  const data::Table t = blockTable(0);
  const std::vector<zmp::Unit> units = placed(
      0, {zf::unitRecord1({.class_id = 40, .class_sub = 2}), zf::unitRecord1({.class_id = 9})});
  ASSERT_EQ(units.size(), 2u);
  auto creature = blockFor(&t, 4, std::nullopt, units[0]);
  ASSERT_FALSE(creature);
  EXPECT_EQ(creature.error().message(), "mapload: difficulty 4 is not 1, 2 or 3");
  // A placement with no row reads no difficulty.
  EXPECT_TRUE(blockFor(&t, 4, std::nullopt, units[1]));
}

TEST(UnitBlocks, PersonRows) {
  const data::Table t1 = blockTable(0);
  const std::vector<zmp::Unit> units =
      placed(0, {zf::unitRecord1({.class_id = 3}), zf::unitRecord1({.class_id = 3, .body = 45}),
                 zf::unitRecord1({.class_id = 19}), zf::unitRecord1({.class_id = 3, .speed = 13}),
                 zf::unitRecord1({.class_id = 7, .def_id = 203}),
                 zf::unitRecord1({.class_id = 7, .def_id = 203, .mind = 45})});
  ASSERT_EQ(units.size(), 6u);
  std::vector<SpawnBlock> b;
  for (const zmp::Unit& u : units) {
    auto made = blockFor(&t1, 2, std::nullopt, u);
    ASSERT_TRUE(made) << made.error().message();
    b.push_back(std::move(*made));
  }
  const SpawnBlock& guard = b[0];
  EXPECT_EQ(guard.Class, 3);
  EXPECT_EQ(guard.TypeID, 3);
  EXPECT_FALSE(guard.GainsXP);
  EXPECT_TRUE(guard.Humanoid);
  EXPECT_TRUE(guard.HasHP);
  EXPECT_EQ(guard.NativeClass, (sim::NativeClass{.Present = true, .Fighter = true}));
  EXPECT_TRUE(guard.SuppressCorpseLoot);  // the row's name holds "NPC"
  EXPECT_GT(guard.MaxHP, 0);
  EXPECT_EQ(guard.HP, guard.MaxHP);  // nothing authored: full health
  EXPECT_EQ(guard.MaxMana, 0);       // a fighter
  EXPECT_EQ(guard.NativeBasis.Body, 40);
  EXPECT_EQ(guard.HealthRegenPeriod, 100);
  EXPECT_EQ(guard.ManaRegenPeriod, 50);

  // An authored body raises the maximum but the unit starts at the row's own maximum.
  const SpawnBlock& strong = b[1];
  EXPECT_EQ(strong.NativeBasis.Body, 45);
  EXPECT_GT(strong.MaxHP, guard.MaxHP);
  EXPECT_EQ(strong.HP, guard.MaxHP);

  // A mounted person moves 10 faster than the same row of another type, while the turning
  // speed of either follows the speed its derivation gives, not the row's turning speed of 40.
  const SpawnBlock& rider = b[2];
  EXPECT_FALSE(rider.SuppressCorpseLoot);
  EXPECT_EQ(rider.Speed, guard.Speed + 10);
  for (auto [block, row] : {std::pair{&guard, 1}, std::pair{&rider, 2}}) {
    auto def = data::NewHumanDef("", t1.Humans->EntryParams(row));
    ASSERT_TRUE(def);
    const data::Profile profile{.Fighter = true, .Rider = row == 2};
    const data::Derived derived = data::DerivedWithLoadout(*def, profile, {});
    EXPECT_NE(derived.Speed, 40);
    EXPECT_EQ(block->RotationSpeed, derived.Speed);
  }
  // An authored speed sets both the speed and the turning speed.
  EXPECT_EQ(b[3].Speed, 13);
  EXPECT_EQ(b[3].RotationSpeed, 13);

  // Through the server number the class is the row's type; a caster starts with full mana,
  // and with an authored mind keeps the mana of the row's own maximum.
  const SpawnBlock& adept = b[4];
  EXPECT_EQ(adept.Class, 3);
  EXPECT_EQ(adept.NativeClass, (sim::NativeClass{.Present = true, .Fighter = false}));
  EXPECT_GT(adept.MaxMana, 0);
  EXPECT_EQ(adept.Mana, adept.MaxMana);
  EXPECT_EQ(adept.HP, adept.MaxHP);
  const SpawnBlock& wise = b[5];
  EXPECT_EQ(wise.Mind, 45);
  EXPECT_EQ(wise.Mana, adept.MaxMana);

  // Worn armour folds into the derivation.
  const std::vector<zmp::Unit> helmed = placed(0, {zf::unitRecord1({.class_id = 6})});
  ASSERT_EQ(helmed.size(), 1u);
  auto helm = blockFor(&t1, 2, std::nullopt, helmed[0]);
  ASSERT_TRUE(helm) << helm.error().message();
  EXPECT_EQ(helm->Combat.Values.Defence, guard.Combat.Values.Defence + 3);
  EXPECT_NE(helm->Worn, WornList{});

  // The second game keys the same person by its server number.
  const data::Table t2 = blockTable(1);
  const std::vector<zmp::Unit> second =
      placed(1, {zf::unitRecord2({.class_id = 8, .flags = 16, .server_id = 202})});
  ASSERT_EQ(second.size(), 1u);
  WornList worn{};
  worn[4].Code = 0x0203;
  auto hired = blockFor(&t2, 2, worn, second[0]);
  ASSERT_TRUE(hired) << hired.error().message();
  EXPECT_EQ(hired->Class, 19);
  EXPECT_EQ(hired->Speed, rider.Speed);
  EXPECT_EQ(hired->Worn, worn);  // the override replaces the row's worn items
}

// Placed heroes take the party's figures: 33 a male fighter, one more for a woman, two more
// for a caster, and never the mounted speed of their row's type.
TEST(UnitBlocks, HeroFigures) {
  testkit::DataBinBuilder bin;
  const auto row = [](int type, int server, int sex, int mana) {
    std::vector<std::int32_t> p = testkit::HumanRowCells(type, server);
    p[18] = sex;
    p[5] = mana;
    return p;
  };
  bin.row(testkit::kHumans, {.name = "Caster", .params = row(3, 301, 1, 40)});
  bin.row(testkit::kHumans, {.name = "Blade", .params = row(3, 302, 1, 0)});
  bin.row(testkit::kHumans, {.name = "Lancer", .params = row(19, 303, 0, 0)});
  auto made = testkit::TableOf(std::move(bin));
  ASSERT_TRUE(made) << made.error().message();
  data::Table t = std::move(*made);
  testkit::NpcReg npcs;
  npcs.npc(11, {.data_bin_id = 301, .flags = "Hero"});
  npcs.npc(12, {.data_bin_id = 302, .flags = "Hero"});
  npcs.npc(13, {.data_bin_id = 303, .flags = "Hero"});
  npcs.npc(14, {.data_bin_id = 303});
  const auto bytes = npcs.bytes();
  auto reg = reg::Parse(bytes);
  ASSERT_TRUE(reg) << reg.error().message();
  t.NPC = data::LoadNPCCatalog(&*reg).Placement();

  struct Case {
    std::uint16_t npc;
    std::int32_t type;
    bool gains_xp;
    std::int32_t speed;
  };
  const std::vector<Case> cases = {
      {11, 36, true, 5},
      {12, 34, true, 5},
      {13, 33, true, 5},
      {14, 19, false, 15},  // not a hero: the row's own mounted figure
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.npc);
    const std::vector<zmp::Unit> units =
        placed(0, {zf::unitRecord1({.class_id = 2, .class_sub = c.npc, .flags = 1})});
    ASSERT_EQ(units.size(), 1u);
    auto b = blockFor(&t, 2, std::nullopt, units[0]);
    ASSERT_TRUE(b) << b.error().message();
    EXPECT_EQ(b->Class, 2);
    EXPECT_EQ(b->TypeID, c.type);
    EXPECT_EQ(b->GainsXP, c.gains_xp);
    EXPECT_EQ(b->Speed, c.speed);
  }
}

TEST(UnitBlocks, CreatureRowBooks) {
  // Rules for spells 1 to 29, except that rule 3 is out of place.
  std::vector<sim::SpellRule> rules(29);
  for (std::size_t i = 0; i < rules.size(); ++i) {
    rules[i].ID = static_cast<std::uint16_t>(i + 1);
    rules[i].MaxRange = static_cast<std::uint8_t>(i + 10);
    rules[i].ManaCost = 0x10000 + static_cast<std::int32_t>(i);
    rules[i].Defensive = i == 1;
  }
  rules[2].ID = 9;
  const auto row = [](std::vector<std::int32_t> spells) {
    std::vector<std::int32_t> p(48, -1);
    p.insert(p.end(), spells.begin(), spells.end());
    return p;
  };
  struct Case {
    const char* name;
    std::vector<std::int32_t> params;
    int limit;
    std::int32_t type;
    std::uint8_t state;
    std::uint32_t known;
    std::array<sim::CreatureSpell, 3> creature;
  };
  const std::vector<Case> cases = {
      {"no spells", row({}), 28, 40, 0, 0, {}},
      {"a caster type", row({0, 50}), 28, 71, 2, 0, {}},
      {"pairs",
       row({2, 50, 1, 10, 5}),
       28,
       40,
       2,
       0b100110,
       {{{.ID = 2, .Threshold = 16350}, {.ID = 1, .Threshold = 3270}, {}}}},
      {"unknown and out of place", row({40, 50, 3, 10, 0, 1}), 28, 40, 2, 0, {}},
      {"the beyond slot of the second game",
       row({29, 100}),
       29,
       40,
       2,
       1u << 29,
       {{{.ID = 29, .Threshold = 32700}, {}, {}}}},
      {"no beyond slot in the first game", row({29, 100}), 28, 40, 2, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UnitBook b = unitSpellbook(c.params, rules, c.limit, c.type);
    EXPECT_EQ(b.Book.State, c.state);
    EXPECT_EQ(b.Known, c.known);
    EXPECT_EQ(b.CreatureSpells, c.creature);
  }
  const UnitBook b = unitSpellbook(row({2, 50, 29, 1}), rules, 29, 40);
  EXPECT_EQ(b.Book.Slots[1], (sim::BookSlot{.Range = 11, .Defensive = 1, .ManaCost = 1}));
  EXPECT_EQ(b.Book.Beyond, (sim::BookSlot{.Range = 38, .Defensive = 0, .ManaCost = 28}));
  EXPECT_EQ(b.Book.Slots[0], sim::BookSlot{});
}

TEST(UnitBlocks, CreatureBooksAddSpellsAndSkills) {
  std::vector<sim::SpellRule> rules(29);
  for (std::size_t i = 0; i < rules.size(); ++i) rules[i].ID = static_cast<std::uint16_t>(i + 1);
  const auto bits = [](std::vector<int> spells) {
    std::uint32_t b = 0;
    for (int n : spells) b |= std::uint32_t{1} << n;
    return b;
  };
  CreatureBooks cells;
  cells.PowerCell = 3;
  cells.KnownCell = 5;
  const std::vector<std::int32_t> celled = {0,  0,  0,  44, 0, (1 << 4) | (1 << 6),
                                            11, 12, 13, 14, 15};
  struct Case {
    const char* name;
    const CreatureBooks* books;
    std::int32_t type, face;
    std::vector<std::int32_t> params;
    std::uint32_t known;
    std::array<std::int32_t, 6> skills;
  };
  const std::array<std::int32_t, 6> start = {7, 1, 1, 1, 1, 1};
  const std::vector<Case> cases = {
      {"a row of the type and face",
       &DefaultCreatureBooks(),
       71,
       2,
       {},
       bits({1, 2, 3, 13, 11, 27}),
       {7, 50, 60, 50, 1, 20}},
      {"a row for any face",
       &DefaultCreatureBooks(),
       72,
       9,
       {},
       bits({1, 2, 8, 11, 14, 17, 20}),
       {7, 99, 99, 99, 20, 1}},
      {"no row", &DefaultCreatureBooks(), 71, 9, {}, bits({1}), start},
      {"power and known cells", &cells, 40, 1, celled, bits({4, 6}), {7, 11, 12, 13, 14, 15}},
      {"an unset known cell",
       &cells,
       40,
       1,
       {0, 0, 0, 44, 0, -1, 11},
       bits({1}),
       {7, 44, 44, 44, 44, 44}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Spellbook book{.State = 2};
    std::uint32_t known = 0;
    insertBookSpell(&book, &known, 1, rules, 28);
    std::array<std::int32_t, 6> skills = start;
    c.books->add(c.type, c.face, c.params, rules, 28, &known, &book, &skills);
    EXPECT_EQ(known, c.known);
    EXPECT_EQ(skills, c.skills);
    EXPECT_EQ(book.State, 2);
  }

  // A placed creature of a book row takes its skills; without the mission's spell rules no
  // spell enters its book.
  testkit::DataBinBuilder bin;
  bin.row(testkit::kUnits, {.name = "Shaman", .params = [] {
                              std::vector<std::int32_t> p = testkit::UnitRowCells(40, 2, 710);
                              p[29] = 71;
                              return p;
                            }()});
  auto made = testkit::TableOf(std::move(bin));
  ASSERT_TRUE(made) << made.error().message();
  const std::vector<zmp::Unit> units =
      placed(0, {zf::unitRecord1({.class_id = 71, .class_sub = 2})});
  ASSERT_EQ(units.size(), 1u);
  auto shaman = blockFor(&*made, 2, std::nullopt, units[0]);
  ASSERT_TRUE(shaman) << shaman.error().message();
  EXPECT_EQ(shaman->Skill, (std::array<std::int32_t, 6>{0, 50, 60, 50, 0, 20}));
  EXPECT_EQ(shaman->KnownSpells, 0u);
  EXPECT_EQ(shaman->Book.State, 2);  // the caster type keeps a book
}

// A table's own creature books replace the first game's: their known cell marks mages and fills
// the skills of the creatures placed from those rows.
TEST(UnitBlocks, TableCreatureBooksAndMageMasks) {
  const auto cells = [](std::int32_t known) {
    std::vector<std::int32_t> p = testkit::UnitRowCells(71, 2, 710);
    p[40] = known;
    for (int i = 1; i <= 5; ++i) p[40 + i] = 10 + i;
    return p;
  };
  testkit::DataBinBuilder bin;
  bin.row(testkit::kUnits, {.name = "Shaman", .params = cells(1 << 3)});
  bin.row(testkit::kUnits, {.name = "Brute", .params = cells(0)});
  bin.row(testkit::kUnits, {.name = "Lout", .params = cells(-1)});
  bin.row(testkit::kUnits, {.name = "Stub", .params = std::vector<std::int32_t>(40, 0)});
  auto made = testkit::TableOf(std::move(bin));
  ASSERT_TRUE(made) << made.error().message();
  data::Table own = *made;
  own.CreatureBooks = std::make_shared<const CreatureBooks>(CreatureBooks{.KnownCell = 40});

  struct Case {
    const data::Table* table;
    int row;
    bool mage;
  };
  for (const Case& c : {Case{&own, 1, true}, Case{&own, 2, false}, Case{&own, 3, false},
                        Case{&own, 4, false}, Case{&own, 5, false}, Case{&own, -1, false},
                        Case{&*made, 1, false}, Case{nullptr, 1, false}}) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << (c.table == &own ? " own" : ""));
    EXPECT_EQ(UnitMaskMage(c.table, c.row), c.mage);
  }

  const std::vector<zmp::Unit> units =
      placed(0, {zf::unitRecord1({.class_id = 71, .class_sub = 2})});
  ASSERT_EQ(units.size(), 1u);
  auto shaman = blockFor(&own, 2, std::nullopt, units[0]);
  ASSERT_TRUE(shaman) << shaman.error().message();
  EXPECT_EQ(shaman->Skill, (std::array<std::int32_t, 6>{0, 11, 12, 13, 14, 15}));
  // Under the first game's books the same row is a type-71 creature of face 2.
  auto first = blockFor(&*made, 2, std::nullopt, units[0]);
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(first->Skill, (std::array<std::int32_t, 6>{0, 50, 60, 50, 0, 20}));
}

TEST(UnitBlocks, BookSpellLimits) {
  EXPECT_EQ(BookSpellLimit(nullptr), 28);
  for (auto [spells, limit] : std::vector<std::pair<std::string, int>>{
           {"kes1", 28}, {"kes2", 29}, {"", 28}, {"other", 28}}) {
    data::Table t;
    auto edition = std::make_shared<base::Edition>();
    edition->Spells = spells;
    t.Edition = edition;
    EXPECT_EQ(BookSpellLimit(&t), limit) << spells;
  }
}

TEST(UnitBlocks, MovementDomains) {
  const std::vector<std::pair<std::int32_t, std::uint8_t>> cases = {{0, 0}, {1, 0}, {2, 1},
                                                                    {3, 2}, {4, 0}, {-1, 0}};
  for (auto [type, domain] : cases) EXPECT_EQ(MovementDomain(type), domain) << type;
}

// The raised-body template is the "Ghost" row at the normal difficulty, standing for its own
// type; a world takes it when it passes the template's checks.
TEST(UnitBlocks, GhostTemplate) {
  EXPECT_EQ(ghostTemplate(nullptr), sim::GhostTemplate{});
  const data::Table no_ghost = blockTable(0);
  EXPECT_EQ(ghostTemplate(&no_ghost), sim::GhostTemplate{});

  testkit::DataBinBuilder bin;
  bin.row(testkit::kUnits, {.name = "Wolf", .params = testkit::UnitRowCells(40, 2, 700)});
  std::vector<std::int32_t> ghost = testkit::UnitRowCells(40, 1, 0);
  ghost[4] = 60;
  bin.row(testkit::kUnits, {.name = "Ghost", .params = ghost});
  auto t = testkit::TableOf(std::move(bin));
  ASSERT_TRUE(t) << t.error().message();
  const sim::GhostTemplate g = ghostTemplate(&*t);
  EXPECT_EQ(g.Class, 40);
  EXPECT_EQ(g.TypeID, 40);
  EXPECT_TRUE(g.Raisable());
  EXPECT_EQ(g.MaxHP, 60);  // no difficulty scaling
  EXPECT_EQ(g.HP, 60);
  EXPECT_EQ(g.Capacity, 300);
  EXPECT_EQ(g.NativeTraining, sim::NativeTraining{});

  sim::WorldSetup setup;
  setup.Ghost = g;
  auto w = sim::NewStructuredWorld(1, 8, 8, 0, {}, nullptr, setup);
  ASSERT_TRUE(w) << w.error().message();
  EXPECT_EQ(w->ghost, g);
  setup.Ghost.Domain = 3;
  w = sim::NewStructuredWorld(1, 8, 8, 0, {}, nullptr, setup);
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().message(), "sim: ghost template: movement domain 3 is not defined");
  setup.Ghost = g;
  setup.Ghost.XPSlot = 6;
  EXPECT_FALSE(sim::NewStructuredWorld(1, 8, 8, 0, {}, nullptr, setup));
}

// A creature's death-item roll is its row's when the table draws death items, else zero.
TEST(UnitBlocks, DeathItemsFollowTheTablesDraw) {
  data::Table t = blockTable(0);
  std::vector<std::int32_t> p = testkit::UnitRowCells(40, 2, 700);
  p[41] = 20;
  p[42] = 1;
  p[43] = 3;
  p[44] = 0x10;
  auto def = data::NewUnitDef("Wolf", p);
  ASSERT_TRUE(def) << def.error().message();
  EXPECT_EQ(unitRowBlock(40, 1, &t, *def, {}).DeathItem, sim::DeathItemRoll{});
  t.DeathItems = [](std::int32_t, std::int32_t, std::uint32_t,
                    const std::function<std::int32_t()>&) {
    return std::vector<shopitem::ItemInstance>{};
  };
  EXPECT_EQ(unitRowBlock(40, 1, &t, *def, {}).DeathItem, (sim::DeathItemRoll{20, 1, 3, 0x10}));
}

}  // namespace
}  // namespace vellmark::mapload
