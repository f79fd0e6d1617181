#include "formats/zmp/document.h"

#include <gtest/gtest.h>

#include <bit>

#include "formats/zmp/fixture_test.h"

namespace vellmark::zmp {
namespace {

using namespace testing;

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ZmpDocument, SpansFollowTheWalkedSizes) {
  zf::MapLayout s = zf::basicMap(1);
  s.units = std::vector<zf::Bytes>{zf::unitRecord2({.unit_id = 4})};
  auto recs = zf::mapRecords(s);
  recs[0].size_field = 0;  // ignored for the second game's meta record
  const zf::Bytes file = zf::assemble(zf::mapHeader(s), recs);
  auto doc = OpenDocument(file, Format::KES2);
  ASSERT_TRUE(doc) << doc.error().message();
  EXPECT_EQ(doc->Write(), file);
  EXPECT_EQ(doc->Version(), 1300u);
  ASSERT_EQ(doc->RecordCount(), 5u);
  EXPECT_EQ(doc->RecordTypeIDs(), (std::vector<std::uint32_t>{0, 1, 2, 5, 6}));
  EXPECT_EQ(doc->spans()[1].headerOff, 20u + 20 + 660);
  EXPECT_EQ(doc->RecordPayload(0).size(), 660u);
  EXPECT_EQ(doc->RecordPayload(4), recs[4].payload);
  EXPECT_TRUE(doc->RecordPayload(5).empty());
  auto m = doc->Map();
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->Units.at(0).UnitID, 4);
}

TEST(ZmpDocument, WrapsTheOpenFailure) {
  zf::Bytes file = zf::build(zf::basicMap(0));
  file.resize(19);
  auto doc = OpenDocument(file);
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().message(), "zmp: document rejected: zmp: stream too small: 19 bytes");
  ASSERT_EQ(doc.error().causes().size(), 1u);
  EXPECT_EQ(doc.error().causes()[0].message(), "zmp: stream too small: 19 bytes");
  // The document keeps its own copy.
  zf::Bytes good = zf::build(zf::basicMap(0));
  auto kept = OpenDocument(good);
  ASSERT_TRUE(kept);
  good[30] ^= 0xFF;
  EXPECT_NE(kept->Write(), good);
}

TEST(ZmpTextField, EncodesWithinTheFieldsWidth) {
  auto image = MapNameField.Image("abc");
  ASSERT_TRUE(image) << image.error().message();
  Bytes want{'a', 'b', 'c'};
  want.resize(64, 0);
  EXPECT_EQ(*image, want);

  const std::string s63(63, 'n'), s64(64, 'n'), s32(32, 'p'), s33(33, 'p');
  const struct {
    const TextField* field;
    std::string text;
    std::string want;  // "ok" or the failure
  } cases[] = {
      {&MapNameField, s63, "ok"},
      {&MapNameField, s64,
       "zmp: name field: 64 encoded bytes, at most 63: encoded text does not fit the field"},
      {&MapDescriptionField, s64,
       "zmp: description field: 64 encoded bytes, at most 63: encoded text does not fit the field"},
      {&ScriptLabelField, s64, "ok"},
      {&ScriptTextField, s64 + "x",
       "zmp: script text field: 65 encoded bytes, at most 64: encoded text does not fit the field"},
      {&PlayerNameField, s32, "ok"},
      {&PlayerNameField, s33,
       "zmp: player name field: 33 encoded bytes, at most 32: encoded text does not fit the field"},
      // Two bytes of UTF-8, one byte in the code page: the code page's length counts.
      {&PlayerNameField, repeat("ж", 32), "ok"},
      {&PlayerNameField, repeat("ж", 33),
       "zmp: player name field: 33 encoded bytes, at most 32: encoded text does not fit the field"},
      {&MapNameField, "caf\u00e9",
       "zmp: name field: at byte 3, U+00E9 'é' is not ASCII: the field's codec cannot represent "
       "the string"},
      {&MapNameField, "\xFF",
       "zmp: name field: at byte 0, U+FFFD '\uFFFD' is not ASCII: the field's "
       "codec cannot represent the string"},
      {&MapEncodedNameField, "\u00e9",
       "zmp: name field: the field's codec cannot represent the string: U+00E9 'é' has no "
       "Windows-1251 byte"},
      {&MapEncodedNameField, "\u0439", "ok"},
      {&MapNameField, "\u0439",
       "zmp: name field: at byte 0, U+0439 'й' is not ASCII: the field's codec cannot represent "
       "the string"},
      {&ScriptLabelField, std::string("a\0b", 3),
       "zmp: script label field: the bytes read back as \"a\", not \"a\\x00b\": the field image "
       "does not decode back to the string given"},
      {&MapNameField, std::string("a\0b", 3),
       "zmp: name field: the bytes read back as \"a\", not \"a\\x00b\": the field image does not "
       "decode back to the string given"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf(c.field->Encode(c.text)), c.want) << c.field->Name << " " << c.text;
  }
  auto short_i = MapEncodedNameField.Encode("\u0439");
  ASSERT_TRUE(short_i);
  EXPECT_EQ(*short_i, Bytes{0xE9});
}

