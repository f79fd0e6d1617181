#include <gtest/gtest.h>

#include "sim/actors.h"
#include "sim/byteform.h"
#include "sim/traversal.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

// A new unit of slot 2 as a definition would give it: state 0, on no cell yet.
Entity newcomer() {
  Entity e = testkit::simUnit(0, 0, 0, 2);
  e.ActorState = 0;
  return e;
}

Result<EntityID> create(World& w, Entity e, std::optional<ActorCreationProfile> profile = {},
                        std::span<const ItemStack> stacks = {}, bool keep_draws = false,
                        std::int32_t x = 8, std::int32_t y = 8) {
  return createActor(w, stacks, x, y, nearestFreeCell(x, y), keep_draws, std::move(e), WornSlots{},
                     profile);
}

World twoUnits() {
  return testkit::simWorld({testkit::simUnit(3, 1, 1), testkit::simUnit(9, 2, 1)});
}

TEST(CreateActor, IdentityFromTheFloorOrReuse) {
  World w = twoUnits();
  w.entityIDFloor = 5;
  OriginalDeadRecord dead;
  dead.ID = 12;
  w.originalDead = {dead};
  auto id = create(w, newcomer());
  ASSERT_TRUE(id) << id.error().message();
  EXPECT_EQ(*id, 13u);
  EXPECT_EQ(w.entities.back().ID, 13u);

  World again = twoUnits();
  again.entityIDFloor = 20;
  id = create(again, newcomer(), ActorCreationProfile{.transient = true, .reuse = 7});
  ASSERT_TRUE(id) << id.error().message();
  EXPECT_EQ(*id, 7u);
  ASSERT_EQ(again.entities.size(), 3u);
  EXPECT_EQ(again.entities[1].ID, 7u);
  EXPECT_EQ(again.routes.size(), 3u);
  EXPECT_EQ(again.carried.size(), 3u);
  EXPECT_EQ(again.equipment.size(), 3u);
  // It joins the traversal last, after the units already on the map.
  EXPECT_EQ(ActorTraversal(again), (std::vector<EntityID>{3, 9, 7}));
}

TEST(CreateActor, RefusalsLeaveTheWorldAsItWas) {
  ItemInstance plain{.Code = 0x1101};
  const std::vector<ItemStack> huge = {{plain, 65536}};
  const std::vector<ItemStack> sixteen(16, ItemStack{plain, 65535});
  const std::vector<ItemStack> seventeen(17, ItemStack{plain, 65535});
  struct Case {
    const char* name;
    std::optional<ActorCreationProfile> profile;
    std::span<const ItemStack> stacks;
    const char* want;
  };
  const Case cases[] = {
      {"a living unit's identity",
       ActorCreationProfile{.reuse = 9},
       {},
       "sim: created actor identity 9 is held by a unit"},
      {"identity space",
       ActorCreationProfile{.reuse = 0x10000000},
       {},
       "sim: actor creation identity space exhausted"},
      {"a stack of 65536", {}, huge, "sim: created actor holdings exceed bounded quantity"},
      {"seventeen full stacks",
       {},
       seventeen,
       "sim: created actor holdings exceed bounded quantity"},
      // 1,048,560 items pass the count, but with the 36 worn slots of three units they pass the
      // bound on item values.
      {"sixteen full stacks",
       {},
       sixteen,
       "sim: created actor holdings exceed bounded item/effect values"},
  };
  for (const Case& c : cases) {
    World w = twoUnits();
    const Bytes before = *MarshalBinary(w);
    EXPECT_EQ(messageOf(create(w, newcomer(), c.profile, c.stacks)), c.want) << c.name;
    EXPECT_EQ(*MarshalBinary(w), before) << c.name;
  }
}

TEST(CreateActor, CarriesTheGivenStacksFolded) {
  const ItemInstance plain{.Code = 0x1101};
  const ItemInstance dear{.Code = 0x1101, .Price = 40};
  const std::vector<ItemStack> stacks = {{plain, 1}, {dear, 2}, {plain, 2}};
  World w = twoUnits();
  auto id = create(w, newcomer(), {}, stacks);
  ASSERT_TRUE(id) << id.error().message();
  const auto row = static_cast<std::size_t>(indexOfEntity(w.entities, *id));
  EXPECT_EQ(w.carried[row], (std::vector<ItemStack>{{plain, 3}, {dear, 2}}));
}

