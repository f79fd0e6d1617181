#include "sim/cheats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "sim/actors.h"
#include "testkit/savedobjects_builder.h"
#include "testkit/savedobjects_world.h"
#include "testkit/simworld.h"
#include "testkit/sourceworld.h"

#include "sim/helpers_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

TEST(Cheats, AddGoldHoldsAtTheTop) {
  constexpr std::uint32_t kTop = std::numeric_limits<std::uint32_t>::max();
  struct Case {
    std::uint32_t slot, before, amount;
    bool applied;
    std::uint32_t after;
  } cases[] = {
      {3, 10, 25, true, 35},    {49, kTop - 5, 5, true, kTop}, {2, kTop - 5, 6, true, kTop},
      {1, 7, kTop, true, kTop}, {50, 0, 5, false, 0},
  };
  for (const Case& c : cases) {
    World w = testkit::simWorld({});
    if (c.slot < kPlayerSlots) w.purses[c.slot] = c.before;
    const auto purses = w.purses;
    EXPECT_EQ(CheatAddGold(w, c.slot, c.amount), c.applied) << c.slot;
    auto want = purses;
    if (c.slot < kPlayerSlots) want[c.slot] = c.after;
    EXPECT_EQ(w.purses, want) << c.slot << " " << c.amount;
  }
}

TEST(Cheats, GodRaisesProtections) {
  Entity beast = testkit::simUnit(1, 1, 1);
  Entity human = testkit::simUnit(2, 2, 2);
  human.Humanoid = true;
  human.Protection = {1, 2, 3, 4, 5};
  Entity bound = testkit::simUnit(3, 3, 3);
  bound.ActorLoad.Source.Class = 2;
  World w = testkit::simWorld({beast, human, bound});
  EXPECT_FALSE(CheatGod(w, 9));

  ASSERT_TRUE(CheatGod(w, 1));
  const NativeActorBasis& b = w.entities[0].NativeBasis;
  EXPECT_TRUE(b.ModifierPresent);
  EXPECT_TRUE(b.DefencePresent);
  for (std::size_t j = 0; j < 6; ++j) {
    EXPECT_EQ(b.Modifier[46 + 2 * j], 100) << j;
    EXPECT_EQ(b.Modifier[47 + 2 * j], 0) << j;
    EXPECT_EQ(b.Modifier[58 + j], 100) << j;
    EXPECT_EQ(b.Defence[4 + 2 * j], 100) << j;
    EXPECT_EQ(b.Defence[16 + j], 100) << j;
  }
  EXPECT_EQ(b.ModifierKnown, 0xFFFFC00000000000ULL);  // bytes 46 to 63
  EXPECT_EQ(b.DefenceKnown, 0x3FFFF0u);               // bytes 4 to 21
  EXPECT_EQ(w.entities[0].Protection, (std::array<std::int32_t, 5>{100, 100, 100, 100, 100}));
  EXPECT_EQ(w.entities[0].Resistance, (std::array<std::uint8_t, 5>{100, 100, 100, 100, 100}));

  // A human gets the first defence word and byte only, and keeps its protections.
  ASSERT_TRUE(CheatGod(w, 2));
  const NativeActorBasis& h = w.entities[1].NativeBasis;
  EXPECT_EQ(h.DefenceKnown, (1u << 4) | (1u << 5) | (1u << 16));
  EXPECT_EQ(h.Defence[6], 0);
  EXPECT_EQ(w.entities[1].Protection, (std::array<std::int32_t, 5>{1, 2, 3, 4, 5}));
  EXPECT_EQ(h.ModifierKnown, 0xFFFFC00000000000ULL);

  const Entity before = w.entities[2];
  EXPECT_FALSE(CheatGod(w, 3));
  EXPECT_EQ(w.entities[2], before);
}

