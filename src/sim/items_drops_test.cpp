#include <gtest/gtest.h>

#include <functional>

#include "sim/byteform.h"
#include "sim/helpers_test.h"
#include "sim/itempass.h"
#include "sim/items_ops.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

ItemInstance item(std::uint16_t code) {
  return ItemInstance{.Code = code, .Kind = 1, .Price = 5};
}

// A dropper of player 1 at (10,10) carrying three of code 9 and one of code 7, and a second unit
// of player 2 at (11,10), in either game.
World dropWorld(std::uint8_t dialect, std::int32_t width = 32) {
  World w =
      testkit::simWorld({testkit::simUnit(1, 10, 10), testkit::simUnit(2, 11, 10, 2)},
                        testkit::dialectScript(static_cast<ScriptDialect>(dialect)), width, 16);
  w.carried[0] = {ItemStack{item(9), 3}, ItemStack{item(7), 1}};
  return w;
}

std::vector<std::uint8_t> form(const World& w) {
  auto b = MarshalBinary(w);
  EXPECT_TRUE(b.has_value()) << messageOf(b);
  return b ? *b : std::vector<std::uint8_t>{};
}

std::vector<std::uint16_t> codesAt(const World& w, std::int32_t x, std::int32_t y) {
  auto sack = groundSackAt(w, x, y);
  if (!sack) return {};
  auto items = sackItems(*sack);
  std::vector<std::uint16_t> out;
  for (const ItemInstance& i : *items) out.push_back(i.Code);
  return out;
}

TEST(DropTest, LandingCell) {
  struct Case {
    const char* name;
    std::function<void(World&)> setup;
    std::int32_t x, y;
    std::int32_t want_x, want_y;
  };
  const auto none = [](World&) {};
  const Case cases[] = {
      {"three cells away", none, 13, 10, 10, 10},
      {"two cells away diagonally", none, 12, 12, 12, 12},
      {"an empty cell under a living unit", none, 11, 10, 10, 10},
      {"a sack under a living unit", [](World& w) { ASSERT_TRUE(pourSack(w, 11, 10, 1, {})); }, 11,
       10, 11, 10},
      {"a cell under a dead unit", [](World& w) { w.entities[1].HP = -20; }, 11, 10, 11, 10},
      {"a cell under a unit off the map", [](World& w) { w.entities[1].OffMap = true; }, 11, 10, 11,
       10},
      {"a big unit covers its square",
       [](World& w) {
         w.entities[1].X = 10;
         w.entities[1].Y = 11;
         w.entities[1].TokenSize = 2;
       },
       11, 12, 10, 10},
      {"but not past it",
       [](World& w) {
         w.entities[1].X = 10;
         w.entities[1].Y = 11;
         w.entities[1].TokenSize = 2;
       },
       12, 11, 12, 11},
      {"a blocked cell", [](World& w) { w.grid[9 * 32 + 9] |= 1; }, 9, 9, 10, 10},
      {"off the map", none, 10, -1, 10, 10},
      {"a structure's cell",
       [](World& w) {
         w.structureSlots = {{static_cast<std::uint32_t>(9 + 256 * 8), 0}};
       },
       9, 8, 10, 10},
  };
  for (const Case& c : cases) {
    World w = dropWorld(0);
    c.setup(w);
    const DropCell at = dropWindowCell(w, 0, c.x, c.y);
    EXPECT_TRUE(at.ok) << c.name;
    EXPECT_EQ(std::make_pair(at.x, at.y), std::make_pair(c.want_x, c.want_y)) << c.name;
    const DropPoint shown = DropLanding(w, 1, c.x, c.y);
    EXPECT_EQ(std::make_pair(shown.X, shown.Y), std::make_pair(c.want_x, c.want_y)) << c.name;
  }
  World w = dropWorld(0);
  const DropPoint unknown = DropLanding(w, 9, 3, 4);
  EXPECT_EQ(std::make_tuple(unknown.X, unknown.Y, unknown.ok), std::make_tuple(3, 4, false));
}

