#include "mapload/maprecords.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "mapload/passability.h"
#include "mapload/structureuse.h"
#include "sim/byteform.h"
#include "sim/cellentry.h"
#include "sim/savedstructures.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/table_builder.h"
#include "testkit/zmp_builder.h"

namespace vellmark::mapload {
namespace {

namespace zf = testkit::zmpfile;

// MagicItems: 1 "Potion Big Healing" {health=40}, 2 "Potion Big Mana" {mana=5:charges 2},
// 3 "Book Of Fire", 4 "Sword Gem". Buildings: 1 a blocking 2x2 hut with 300 health,
// 2 an open 2x1 gate with 50 health, 15 a healing well, 16 a mana well, 34 a 1x1 tower with 90
// health.
data::Table recordTable() {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kMagicItems,
          {.name = "Potion Big Healing", .params = {60}, .strings = {"health=40"}});
  bin.row(testkit::kMagicItems,
          {.name = "Potion Big Mana", .params = {50}, .strings = {"mana=5:charges 2"}});
  bin.row(testkit::kMagicItems, {.name = "Book Of Fire", .params = {70}});
  bin.row(testkit::kMagicItems, {.name = "Sword Gem", .params = {20}});
  for (int row = 1; row <= 34; ++row) {
    std::vector<std::int32_t> p = {1, 1, 0, 0, 0, 1};
    if (row == 1) p = {2, 2, 0, 300, 0xF, 0xF};
    if (row == 2) p = {2, 1, 0, 50, 0, 0x3};
    if (row == 34) p = {1, 1, 0, 90, 1, 1};
    bin.row(testkit::kBuildings, {.name = "B" + std::to_string(row), .params = p});
  }
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  return made ? std::move(*made) : data::Table{};
}

zf::Object object(int col, int row, std::uint32_t kind, std::uint16_t flag = 1,
                  std::uint16_t key = 0, std::uint32_t owner = 0) {
  return {.x = static_cast<std::uint32_t>(col) << 8,
          .y = static_cast<std::uint32_t>(row) << 8,
          .kind = kind,
          .field0c = flag,
          .owner = owner,
          .key = key};
}

TEST(MapRecords, RelationsFromPlayerGroups) {
  EXPECT_EQ(relationFrom({}), std::nullopt);
  std::vector<zmp::Group> groups(51);
  for (std::size_t j = 0; j < 16; ++j)
    groups[0].Relation[j] = static_cast<std::uint16_t>(0x100 + j);
  groups[49].Relation[0] = 1;  // slot 50: past the matrix
  const auto m = relationFrom(groups);
  ASSERT_TRUE(m);
  ASSERT_EQ(m->size(), 2500u);
  EXPECT_EQ((*m)[50 + 2], 1);  // the low byte of 0x101
  EXPECT_EQ((*m)[50 + 16], 15);
  EXPECT_EQ((*m)[51], 2);  // the player's own cell, over its own relation word
  EXPECT_EQ((*m)[49 * 51], 2);
  EXPECT_EQ((*m)[50 + 17], 0);
  EXPECT_EQ((*m)[0], 0);
}

TEST(MapRecords, StructuresFromObjects) {
  const data::Table t = recordTable();
  zmp::Map m;
  m.Width = 40;
  m.Height = 40;
  const auto obj = [](int col, int row, std::uint32_t kind, std::uint16_t flag,
                      std::uint32_t owner) {
    return zmp::Object{.X = static_cast<std::uint32_t>(col) << 8,
                       .Y = static_cast<std::uint32_t>(row) << 8,
                       .Kind = kind,
                       .Field0C = flag,
                       .Field0E = owner};
  };
  m.Objects = {obj(10, 11, 0x301, 1, 0x20003), obj(12, 12, 34, 0, 0), obj(13, 13, 1, 0, 0),
               obj(14, 14, 15, 1, 0),          obj(15, 15, 16, 1, 0), obj(20, 20, 99, 1, 0)};
  const auto got = Structures(&m, &t);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 6u);
  const sim::Structure& hut = (*got)[0];
  EXPECT_EQ(hut.ID, 0u);
  EXPECT_EQ(hut.Kind, 1);
  EXPECT_EQ(hut.Owner, 3u);
  EXPECT_EQ(hut.Field42, 300);
  EXPECT_EQ(hut.MaxHealth, 300);
  EXPECT_EQ(hut.Width, 2);
  EXPECT_EQ(hut.Blocking, 0xFu);
  EXPECT_EQ(hut.Attach, 0xFu);
  EXPECT_EQ((*got)[1].Field42, 90);  // kind 34 keeps its health without the flag
  EXPECT_EQ((*got)[2].Field42, 0);
  EXPECT_EQ((*got)[2].MaxHealth, 300);
  EXPECT_EQ((*got)[3].UseAmount, 40);  // the big healing potion's health
  EXPECT_EQ((*got)[4].UseAmount, 0);   // a mana potion with charges gives no amount
  EXPECT_EQ((*got)[5].Col, 20);        // no building row: no footprint, no health
  EXPECT_EQ((*got)[5].Width, 0);
  EXPECT_EQ((*got)[5].MaxHealth, 0);
  m.Objects.clear();
  EXPECT_EQ(Structures(&m, &t), std::nullopt);
  EXPECT_EQ(Structures(nullptr, &t), std::nullopt);
}

