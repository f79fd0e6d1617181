#include "formats/databin/databin.h"

#include <gtest/gtest.h>

#include "testkit/databin_builder.h"

namespace vellmark::databin {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testkit::DataBinBuilder;
using testkit::DataBinRow;

std::string errorOf(const Bytes& b, Layout layout = {}) {
  auto r = ParseWith(b, layout);
  return r ? "parsed" : r.error().message();
}

DataBinBuilder sampleFile(int armor_raw) {
  DataBinBuilder b(armor_raw);
  b.group(testkit::kShapes).titles = {"Name", "Price"};
  b.row(testkit::kShapes, {.name = "Short", .doubles = {1.5, -2, 0, 0, 0, 0, 0, 0, 9.25}});
  b.row(testkit::kMaterials, {.name = "Iron", .doubles = {1, 2}});
  b.row(testkit::kMaterials, {.name = "Oak"});
  b.row(testkit::kMagic, {.name = "Fire", .params = {7}});
  Bytes raw(static_cast<std::size_t>(armor_raw));
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i + 1);
  b.row(testkit::kArmors, {.name = "Mail", .params = {1, -2, 3}, .raw = raw, .params2 = {40, 41}});
  b.row(testkit::kWeapons, {.name = "Sword", .params = {5}, .raw = {0xAA}});
  b.row(testkit::kMagicItems, {.name = "Ring", .params = {}, .raw = {0x7F}, .strings = {"glow"}});
  b.row(
      testkit::kHumans,
      {.name = "Knight", .params = {100, -1}, .strings = {"line one\r\nline two", "", "\xC0\xE1"}});
  b.row(testkit::kSpells, {.name = "Bolt", .params = {1, 2}, .strings = {"zap"}});
  return b;
}

TEST(DataBin, ReadsEveryGroupOfBothLayouts) {
  for (int armor_raw : {10, 14}) {
    const Bytes bytes = sampleFile(armor_raw).bytes();
    auto file = ParseWith(bytes, Layout{.ArmorRaw = armor_raw});
    ASSERT_TRUE(file) << file.error().message();
    EXPECT_EQ(file->Consumed, bytes.size());
    for (int id = 0; id < kGroupCount; ++id) {
      EXPECT_EQ(file->Collections[static_cast<std::size_t>(id)].ID, static_cast<ID>(id));
    }

    const Collection& shapes = (*file)[ID::Shapes];
    EXPECT_EQ(shapes.Titles, (std::vector<std::string>{"Name", "Price"}));
    EXPECT_FALSE(shapes.OneBased);
    ASSERT_EQ(shapes.Len(), 1);
    EXPECT_EQ(shapes.EntryName(0), "Short");
    EXPECT_EQ(shapes.EntryDoubles(0), (std::vector<double>{1.5, -2, 0, 0, 0, 0, 0, 0, 9.25}));
    EXPECT_EQ((*file)[ID::Materials].EntryName(1), "Oak");
    EXPECT_TRUE((*file)[ID::Materials].Titles.empty());

    const Collection& armors = (*file)[ID::Armors];
    EXPECT_TRUE(armors.OneBased);
    ASSERT_EQ(armors.Len(), 2);
    EXPECT_EQ(armors.EntryName(0), "");
    EXPECT_TRUE(armors.EntryParams(0).empty());
    EXPECT_TRUE(armors.EntryRaw(0).empty());
    EXPECT_EQ(armors.EntryName(1), "Mail");
    EXPECT_EQ(armors.EntryParams(1), (std::vector<std::int32_t>{1, -2, 3}));
    EXPECT_EQ(armors.EntryRaw(1).size(), static_cast<std::size_t>(armor_raw));
    EXPECT_EQ(armors.EntryRaw(1).back(), armor_raw);
    EXPECT_EQ(armors.Entries[1].Params2, (std::vector<std::int32_t>{40, 41}));
    EXPECT_TRUE(armors.EntryDoubles(1).empty());
    EXPECT_EQ((*file)[ID::Weapons].EntryRaw(1)[0], 0xAA);

    EXPECT_EQ((*file)[ID::MagicItems].EntryRaw(1), Bytes{0x7F});
    EXPECT_EQ((*file)[ID::MagicItems].EntryStrings(1), (std::vector<std::string>{"glow"}));
    const Collection& humans = (*file)[ID::Humans];
    ASSERT_EQ(humans.EntryStrings(1).size(), 10u);
    EXPECT_EQ(humans.EntryStrings(1)[0], "line one\r\nline two");
    EXPECT_EQ(humans.EntryStrings(1)[2], "\xC0\xE1");  // bytes kept as stored
    EXPECT_EQ(humans.EntryParams(1), (std::vector<std::int32_t>{100, -1}));
    EXPECT_EQ((*file)[ID::Spells].EntryStrings(1), (std::vector<std::string>{"zap"}));
    // Groups left empty: one-based ones still hold their entry 0.
    EXPECT_EQ((*file)[ID::Units].Len(), 1);
    EXPECT_EQ((*file)[ID::Magic].Len(), 1);
    // Indexes outside the group answer empty.
    EXPECT_EQ(humans.EntryName(7), "");
    EXPECT_TRUE(humans.EntryStrings(-1).empty());
  }
}

