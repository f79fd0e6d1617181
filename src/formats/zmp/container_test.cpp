#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "formats/zmp/internal.h"
#include "formats/zmp/map.h"
#include "formats/zmp/fixture_test.h"

namespace vellmark::zmp {
namespace {

using namespace testing;

zf::MapLayout describedMap(int game) {
  zf::MapLayout s = zf::basicMap(game, 40, 32);
  s.meta.word0c = 360;
  s.meta.word10 = 21;
  s.meta.word14 = 63;
  s.meta.bitmask = 0x13;
  s.meta.word28 = 0xAABBCCDD;
  s.meta.word70 = 4;
  s.meta.word74 = 1;
  s.meta.name = "Ford";
  s.meta.description = "\xCF\xF0\xE8\xE2\xE5\xF2";  // "Привет" in Windows-1251
  s.meta.slots = {'x', 'y'};
  s.meta.count10 = 0;
  s.meta.extra = {7, 8};
  return s;
}

TEST(ZmpOpen, DecodesHeaderAndMetaOfBothGames) {
  for (int game : {0, 1}) {
    SCOPED_TRACE(game);
    zf::MapLayout s = describedMap(game);
    auto recs = zf::mapRecords(s);
    recs[0].word10 = 0x55;
    zf::Header h = zf::mapHeader(s);
    h.data_size = 12345;
    auto m = openAs(zf::assemble(h, recs), game);
    ASSERT_TRUE(m) << m.error().message();
    EXPECT_EQ(m->HdrLen, 20u);
    EXPECT_EQ(m->DataSize, 12345u);
    EXPECT_EQ(m->RecordCount, recs.size());
    EXPECT_EQ(m->FormatVersion, game == 1 ? 1300u : 990u);
    EXPECT_EQ(m->MetaRecordWord, 0x55u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(m->Angle), 0x3F490FDAu);
    EXPECT_EQ(m->Width, 40);
    EXPECT_EQ(m->Height, 32);
    EXPECT_EQ(m->Name, "Ford");
    EXPECT_EQ(m->Description, "Привет");
    EXPECT_EQ(m->Meta.Word0C, 360u);
    EXPECT_EQ(m->Meta.Word10, 21u);
    EXPECT_EQ(m->Meta.Word14, 63u);
    EXPECT_EQ(m->Meta.Bitmask, 0x13u);
    EXPECT_EQ(m->Meta.Count5, 1u);
    EXPECT_EQ(m->Meta.Word28, 0xAABBCCDDu);
    EXPECT_EQ(m->Meta.Word70, 4u);
    EXPECT_EQ(m->Meta.Word74, 1u);
    EXPECT_EQ(m->Meta.Slots[0], 'x');
    EXPECT_EQ(m->Meta.Slots[1], 'y');
    EXPECT_EQ(m->Meta.Slots[2], 0);
    // The second game's extra words; they stay zero in the first game.
    EXPECT_EQ(m->Meta.Extra[0], game == 1 ? 7u : 0u);
    EXPECT_EQ(m->Meta.Extra[1], game == 1 ? 8u : 0u);
    ASSERT_EQ(m->Records.size(), recs.size());
    EXPECT_EQ(m->Records[0].TypeID, 0u);
    EXPECT_EQ(m->Records[0].PayloadSize, game == 1 ? 660u : 632u);
    EXPECT_EQ(m->Records[0].Word10, 0x55u);
    EXPECT_EQ(m->Records[1].PayloadSize, 2u * 40 * 32);
    EXPECT_TRUE(m->Present(0));
    EXPECT_TRUE(m->Present(5));
    EXPECT_FALSE(m->Present(3));
    EXPECT_FALSE(m->Present(10));
  }
}

TEST(ZmpOpen, SecondGameMetaCountsComeFromTheirOwnOffsets) {
  zf::MapLayout s = zf::basicMap(1);
  s.meta.count10 = 1;
  s.meta.count11 = {2, 0, 1};
  s.meta.count12 = 0;
  s.ext10 = zf::Bytes(16, 0);
  s.ext11 = zf::Bytes(2 * 12 + 12, 0);
  s.ext12 = zf::Bytes(28, 0);
  auto m = OpenKES2(zf::build(s));
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->Meta.Count10, 1u);
  EXPECT_EQ(m->Meta.Count11, (std::array<std::uint32_t, 3>{2, 0, 1}));
  EXPECT_EQ(m->Meta.Count12, 0u);
}

TEST(ZmpOpen, RefusesMalformedContainersWithTheirMessages) {
  const zf::MapLayout s1 = zf::basicMap(0);
  const zf::Bytes good = zf::build(s1);
  auto patched = [&](std::size_t off, std::uint32_t v) {
    zf::Bytes b = good;
    zf::set32(b, off, v);
    return b;
  };
  auto withRecords = [&](auto edit) { return editRecords(s1, edit); };
  struct Case {
    std::string name;
    zf::Bytes bytes;
    int game;
    std::string want;
  };
  const Case cases[] = {
      {"19 bytes", zf::Bytes(good.begin(), good.begin() + 19), 0,
       "zmp: stream too small: 19 bytes"},
      {"empty", {}, 1, "zmp: stream too small: 0 bytes"},
      {"magic", patched(0, 0x0052374E), 0, "zmp: bad magic 0x0052374e"},
      {"header length", patched(4, 24), 0, "zmp: file header length 24, want 20"},
      // The count is checked before anything is read, even with records following.
      {"record count", patched(12, 2), 0, "zmp: recordCount 2, want at least 3"},
      {"skipping dialect", patched(16, 1000), 0,
       "zmp: formatVersion 1000 is the record-header-skipping dialect, which this reader does "
       "not implement"},
      {"first game too new", patched(16, 1002), 0, "zmp: formatVersion 1002, want at most 1001"},
      {"second game too old", patched(16, 1299), 1,
       "zmp: formatVersion 1299 outside the KES2 range 1300 to 1600"},
      {"second game too new", patched(16, 1601), 1,
       "zmp: formatVersion 1601 outside the KES2 range 1300 to 1600"},
      {"count beyond records", patched(12, 5), 0, "zmp: record 4 header does not fit before EOF"},
      {"tag", withRecords([](auto& r) { r[1].tag = 6; }), 0, "zmp: record 1 tag 6, want 7"},
      {"record header length", withRecords([](auto& r) { r[0].hdr_len = 16; }), 0,
       "zmp: record 0 hdrLen 16, want 20"},
      {"payload overrun", withRecords([](auto& r) { r[2].size_field = 0xFFFFFFFF; }), 0,
       "zmp: record 2 payload (4294967295 bytes) overruns EOF"},
      {"payload one past the end", withRecords([](auto& r) { r[3].size_field = 77; }), 0,
       "zmp: record 3 payload (77 bytes) overruns EOF"},
      {"no tiles", withRecords([](auto& r) { r[1].type = 55; }), 0,
       "zmp: no type-1 record (tiles block not found)"},
      {"no altitudes", withRecords([](auto& r) { r[2].type = 55; }), 0,
       "zmp: no type-2 record (altitudes block not found)"},
      {"no meta", withRecords([](auto& r) { r[0].type = 55; }), 0,
       "zmp: no type-0 record, and type-1 or a content record is present"},
      {"short meta", withRecords([](auto& r) { r[0].payload.pop_back(); }), 0,
       "zmp: type-0 payload is 631 bytes, want 632"},
  };
  for (const Case& c : cases) {
    zf::Bytes b = c.bytes;
    if (c.game == 1 && b.size() >= 20) {
      // Make the rest a valid second-game map so that only the case's fault remains.
      zf::MapLayout s2 = zf::basicMap(1);
      b = zf::build(s2);
      zf::set32(b, 16, zf::get32(c.bytes, 16));
    }
    EXPECT_EQ(openError(b, c.game), c.want) << c.name;
  }
}

TEST(ZmpOpen, VersionsAcceptedByEachGame) {
  const struct {
    int game;
    std::uint32_t version;
    bool ok;
  } cases[] = {
      {0, 0, true},    {0, 988, true},  {0, 1001, true},  {0, 1000, false}, {0, 1002, false},
      {1, 1300, true}, {1, 1600, true}, {1, 1299, false}, {1, 1601, false}, {1, 990, false},
  };
  for (const auto& c : cases) {
    zf::MapLayout s = zf::basicMap(c.game);
    s.version = c.version;
    auto m = openAs(zf::build(s), c.game);
    EXPECT_EQ(m.has_value(), c.ok) << c.game << " " << c.version << ": " << errorOf(m);
    EXPECT_EQ(checkVersion(c.version, c.game == 1 ? Format::KES2 : Format::KES1).has_value(), c.ok);
  }
}

TEST(ZmpWalk, ReadsExactlyTheCountedRecords) {
  const zf::MapLayout s = zf::basicMap(0);
  auto recs = zf::mapRecords(s);
  const std::size_t n = recs.size();
  // A broken record and junk after the counted ones are never read.
  recs.push_back({.type = 1, .payload = {1, 2, 3}, .tag = 9});
  zf::Header h = zf::mapHeader(s);
  h.record_count = static_cast<std::uint32_t>(n);
  auto m = Open(zf::assemble(h, recs, {0xDE, 0xAD}));
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->Records.size(), n);
  EXPECT_EQ(m->Tiles.size(), 32u * 32);