TEST(Cheats, PickupIsAllOrNothing) {
  World w = testkit::simWorld({testkit::simUnit(1, 1, 1)});
  w.sacks = {Sack{.X = 2, .Y = 2, .Gold = 5}, Sack{.X = 3, .Y = 2}, Sack{.X = 4, .Y = 2}};
  const std::vector<Sack> ground = w.sacks;
  auto takeFirst = [](World& v, const Sack&) -> Status {
    v.sacks.erase(v.sacks.begin());
    return {};
  };
  auto refuseAt = [&](std::int32_t x) {
    return [=](World& v, const Sack& s) -> Status {
      if (s.X == x) return errs::fail("sim: cheat pickup refused the sack at (3,2)");
      return takeFirst(v, s);
    };
  };
  auto leave = [](World&, const Sack&) -> Status { return {}; };
  struct Case {
    const char* name;
    EntityID unit;
    PickupStep step;
    const char* want;
  };
  const Case cases[] = {
      {"an absent unit", 7, takeFirst, "sim: cheat pickup names absent entity 7"},
      {"the second sack refused", 1, refuseAt(3), "sim: cheat pickup refused the sack at (3,2)"},
      {"a sack left lying", 1, leave, "sim: cheat pickup left the sack at (2,2)"},
  };
  for (const Case& c : cases) {
    World v = w;
    EXPECT_EQ(messageOf(cheatPickupEach(v, c.unit, c.step)), c.want) << c.name;
    EXPECT_EQ(v.sacks, ground) << c.name;
  }
  ASSERT_TRUE(cheatPickupEach(w, 1, takeFirst));
  EXPECT_TRUE(w.sacks.empty());

  // Sack items count toward the bound before anything is picked up.
  World full = testkit::simWorld({testkit::simUnit(1, 1, 1)});
  full.sacks = {Sack{.X = 2, .Y = 2}};
  full.sacks[0].ItemInstances.assign(kHoldingBound - 11, ItemInstance{.Code = 1});
  EXPECT_EQ(messageOf(cheatPickupEach(full, 1, takeFirst)),
            "sim: cheat pickup holdings exceed bounded item/effect values");
  EXPECT_EQ(full.sacks.size(), 1u);
}

TEST(Cheats, AddItemPutsANewStackIntoThePackOrNothing) {
  const ItemStack sword{.Item = ItemInstance{.Code = 0x0105}, .Count = 2};
  struct Case {
    const char* name;
    EntityID unit;
    ItemStack stack;
    void (*prepare)(World&);
  };
  auto with = [](auto change) {
    ItemStack s{.Item = ItemInstance{.Code = 0x0105}, .Count = 2};
    change(s);
    return s;
  };
  const Case refused[] = {
      {"an unknown unit", 9, sword, nullptr},
      {"an item with an object identity", 1, with([](ItemStack& s) { s.Item.ObjectID = 4; }),
       nullptr},
      {"no code", 1, with([](ItemStack& s) { s.Item.Code = 0; }), nullptr},
      {"no items", 1, with([](ItemStack& s) { s.Count = 0; }), nullptr},
      {"too many items", 1, with([](ItemStack& s) { s.Count = 65536; }), nullptr},
      {"too many effects", 1, with([](ItemStack& s) { s.Item.Effects.resize(4097); }), nullptr},
      {"a load without its container", 1, sword,
       [](World& w) { w.entities[0].ActorLoad.Present = true; }},
      {"a Human record the world cannot derive", 1, sword,
       [](World& w) {
         w.entities[0].ActorLoad = {
             .Present = true, .ContainerPresent = true, .Source = {.Class = 2}};
         w.entities[0].Capacity = 10;
       }},
      {"holdings at the bound", 1, sword,
       [](World& w) {
         w.carried[0].assign(1, ItemStack{ItemInstance{.Code = 7}, 1});
         w.carried[0][0].Item.Effects.resize(kHoldingBound);
       }},
      {"a registry that does not pass its checks", 1, sword,
       [](World& w) {
         w.savedObjects = SavedObjects{
             .Items = {{.ID = 3, .Value = {ItemInstance{.Code = 7}, 1}, .Token = {.T08 = 1}}}};
         w.entities[0].TypeID = 40;
         w.carried[0] = {ItemStack{ItemInstance{.ObjectID = 3, .Code = 7}, 1}};
       }},
  };
  for (const Case& c : refused) {
    World w = testkit::simWorld({testkit::simUnit(1, 1, 1)});
    w.carried.resize(1);
    if (c.prepare != nullptr) c.prepare(w);
    const World before = w;
    EXPECT_FALSE(CheatAddItem(w, c.unit, c.stack)) << c.name;
    EXPECT_EQ(w.carried, before.carried) << c.name;
    EXPECT_EQ(w.entities, before.entities) << c.name;
    EXPECT_EQ(w.savedObjects, before.savedObjects) << c.name;
  }

  World w = testkit::simWorld({testkit::simUnit(1, 1, 1)});
  w.carried.resize(1);
  ASSERT_TRUE(CheatAddItem(w, 1, sword));
  ASSERT_EQ(w.carried[0].size(), 1u);
  EXPECT_EQ(w.carried[0][0].Item.Code, 0x0105);
  EXPECT_EQ(w.carried[0][0].Count, 2u);
}