TEST(DataBin, EmptyGroupsHaveTheirFixedShape) {
  // Every group empty, hand-laid: titles count where the group has titles, then the count
  // (1 for the one-based groups, whose entry 0 is never stored).
  const Bytes bytes = {
      0, 0, 0, 0, 0, 0,  // Shapes
      0, 0, 0, 0,        // Materials
      0, 0, 0, 0, 0, 0,  // Magic
      0, 0, 1, 0, 0, 0,  // Armors
      1, 0, 0, 0,        // Shields
      0, 0, 0, 0,        // Weapons (count 0: no entries at all)
      0, 0, 1, 0, 0, 0,  // MagicItems
      0, 0, 1, 0, 0, 0,  // Units
      0, 0, 1, 0, 0, 0,  // Humans
      0, 0, 1, 0, 0, 0,  // Buildings
      0, 0, 0, 0, 0, 0,  // Spells: a count may not pass the bytes left, so 0 here
  };
  auto file = ParseWith(bytes, {});
  ASSERT_TRUE(file) << file.error().message();
  EXPECT_EQ(file->Consumed, 60u);
  EXPECT_EQ((*file)[ID::Armors].Len(), 1);
  EXPECT_EQ((*file)[ID::Weapons].Len(), 0);
  EXPECT_EQ((*file)[ID::Shapes].Len(), 0);
}

TEST(DataBin, LongStringsUseTheEscapedLength) {
  DataBinBuilder b;
  const std::string long_name(256, 'n');
  b.row(testkit::kMagic, {.name = long_name});
  b.row(testkit::kSpells, {.name = "Bolt"});
  const Bytes bytes = b.bytes();
  // Shapes and Materials take 10 bytes, Magic's titles and count 6: the name starts at 16.
  ASSERT_EQ(bytes[16], 255);
  ASSERT_EQ(bytes[17], 0x00);
  ASSERT_EQ(bytes[18], 0x01);
  auto file = ParseWith(bytes, {});
  ASSERT_TRUE(file) << file.error().message();
  EXPECT_EQ((*file)[ID::Magic].EntryName(0), long_name);
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(DataBin, FailuresNameTheGroupEntryAndOffset) {
  DataBinBuilder no_spells;
  no_spells.group(testkit::kSpells).count = 0;
  const Bytes empty_groups = no_spells.bytes();
  ASSERT_EQ(empty_groups.size(), 60u);
  DataBinBuilder short_spells;
  short_spells.group(testkit::kSpells).count = 3;
  short_spells.row(testkit::kSpells, {.name = "Bolt"});
  auto withCount = [](int group, std::uint32_t n) {
    DataBinBuilder b;
    b.group(group).count = n;
    return b.bytes();
  };
  auto withTitles = [](int group, std::size_t n) {
    DataBinBuilder b;
    b.group(group).titles.assign(n, "");
    Bytes bytes = b.bytes();
    return bytes;
  };
  Bytes units_titles = withTitles(testkit::kUnits, 0);
  units_titles[36] = 0xF4;  // 500 titles
  units_titles[37] = 0x01;

  struct Case {
    const char* what;
    Bytes bytes;
    std::string want;
  };
  const Case cases[] = {
      {"empty", {}, "databin: group A Shapes at +0x0: wants 2 byte(s), 0 left"},
      {"escape",
       {1, 0, 255, 0xFF, 0xFF},
       "databin: group A Shapes at +0x5: string length escape 0xffff is not defined by this "
       "grammar"},
      {"escape cut", {1, 0, 255, 0x01}, "databin: group A Shapes at +0x3: wants 2 byte(s), 1 left"},
      {"name past end",
       {0, 0, 1, 0, 0, 0, 5, 'a', 'b'},
       "databin: group A Shapes entry 0 at +0x7: string of 5 byte(s) runs past the end (2 left)"},
      {"doubles past end", concat({{0, 0, 1, 0, 0, 0, 1, 'x'}, Bytes(10, 0)}),
       "databin: group A Shapes entry 0 at +0x8: raw record of 72 byte(s) runs past the end (10 "
       "left)"},
      {"params past end", concat({Bytes(10, 0), {0, 0, 1, 0, 0, 0, 1, 'm', 3, 0}, Bytes(4, 0)}),
       "databin: group B Magic entry 0 at +0x14: parameter array of 3 value(s) runs past the end "
       "(4 byte(s) left)"},
      {"count", withCount(testkit::kMaterials, 1000),
       "databin: group A Materials at +0xa: collection count 1000 cannot be satisfied by the 50 "
       "byte(s) left"},
      {"titles", units_titles,
       "databin: group E Units at +0x26: string array of 500 cannot be satisfied by the 22 byte(s) "
       "left"},
      {"implied entry at the end", DataBinBuilder().bytes(),
       "databin: group H Spells at +0x3c: collection count 1 cannot be satisfied by the 0 byte(s) "
       "left"},
      {"missing entry", short_spells.bytes(),
       "databin: group H Spells entry 2 at +0x44: wants 1 byte(s), 0 left"},
      {"left over", concat({empty_groups, {0}}),
       "databin: 1 byte(s) left over after the last group, at +0x3c of 61"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.bytes), c.want) << c.what;
}

TEST(DataBin, TheLayoutMustMatchTheGame) {
  const Bytes first_game = sampleFile(10).bytes();
  const std::string err = errorOf(first_game, Layout{.ArmorRaw = 14});
  EXPECT_TRUE(err.starts_with("databin: group C ")) << err;
  const Bytes second_game = sampleFile(14).bytes();
  EXPECT_NE(errorOf(second_game, Layout{.ArmorRaw = 10}), "parsed");
}

TEST(DataBin, IdNames) {
  EXPECT_EQ(String(ID::Shapes), "Shapes");
  EXPECT_EQ(String(ID::MagicItems), "MagicItems");
  EXPECT_EQ(String(ID::Spells), "Spells");
  EXPECT_EQ(String(static_cast<ID>(11)), "collection(11)");
  EXPECT_EQ(String(static_cast<ID>(-1)), "collection(-1)");
}

}  // namespace
}  // namespace vellmark::databin