  auto w = walkRecordsIn(zf::assemble(h, recs, {0xDE, 0xAD}), Format::KES1);
  ASSERT_TRUE(w);
  std::size_t end = 20;
  for (std::size_t i = 0; i < n; ++i) end += 20 + recs[i].payload.size();
  EXPECT_EQ(w->end, end);
}

TEST(ZmpWalk, SecondGameMetaIsAlways660Bytes) {
  zf::MapLayout s = zf::basicMap(1);
  auto recs = zf::mapRecords(s);
  recs[0].size_field = 0;
  recs[1].tag = 6;  // free in the second game, and kept
  auto m = OpenKES2(zf::assemble(zf::mapHeader(s), recs));
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->Records[0].PayloadSize, 660u);
  EXPECT_EQ(m->Records[0].Tag, 7u);
  EXPECT_EQ(m->Records[1].Tag, 6u);
  EXPECT_EQ(m->Records[1].TypeID, 1u);  // found 680 bytes after the meta header
  EXPECT_EQ(m->Tiles.size(), 32u * 32);

  // The first game keeps no tags and takes the size field as it is.
  auto first = Open(zf::build(zf::basicMap(0)));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Records[0].Tag, 0u);
}

TEST(ZmpWalk, LaterRecordOfATypeWins) {
  zf::MapLayout s = zf::basicMap(0, 32, 32);
  zf::Bytes second_tiles;
  for (int i = 0; i < 32 * 32; ++i) zf::put16(second_tiles, 0x0102);
  s.extra.push_back({.type = 1, .payload = second_tiles});
  auto m = Open(zf::build(s));
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->Tiles[0], 0x0102);
  int tile_records = 0;
  for (const Record& r : m->Records) tile_records += r.TypeID == 1;
  EXPECT_EQ(tile_records, 2);
}