TEST(ZmpTextField, FailuresCarryTheirKinds) {
  auto codec = MapEncodedNameField.Encode("\u00e9");
  ASSERT_FALSE(codec);
  EXPECT_TRUE(errs::is(codec.error(), ErrFieldCodec));
  auto ascii = MapNameField.Encode("\u00e9");
  ASSERT_FALSE(ascii);
  EXPECT_TRUE(errs::is(ascii.error(), ErrFieldCodec));
  auto too_long = PlayerNameField.Encode(std::string(40, 'x'));
  ASSERT_FALSE(too_long);
  EXPECT_TRUE(errs::is(too_long.error(), ErrFieldTooLong));
  EXPECT_FALSE(errs::is(too_long.error(), ErrFieldCodec));
  auto zero = ScriptTextField.Encode(std::string(1, '\0'));
  ASSERT_FALSE(zero);
  EXPECT_TRUE(errs::is(zero.error(), ErrFieldReadBack));
}

TEST(ZmpTextField, DecodesByCodePage) {
  const Bytes b{0xCF, 0xF0, 0, 'x'};
  EXPECT_EQ(MapDescriptionField.Decode(b), "Пр");
  EXPECT_EQ(MapNameField.Decode(b), "\xCF\xF0");
}

TEST(ZmpNewMap, Validate) {
  const struct {
    NewMapSpec request;
    std::string want;
  } cases[] = {
      {{32, 32, 0, 0}, "ok"},
      {{256, 104, 0x2000, 126}, "ok"},
      {{31, 32, 0, 0}, "zmp: new map width 31 is not 32 to 256 in steps of 8"},
      {{257, 32, 0, 0}, "zmp: new map width 257 is not 32 to 256 in steps of 8"},
      {{100, 32, 0, 0}, "zmp: new map width 100 is not 32 to 256 in steps of 8"},
      {{-8, 32, 0, 0}, "zmp: new map width -8 is not 32 to 256 in steps of 8"},
      {{32, 0, 0, 0}, "zmp: new map height 0 is not 32 to 256 in steps of 8"},
      {{32, 32, 0x0400, 0}, "zmp: new map tile word 0x400 holds bits the save clears"},
      {{32, 32, 0x8001, 0}, "zmp: new map tile word 0x8001 holds bits the save clears"},
      {{32, 32, 0, 127}, "zmp: new map altitude 127 is above 126"},
  };
  for (const auto& c : cases) {
    auto st = c.request.Validate();
    EXPECT_EQ(st ? std::string("ok") : st.error().message(), c.want);
  }
  EXPECT_EQ(errorOf(NewMap({40, 32, 0, 200})), "zmp: new map altitude 200 is above 126");
}

