#include "mapload/cheatfactory.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "mapload/identity.h"
#include "mapload/missionstart.h"
#include "sim/summons.h"
#include "testkit/table_builder.h"
#include "testkit/unit_rows.h"

namespace vellmark::mapload {
namespace {

// Units: 1 "Wolf" (type 40, face 2, server 700), 2 "Imp" (type 20, no server), 3 "Crooked"
// (type 41, face -2, server 703). Humans: 1 "Guard"
// (type 30, server 201), 2 "Hermit" (type 31, server 0), 3 "Imp" (type 32, server 202).
// MagicItems: 1 "Potion Big Healing". Item names: 0x0E01 "Potion Big Healing" and 0x0101
// "Longsword". `game` 1 gives the second game's keys and switches.
data::Table cheatTable(int game) {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kUnits, {.name = "Wolf", .params = testkit::UnitRowCells(40, 2, 700)});
  bin.row(testkit::kUnits, {.name = "Imp", .params = testkit::UnitRowCells(20, 1, -1)});
  bin.row(testkit::kUnits, {.name = "Crooked", .params = testkit::UnitRowCells(41, -2, 703)});
  bin.row(testkit::kHumans, {.name = "Guard", .params = testkit::HumanRowCells(30, 201)});
  bin.row(testkit::kHumans, {.name = "Hermit", .params = testkit::HumanRowCells(31, 0)});
  bin.row(testkit::kHumans, {.name = "Imp", .params = testkit::HumanRowCells(32, 202)});
  bin.row(testkit::kMagicItems,
          {.name = "Potion Big Healing", .params = {60}, .strings = {"health=40"}});
  testkit::ItemRows(bin);
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  data::Table t = made ? std::move(*made) : data::Table{};
  t.Names = installtext::ItemNames{{0x0101, "Longsword"}, {0x0E01, "Potion Big Healing"}};
  t.UnitKeys = static_cast<std::uint8_t>(game);
  if (game == 1) {
    t.SpellArms = true;
    t.ActorKindWords = true;
    t.CarryStockOnly = true;
  }
  return t;
}

TEST(CheatFactory, DefinitionRowsAreFoundByExactNameUpToRow255) {
  testkit::DataBinBuilder bin;
  for (int i = 1; i <= 256; ++i) {
    bin.row(testkit::kUnits, {.name = "U" + std::to_string(i), .params = {}});
  }
  auto t = testkit::TableOf(std::move(bin));
  ASSERT_TRUE(t) << t.error().message();
  EXPECT_EQ(cheatDefinitionRow("U1", t->Units), 1);
  EXPECT_EQ(cheatDefinitionRow("U255", t->Units), 255);
  EXPECT_EQ(cheatDefinitionRow("U256", t->Units), -1);
  EXPECT_EQ(cheatDefinitionRow("u1", t->Units), -1);
  EXPECT_EQ(cheatDefinitionRow("U1", nullptr), -1);

  // The view names its own row alone and reads every row's cells.
  const CheatDefinition view(t->Units, 7);
  EXPECT_EQ(view.Len(), t->Units->Len());
  EXPECT_EQ(view.EntryName(7), "U7");
  EXPECT_EQ(view.EntryName(8), "");
  EXPECT_EQ(cheatDefinitionRow("U7", &view), 7);
  EXPECT_EQ(cheatDefinitionRow("U8", &view), -1);
}

TEST(CheatFactory, ItemsByMagicRowInstalledNameOrCell) {
  data::Table t = cheatTable(0);
  const std::string long_name(4096, 'x');
  auto names = *t.Names;
  names[0x0102] = long_name;
  names[0x0103] = long_name + "x";
  names[0x0104] = "Longsword";  // a later code of the same name is never reached
  t.Names = names;

  struct Case {
    std::string name;
    std::optional<std::uint16_t> code;
  };
  const Case cases[] = {
      {"Potion Big Healing", 0x0E01},  // a magic row wins over the installed name
      {"Longsword", 0x0101},
      {long_name, 0x0102},
      {long_name + "x", std::nullopt},  // beyond 4096 bytes nothing is looked up
      {"", std::nullopt},
      {"longsword", std::nullopt},
      {"Sword {frobnicate=3}", std::nullopt},  // a cell with an unknown word
      {"Nothing at all", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 40));
    const auto item = CheatItem(c.name, &t);
    ASSERT_EQ(item.has_value(), c.code.has_value());
    if (item) {
      EXPECT_EQ(item->Code, *c.code);
    }
  }
  EXPECT_FALSE(CheatItem("Longsword", nullptr));