TEST(ZmpWalk, RecordsForeignToAGameAreOnlyListed) {
  // Types 10 to 12 in a first-game map, 101 in a second-game map, and an unknown type.
  zf::MapLayout s1 = zf::basicMap(0);
  s1.extra = {{.type = 10, .payload = {1, 2, 3}},
              {.type = 12, .payload = {}},
              {.type = 4711, .payload = {9}}};
  auto m1 = Open(zf::build(s1));
  ASSERT_TRUE(m1) << m1.error().message();
  for (const auto& e : m1->Extension) EXPECT_TRUE(e.empty());
  EXPECT_EQ(m1->Records.back().TypeID, 4711u);

  zf::MapLayout s2 = zf::basicMap(1);
  s2.extra = {{.type = 101, .payload = zf::textsRecordPayload({})}};
  auto m2 = OpenKES2(zf::build(s2));
  ASSERT_TRUE(m2) << m2.error().message();
  EXPECT_FALSE(m2->HasTextsRecord());
  EXPECT_EQ(m2->Records.back().TypeID, 101u);

  // The script record is counted in both games, and the last one is kept.
  zf::MapLayout s3 = zf::basicMap(1);
  s3.extra = {{.type = 100, .payload = {1}}, {.type = 100, .payload = {2, 3}}};
  auto m3 = OpenKES2(zf::build(s3));
  ASSERT_TRUE(m3);
  EXPECT_EQ(m3->scriptRecords, 2);
  EXPECT_EQ(m3->scriptRecord, (Bytes{2, 3}));
}