TEST(ZmpNewMap, WritesAMapThatReopens) {
  auto doc = NewMap({32, 32, 17, 64});
  ASSERT_TRUE(doc) << doc.error().message();
  const Bytes file = doc->Write();
  ASSERT_EQ(file.size(), 5116u);
  EXPECT_EQ(zf::get32(file, 0), 0x0052374Du);
  EXPECT_EQ(zf::get32(file, 8), 4168u);  // DataSize
  EXPECT_EQ(zf::get32(file, 12), 10u);   // records
  EXPECT_EQ(zf::get32(file, 16), 990u);  // version
  EXPECT_EQ(doc->RecordTypeIDs(), (std::vector<std::uint32_t>{0, 1, 2, 3, 5, 4, 9, 8, 6, 7}));
  // Every record header: tag 7, length 20, last word 0.
  for (const RecordSpan& sp : doc->spans()) {
    EXPECT_EQ(zf::get32(file, sp.headerOff), 7u);
    EXPECT_EQ(zf::get32(file, sp.headerOff + 4), 20u);
    EXPECT_EQ(zf::get32(file, sp.headerOff + 16), 0u);
  }
  const Bytes meta = doc->RecordPayload(0);
  EXPECT_EQ(zf::get32(meta, 8), 0x3F490FDAu);
  EXPECT_EQ(zf::get32(meta, 12), 360u);
  EXPECT_EQ(zf::get32(meta, 16), 21u);
  EXPECT_EQ(zf::get32(meta, 20), 63u);
  EXPECT_EQ(zf::get32(meta, 24), 1u);  // tile 17 lies in group 0
  EXPECT_EQ(zf::get32(meta, 112), 4u);
  EXPECT_EQ(zf::get32(meta, 116), 1u);
  EXPECT_EQ(doc->RecordPayload(6), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(doc->RecordPayload(9), Bytes(12, 0));

  auto m = Open(file);
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->Width, 32);
  EXPECT_EQ(m->Height, 32);
  EXPECT_EQ(m->Name, "Multiplayer Map");
  EXPECT_EQ(std::bit_cast<std::uint32_t>(m->Angle), 0x3F490FDAu);
  EXPECT_EQ(m->Tiles, std::vector<std::uint16_t>(1024, 17));
  EXPECT_EQ(m->Altitudes, Bytes(1024, 64));
  EXPECT_EQ(m->Overlay, Bytes(1024, 0));
  EXPECT_TRUE(m->Units.empty());
  EXPECT_TRUE(m->Objects.empty());
  ASSERT_EQ(m->Groups.size(), 2u);
  EXPECT_EQ(m->Groups[0].Name, "Self");
  EXPECT_EQ(m->Groups[0].Color, 1u);
  EXPECT_EQ(m->Groups[0].Participant, 0u);
  EXPECT_EQ(m->Groups[1].Name, "Enemy");
  EXPECT_EQ(m->Groups[1].Color, 2u);
  EXPECT_EQ(m->Groups[1].Participant, 1u);
  for (int g = 0; g < 2; ++g) {
    for (int j = 0; j < 16; ++j) EXPECT_EQ(m->Groups[g].Relation[j], j == g ? 2 : 1);
  }
  auto loot = m->Loot();
  ASSERT_TRUE(loot);
  EXPECT_TRUE(loot->Records.empty());

  auto big = NewMap({256, 256, 0x0241, 0});
  ASSERT_TRUE(big);
  EXPECT_EQ(big->Write().size(), 1020u + 4 * 65536);
  EXPECT_EQ(zf::get32(big->RecordPayload(0), 24), 0xF00u);  // group 9 sets bits 8 to 11
}

// A first-game map with units and loot records, for the save form.
zf::MapLayout saveFormMap() {
  zf::MapLayout s = zf::basicMap(0);  // one group
  s.units = std::vector<zf::Bytes>{
      zf::unitRecord1({.x = 0x100, .y = 0x200, .owner = 0, .loot_link = 2, .unit_id = 5}),
      zf::unitRecord1({.x = 0x300, .y = 0x400, .owner = 3, .loot_link = 5, .unit_id = 1}),
      zf::unitRecord1({.x = 0x500, .y = 0x600, .owner = 1, .loot_link = 0, .unit_id = 9}),
  };
  s.loot = std::vector<zf::Bytes>{
      zf::lootRecord({.owner = 0, .x = 7, .y = 7, .items = {{.code = 1}}}, true),  // ground
      zf::lootRecord({.owner = 77, .x = 8, .y = 8}, true),   // relinked to unit 5 by its link
      zf::lootRecord({.owner = 9, .x = 1, .y = 1}, true),    // carried by unit 9
      zf::lootRecord({.owner = 444, .x = 2, .y = 2}, true),  // an absent carrier
  };
  return s;
}