TEST(StructureUse, UseAmountsFromTheBigPotions) {
  data::Table t = recordTable();
  sim::Structure s;
  s.UseAmount = 7;
  StructureUseMetadata(s, 3, &t);
  EXPECT_EQ(s.Kind, 3);
  EXPECT_EQ(s.UseAmount, 7);
  StructureUseMetadata(s, 15, &t);
  EXPECT_EQ(s.UseAmount, 40);
  StructureUseMetadata(s, 16, &t);
  EXPECT_EQ(s.UseAmount, 40);  // charges: unchanged
  StructureUseMetadata(s, 15, nullptr);
  EXPECT_EQ(s.Kind, 15);

  testkit::DataBinBuilder bin;
  bin.row(testkit::kMagicItems,
          {.name = "Potion Big Healing", .params = {60}, .strings = {"health=4, mana=1"}});
  bin.row(testkit::kMagicItems,
          {.name = "Potion Big Mana", .params = {60}, .strings = {"mana=-3"}});
  auto odd = testkit::TableOf(std::move(bin));
  ASSERT_TRUE(odd);
  sim::Structure fresh;
  StructureUseMetadata(fresh, 15, &*odd);
  EXPECT_EQ(fresh.UseAmount, 0);  // two effects
  StructureUseMetadata(fresh, 16, &*odd);
  EXPECT_EQ(fresh.UseAmount, 0);  // a negative amount
}

TEST(StructureUse, PointerSlotsCountRunTimeActions) {
  std::vector<zmp::Object> objects(4);
  objects[0] = {.Kind = 70, .Field12 = 500};
  objects[1] = {.Kind = 0x14B, .Field12 = 501};  // kind byte 75
  objects[2] = {.Kind = 69, .Field12 = 502};
  objects[3] = {.Kind = 76, .Field12 = 503};
  std::vector<zmp::ScriptNode> nodes(6);
  nodes[1].Opcode = 65538;
  nodes[3].Opcode = 65540;
  const std::vector<zmp::StructureAction> actions = {{500, 1, 0}, {501, 1, 5}, {502, 1, 5},
                                                     {503, 1, 5}, {500, 0, 4}, {501, 1, 6}};
  const auto slots = pointerSlots(objects, actions, nodes);
  ASSERT_TRUE(slots);
  EXPECT_EQ(*slots, (std::vector<std::uint32_t>{0, 3, 0, 0}));
  // Only kinds 70 to 75 take a slot.
  const std::vector<zmp::StructureAction> others = {{502, 1, 5}, {503, 1, 5}};
  EXPECT_EQ(pointerSlots(objects, others, nodes), std::nullopt);
  EXPECT_EQ(PointerSlots(nullptr), std::nullopt);
  zmp::Map first;
  EXPECT_EQ(PointerSlots(&first), std::nullopt);
}

TEST(MapRecords, LootItemsTakeTheirEnchantments) {
  const data::Table t = recordTable();
  zmp::Map m;
  m.Enchantments = {
      {.X = 0,
       .Y = 0,
       .A = 2,
       .B = 0x105,
       .C = 0x209,
       .SpellRaw = 0x50007,
       .Elements = {{41, 3, 1}, {12, 0xFFFF, 0}}},
      {.X = 3, .Y = 4},
      {.Elements = {{300, 0, 0}}},
      {.SpellRaw = 0x30004},
  };
  auto gem = ItemInstanceFromLoot(0x10E04, 0, 1, &m, &t);
  ASSERT_TRUE(gem) << gem.error().message();
  EXPECT_EQ(gem->Code, 0x0E04);
  EXPECT_EQ(gem->Effects,
            (std::vector<shopitem::ItemEffect>{
                {45, 0, 5 | 9 << 8}, {41, 0, 0x50007}, {49, 0, 3 | 1 << 16}, {12, 0, 0xFFFF}}));
  auto book = ItemInstanceFromLoot(0x0E03, 0, 4, &m, &t);
  ASSERT_TRUE(book) << book.error().message();
  EXPECT_EQ(book->Effects, (std::vector<shopitem::ItemEffect>{{42, 0, 0x30004}}));
  EXPECT_EQ(book->Price, 70);  // no book price for spell 4: the old price stays

  struct Case {
    std::uint32_t marker;
    std::string want;
  };
  const Case refusals[] = {
      {5, "zmp: loot item 0x0e04 links type9 record 5, but the map holds 4"},
      {2, "zmp: loot item 0x0e04 links ineligible type9 record 2 at (3,4)"},
      {3, "zmp: type9 record 3 effect kind 300 exceeds u8"},
  };
  for (const Case& c : refusals) {
    auto r = ItemInstanceFromLoot(0x0E04, 0, c.marker, &m, &t);
    ASSERT_FALSE(r) << c.want;
    EXPECT_EQ(r.error().message(), c.want);
  }
  auto plain = ItemInstanceFromLoot(0x0E01, 1, 0, nullptr, &t);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->Effects, (std::vector<shopitem::ItemEffect>{{6, 0, 40}}));
}

