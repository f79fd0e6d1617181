#include <gtest/gtest.h>

#include "formats/zmp/map.h"
#include "formats/zmp/fixture_test.h"

namespace vellmark::zmp {
namespace {

using namespace testing;

TEST(ZmpGrids, DecodeCellsInRowOrder) {
  zf::MapLayout s = zf::basicMap(0, 32, 40);
  for (std::size_t i = 0; i < s.tiles.size(); ++i) {
    s.tiles[i] = static_cast<std::uint16_t>(i * 3);
    s.altitudes[i] = static_cast<std::uint8_t>(i);
  }
  s.overlay = zf::Bytes(32 * 40, 0);
  (*s.overlay)[5 * 32 + 7] = 0x99;  // column 7, row 5
  auto m = Open(zf::build(s));
  ASSERT_TRUE(m) << m.error().message();
  ASSERT_EQ(m->Tiles.size(), 1280u);
  EXPECT_EQ(m->Tiles[1279], 1279 * 3);
  EXPECT_EQ(m->Altitudes[300], 300 % 256);
  EXPECT_EQ(m->Overlay[5 * 32 + 7], 0x99);
  EXPECT_EQ(m->Overlay[7 * 32 + 5], 0);

  // Without the overlay record the overlay is all zero.
  s.overlay.reset();
  auto bare = Open(zf::build(s));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->Overlay, Bytes(1280, 0));
}

TEST(ZmpGrids, RefuseGridsOfTheWrongSize) {
  const zf::MapLayout s = zf::basicMap(0, 32, 32);
  auto resized = [&](std::size_t index, std::size_t size) {
    return editRecords(s, [&](auto& r) { r[index].payload.resize(size); });
  };
  zf::MapLayout with_overlay = s;
  with_overlay.overlay = zf::Bytes(1023, 0);
  const struct {
    zf::Bytes bytes;
    std::string want;
  } cases[] = {
      {resized(1, 2047), "zmp: type1 payload is 2047 bytes, want an even 2*W*H (W*H = 1024 cells)"},
      {resized(1, 2046), "zmp: type1 payload is 2046 bytes, want an even 2*W*H (W*H = 1024 cells)"},
      {resized(2, 1025), "zmp: type2 payload is 1025 bytes, want 1024 (W*H)"},
      {zf::build(with_overlay), "zmp: type3 payload is 1023 bytes, want 1024 (W*H)"},
  };
  for (const auto& c : cases) EXPECT_EQ(openError(c.bytes), c.want);
  EXPECT_EQ(openError(resized(1, 2048)), "ok");
}

TEST(ZmpGrids, HugeDimensionsAreRefusedBeforeAllocating) {
  zf::MapLayout s = zf::basicMap(0, 32, 32);
  s.meta.width = 0xFFFFFFFF;
  s.meta.height = 0xFFFFFFFF;
  EXPECT_EQ(openError(zf::build(s)),
            "zmp: type1 payload is 2048 bytes, want an even 2*W*H (W*H = 18446744065119617025 "
            "cells)");
}

TEST(ZmpObjects, DecodeFieldsAndExtensions) {
  std::array<std::uint8_t, 8> ext{3, 0, 0, 0, 4, 0, 0, 0};
  const zf::Object plain{.x = 100, .y = 200, .kind = 7, .field0c = 1, .owner = 2, .key = 900};
  const zf::Object variable{.x = 1, .y = 2, .kind = 0x21, .ext = ext};
  const zf::Object wide{.kind = 0x01000005, .ext = ext};
  for (int game : {0, 1}) {
    SCOPED_TRACE(game);
    zf::MapLayout s = zf::basicMap(game);
    zf::Object w = wide;
    if (game == 0) w.ext.reset();  // the first game gives bit 24 no extension
    s.objects = std::vector<zf::Bytes>{zf::objectRecord(plain), zf::objectRecord(variable),
                                       zf::objectRecord(w)};
    auto m = openAs(zf::build(s), game);
    ASSERT_TRUE(m) << m.error().message();
    ASSERT_EQ(m->Objects.size(), 3u);
    const Object& o = m->Objects[0];
    EXPECT_EQ(o.X, 100u);
    EXPECT_EQ(o.Y, 200u);
    EXPECT_EQ(o.Kind, 7u);
    EXPECT_EQ(o.Field0C, 1);
    EXPECT_EQ(o.Field0E, 2u);
    EXPECT_EQ(o.Field12, 900);
    EXPECT_TRUE(o.Ext.empty());
    EXPECT_EQ(m->Objects[1].Ext, Bytes(ext.begin(), ext.end()));
    EXPECT_EQ(m->Objects[2].Ext.size(), game == 1 ? 8u : 0u);
  }
}

TEST(ZmpObjects, RefuseRecordsThatDoNotFitTheirPayload) {
  zf::MapLayout s = zf::basicMap(0);
  const zf::Bytes plain = zf::objectRecord({.kind = 3});
  const zf::Bytes bare_variable = zf::objectRecord({.kind = 0x21});  // its 8 bytes missing

  s.objects = std::vector<zf::Bytes>{plain, bare_variable};
  EXPECT_EQ(openError(zf::build(s)),
            "zmp: type4 record 1: kind==0x21 extension does not fit in payload");

  s.objects = std::vector<zf::Bytes>{plain};
  s.meta.count4 = 2;
  s.auto_counts = false;
  s.meta.count5 = 1;
  EXPECT_EQ(openError(zf::build(s)), "zmp: type4 record 1 does not fit in payload (20 bytes)");

  s.objects = std::vector<zf::Bytes>{plain, plain, plain};
  EXPECT_EQ(openError(zf::build(s)), "zmp: type4 walk consumed 40 of 60 payload bytes");
}

TEST(ZmpObjects, VariableExtent) {
  const struct {
    std::uint32_t kind;
    Bytes ext;
    Extent want;
  } cases[] = {
      {0x21, {3, 9, 9, 9, 4, 9, 9, 9}, {3, 4, true}},
      {0x70021, {0, 0, 0, 0, 5, 0, 0, 0}, {0, 5, true}},  // only the low 16 bits are compared
      {0x21, {0, 1, 1, 1, 0, 1, 1, 1}, {0, 0, false}},    // a zero footprint
      {0x21, {3, 0, 0, 0, 4, 0, 0}, {0, 0, false}},       // short extension
      {0x22, {3, 0, 0, 0, 4, 0, 0, 0}, {0, 0, false}},
  };
  for (const auto& c : cases) {
    Object o{.Kind = c.kind, .Ext = c.ext};
    const Extent e = o.VariableExtent();
    EXPECT_EQ(e.First, c.want.First);
    EXPECT_EQ(e.Second, c.want.Second);
    EXPECT_EQ(e.Ok, c.want.Ok);
  }
}

TEST(ZmpGroups, DecodeNamesAsStoredAndRelations) {
  zf::MapLayout s = zf::basicMap(0);
  zf::Group g{.color = 3, .participant = 1, .scalar = 77};
  g.name = std::string(31, 'N') + "\xE9";  // 32 bytes, no zero, one above 127
  g.relation.fill(1);
  g.relation[1] = 2;
  g.relation[15] = 0;
  s.groups->push_back(zf::groupRecord(g));
  auto m = Open(zf::build(s));
  ASSERT_TRUE(m) << m.error().message();
  ASSERT_EQ(m->Groups.size(), 2u);
  EXPECT_EQ(m->Groups[0].Name, "Self");
  const Group& got = m->Groups[1];
  EXPECT_EQ(got.Color, 3u);
  EXPECT_EQ(got.Participant, 1u);
  EXPECT_EQ(got.Scalar, 77u);
  EXPECT_EQ(got.Name, g.name);
  EXPECT_EQ(got.Relation[1], 2);
  EXPECT_EQ(got.Relation[2], 1);
  EXPECT_EQ(got.Relation[15], 0);

  s.auto_counts = false;
  s.meta.count5 = 3;
  EXPECT_EQ(openError(zf::build(s)), "zmp: type5 payload is 152 bytes, want 228 (76*#type5)");
}

TEST(ZmpUnits, FirstGameRecordAndTail) {
  zf::Unit1 u{.x = 0x1280,
              .y = 0x0A40,
              .class_id = 0xFFFE,
              .class_sub = 3,
              .flags = 0x180,
              .def_id = 42,
              .owner = 2,
              .loot_link = 1,
              .hp = 55,
              .mana = 12,
              .mana_max = 0xFFFE,
              .health_max = 300,
              .body = 1,
              .mind = 2,
              .spirit = 3,
              .reaction = 4,
              .speed = 5,
              .defence = 6,
              .absorption = 7,
              .facing = 8,
              .sight = 9,
              .skill = {10, 11, 12, 13, 14},
              .protection = {20, 21, 22, 23, 24},
              .unit_id = 601,
              .group_id = 77};
  zf::Unit1 defaults{.unit_id = 2};
  zf::MapLayout s = zf::basicMap(0);
  s.units = std::vector<zf::Bytes>{zf::unitRecord1(u), zf::unitRecord1(defaults)};
  auto m = Open(zf::build(s));
  ASSERT_TRUE(m) << m.error().message();
  ASSERT_EQ(m->Units.size(), 2u);
  const Unit& a = m->Units[0];
  EXPECT_EQ(a.X, 0x1280u);
  EXPECT_EQ(a.Y, 0x0A40u);
  EXPECT_EQ(a.ClassID, -2);
  EXPECT_EQ(a.ClassSubID, 3);
  EXPECT_EQ(a.Flags, 0x180u);
  EXPECT_EQ(a.DefID, 42u);
  EXPECT_EQ(a.Owner, 2u);
  EXPECT_EQ(a.CurrentHP, 55);
  EXPECT_TRUE(a.HasCurrentHP);
  EXPECT_EQ(a.UnitID, 601);
  EXPECT_EQ(a.GroupID, 77u);
  EXPECT_EQ(a.ServerID, 0u);
  const UnitTail& t = a.Tail;
  EXPECT_EQ(t.Body, 1);
  EXPECT_EQ(t.Mind, 2);
  EXPECT_EQ(t.Spirit, 3);
  EXPECT_EQ(t.Reaction, 4);
  EXPECT_EQ(t.Speed, 5);
  EXPECT_EQ(t.Defence, 6);
  EXPECT_EQ(t.Absorption, 7);
  EXPECT_EQ(t.Facing, 8);
  EXPECT_EQ(t.Sight, 9);
  EXPECT_EQ(t.Mana, 12);
  EXPECT_TRUE(t.HasMana);
  EXPECT_EQ(t.ManaMax, 0);  // negative reads as 0
  EXPECT_EQ(t.HealthMax, 300);
  EXPECT_EQ(t.Skill, (std::array<std::uint8_t, 5>{10, 11, 12, 13, 14}));
  EXPECT_EQ(t.Protection, (std::array<std::uint8_t, 5>{20, 21, 22, 23, 24}));
  EXPECT_TRUE(t.SkipGear);
  EXPECT_TRUE(t.NoLoot);

  const Unit& b = m->Units[1];
  EXPECT_EQ(b.CurrentHP, -1);
  EXPECT_FALSE(b.HasCurrentHP);
  EXPECT_EQ(b.Tail, DefaultTail());
  EXPECT_EQ(m->AuthoredUnits, m->Units);

  s.auto_counts = false;
  s.meta.count5 = 1;
  s.meta.count6 = 1;
  EXPECT_EQ(openError(zf::build(s)), "zmp: type6 payload is 140 bytes, want 70 (70*#type6)");
}

TEST(ZmpUnits, WithoutTailDropsTheOverrides) {
  Unit u{.Flags = 0x1FF, .CurrentHP = 10, .HasCurrentHP = true};
  u.Tail.SkipGear = true;
  u.Tail.Body = 9;
  const Unit bare = u.WithoutTail();
  EXPECT_EQ(bare.Flags, 0x7Fu);
  EXPECT_EQ(bare.Tail, DefaultTail());
  EXPECT_EQ(bare.CurrentHP, -1);
  EXPECT_FALSE(bare.HasCurrentHP);
  // Bit 7 stays when the tail does not skip the gear itself.
  u.Tail.SkipGear = false;
  EXPECT_EQ(u.WithoutTail().Flags, 0xFFu);
}

TEST(ZmpUnits, SecondGameRecord) {
  zf::Unit2 u{.x = 0x200,
              .y = 0x300,
              .class_id = 12,
              .class_sub = 4,
              .flags = 0x80,
              .def_id = 8,
              .server_id = 0x1111,
              .owner = 2,
              .hp = 0,
              .unit_id = 33,
              .group_id = 9};
  zf::MapLayout s = zf::basicMap(1);
  s.units = std::vector<zf::Bytes>{zf::unitRecord2(u), zf::unitRecord2({.def_id = 7})};
  auto m = OpenKES2(zf::build(s));
  ASSERT_TRUE(m) << m.error().message();
  ASSERT_EQ(m->Units.size(), 2u);
  const Unit& a = m->Units[0];
  EXPECT_EQ(a.X, 0x200u);
  EXPECT_EQ(a.Y, 0x300u);
  EXPECT_EQ(a.ClassID, 12);
  EXPECT_EQ(a.ClassSubID, 4);
  EXPECT_EQ(a.Flags, 0x80u);
  EXPECT_EQ(a.ServerID, 0x1111u);
  EXPECT_EQ(a.Owner, 2u);
  EXPECT_EQ(a.CurrentHP, 0);
  EXPECT_TRUE(a.HasCurrentHP);
  EXPECT_EQ(a.UnitID, 33);
  EXPECT_EQ(a.GroupID, 9u);
  EXPECT_EQ(a.Tail, UnitTail{});  // the zero tail, not the default one
  EXPECT_TRUE(a.RewardMarkKES2());
  EXPECT_FALSE(m->Units[1].RewardMarkKES2());
  EXPECT_FALSE(m->Units[1].HasCurrentHP);
  EXPECT_EQ(m->AuthoredUnits, m->Units);

  s.auto_counts = false;
  s.meta.count6 = 3;
  s.meta.count5 = 1;
  EXPECT_EQ(openError(zf::build(s), 1), "zmp: type6 payload is 96 bytes, want 144 (48*#type6)");
}

TEST(ZmpSections, AbsentRecordsLeaveListsEmptyWhateverTheCounts) {
  zf::MapLayout s = zf::basicMap(0);
  s.groups.reset();
  s.auto_counts = false;
  s.meta.count4 = 5;
  s.meta.count5 = 6;
  s.meta.count6 = 7;
  s.meta.word2c = 2;
  auto m = Open(zf::build(s));
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_TRUE(m->Objects.empty());
  EXPECT_TRUE(m->Groups.empty());
  EXPECT_TRUE(m->Units.empty());
  EXPECT_EQ(m->Triggers.EntryCount, 0u);
  EXPECT_TRUE(m->Triggers.Body.empty());
  EXPECT_TRUE(m->LootSection.Body.empty());
  EXPECT_EQ(m->TileMarkers.Count, 0u);
}

TEST(ZmpSections, KeepScriptLootAndMarkerBodies) {
  zf::MapLayout s = zf::basicMap(0);
  s.script = zf::Bytes{4, 0, 0, 0};
  s.loot = std::vector<zf::Bytes>{{9, 9}};
  s.markers = std::vector<zf::Bytes>{{1, 2, 3}};
  auto m = Open(zf::build(s));
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->Triggers.EntryCount, 4u);
  EXPECT_TRUE(m->Triggers.Body.empty());
  EXPECT_EQ(m->LootSection.Body, (Bytes{9, 9}));
  EXPECT_EQ(m->TileMarkers.Count, 1u);
  EXPECT_EQ(m->TileMarkers.Body, (Bytes{1, 2, 3}));

  s.script = zf::Bytes{4, 0, 0};
  EXPECT_EQ(openError(zf::build(s)),
            "zmp: type7 payload 3 bytes too small for the entryCount word");
  s.script.reset();
  auto short_markers = editRecords(s, [](auto& r) { r.back().payload = {1, 0, 0}; });
  EXPECT_EQ(openError(short_markers), "zmp: type9 payload 3 bytes too small for the count word");
}

}  // namespace
}  // namespace vellmark::zmp