TEST(ZmpSaveForm, MendsUnitOwnersAndLootLinks) {
  const zf::MapLayout s = saveFormMap();
  const zf::Bytes file = zf::build(s);
  auto out = SaveForm(file);
  ASSERT_TRUE(out) << out.error().message();
  ASSERT_EQ(out->size(), file.size());

  auto m = Open(*out);
  ASSERT_TRUE(m) << m.error().message();
  // Owners 0 and 3 (beyond the one group) become 1.
  EXPECT_EQ(m->Units[0].Owner, 1u);
  EXPECT_EQ(m->Units[1].Owner, 1u);
  EXPECT_EQ(m->Units[2].Owner, 1u);
  // Loot links straight from the unit records.
  auto recs = zf::mapRecords(s);
  std::size_t units_at = 20;
  for (const auto& r : recs) {
    if (r.type == 6) break;
    units_at += 20 + r.payload.size();
  }
  units_at += 20;
  EXPECT_EQ(zf::get32(*out, units_at + 24), 2u);
  // Link 5 with four loot records is dropped; the orphan (record 4) then takes unit id 1.
  EXPECT_EQ(zf::get32(*out, units_at + 70 + 24), 4u);
  EXPECT_EQ(zf::get32(*out, units_at + 140 + 24), 0u);

  auto loot = m->Loot();
  ASSERT_TRUE(loot) << loot.error().message();
  const auto& r = loot->Records;
  EXPECT_EQ(r[0].Owner, 0u);
  EXPECT_EQ(r[0].X, 7u);  // ground loot stays where it lies
  EXPECT_EQ(r[1].Owner, 5u);
  EXPECT_EQ(r[1].X, 0x100u);
  EXPECT_EQ(r[1].Y, 0x200u);
  EXPECT_EQ(r[2].Owner, 9u);
  EXPECT_EQ(r[2].X, 0x500u);
  EXPECT_EQ(r[2].Y, 0x600u);
  EXPECT_EQ(r[3].Owner, 1u);
  EXPECT_EQ(r[3].X, 0x300u);
  EXPECT_EQ(r[3].Y, 0x400u);
}

TEST(ZmpSaveForm, OrphanLootStaysWithoutAUnitOne) {
  zf::MapLayout s = zf::basicMap(0);
  s.groups.reset();  // without groups the owners stay as they are
  s.units = std::vector<zf::Bytes>{zf::unitRecord1({.owner = 0, .unit_id = 2})};
  s.loot = std::vector<zf::Bytes>{zf::lootRecord({.owner = 0x10002, .x = 3, .y = 4}, true)};
  auto out = SaveForm(zf::build(s));
  ASSERT_TRUE(out) << out.error().message();
  auto m = Open(*out);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Units[0].Owner, 0u);
  auto loot = m->Loot();
  ASSERT_TRUE(loot);
  // Only an owner up to 65535 can name a unit: 0x10002 is not unit 2.
  EXPECT_EQ(loot->Records[0].Owner, 0x10002u);
  EXPECT_EQ(loot->Records[0].X, 3u);
}

TEST(ZmpSaveForm, LeavesOtherMapsUnchanged) {
  zf::MapLayout old = saveFormMap();
  old.version = 989;
  zf::MapLayout second = zf::basicMap(1);
  second.units = std::vector<zf::Bytes>{zf::unitRecord2({.owner = 0})};
  const struct {
    zf::Bytes file;
    Format format;
  } cases[] = {{zf::build(old), Format::KES1}, {zf::build(second), Format::KES2}};
  for (const auto& c : cases) {
    auto out = SaveForm(c.file, c.format);
    ASSERT_TRUE(out) << out.error().message();
    EXPECT_EQ(*out, c.file);
  }
}

TEST(ZmpSaveForm, Refusals) {
  zf::Bytes file = zf::build(saveFormMap());
  zf::Bytes cut(file.begin(), file.begin() + 10);
  EXPECT_EQ(errorOf(SaveForm(cut)), "zmp: document rejected: zmp: stream too small: 10 bytes");

  zf::MapLayout s = saveFormMap();
  s.auto_counts = false;
  s.meta.count5 = 1;
  s.meta.count6 = 3;
  s.meta.word2c = 5;
  auto out = SaveForm(zf::build(s));
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().message(), "zmp: type8 records do not fit their payload");
  EXPECT_TRUE(errs::is(out.error(), ErrSaveForm));
}

}  // namespace
}  // namespace vellmark::zmp