// A map of each game with structures, loot on the ground and on units, a trap cell and a
// building caster, built into a world that validates and steps.
TEST(MapRecords, TestkitMapsBecomeWorlds) {
  const data::Table t = recordTable();
  for (int game : {0, 1}) {
    SCOPED_TRACE(game);
    zf::MapLayout layout = zf::basicMap(game, 40, 40);
    layout.objects = std::vector<zf::Bytes>{
        zf::objectRecord(object(12, 12, 2, 1, 700, 2)),
        zf::objectRecord(object(20, 20, 1, 0, 701)),
    };
    layout.groups = std::vector<zf::Bytes>{zf::groupRecord({.relation = {2, 1}}),
                                           zf::groupRecord({.relation = {1, 2}})};
    const auto unit_bytes = [&](std::uint16_t id, int col, int row) {
      if (game == 1) {
        return zf::unitRecord2({.x = static_cast<std::uint32_t>(col) << 8,
                                .y = static_cast<std::uint32_t>(row) << 8,
                                .unit_id = id});
      }
      return zf::unitRecord1({.x = static_cast<std::uint32_t>(col) << 8,
                              .y = static_cast<std::uint32_t>(row) << 8,
                              .unit_id = id});
    };
    layout.units =
        std::vector<zf::Bytes>{unit_bytes(5, 10, 10), unit_bytes(6, 11, 10), unit_bytes(6, 12, 10)};
    layout.loot = std::vector<zf::Bytes>{
        zf::lootRecord(
            {.x = 15 << 8, .y = 16 << 8, .gold = 30, .items = {{0x0E01, 0, 0}, {0x0E04, 0, 1}}},
            true),
        zf::lootRecord({.x = 0x10000, .y = 5 << 8, .items = {{0x0E01}}}, true),  // off the map
        zf::lootRecord({.owner = 5, .gold = 9, .items = {{0x0E01, 1, 0}, {0x0E03}}}, true),
        zf::lootRecord({.owner = 6, .items = {{0x0E01}}}, true),  // two units carry number 6
    };
    layout.markers = std::vector<zf::Bytes>{
        zf::markerRecord({.a = 1, .b = 3, .c = 4}),
        zf::markerRecord({.tag = 2, .x = 13, .y = 13, .a = 4, .b = 700, .spell_raw = 0x20009}),
        zf::markerRecord(
            {.x = 18, .y = 19, .a = 1, .spell_raw = 0x3000A, .elements = {{1, 2, 0}, {3, 4, 0}}}),
    };
    const auto bytes = zf::build(layout);
    auto map = game == 1 ? zmp::OpenKES2(bytes) : zmp::Open(bytes);
    ASSERT_TRUE(map) << map.error().message();

    auto sacks = sacksFrom(&*map, &t);
    ASSERT_TRUE(sacks) << sacks.error().message();
    ASSERT_EQ(sacks->size(), 1u);
    EXPECT_EQ((*sacks)[0].X, 15);
    EXPECT_EQ((*sacks)[0].Gold, 30u);
    ASSERT_EQ((*sacks)[0].ItemInstances.size(), 2u);
    EXPECT_EQ((*sacks)[0].ItemInstances[1].Effects,
              (std::vector<shopitem::ItemEffect>{{44, 0, 3 | 4 << 8}}));
    auto stock = stockFrom(&*map, &t);
    ASSERT_TRUE(stock) << stock.error().message();
    ASSERT_EQ(stock->size(), 1u);
    EXPECT_EQ((*stock)[0].id, 0u);
    EXPECT_EQ((*stock)[0].gold, 9u);
    ASSERT_EQ((*stock)[0].items.size(), 2u);
    EXPECT_TRUE((*stock)[0].items[0].use);
    EXPECT_FALSE((*stock)[0].items[1].use);

    sim::WorldSetup setup;
    setup.Terrain = Planes(&*map, &t);
    setup.Relations = relationFrom(map->Groups).value_or(std::vector<std::uint8_t>{});
    setup.Sacks = *sacks;
    setup.Structures = Structures(&*map, &t).value_or(std::vector<sim::Structure>{});
    auto world = sim::NewStructuredWorld(0x6D61705F6C6F6164, 40, 40, 0, {}, nullptr, setup);
    ASSERT_TRUE(world) << world.error().message();
    EXPECT_EQ(world->Relations()[50 + 2], 1);
    ASSERT_TRUE(bindCellTails(*world, *map));
    EXPECT_EQ(sim::CellTails(*world), (std::vector<sim::CellTail>{{18, 19, {10, 3, 1, 2, 3, 4}}}));
    const auto casters = BuildingCasters(&*map, &*world);
    EXPECT_EQ(casters, (std::vector<sim::BuildingCaster>{{.X = 13,
                                                          .Y = 13,
                                                          .Spell = 9,
                                                          .Power = 2,
                                                          .Reach = 2,
                                                          .Owner = 2,
                                                          .Cell = 12 * 256 + 12}}));
    auto form = sim::MarshalBinary(*world);
    ASSERT_TRUE(form) << form.error().message();
    for (int tick = 0; tick < 32; ++tick) {
      auto step = sim::StepReported(*world, {});
      ASSERT_TRUE(step) << step.error().message();
    }
  }
}