TEST(CreateActor, NoOpenCell) {
  for (bool keep : {false, true}) {
    World w = twoUnits();
    w.rng.set(random::ModeOriginal, 77);
    std::fill(w.grid.begin(), w.grid.end(), 0x01);
    const Bytes before = *MarshalBinary(w);
    EXPECT_EQ(messageOf(create(w, newcomer(), {}, {}, keep)),
              "sim: created actor found no free cell");
    EXPECT_EQ(w.entities.size(), 2u);
    // Only the start facing was drawn, and only kept when asked.
    Rng g{.state = 77, .original = true};
    if (keep) g.uniform(128);
    EXPECT_EQ(w.rng, g) << keep;
    w.rng.set(random::ModeOriginal, 77);
    EXPECT_EQ(*MarshalBinary(w), before) << keep;
  }
}

TEST(CreateActor, NearestFreeCellTakesTheFirstOfEquallyNearCells) {
  World w = twoUnits();
  std::fill(w.grid.begin(), w.grid.end(), 0x01);
  for (Cell c : {Cell{4, 5}, Cell{5, 4}, Cell{9, 9}}) {
    w.grid[static_cast<std::size_t>(c.Y * 16 + c.X)] = 0;
  }
  auto id = create(w, newcomer(), {}, {}, false, 5, 5);
  ASSERT_TRUE(id) << id.error().message();
  const Entity& e = w.entities.back();
  EXPECT_EQ(Cell(e.X, e.Y), (Cell{5, 4}));
  EXPECT_EQ(Cell(e.PostX, e.PostY), (Cell{5, 4}));
}

TEST(CreateActor, FreshAndInheritedUnits) {
  World w = twoUnits();
  w.rng.set(random::ModeOriginal, 5);
  Entity fresh = newcomer();
  fresh.HasTarget = true;
  fresh.deadRank = 4;
  auto id = create(w, fresh, ActorCreationProfile{.suppressRewards = true});
  ASSERT_TRUE(id) << id.error().message();
  const Entity& made = w.entities.back();
  Rng g{.state = 5, .original = true};
  const auto facing = static_cast<std::uint8_t>(g.uniform(128) + 64);
  EXPECT_EQ(made.ActorState, 11);
  EXPECT_EQ(made.Facing, facing);
  EXPECT_EQ(made.DesiredFacing, facing);
  EXPECT_FALSE(made.OffMap);
  EXPECT_FALSE(made.HasTarget);
  EXPECT_EQ(made.deadRank, 0u);
  EXPECT_TRUE(made.SuppressRewards);
  EXPECT_EQ(Cell(made.X, made.Y), (Cell{8, 8}));
  EXPECT_EQ(ActorTraversal(w), (std::vector<EntityID>{3, 9, 10}));

  Entity kept = newcomer();
  kept.ActorState = 5;
  kept.Facing = 17;
  kept.DesiredFacing = 17;
  kept.X = 2;
  kept.Y = 6;
  id = create(w, kept, ActorCreationProfile{.inherited = true});
  ASSERT_TRUE(id) << messageOf(id);
  const Entity& inherited = w.entities.back();
  EXPECT_EQ(inherited.ActorState, 5);
  EXPECT_EQ(inherited.Facing, 17);
  EXPECT_EQ(Cell(inherited.X, inherited.Y), (Cell{2, 6}));
  // Its post is the free cell nearest the anchor: the row above the first newcomer.
  EXPECT_EQ(Cell(inherited.PostX, inherited.PostY), (Cell{8, 7}));
  EXPECT_NE(inherited.SourceBinding.RuntimeID, 0u);
  EXPECT_EQ(ActorTraversal(w), (std::vector<EntityID>{3, 9, 10, 11}));
  // The inherited unit drew nothing.
  EXPECT_EQ(w.rng, g);
}