// In a world that keeps an object registry a stack the registry can construct is registered and
// bound into the unit's pack, whether that pack is registered already or not; equipment of
// unknown weight stays an unbound value. A refused cheat leaves the registry as it was.
TEST(Cheats, AddItemRegistersTheNewStackOrNothing) {
  const ItemStack sword{.Item = ItemInstance{.Code = 0x0105}, .Count = 2};
  ItemStack weighed = sword;
  weighed.Item.Weight = 4;
  weighed.Item.WeightPresent = true;
  const struct {
    EntityID unit;
    std::size_t row;
    ItemStack stack;
    bool bound;
  } added_cases[] = {
      {testkit::kRegistryUnit, 0, weighed, true},
      {9, 1, weighed, true},
      {testkit::kRegistryUnit, 0, sword, false},
  };
  for (const auto& c : added_cases) {
    World w = testkit::savedRegistryWorld();
    const std::size_t held = w.carried[c.row].size();
    const SavedObjectID next = w.savedObjects->NextID;
    ASSERT_TRUE(CheatAddItem(w, c.unit, c.stack)) << c.unit;
    ASSERT_EQ(w.carried[c.row].size(), held + 1) << c.unit;
    const auto added = std::find_if(w.carried[c.row].begin(), w.carried[c.row].end(),
                                    [](const ItemStack& s) { return s.Item.Code == 0x0105; });
    ASSERT_NE(added, w.carried[c.row].end()) << c.unit;
    EXPECT_EQ(added->Count, 2u) << c.unit;
    EXPECT_EQ(testkit::savedObjectsFault(w), "") << c.unit << " " << c.bound;
    const SavedObjectID id = added->Item.ObjectID;
    if (!c.bound) {
      EXPECT_EQ(id, 0u);
      EXPECT_EQ(w.savedObjects->NextID, next) << "nothing minted";
      continue;
    }
    EXPECT_GE(id, next) << c.unit << ": a new identity";
    const SavedItemObject* record = w.savedObjects->item(id);
    ASSERT_NE(record, nullptr) << c.unit;
    EXPECT_EQ(record->Value, *added) << c.unit;
    EXPECT_FALSE(record->Retired) << c.unit;
    const SavedObjectContainer* pack = w.savedObjects->container(testkit::packOf(c.unit));
    ASSERT_NE(pack, nullptr) << c.unit;
    EXPECT_NE(std::find(pack->Items.begin(), pack->Items.end(), id), pack->Items.end())
        << c.unit;
  }

  struct Case {
    const char* name;
    EntityID unit;
    ItemStack stack;
    void (*prepare)(World&);
  };
  ItemStack bound = sword;
  bound.Item.ObjectID = testkit::kPackStones;
  const Case refused_cases[] = {
      {"an unknown unit", 12, weighed, nullptr},
      {"an item that already has an identity", testkit::kRegistryUnit, bound, nullptr},
      {"a pack out of step with its registry", testkit::kRegistryUnit, weighed,
       [](World& w) { w.carried[0][0].Count = 4; }},
  };
  for (const Case& c : refused_cases) {
    World w = testkit::savedRegistryWorld();
    if (c.prepare != nullptr) c.prepare(w);
    const World before = w;
    EXPECT_FALSE(CheatAddItem(w, c.unit, c.stack)) << c.name;
    EXPECT_EQ(w.carried, before.carried) << c.name;
    EXPECT_EQ(w.equipment, before.equipment) << c.name;
    EXPECT_EQ(w.entities, before.entities) << c.name;
    EXPECT_EQ(w.savedObjects, before.savedObjects) << c.name;
  }
}

TEST(Cheats, CurseWeakensAUnitWithoutAGameFormRecord) {
  World w = testkit::simWorld({testkit::simUnit(1, 1, 1), testkit::simUnit(2, 2, 2)});
  w.entities[0].Reaction = 40;
  w.entities[0].Mind = 35;
  w.entities[0].Spirit = 9;
  ASSERT_TRUE(CheatCurse(w, 1));
  const Entity& e = w.entities[0];
  EXPECT_EQ(e.Reaction, 10);
  EXPECT_EQ(e.Mind, 10);
  EXPECT_EQ(e.Spirit, 1);
  EXPECT_EQ(e.NativeBasis.Body, 10);
  EXPECT_TRUE(e.NativeBasis.BodyPresent);
  EXPECT_TRUE(e.NativeBasis.BodyKnown);

  EXPECT_FALSE(CheatCurse(w, 7));
  w.entities[1].ActorLoad.Source.Class = 1;
  const Entity kept = w.entities[1];
  EXPECT_FALSE(CheatCurse(w, 2));
  EXPECT_EQ(w.entities[1], kept);
}

