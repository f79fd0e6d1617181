#include <gtest/gtest.h>

#include <algorithm>

#include "sim/items_ops.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

ItemInstance item(std::uint16_t code, SavedObjectID id = 0) {
  return ItemInstance{.ObjectID = id, .Code = code, .Kind = 1, .Price = 5};
}

SavedItemObject marked(SavedObjectID id, std::uint32_t mark) {
  return {
      .ID = id, .Value = {item(7, id), 1}, .Token = {.T08 = mark}, .Coverage = {.Unknown = 0x31}};
}

// Unit 1 (a human of player 1) carries objects 11 (marked), 12 (clear), an unregistered stack,
// 15 (not in the registry) and 11 again; it wears 14 (marked) in slot 3. Unit 2 (a creature of
// player 1) carries 21 and wears 22, both marked. Unit 3 of player 2 carries 31, marked.
World registryWorld() {
  World w = testkit::simWorld(
      {testkit::simUnit(1, 2, 2), testkit::simUnit(2, 5, 5), testkit::simUnit(3, 7, 7, 2)},
      testkit::dialectScript(ScriptDialect{}));
  w.entities[0].TypeID = 40;
  w.entities[1].TypeID = 64;
  w.entities[2].TypeID = 33;
  w.carried[0] = {
      {item(7, 11), 1}, {item(7, 12), 1}, {item(9), 2}, {item(7, 15), 1}, {item(7, 11), 1}};
  w.equipment[0][2] = item(7, 14);
  w.carried[1] = {{item(7, 21), 1}};
  w.equipment[1][0] = item(7, 22);
  w.carried[2] = {{item(7, 31), 1}};
  w.savedObjects = SavedObjects{.Items = {marked(11, 1), marked(12, 0), marked(14, 1),
                                          marked(21, 1), marked(22, 7), marked(31, 1)}};
  return w;
}

std::uint32_t markOf(const World& w, SavedObjectID id) {
  return w.savedObjects->item(id)->Token.T08;
}