// Cells past column 255 have no packed key: a structure whose key they would wrap onto does not
// refuse them.
TEST(DropTest, WideMapCellsAreNotPacked) {
  World w = testkit::simWorld({testkit::simUnit(1, 299, 1)}, nullptr, 320, 16);
  w.structureSlots = {{static_cast<std::uint32_t>(300 - 256 + 256 * 2), 0}};
  EXPECT_FALSE(refusedDropCell(w, 300, 1));
  EXPECT_TRUE(refusedDropCell(w, 44, 2));
}

TEST(DropTest, DropsFromThePackAndTheWornSlots) {
  for (std::uint8_t dialect : {0, 1}) {
    World w = dropWorld(dialect);
    ASSERT_TRUE(dropFromContainer(w, 0, 0, 12, 12, false));
    EXPECT_EQ(w.carried[0], (std::vector{ItemStack{item(9), 2}, ItemStack{item(7), 1}}));
    EXPECT_EQ(codesAt(w, 12, 12), (std::vector<std::uint16_t>{9}));
    ASSERT_TRUE(dropFromContainer(w, 0, 0, 12, 12, true));
    EXPECT_EQ(w.carried[0], (std::vector{ItemStack{item(7), 1}}));
    EXPECT_EQ(codesAt(w, 12, 12), (std::vector<std::uint16_t>{9, 9, 9}));

    // The weapon that gave the unit its spell takes the spell along.
    ItemInstance wand = item(20);
    wand.Effects = {ItemEffect{kEffectWeaponSpell, 0, 4}};
    w.equipment[0][0] = wand;
    w.entities[0].WeaponSpell = 4;
    w.entities[0].WeaponSpellSource = 1;
    ASSERT_TRUE(dropFromEquipment(w, 0, 1, 10, 11));
    EXPECT_EQ(w.equipment[0][0], ItemInstance{});
    EXPECT_EQ(w.entities[0].WeaponSpell, 0);
    EXPECT_EQ(w.entities[0].WeaponSpellSource, 0);
    EXPECT_EQ(codesAt(w, 10, 11), (std::vector<std::uint16_t>{20}));
    // A pair of the unit's own stays.
    w.equipment[0][0] = item(21);
    w.entities[0].WeaponSpell = 4;
    w.entities[0].WeaponSpellSource = 2;
    ASSERT_TRUE(dropFromEquipment(w, 0, 1, 10, 11));
    EXPECT_EQ(w.entities[0].WeaponSpellSource, 2);
    EXPECT_EQ(codesAt(w, 10, 11), (std::vector<std::uint16_t>{20, 21}));
  }
}

TEST(DropTest, RefusedDropsLeaveTheWorldByteIdentical) {
  struct Case {
    const char* name;
    std::function<void(World&)> setup;
    std::function<Status(World&)> op;
  };
  const auto none = [](World&) {};
  const Case cases[] = {
      {"stack past the pack", none,
       [](World& w) { return dropFromContainer(w, 0, 2, 10, 10, false); }},
      {"negative stack", none, [](World& w) { return dropFromContainer(w, 0, -1, 10, 10, true); }},
      {"dropper off the map", [](World& w) { w.entities[0].X = 40; },
       [](World& w) { return dropFromContainer(w, 0, 0, 10, 10, true); }},
      {"empty worn slot", none, [](World& w) { return dropFromEquipment(w, 0, 3, 10, 10); }},
      {"worn slot 13", none, [](World& w) { return dropFromEquipment(w, 0, 13, 10, 10); }},
      {"worn slot 0", [](World& w) { w.equipment[0][0] = item(4); },
       [](World& w) { return dropFromEquipment(w, 0, 0, 10, 10); }},
      {"gold above the purse", [](World& w) { w.purses[1] = 40; },
       [](World& w) {
         return applyPlayerDropGold(
             w, Command{.Kind = 35, .Player = 1, .X = 10, .Y = 10, .Group = 50});
       }},
      {"no gold", [](World& w) { w.purses[1] = 40; },
       [](World& w) {
         return applyPlayerDropGold(w, Command{.Kind = 35, .Player = 1, .X = 10, .Y = 10});
       }},
      {"a player with no unit", [](World& w) { w.purses[3] = 40; },
       [](World& w) {
         return applyPlayerDropGold(w,
                                    Command{.Kind = 35, .Player = 3, .X = 10, .Y = 10, .Group = 5});
       }},
  };
  for (std::uint8_t dialect : {0, 1}) {
    for (const Case& c : cases) {
      World w = dropWorld(dialect);
      c.setup(w);
      const auto before = form(w);
      EXPECT_EQ(messageOf(c.op(w)), "") << c.name;
      EXPECT_EQ(form(w), before) << c.name;
    }
  }
}