// Units that keep a game-form record change through it: the record is changed as it stands now,
// derived again and published, or the world is left as it was.
TEST(Cheats, GodAndCurseGoThroughTheGameFormRecord) {
  World w = testkit::sourceWorld({testkit::humanRecord(), testkit::unitRecord()});
  w.entities[0].HP = 33;
  w.entities[0].ActorLoad.Source.Experience = 500;
  ASSERT_TRUE(CheatGod(w, 1));
  ASSERT_TRUE(CheatGod(w, 2));
  for (const Entity& e : w.entities) {
    const data::HumanDefence& m = e.ActorLoad.Source.Modifier.Defence;
    EXPECT_EQ(m.Protection, (std::array<std::uint16_t, 6>{100, 100, 100, 100, 100, 100})) << e.ID;
    EXPECT_EQ(m.Resistance, (std::array<std::uint8_t, 6>{100, 100, 100, 100, 100, 100})) << e.ID;
    EXPECT_FALSE(e.NativeBasis.ModifierPresent) << e.ID;
  }
  EXPECT_EQ(w.entities[0].ActorLoad.Source.ManaFloor, 12) << "the Human record is derived";
  EXPECT_EQ(w.entities[0].HP, 33) << "from its live values";
  EXPECT_EQ(w.entities[1].ActorLoad.Source.ManaFloor, 120) << "the Unit record keeps its floor";

  ASSERT_TRUE(CheatCurse(w, 1));
  const SourceActor& r = w.entities[0].ActorLoad.Source;
  EXPECT_EQ(r.Experience, 0u);
  EXPECT_EQ((std::array<std::uint16_t, 4>{r.Stats[0], r.Stats[1], r.Stats[2], r.Stats[3]}),
            (std::array<std::uint16_t, 4>{10, 10, 10, 1}));
  EXPECT_EQ(w.entities[0].Mind, 10);
  EXPECT_EQ(w.entities[0].Spirit, 1);

  // A Unit record cannot be cursed; a Human record the world cannot derive changes nothing.
  const World before = w;
  EXPECT_FALSE(CheatCurse(w, 2));
  BindSourceDerive(w, testkit::refusingDerive);
  EXPECT_FALSE(CheatGod(w, 1));
  EXPECT_FALSE(CheatCurse(w, 1));
  EXPECT_EQ(w.entities, before.entities);
}

TEST(Cheats, SpellTeachesListedSpellsOfTheBook) {
  World w = testkit::simWorld({testkit::simUnit(1, 1, 1), testkit::simUnit(2, 2, 2)});
  w.spells = {SpellRule{.ID = 3, .ManaCost = 4}, SpellRule{.ID = 31, .ManaCost = 9}};
  struct Case {
    const char* name;
    EntityID unit;
    std::uint32_t spell;
    bool known;
  };
  const Case cases[] = {
      {"a listed spell", 1, 3, true},     {"the last spell", 1, 31, true},
      {"an unlisted spell", 1, 4, false}, {"spell 0", 1, 0, false},
      {"beyond the book", 1, 32, false},  {"an unknown unit", 9, 3, false},
  };
  for (const Case& c : cases) {
    World v = w;
    EXPECT_EQ(CheatSpell(v, c.unit, c.spell), c.known) << c.name;
    if (c.known) {
      EXPECT_NE(v.entities[0].KnownSpells >> c.spell & 1U, 0U) << c.name;
    } else {
      EXPECT_EQ(v.entities, w.entities) << c.name;
    }
  }
  // A book closed to learning keeps its spells.
  w.entities[1].Book.State = 1;
  EXPECT_FALSE(CheatSpell(w, 2, 3));
  EXPECT_EQ(w.entities[1].KnownSpells, 0U);
}

TEST(Cheats, SummonNextToAnAnchorOnTheMap) {
  World w = testkit::simWorld({testkit::simUnit(1, 4, 4)});
  Entity tmpl = testkit::simUnit(0, 0, 0, 3);
  for (Cell anchor : {Cell{-1, 4}, Cell{16, 4}, Cell{4, 16}, Cell{4, -1}}) {
    auto r = CheatSummon(w, {}, anchor.X, anchor.Y, tmpl, WornSlots{});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "sim: cheat summon anchor is outside map");
  }
  // The anchor is taken: the summoned unit stands on the nearest free cell, the one above.
  auto id = CheatSummon(w, {}, 4, 4, tmpl, WornSlots{});
  ASSERT_TRUE(id) << id.error().message();
  EXPECT_EQ(*id, 2u);
  EXPECT_EQ(Cell(w.entities[1].X, w.entities[1].Y), (Cell{4, 3}));
  EXPECT_EQ(w.entities[1].Owner, 3u);
}

}  // namespace
}  // namespace vellmark::sim
