#include <gtest/gtest.h>

#include <functional>

#include "formats/zmp/internal.h"
#include "formats/zmp/map.h"
#include "formats/zmp/fixture_test.h"

namespace vellmark::zmp {
namespace {

using namespace testing;

Map openMap(const zf::MapLayout& s) {
  auto m = openAs(zf::build(s), s.game);
  EXPECT_TRUE(m) << m.error().message();
  return m ? *m : Map{};
}

TEST(ZmpLoot, WalksRecordsWithTheVersionsHead) {
  for (std::uint32_t version : {988u, 989u}) {
    SCOPED_TRACE(version);
    const bool gold = version >= 989;
    zf::MapLayout s = zf::basicMap(0);
    s.version = version;
    s.loot = std::vector<zf::Bytes>{
        zf::lootRecord({.owner = 0,
                        .x = 0xA80,
                        .y = 0xFFFFFE00,
                        .gold = 250,
                        .items = {{.code = 0x12345, .field04 = 6, .marker = 3}}},
                       gold),
        zf::lootRecord({.owner = 12, .x = 0x100, .y = 0x200, .gold = 1}, gold),
    };
    Map m = openMap(s);
    auto loot = m.Loot();
    ASSERT_TRUE(loot) << loot.error().message();
    ASSERT_EQ(loot->Records.size(), 2u);
    const LootRecord& ground = loot->Records[0];
    EXPECT_TRUE(ground.Ground());
    EXPECT_EQ(ground.CellX(), 10);
    EXPECT_EQ(ground.CellY(), -2);
    EXPECT_EQ(ground.Gold, gold ? 250u : 0u);
    ASSERT_EQ(ground.Elements.size(), 1u);
    EXPECT_EQ(ground.Elements[0].Code, 0x12345u);
    EXPECT_EQ(ground.Elements[0].ItemCode(), 0x2345);
    EXPECT_EQ(ground.Elements[0].Field04, 6);
    EXPECT_EQ(ground.Elements[0].TileMarkerIndex, 3u);
    EXPECT_FALSE(loot->Records[1].Ground());
    EXPECT_EQ(loot->Records[1].Owner, 12u);
    EXPECT_TRUE(loot->Records[1].Elements.empty());
  }
}

TEST(ZmpLoot, RefusesSectionsThatDoNotMatchTheirCount) {
  zf::MapLayout s = zf::basicMap(0);  // version 990: 20-byte heads
  const zf::Bytes one_item = zf::lootRecord({.items = {{.code = 1}}}, true);
  const struct {
    std::vector<zf::Bytes> records;
    std::uint32_t word2c;
    std::string want;
  } cases[] = {
      {{}, 0, "ok"},
      {{{1, 2, 3}}, 0, "zmp: type8 walk consumed 0 of 3 payload bytes"},
      {{one_item},
       2,
       "zmp: type8 record 1 head does not fit in payload at offset 30 (0 byte(s) left, want 20)"},
      {{zf::lootRecord({.items = {{}}, .count = 5}, true)},
       1,
       "zmp: type8 record 0 declares 5 element(s) at offset 20, which are 50 byte(s), and 10 "
       "remain"},
      {{zf::lootRecord({.count = 0xFFFFFFFF}, true)},
       1,
       "zmp: type8 record 0 declares 4294967295 element(s) at offset 20, which are 42949672950 "
       "byte(s), and 0 remain"},
  };
  for (const auto& c : cases) {
    s.loot = c.records;
    s.auto_counts = false;
    s.meta.count5 = 1;
    s.meta.word2c = c.word2c;
    Map m = openMap(s);
    EXPECT_EQ(errorOf(m.Loot()), c.want);
  }
}

// Markers: 0 a trap, 1 a caster, 2 a unit spell for unit 7, 3 a unit spell claimed by loot,
// 4 a caster claimed by loot, 5 a caster on cell (0, 0), 6 a unit spell naming 7 in B and 1 in C.
zf::MapLayout enchantedMap() {
  zf::MapLayout s = zf::basicMap(0);
  s.markers = std::vector<zf::Bytes>{
      zf::markerRecord({.x = 0x305,
                        .y = 6,
                        .a = 1,
                        .spell_raw = 0x00420019,
                        .elements = {{0x102, 0x203, 9}, {0x10B, 0x20C, 9}}}),
      zf::markerRecord(
          {.tag = 0x1F4, .x = 12, .y = 13, .a = 4, .b = 0x2345, .c = 1, .spell_raw = 0x00050011}),
      zf::markerRecord({.a = 8, .b = 7, .spell_raw = 0x1234}),
      zf::markerRecord({.a = 8, .b = 7, .spell_raw = 0x35}),
      zf::markerRecord({.x = 1, .a = 4, .b = 1}),
      zf::markerRecord({.a = 4, .b = 1}),
      zf::markerRecord({.a = 8, .b = 7, .c = 1, .spell_raw = 0x34}),
      zf::markerRecord({.x = 1, .a = 8, .b = 7, .spell_raw = 0x34}),
  };
  s.loot = std::vector<zf::Bytes>{
      zf::lootRecord({.items = {{.code = 1, .marker = 4}, {.code = 2, .marker = 5}}}, true)};
  return s;
}

TEST(ZmpEnchantments, DecodeTheTileMarkers) {
  Map m = openMap(enchantedMap());
  ASSERT_EQ(m.Enchantments.size(), 8u);
  const Enchantment& trap = m.Enchantments[0];
  EXPECT_EQ(trap.X, 0x305u);
  EXPECT_EQ(trap.A, 1);
  EXPECT_EQ(trap.SpellRaw, 0x00420019u);
  ASSERT_EQ(trap.Elements.size(), 2u);
  EXPECT_EQ(trap.Elements[1], (EnchantmentElement{0x10B, 0x20C, 9}));
  const Enchantment& caster = m.Enchantments[1];
  EXPECT_EQ(caster.Tag, 0x1F4u);
  EXPECT_EQ(caster.B, 0x2345);
  EXPECT_EQ(caster.C, 1);
  EXPECT_EQ(sackBound(m), (std::set<std::size_t>{3, 4}));
}

TEST(ZmpEnchantments, AMalformedBodyLeavesNoneWithoutFailingTheOpen) {
  zf::MapLayout s = enchantedMap();
  // One byte too many; a count above the records; an element list running past the end.
  const std::vector<std::function<void(std::vector<zf::Rec>&)>> edits = {
      [](auto& r) { r.back().payload.push_back(0); },
      [](auto& r) { zf::set32(r.back().payload, 0, 9); },
      [](auto& r) { r.back().payload.pop_back(); },
  };
  for (const auto& edit : edits) {
    auto m = Open(editRecords(s, edit));
    ASSERT_TRUE(m) << m.error().message();
    EXPECT_TRUE(m->Enchantments.empty());
    EXPECT_EQ(errorOf(m->CellBindings()),
              "zmp: type-9 records do not tile the cell-binding payload");
    EXPECT_TRUE(m->BuildingCasters().empty());
    EXPECT_TRUE(m->UnitSpellRecords(7).empty());
  }
}

TEST(ZmpEnchantments, CellBindings) {
  Map m = openMap(enchantedMap());
  auto b = m.CellBindings();
  ASSERT_TRUE(b) << b.error().message();
  // Record 7 has A 8: a unit spell, not a trap.
  ASSERT_EQ(b->size(), 1u);
  EXPECT_EQ((*b)[0], (CellBinding{.X = 5,
                                  .Y = 6,
                                  .Spell = 0x19,
                                  .Power = 0x42,
                                  .SourceX = 2,
                                  .SourceY = 3,
                                  .LastX = 0x0B,
                                  .LastY = 0x0C}));

  zf::MapLayout s = zf::basicMap(0);
  s.markers = std::vector<zf::Bytes>{
      zf::markerRecord({.a = 3, .elements = {{1, 1, 1}}}),  // cell (0, 0): not a trap
      zf::markerRecord({.y = 4, .a = 3, .elements = {{1, 1, 1}}}),
  };
  EXPECT_EQ(errorOf(openMap(s).CellBindings()),
            "zmp: cell binding 1 needs two tail records, has 1");

  // A map without markers has no traps.
  auto none = openMap(zf::basicMap(0)).CellBindings();
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(ZmpEnchantments, UnitSpellsSkipSacksAndOtherUnits) {
  Map m = openMap(enchantedMap());
  const auto spells = m.UnitSpellRecords(7);
  // Record 3 belongs to a sack; record 6 names unit 7 + 65536; record 7 counts though it has a
  // cell.
  EXPECT_EQ(spells, (std::map<std::uint16_t, std::vector<std::size_t>>{{0x34, {2, 7}}}));
  EXPECT_TRUE(m.UnitSpellRecords(8).empty());
}

TEST(ZmpEnchantments, BuildingCasters) {
  Map m = openMap(enchantedMap());
  EXPECT_EQ(m.BuildingCasters(),
            (std::vector<BuildingCasterRecord>{
                {.Key = 0x12345, .X = 12, .Y = 13, .Spell = 0x11, .Power = 5, .Reach = 0xF4}}));

  // When the loot section is malformed no record counts as a sack.
  zf::MapLayout s = enchantedMap();
  s.auto_counts = false;
  s.meta.count5 = 1;
  s.meta.word2c = 2;
  Map broken = openMap(s);
  EXPECT_FALSE(broken.Loot());
  EXPECT_EQ(broken.BuildingCasters().size(), 2u);
  EXPECT_EQ(broken.UnitSpellRecords(7).at(0x35), (std::vector<std::size_t>{3}));
}

TEST(ZmpTileMask, SavedTileGroupMask) {
  auto tile = [](unsigned group) { return static_cast<std::uint16_t>(group << 6 | 0x15); };
  const struct {
    Format format;
    std::uint32_t previous;
    std::vector<std::uint16_t> tiles;
    std::uint32_t want;
  } cases[] = {
      {Format::KES1, 0, {tile(1), tile(9)}, 0xF02},
      {Format::KES1, 0, {tile(20)}, 0x100000},
      {Format::KES1, 0, {17}, 1},
      {Format::KES1, 0, {tile(3) | 0xE000}, 0x8},   // the top three bits are not the group
      {Format::KES1, 0, {tile(40), tile(127)}, 0},  // groups above 31 set nothing
      {Format::KES1, 0xFFFF, {tile(0), tile(31)}, 0x80000001},  // the previous mask is ignored
      {Format::KES2, 0x2000, {tile(0)}, 0x1FFF},
      {Format::KES2, 0x2000, {}, 0x1FFF},
      {Format::KES2, 0x4, {tile(20), tile(1)}, 0x6},  // high groups dropped
      {Format::KES2, 0x100, {tile(1)}, 0xF02},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SavedTileGroupMask(c.format, c.previous, c.tiles), c.want)
        << static_cast<int>(c.format) << " " << c.previous;
  }
}

}  // namespace
}  // namespace vellmark::zmp
