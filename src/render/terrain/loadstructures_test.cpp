#include "render/terrain/loadstructures.h"

#include <gtest/gtest.h>

#include "testkit/art_builder.h"
#include "testkit/bmp_builder.h"
#include "testkit/classreg_builder.h"
#include "testkit/mem_source.h"
#include "testkit/res_builder.h"

namespace vellmark::terrain {
namespace {

using testkit::MemSource;
using testkit::RegNode;

const std::vector<testkit::Rgb> kStructureColours = {{0, 0, 0}, {90, 80, 70}};

void putTiles(MemSource& src, const std::string& base, int n, bool one_odd = false) {
  std::vector<testkit::SheetFrame> tiles;
  for (int i = 0; i < n; ++i) tiles.push_back(testkit::solidFrame(32, 32, 1));
  if (one_odd) tiles.back() = testkit::solidFrame(32, 31, 1);
  src.put("graphics/structures/" + base + ".256", testkit::sheet256(tiles, kStructureColours));
  src.put("graphics/structures/" + base + "b.256", testkit::sheet256(tiles, std::nullopt));
}

std::vector<RegNode> footprint(const std::string& file, int w, int h, int full) {
  return {RegNode::str("File", file), RegNode::i32("TileWidth", w), RegNode::i32("TileHeight", h),
          RegNode::i32("FullHeight", full)};
}

std::vector<RegNode> plus(std::vector<RegNode> a, const std::vector<RegNode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(StructureArt, ClassesTilesAndAnimation) {
  MemSource src;
  putTiles(src, "hut", 4);
  putTiles(src, "odd", 2, true);
  putTiles(src, "wall", 9);
  putTiles(src, "gate", 3);
  // A 2 x 1 picture: one black pixel, one red.
  testkit::BmpSpec pic{.width = 2, .height = 1, .pixels = {0, 0, 0, 200, 0, 0}};
  src.put("graphics/infowindow/hutpic.bmp", testkit::bmpFile(pic));

  testkit::ClassReg reg = testkit::structuresReg();
  reg.sections[0] = {RegNode::i32("ID", 0)};
  reg.sections[1] = plus(
      footprint("hut", 2, 1, 2),
      {RegNode::i32("ID", 1), RegNode::str("DescText", "Hut"), RegNode::str("Picture", "hutpic"),
       RegNode::i32("Phases", 3), RegNode::str("AnimMask", "-x-y"),
       RegNode::int_array("AnimFrame", {1, 2}), RegNode::int_array("AnimTime", {1, 2}),
       RegNode::i32("Flat", 5), RegNode::i32("SelectionX1", 1), RegNode::i32("SelectionY2", 9),
       RegNode::i32("LightRadius", 4), RegNode::i32("ShadowY", -2)});
  reg.sections[2] =
      plus(footprint("hut", 2, 1, 2),
           {RegNode::i32("ID", 2), RegNode::i32("Phases", 1), RegNode::str("AnimMask", "xxxx"),
            RegNode::int_array("AnimFrame", {1}), RegNode::int_array("AnimTime", {1})});
  reg.sections[3] = plus(footprint("odd", 1, 1, 2), {RegNode::i32("ID", 3)});
  reg.sections[4] =
      plus(footprint("gate", 1, 1, 1), {RegNode::i32("ID", 4), RegNode::i32("VariableSize", 1)});
  reg.sections[5] =
      plus(footprint("wall", 1, 1, 1), {RegNode::i32("ID", 33), RegNode::i32("VariableSize", 1)});
  reg.sections[6] = plus(footprint("hut", 0, 1, 1), {RegNode::i32("ID", 6)});
  src.put("graphics/structures/structures.reg", reg.bytes());

  auto set = LoadStructures(&src);
  ASSERT_TRUE(set.has_value()) << set.error().message();
  const auto& cls = set->Classes;
  EXPECT_FALSE(cls[0].has_value());

  const StructureClass& hut = *cls[1];  // structure class 1 sits in slot 1
  EXPECT_EQ(hut.ID, 1);
  EXPECT_EQ(hut.Name, "Hut");
  EXPECT_EQ(hut.Frames.size(), 4u);
  EXPECT_EQ(hut.TileWidth, 2);
  EXPECT_EQ(hut.FullHeight, 2);
  EXPECT_EQ(hut.Timeline, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(hut.Rank, (std::vector<int>{-1, 0, -1, 1}));
  EXPECT_EQ(hut.Live, 2);
  EXPECT_TRUE(hut.Flat);
  EXPECT_FALSE(hut.Usable);
  EXPECT_EQ(hut.Selection, (Rect{1, 0, 0, 9}));
  EXPECT_TRUE(hut.SelectionSet);
  EXPECT_EQ(hut.LightRadius, 4);
  EXPECT_EQ(hut.ShadowY, -2);
  ASSERT_NE(hut.Portrait, nullptr);
  EXPECT_EQ(hut.Portrait->at(0, 0).a, 0);  // black is see-through
  EXPECT_EQ(hut.Portrait->at(1, 0), (image::RGBA8{200, 0, 0, 255}));
  ASSERT_NE(hut.Frames[0]->Boundary, nullptr);

  EXPECT_TRUE(cls[2]->Timeline.empty());  // one phase: no animation
  EXPECT_EQ(cls[2]->Frames.size(), 4u);
  EXPECT_EQ(cls[2]->Portrait, nullptr);
  EXPECT_TRUE(cls[3]->Frames.empty());  // one frame is not 32 x 32
  EXPECT_EQ(cls[3]->TileWidth, 1);
  // Other variable-size classes show their first tile; class 33 takes its nine tiles.
  EXPECT_TRUE(cls[4]->Frames.empty());
  ASSERT_NE(cls[4]->PreviewFrame, nullptr);
  EXPECT_EQ(cls[33]->Frames.size(), 9u);
  EXPECT_EQ(cls[33]->VariableLayout, 1);
  EXPECT_EQ(cls[33]->PreviewFrame, nullptr);
  // No footprint: no tiles, but the sheet is still paired with its boundary sheet.
  EXPECT_EQ(cls[6]->TileWidth, 0);
  EXPECT_TRUE(cls[6]->Frames.empty());
  EXPECT_EQ(src.reads("graphics/structures/hut.256"), 1);
}

TEST(StructureArt, VariableClassNeedsNineTiles) {
  for (int n : {8, 10}) {
    MemSource src;
    putTiles(src, "wall", n);
    testkit::ClassReg reg = testkit::structuresReg();
    reg.sections[0] =
        plus(footprint("wall", 1, 1, 1), {RegNode::i32("ID", 33), RegNode::i32("VariableSize", 1)});
    src.put("graphics/structures/structures.reg", reg.bytes());
    auto set = LoadStructures(&src);
    ASSERT_TRUE(set.has_value()) << set.error().message();
    EXPECT_TRUE(set->Classes[33]->Frames.empty()) << n;
    EXPECT_EQ(set->Classes[33]->VariableLayout, 0) << n;
  }
}

TEST(StructureArt, RegistryFailures) {
  auto none = LoadStructures(nullptr);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().message(), "graphics/structures/structures.reg: no graphics archive");
  MemSource empty;
  auto missing = LoadStructures(&empty);
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(errs::is(missing.error(), errs::ErrNotExist));
  MemSource broken;
  broken.put("graphics/structures/structures.reg", std::string_view("junk"));
  auto bad = LoadStructures(&broken);
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(bad.error().message().starts_with("graphics/structures/structures.reg: "));
}

TEST(StructureArt, RecordsOfMapObjects) {
  const std::vector<std::uint8_t> extent = {3, 0, 0, 0, 2, 0, 0, 0};
  const std::vector<zmp::Object> objects = {
      {.X = 5, .Y = 6, .Kind = 12},
      {.X = 7, .Y = 8, .Kind = 0x10021, .Ext = extent},
      {.X = 1, .Y = 1, .Kind = 33, .Ext = std::vector<std::uint8_t>(8, 0)},
      {.X = 1, .Y = 1, .Kind = 33, .Ext = {3, 0, 0, 0, 2}},
  };
  const auto records = StructureRecords(objects);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0], (StructureRecord{0, 5, 6, 12, 0, 0}));
  EXPECT_EQ(records[1], (StructureRecord{1, 7, 8, 0x10021, 3, 2}));
  EXPECT_EQ(records[2], (StructureRecord{2, 1, 1, 33, 0, 0}));
  EXPECT_EQ(records[3], (StructureRecord{3, 1, 1, 33, 0, 0}));
}

}  // namespace
}  // namespace vellmark::terrain