  // The magic item is the potion with its effects; a cell makes a priced weapon with its effect.
  const auto potion = CheatItem("Potion Big Healing", &t);
  ASSERT_TRUE(potion);
  EXPECT_EQ(potion->Kind, 3);
  ASSERT_EQ(potion->Effects.size(), 1u);
  const auto sword = CheatItem("Sword {tohit=5}", &t);
  ASSERT_TRUE(sword);
  EXPECT_EQ(sword->Kind, 2);
  ASSERT_EQ(sword->Effects.size(), 1u);
  EXPECT_EQ(sword->Effects[0].Kind, 12);
  EXPECT_EQ(sword->Effects[0].Operand, 5u);
  EXPECT_TRUE(sword->WeightPresent);
  const auto helm = CheatItem("Helm", &t);
  ASSERT_TRUE(helm);
  EXPECT_EQ(helm->Kind, 1);
  EXPECT_EQ(helm->SourceEquipment.Class, 2);
}

TEST(CheatFactory, PlacementByEachGamesKeys) {
  struct Case {
    int game;
    std::string name;
    std::string error;  // empty: placed
    int row = 0;
    std::int16_t cls = 0;
    std::uint16_t sub = 0;
    std::uint32_t flags = 0;
    std::uint32_t server = 0;
  };
  const Case cases[] = {
      {0, "Wolf", "", 1, 40, 2, 0, 0},
      {0, "Guard", "", 1, 1, 1, 1, 0},                // a person is placed as the composed NPC 1
      {0, "Imp", "actor definition is unavailable"},  // type 20 is a person's type
      {0, "wolf", "actor name is unknown"},
      {1, "Wolf", "", 1, 0, 0, 0, 700},
      {1, "Guard", "", 1, 0, 0, 16, 201},
      {1, "Imp", "", 3, 0, 0, 16, 202},  // no server number among the units: the person
      {1, "Hermit", "actor name is unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.game) + " " + c.name);
    const data::Table t = cheatTable(c.game);
    data::Table copy = t;
    const auto placed = cheatPlacement(KeysOf(&t), c.name, t, copy, cheatTemplateUnit());
    if (!c.error.empty()) {
      ASSERT_FALSE(placed);
      EXPECT_EQ(placed.error().message(), c.error);
      continue;
    }
    ASSERT_TRUE(placed) << placed.error().message();
    EXPECT_EQ(placed->Row, c.row);
    EXPECT_EQ(placed->Unit.ClassID, c.cls);
    EXPECT_EQ(placed->Unit.ClassSubID, c.sub);
    EXPECT_EQ(placed->Unit.Flags, c.flags);
    EXPECT_EQ(placed->Unit.ServerID, c.server);
    EXPECT_EQ(placed->Unit.X, 3200u);
    EXPECT_EQ(placed->Unit.Y, 3200u);
    // The copy resolves the placement to the row; the table itself is untouched.
    EXPECT_EQ(Resolve(&copy, placed->Unit).Index, c.row);
    EXPECT_EQ(t.Units->EntryName(1), "Wolf");
    EXPECT_EQ(t.Humans->EntryName(1), "Guard");
  }
}

TEST(CheatFactory, ActorsAreBuiltAsTheRosterPlacesThem) {
  for (int game : {0, 1}) {
    SCOPED_TRACE(game);
    const data::Table t = cheatTable(game);
    auto wolf = CheatActor("Wolf", &t, 2);
    ASSERT_TRUE(wolf) << wolf.error().message();
    const sim::Entity& e = wolf->Actor;
    EXPECT_EQ(e.ID, 0u);
    EXPECT_EQ(e.TypeID, 40);
    EXPECT_FALSE(e.Humanoid);
    EXPECT_EQ(e.SourceBinding.Class, 4);
    EXPECT_EQ(e.SourceBinding.Identity, 1u);
    EXPECT_EQ(e.SourceBinding.RuntimeID, 1u);
    EXPECT_EQ(e.SourceBinding.TokenRow, 1);
    EXPECT_EQ(e.SourceBinding.Face, 2);
    EXPECT_TRUE(e.ActorLoad.Present);
    EXPECT_EQ(e.ActorLoad.Source.Class, 1);
    EXPECT_EQ(e.ActorLoad.Source.Stats[sim::kSourceBody], 30);
    EXPECT_EQ(e.Book.State, 1);  // knows no spells: its book is marked absent
    EXPECT_EQ(e.NativeClass, sim::NativeClass{});
    EXPECT_EQ(e.NativeTraining, sim::NativeTraining{});
    EXPECT_EQ(e.NativeBasis, sim::NativeActorBasis{});
    EXPECT_TRUE(wolf->Pack.empty());
  }
}

TEST(CheatFactory, PersonsKeepTheirHumanState) {
  for (int game : {0, 1}) {
    SCOPED_TRACE(game);
    const data::Table t = cheatTable(game);
    auto guard = CheatActor("Guard", &t, 2);
    ASSERT_TRUE(guard) << guard.error().message();
    const sim::Entity& e = guard->Actor;
    EXPECT_TRUE(e.Humanoid);
    EXPECT_EQ(e.TypeID, 30);
    EXPECT_EQ(e.SourceBinding.Class, 5);
    EXPECT_EQ(e.SourceBinding.TokenRow, 1);
    EXPECT_EQ(e.SourceBinding.ClassFlags, 0);  // a fighter without a book
    const sim::SourceActor& r = e.ActorLoad.Source;
    EXPECT_EQ(r.Class, 2);
    EXPECT_TRUE(r.Fighter);
    // The body comes from the game-form basis the roster gave the person.
    EXPECT_EQ(r.Stats[sim::kSourceBody], 40);
    EXPECT_EQ(r.Stats[sim::kSourceSpeed], 5);
    EXPECT_EQ(e.Speed, 5);
  }
}

// The state takes the entity's values and, from its game-form basis, the body, the trained
// attack block, the modifier block and the first resistance.
TEST(CheatFactory, HumanStateOfAnEntity) {
  sim::Entity e;
  e.Reaction = 0x10021;  // the low 16 bits
  e.ScanRange = 3;
  e.Owner = 2;
  e.TypeID = 30;
  e.XPSlot = 2;
  e.SkillXP = {5, 0, 0, 0, 0, 7};
  e.SecondaryDamage = {.Base = 0, .Spread = 4, .Selector = 1};
  e.Protection = {9, 0, 0, 0, 0};
  e.Resistance = {0, 0, 0, 0, 6};
  e.NativeClass.Fighter = true;
  sim::NativeActorBasis& b = e.NativeBasis;
  b.Body = 55;
  b.Base[0] = 0x02, b.Base[1] = 0x01;            // to-hit 0x0102
  b.Base[4] = 7;                                 // skill 1
  b.Modifier[0] = 0xFF;                          // first stat cap: -1
  b.Modifier[10] = 0x34, b.Modifier[11] = 0x12;  // health regeneration
  b.Modifier[58] = 8;                            // the modifier's first resistance
  b.Defence[16] = 11;

  const data::HumanState s = cheatHumanState(e);
  EXPECT_EQ(s.Stats.Body, 55);
  EXPECT_EQ(s.Stats.Reaction, 0x21);
  EXPECT_EQ(s.Sight, 0x300);
  EXPECT_TRUE(s.HasOwner);
  EXPECT_TRUE(s.Fighter);
  EXPECT_EQ(s.TypeID, 30);
  EXPECT_EQ(s.Experience, 12u);
  EXPECT_EQ(s.Attack.Active, 2);
  EXPECT_EQ(s.Attack.ElementalSpread, 4);
  EXPECT_EQ(s.Attack.ElementalKind, 2);
  EXPECT_EQ(s.Base.ToHit, 0x0102);
  EXPECT_EQ(s.Base.Skill[1], 7);
  EXPECT_EQ(s.Modifier.StatCap[0], -1);
  EXPECT_EQ(s.Modifier.HealthRegeneration, 0x1234);
  EXPECT_EQ(s.Modifier.Defence.Resistance[0], 8);
  EXPECT_EQ(s.Defence.Resistance, (std::array<std::uint8_t, 6>{11, 0, 0, 0, 0, 6}));
  EXPECT_EQ(s.Defence.Protection[1], 9);
  EXPECT_EQ(s.ManaReservePercent, 0u);
}

TEST(CheatFactory, ActorRefusals) {
  const data::Table first = cheatTable(0);
  const data::Table second = cheatTable(1);
  struct Case {
    const data::Table* table;
    std::string name;
    std::string error;
  };
  const Case cases[] = {
      {nullptr, "Wolf", "actor name is unavailable"},
      {&first, "", "actor name is unavailable"},
      {&first, std::string(4097, 'W'), "actor name is unavailable"},
      {&first, std::string(4096, 'W'), "actor name is unknown"},
      {&first, "WOLF", "actor name is unknown"},
      {&first, "Imp", "actor definition is unavailable"},
      {&second, "Hermit", "actor name is unknown"},
      // A face no placement can carry keys the placement to no row.
      {&first, "Crooked", "actor definition did not construct its exact row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 20));
    const auto made = CheatActor(c.name, c.table, 2);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message(), c.error);
  }
  // The second game keys it by its server number.
  EXPECT_TRUE(CheatActor("Crooked", &second, 2));
  // The roster's own refusal comes back unchanged.
  const auto bad = CheatActor("Wolf", &first, 4);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "mapload: difficulty 4 is not 1, 2 or 3");
}