TEST(ZmpInfo, DecodesOnlyTheSummary) {
  zf::MapLayout s = describedMap(0);
  s.meta.description = std::string("line one\nline two") + std::string(47, 'd') + "CUT";
  s.meta.slots = {'m', 'o', 'r', 'e', '\n', 'x'};
  auto recs = zf::mapRecords(s);
  recs[1].payload.pop_back();  // a tile payload of the wrong size
  const zf::Bytes b = zf::assemble(zf::mapHeader(s), recs);
  EXPECT_EQ(openError(b),
            "zmp: type1 payload is 2559 bytes, want an even 2*W*H (W*H = 1280 cells)");
  auto info = OpenInfo(b);
  ASSERT_TRUE(info) << info.error().message();
  EXPECT_EQ(info->FormatVersion, 990u);
  EXPECT_EQ(info->Width, 40);
  EXPECT_EQ(info->Height, 32);
  EXPECT_EQ(info->Name, "Ford");
  EXPECT_EQ(info->Word70, 4u);
  EXPECT_EQ(info->Word74, 1u);
  // The description stops at its 64 bytes; the list form runs on over the slots.
  EXPECT_EQ(info->Description, "line one\nline two" + std::string(47, 'd'));
  EXPECT_EQ(info->ListDescription, "line one#line two" + std::string(47, 'd') + "more#x");

  zf::MapLayout s2 = describedMap(1);
  auto info2 = OpenInfo(zf::build(s2), Format::KES2);
  ASSERT_TRUE(info2) << info2.error().message();
  EXPECT_EQ(info2->FormatVersion, 1300u);
  EXPECT_EQ(info2->Name, "Ford");
  EXPECT_EQ(info2->Description, "Привет");
  EXPECT_EQ(info2->Word70, 4u);
}

TEST(ZmpText, DecodersStopAtTheFirstZero) {
  const Bytes named{'a', 'b', 0, 'c'};
  EXPECT_EQ(decodeASCII(named), "ab");
  EXPECT_EQ(decodeCP1251(named), "ab");
  const Bytes full{'a', 0xC9, 0xE9};
  EXPECT_EQ(decodeASCII(full), "a\xC9\xE9");  // taken as it is
  EXPECT_EQ(decodeCP1251(full), "aЙй");
  EXPECT_EQ(decodeASCII({}), "");
}

}  // namespace
}  // namespace vellmark::zmp

namespace vellmark::zmp {
namespace {

using namespace testing;

// Every record of each game in one map, decoded end to end.
TEST(ZmpOpen, WholeMapsOfBothGames) {
  for (int game : {0, 1}) {
    SCOPED_TRACE(game);
    zf::MapLayout s = zf::basicMap(game, 48, 32);
    s.tiles[48 * 31 + 47] = 0x0255;
    s.overlay = zf::Bytes(48 * 32, 1);
    s.objects = std::vector<zf::Bytes>{zf::objectRecord({.kind = 9, .key = 4})};
    s.units = std::vector<zf::Bytes>{game == 1 ? zf::unitRecord2({.x = 0x300, .unit_id = 6})
                                               : zf::unitRecord1({.x = 0x300, .unit_id = 6})};
    s.script = zf::scriptSection({{.label = "a", .opcode = 2}}, {}, {{.name = "go"}});
    s.loot = std::vector<zf::Bytes>{
        zf::lootRecord({.owner = 6, .gold = 40, .items = {{.code = 3}}}, true)};
    s.markers = std::vector<zf::Bytes>{zf::markerRecord({.a = 8, .b = 6, .spell_raw = 12})};
    if (game == 1) {
      s.meta.count10 = 1;
      s.ext10 = zf::Bytes(16, 0);
      s.ext12 = zf::Bytes(28, 0);
    }
    auto m = openAs(zf::build(s), game);
    ASSERT_TRUE(m) << m.error().message();
    EXPECT_EQ(m->Tiles.back(), 0x0255);
    EXPECT_EQ(m->Overlay.back(), 1);
    ASSERT_EQ(m->Objects.size(), 1u);
    EXPECT_EQ(m->Objects[0].Field12, 4);
    ASSERT_EQ(m->Units.size(), 1u);
    EXPECT_EQ(m->Units[0].UnitID, 6);
    EXPECT_EQ(m->Units[0].X, 0x300u);
    auto script = m->Script();
    ASSERT_TRUE(script) << script.error().message();
    EXPECT_EQ(script->Actions.size(), 1u);
    EXPECT_EQ(script->Triggers.at(0).Name, "go");
    auto loot = m->Loot();
    ASSERT_TRUE(loot) << loot.error().message();
    EXPECT_EQ(loot->Records.at(0).Gold, 40u);
    EXPECT_EQ(loot->Records.at(0).Elements.at(0).Code, 3u);
    EXPECT_EQ(m->UnitSpellRecords(6).at(12), (std::vector<std::size_t>{0}));
    EXPECT_EQ(m->OutpostEntries().has_value(), game == 1);
    EXPECT_EQ(m->MusicAreas().has_value(), game == 1);
  }
}

}  // namespace
}  // namespace vellmark::zmp