TEST(CreateActor, SourceUnitsTakeAFreeKeyAndNeedTheirRecordDerived) {
  World w = twoUnits();
  w.entities[0].SourceBinding.Identity = 10 * 16 + 0x50000000u;
  Entity e = newcomer();
  e.ActorLoad.Source.Class = 2;
  e.Humanoid = true;
  // Deriving game-form records waits for their topic: the creation is refused whole.
  EXPECT_EQ(messageOf(create(w, e)), "sim: created source actor cannot derive owned state");
  EXPECT_EQ(w.entities.size(), 2u);
}

TEST(HoldingBound, SummonOwnerFromTheGroupTable) {
  World w = testkit::simWorld({testkit::simUnit(4, 3, 3, 2), testkit::simUnit(6, 7, 7, 2)});
  SavedGroupState table;
  table.PlayersPresent = true;
  table.Players = {{1, 1}, {2, 2}, {3, 2}};
  const SavedGroupReference mine{.Key = 5, .Archive = 1, .Class = 1, .Owner = 2};
  table.Groups = {SavedGroup{.ContainerID = 3, .Owner = mine, .Members = {{4, true}}},
                  SavedGroup{.ContainerID = 1, .Owner = mine, .Members = {{6, true}}}};
  w.savedGroups = table;
  struct Case {
    const char* name;
    std::int32_t x, y;
    SummonOwner want;
  };
  const Case cases[] = {
      {"the anchor's unit's group", 3, 3, {3, mine}},
      // Unit 6's group belongs to a player of another slot; two players share slot 2.
      {"a group of another slot's player", 7, 7, {0, {}}},
      {"no unit at the anchor", 0, 0, {0, {}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cheatSummonOwner(w, 2, c.x, c.y), c.want) << c.name;
  }
  w.savedGroups->Groups[0].Owner.Owner = 1;  // a reference of another slot is not taken
  EXPECT_EQ(cheatSummonOwner(w, 2, 3, 3), (SummonOwner{3, {}}));
  w.savedGroups->Players.pop_back();
  EXPECT_EQ(cheatSummonOwner(w, 2, 0, 0), (SummonOwner{2, {}}));
  w.savedGroups->PlayersPresent = false;
  EXPECT_EQ(cheatSummonOwner(w, 2, 0, 0), (SummonOwner{0, {}}));
}

TEST(CreateActor, AFreshUnitGetsACommandGroupOfItsOwn) {
  World w = twoUnits();
  testkit::buildGroupTable(w);
  const std::size_t before = w.savedGroups->Groups.size();
  auto id = create(w, newcomer(), ActorCreationProfile{.transient = true, .guards = true});
  ASSERT_TRUE(id) << id.error().message();
  ASSERT_EQ(w.savedGroups->Groups.size(), before + 1);
  const auto g = savedGroupOf(w, *id);
  ASSERT_TRUE(g.has_value());
  const SavedGroup& group = w.savedGroups->Groups[*g];
  EXPECT_TRUE(group.Authored);
  EXPECT_EQ(group.Members.size(), 1u);
  EXPECT_EQ(group.Owner, (SavedGroupReference{.Class = 1, .Owner = 2}));
  // It guards where it stands: the centre is its cell, the radius at least 8.
  EXPECT_EQ(group.AI[ai::kOrder], 1);
  EXPECT_EQ(group.AI[ai::kCentreX], 8);
  EXPECT_EQ(group.AI[ai::kRadius], 8);
  EXPECT_EQ(w.entities.back().CommandGroup, group.Selector);
  ASSERT_NE(savedOrder(w, *id), nullptr);
  EXPECT_EQ(savedOrder(w, *id)->State, 11u);
  // With group identities used up the creation is refused whole.
  World full = twoUnits();
  testkit::buildGroupTable(full);
  full.savedGroups->HighWater = 0xFFFFFFFF;
  const World kept = full;
  EXPECT_EQ(messageOf(create(full, newcomer(), ActorCreationProfile{.transient = true})),
            "sim: created actor saved group identity space exhausted");
  EXPECT_TRUE(full.entities == kept.entities);
  EXPECT_TRUE(full.savedGroups == kept.savedGroups);
}

}  // namespace
}  // namespace vellmark::sim