TEST(CheatFactory, SpellCreaturesOfTheSecondGame) {
  const std::vector<std::string> names = {
      "Squirrel",        "Squirrel.2",      "Squirrel.3", "Squirrel.4",    "Turtle",
      "Turtle.2",        "Turtle.3",        "Turtle.4",   "Foot_Animated", "Foot_Animated.2",
      "Foot_Animated.3", "Foot_Animated.4", "F_Zombie.1", "F_Skeleton.1",  "Ghost"};
  testkit::DataBinBuilder bin;
  std::vector<std::string> want;
  // Listed in reverse, so that the rows' order is not the creatures' order.
  for (std::size_t i = names.size(); i-- > 0;) {
    if (names[i] == "Turtle.3") continue;
    const auto n = static_cast<std::int32_t>(i);
    bin.row(testkit::kUnits,
            {.name = names[i], .params = testkit::UnitRowCells(40 + n, 1, 2000 + n)});
  }
  for (const std::string& name : names) {
    if (name != "Turtle.3") want.push_back(name);
  }
  testkit::ItemRows(bin);
  auto made = testkit::TableOf(std::move(bin));
  ASSERT_TRUE(made) << made.error().message();
  data::Table t = std::move(*made);
  t.UnitKeys = 1;

  sim::World w;
  ASSERT_TRUE(declareSpellCreatures(w, &t, 2));
  EXPECT_TRUE(sim::SpellCreatures(w).empty());  // a table without spell arms makes none

  t.SpellArms = true;
  ASSERT_TRUE(declareSpellCreatures(w, &t, 2));
  const std::vector<sim::SpellCreature> got = sim::SpellCreatures(w);
  ASSERT_EQ(got.size(), 14u);
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(want[i]);
    EXPECT_EQ(got[i].Name, want[i]);
    EXPECT_EQ(t.Units->EntryName(got[i].Actor.SourceBinding.TokenRow), want[i]);
    EXPECT_EQ(got[i].Actor.SourceBinding.Class, 4);
  }
}

}  // namespace
}  // namespace vellmark::mapload