TEST(DropTest, GoldDrops) {
  for (std::uint8_t dialect : {0, 1}) {
    World w = dropWorld(dialect);
    w.purses[1] = 40;
    w.grid[9 * 32 + 9] |= 1;
    // Gold lands on a blocked cell of the window.
    ASSERT_TRUE(StepReported(w, {Command{.Kind = 35, .Player = 1, .X = 9, .Y = 9, .Group = 15}}));
    EXPECT_EQ(w.purses[1], 25u);
    ASSERT_TRUE(groundSackAt(w, 9, 9));
    EXPECT_EQ(groundSackAt(w, 9, 9)->Gold, 15u);
    // Out of the window it lands under the dropper.
    ASSERT_TRUE(StepReported(w, {Command{.Kind = 35, .Player = 1, .X = 3, .Y = 9, .Group = 5}}));
    EXPECT_EQ(groundSackAt(w, 10, 10)->Gold, 5u);
  }
}

TEST(DropTest, GoldDropper) {
  World w = dropWorld(1);
  w.entities[0].Owner = 2;
  EXPECT_EQ(playerFirstActor(w, 2), 0);
  w.entities[0].OffMap = true;
  EXPECT_EQ(playerFirstActor(w, 2), 1);
  w.actorTraversal = std::vector<EntityID>{};
  EXPECT_EQ(playerFirstActor(w, 2), -1);
  EXPECT_EQ(playerFirstActor(w, 50), -1);

  // A roster naming the slot twice with identities gives no dropper at all.
  World r = dropWorld(1);
  SavedGroupState groups;
  groups.PlayersPresent = true;
  groups.Players = {{.ID = 7, .Slot = 2}, {.ID = 8, .Slot = 2}};
  r.savedGroups = groups;
  EXPECT_EQ(playerFirstActor(r, 2), -1);
  // One entry: the bound members of the player's groups come first.
  groups.Players = {{.ID = 7, .Slot = 2}};
  SavedGroup g;
  g.ContainerID = 7;
  g.Members = {{.Entity = 1, .Bound = true}, {.Entity = 2, .Bound = true}};
  groups.Groups = {g};
  r.savedGroups = groups;
  EXPECT_EQ(playerFirstActor(r, 2), 1);
}

TEST(DropTest, DropCommandsInTheStep) {
  for (std::uint8_t dialect : {0, 1}) {
    World w = dropWorld(dialect);
    w.equipment[0][5] = item(30);
    ASSERT_TRUE(StepReported(w, {Command{.Kind = 13, .Entity = 1, .X = 9, .Y = 10, .Group = 1},
                                 Command{.Kind = 14, .Entity = 1, .X = 9, .Y = 10, .Spell = 6},
                                 Command{.Kind = 13, .Entity = 9, .X = 9, .Y = 10}}));
    EXPECT_EQ(codesAt(w, 9, 10), (std::vector<std::uint16_t>{9, 9, 9, 30}));
    EXPECT_EQ(w.carried[0], (std::vector{ItemStack{item(7), 1}}));
    EXPECT_EQ(w.equipment[0], WornSlots{});
  }
}

}  // namespace
}  // namespace vellmark::sim