TEST(PublishTest, OneUnit) {
  struct Case {
    const char* name;
    std::size_t row;
    std::uint32_t owner;
    bool worn;
    std::int64_t count;
    std::vector<SavedObjectID> listed;
    std::vector<SavedObjectID> cleared;
  };
  const Case cases[] = {
      {"a human's pack, an identity met twice counted once", 0, 1, false, 1, {11}, {11}},
      {"worn items are counted but not listed", 0, 1, true, 2, {11}, {11, 14}},
      {"a creature's pack is not published", 1, 1, false, 0, {}, {}},
      {"a creature's worn items are", 1, 1, true, 1, {}, {22}},
      {"a unit of another owner publishes nothing", 2, 1, true, 0, {}, {}},
      {"its own owner publishes it", 2, 2, false, 1, {31}, {31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = registryWorld();
    const SavedObjects before = *w.savedObjects;
    const Published p = publishActorItems(w, c.row, c.owner, c.worn);
    EXPECT_EQ(p.count, c.count);
    EXPECT_EQ(p.carried, c.listed);
    for (const SavedItemObject& o : before.Items) {
      const bool cleared = std::ranges::count(c.cleared, o.ID) != 0;
      const SavedItemObject& now = *w.savedObjects->item(o.ID);
      EXPECT_EQ(now.Token.T08, cleared ? 0u : o.Token.T08) << o.ID;
      EXPECT_EQ(now.Coverage.Unknown, cleared ? 0x21u : 0x31u) << o.ID;
    }
  }
}

TEST(PublishTest, SessionEntry) {
  World w = registryWorld();
  const PublishedSession s = PublishSessionEntryWithCarried(w, 1);
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.carried, (std::vector<HeldObject>{{1, 11}}));
  for (SavedObjectID id : {11, 14, 22}) EXPECT_EQ(markOf(w, id), 0u) << id;
  // The creature's pack and the other player's unit keep their marks.
  EXPECT_EQ(markOf(w, 21), 1u);
  EXPECT_EQ(markOf(w, 31), 1u);

  // Everything of player 1 is clear now: a second entry changes nothing.
  const World published = w;
  EXPECT_EQ(PublishSessionEntry(w, 1), 0);
  EXPECT_EQ(w.savedObjects, published.savedObjects);

  World bare = registryWorld();
  bare.savedObjects.reset();
  EXPECT_EQ(PublishSessionEntryWithCarried(bare, 1).count, 0);
  EXPECT_TRUE(publishActorItems(bare, 0, 1, true).carried.empty());
}

// A gold-only sack taken by a human of player 1 publishes its pack, as a trade and the item
// cheat do once the registry checks them.
TEST(PublishTest, TakingASackPublishes) {
  World w = registryWorld();
  ASSERT_TRUE(pourSack(w, 3, 3, 25, {}));
  ASSERT_TRUE(TakeSack(w, 1, 3, 3));
  EXPECT_EQ(markOf(w, 11), 0u);
  EXPECT_EQ(markOf(w, 14), 1u);
  EXPECT_EQ(w.purses[1], 25u);
}

TEST(LegacyLinkTest, Recognition) {
  struct Case {
    std::uint8_t mode, kind;
    std::uint32_t operand;
    bool linked;
  };
  const Case cases[] = {
      {0, 7, 0xFB05, true},   {0, 7, 5, false},       {0, 7, 256, false},    {0, 7, 0, false},
      {0, 7, 65536, false},   {0, 7, 0x1FB05, false}, {1, 7, 0xFB05, false}, {0, 41, 0xFB05, false},
      {0, 0, 0xFB05, false},  {0, 1, 0x01FF, true},   {0, 40, 0x8080, true}, {0, 49, 0xFF01, true},
      {0, 48, 0xFF01, false}, {0, 7, 0xFA05, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << " " << int(c.kind) << " " << c.operand);
    ItemInstance i = item(3);
    i.Effects = {{.Kind = 2, .Mode = 0, .Operand = 9}, {c.kind, c.mode, c.operand}};
    const auto found = inspectLegacyLinkedItem({}, 2, 8, 0, 0, 4, 1, i);
    if (!c.linked) {
      EXPECT_TRUE(found.empty());
      ItemInstance copy = i;
      EXPECT_FALSE(RepairLegacyLinkedItemInstance(&copy, {}));
      EXPECT_EQ(copy, i);
      continue;
    }
    EXPECT_EQ(found, (std::vector<LegacyLinkedItemRepair>{{.Population = 2,
                                                           .Entity = 8,
                                                           .Position = 4,
                                                           .EffectIndex = 1,
                                                           .Count = 1,
                                                           .Code = 3,
                                                           .Kind = c.kind,
                                                           .Before = c.operand,
                                                           .After = c.operand & 0xFF}}));
    ItemInstance copy = i;
    EXPECT_TRUE(RepairLegacyLinkedItemInstance(&copy, {}));
    EXPECT_EQ(copy.Effects[1].Operand, c.operand & 0xFF);
    EXPECT_EQ(copy.Effects[0], i.Effects[0]);
  }
  EXPECT_FALSE(RepairLegacyLinkedItemInstance(nullptr, {}));
  EXPECT_TRUE(InspectLegacyLinkedItems(nullptr).empty());
}

TEST(LegacyLinkTest, RepairingAWorld) {
  ItemInstance linked = item(4);
  linked.Effects = {{.Kind = 7, .Mode = 0, .Operand = 0xFB05}};
  ItemInstance fixed = linked;
  fixed.Effects[0].Operand = 5;
  ItemInstance worn = item(6);
  worn.Effects = {{.Kind = 1, .Mode = 1, .Operand = 0xFB05},
                  {.Kind = 9, .Mode = 0, .Operand = 0xF60A}};

  for (bool reprice : {false, true}) {
    SCOPED_TRACE(reprice ? "repriced" : "prices kept");
    World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 5, 5)},
                                testkit::dialectScript(ScriptDialect{}));
    w.carried[1] = {{linked, 2}, {item(9), 1}, {fixed, 3}};
    w.equipment[0][4] = worn;
    ASSERT_TRUE(pourSack(w, 6, 1, 0, std::vector{item(9), linked}));
    w.entities[1].Load = 77;
    w.savedObjects = SavedObjects{.Items = {marked(11, 1)}};
    const SavedObjects registry = *w.savedObjects;

    const std::vector<LegacyLinkedItemRepair> want = {
        {.Population = 1,
         .Entity = 2,
         .Position = 0,
         .Count = 2,
         .Code = 4,
         .Kind = 7,
         .Before = 0xFB05,
         .After = 5},
        {.Population = 2,
         .Entity = 1,
         .Position = 4,
         .EffectIndex = 1,
         .Count = 1,
         .Code = 6,
         .Kind = 9,
         .Before = 0xF60A,
         .After = 10},
        {.Population = 3,
         .SackX = 6,
         .SackY = 1,
         .Position = 1,
         .Count = 1,
         .Code = 4,
         .Kind = 7,
         .Before = 0xFB05,
         .After = 5},
    };
    EXPECT_EQ(InspectLegacyLinkedItems(&w), want);
    const ItemReprice price = [](const ItemInstance& i) {
      return static_cast<std::int32_t>(i.Effects.back().Operand * 100);
    };
    EXPECT_EQ(RepairLegacyLinkedItems(w, reprice ? price : ItemReprice{}), want);

    ItemInstance fixed_priced = fixed;
    if (reprice) fixed_priced.Price = 500;
    // The repaired stack joins the equal one only when the repair left it equal.
    if (reprice) {
      EXPECT_EQ(w.carried[1],
                (std::vector<ItemStack>{{fixed_priced, 2}, {item(9), 1}, {fixed, 3}}));
    } else {
      EXPECT_EQ(w.carried[1], (std::vector<ItemStack>{{fixed, 5}, {item(9), 1}}));
    }
    EXPECT_EQ(w.equipment[0][4].Effects[0].Operand, 0xFB05u);
    EXPECT_EQ(w.equipment[0][4].Effects[1].Operand, 10u);
    EXPECT_EQ(w.equipment[0][4].Price, reprice ? 1000 : 5);
    EXPECT_EQ(w.sacks[0].ItemInstances[1], fixed_priced);
    EXPECT_EQ(w.sacks[0].ItemInstances[0], item(9));
    EXPECT_EQ(*w.savedObjects, registry);
    EXPECT_EQ(w.entities[1].Load, 77);
    EXPECT_TRUE(InspectLegacyLinkedItems(&w).empty());
    EXPECT_TRUE(RepairLegacyLinkedItems(w, price).empty());
  }
}

}  // namespace
}  // namespace vellmark::sim