// In a world built from a save a structure stands for the map object it was authored as, and
// one the save records as destroyed stands no more.
TEST(StructureUse, StandingStructuresOfASavedWorld) {
  auto live = [](std::uint32_t id, std::int32_t col, std::uint16_t health, std::uint16_t max) {
    return sim::Structure{.ID = id,
                          .Field42 = health,
                          .MaxHealth = max,
                          .Col = col,
                          .Row = 2,
                          .Width = 1,
                          .Height = 1};
  };
  const std::vector<sim::Structure> structures = {live(1, 2, 0, 0),   // indestructible
                                                  live(2, 4, 0, 0),   // not authored: no object
                                                  live(3, 6, 0, 50),  // destroyed
                                                  live(4, 8, 0x8001, 50),  // negative health
                                                  live(5, 10, 7, 50)};
  std::vector<sim::SavedStructure> saved;
  for (const sim::Structure& s : structures) {
    sim::SavedStructure r{.ID = s.ID,
                          .Class = 1,
                          .SourceKey = 100 + s.ID,
                          .ArchiveIndex = static_cast<std::uint16_t>(s.ID),
                          .Position = {static_cast<std::uint8_t>(s.Col), 2}};
    if (s.ID != 2) {
      r.HasAuthored = true;
      r.AuthoredID = 700 + s.ID;
      r.AuthoredIndex = s.ID;
    }
    saved.push_back(r);
  }
  sim::World w;
  w.bounds = {16, 16};
  w.grid.assign(256, 0);
  w.cost.assign(256, 8);
  w.height.assign(256, 0);
  ASSERT_TRUE(sim::ImportOriginalStructures(w, structures, saved, {}, w.grid));
  std::vector<std::uint32_t> standing;
  for (const auto& [object, s] : standingStructuresByObject(w)) {
    EXPECT_EQ(s.ID, object);
    standing.push_back(object);
  }
  EXPECT_EQ(standing, (std::vector<std::uint32_t>{1, 5}));

  // Built fresh from the map, every structure stands under its own identity.
  sim::World fresh = w;
  fresh.hasSavedStructures = false;
  fresh.savedStructures.clear();
  fresh.savedStructureCells.clear();
  EXPECT_EQ(standingStructuresByObject(fresh).size(), structures.size());
}

// One binding with a single tail record spoils the whole list: no tail is declared.
TEST(StructureUse, AMalformedCellBindingDeclaresNoTails) {
  zf::MapLayout layout = zf::basicMap(0, 40, 40);
  layout.markers = std::vector<zf::Bytes>{
      zf::markerRecord(
          {.x = 18, .y = 19, .a = 1, .spell_raw = 0x3000A, .elements = {{1, 2, 0}, {3, 4, 0}}}),
      zf::markerRecord({.x = 20, .y = 21, .a = 1, .spell_raw = 0x3000A, .elements = {{1, 2, 0}}}),
  };
  auto map = zmp::Open(zf::build(layout));
  ASSERT_TRUE(map) << map.error().message();
  ASSERT_FALSE(map->CellBindings());
  auto world = sim::NewStructuredWorld(1, 40, 40, 0, {}, nullptr, {});
  ASSERT_TRUE(world) << world.error().message();
  const Status st = bindCellTails(*world, *map);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), map->CellBindings().error().message());
  EXPECT_TRUE(sim::CellTails(*world).empty());
}

}  // namespace
}  // namespace vellmark::mapload
