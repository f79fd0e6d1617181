#include "render/terrain/loadstatics.h"

#include <gtest/gtest.h>

#include "testkit/art_builder.h"
#include "testkit/classreg_builder.h"
#include "testkit/mem_source.h"
#include "testkit/res_builder.h"

namespace vellmark::terrain {
namespace {

using testkit::MemSource;
using testkit::RegNode;

const std::vector<testkit::Rgb> kStaticColours = {{0, 0, 0}, {30, 120, 30}};

MemSource withSheets() {
  MemSource src;
  std::vector<testkit::SheetFrame> four;
  for (int i = 0; i < 4; ++i) four.push_back(testkit::solidFrame(2, 3, 1));
  src.put("graphics/objects/trees/oak.256", testkit::sheet256(four, kStaticColours));
  src.put("graphics/objects/trees/oakb.256", testkit::sheet256(four, std::nullopt));
  return src;
}

TEST(StaticArt, SlotsFramesTimelineAndBoundaries) {
  MemSource src = withSheets();
  testkit::ClassReg reg = testkit::objectsReg();
  reg.files = {"trees\\oak"};
  reg.sections[0] = {RegNode::i32("ID", 0),
                     RegNode::i32("File", 0),
                     RegNode::i32("Index", 2),
                     RegNode::i32("Width", 4),
                     RegNode::i32("CenterX", 1),
                     RegNode::i32("FireObject", 9),
                     RegNode::int_array("AnimationFrame", {3, 1, 2}),
                     RegNode::int_array("AnimationTime", {2, 0, -1})};
  src.put("graphics/objects/objects.reg", reg.bytes());
  auto set = LoadStatics(&src);
  ASSERT_TRUE(set.has_value()) << set.error().message();
  EXPECT_FALSE(set->Classes[0].has_value());
  ASSERT_TRUE(set->Classes[1].has_value());  // object class 0 sits in slot 1
  const StaticClass& oak = *set->Classes[1];
  ASSERT_EQ(oak.Frames.size(), 4u);
  EXPECT_EQ(oak.Frame, oak.Frames[2]);
  EXPECT_EQ(oak.Index, 2);
  EXPECT_EQ(oak.Width, 4);
  EXPECT_EQ(oak.CenterX, 1);
  EXPECT_EQ(oak.FireObject, 9);
  EXPECT_EQ(oak.Timeline, (std::vector<int>{3, 3}));
  ASSERT_NE(oak.Frames[3]->Boundary, nullptr);
  EXPECT_EQ(oak.Frames[3]->Boundary->Palette[1], (image::RGBA8{30, 120, 30, 255}));
  EXPECT_EQ(src.reads("graphics/objects/trees/oak.256"), 1);
}

TEST(StaticArt, DeadForms) {
  MemSource src = withSheets();
  testkit::ClassReg reg = testkit::objectsReg();
  reg.files = {"trees\\oak", "trees\\gone"};
  // Class 0 has frames; the others point at it, at nothing or at a class without frames.
  reg.sections[0] = {RegNode::i32("ID", 0),
                     RegNode::i32("File", 0),
                     RegNode::i32("Index", 3),
                     RegNode::int_array("AnimationFrame", {1}),
                     RegNode::int_array("AnimationTime", {4}),
                     RegNode::i32("DeadObject", 0)};
  reg.sections[1] = {RegNode::i32("ID", 1), RegNode::i32("File", 0), RegNode::i32("DeadObject", 0)};
  reg.sections[2] = {RegNode::i32("ID", 2), RegNode::i32("File", 1), RegNode::i32("DeadObject", 2)};
  reg.sections[3] = {RegNode::i32("ID", 3), RegNode::i32("File", 0), RegNode::i32("DeadObject", 2)};
  reg.sections[4] = {RegNode::i32("ID", 4), RegNode::i32("File", 0),
                     RegNode::i32("DeadObject", 255)};
  reg.sections[5] = {RegNode::i32("ID", 5), RegNode::i32("File", 0),
                     RegNode::i32("DeadObject", -1)};
  src.put("graphics/objects/objects.reg", reg.bytes());
  auto set = LoadStatics(&src);
  ASSERT_TRUE(set.has_value()) << set.error().message();

  const auto& living = set->Classes[2];
  ASSERT_NE(living->Dead, nullptr);
  EXPECT_EQ(living->Dead->Frame, set->Classes[1]->Frames[0]);
  EXPECT_EQ(living->Dead->Index, 0);
  EXPECT_TRUE(living->Dead->Timeline.empty());
  EXPECT_EQ(living->Dead->Dead, nullptr);
  // Class 0 dies into itself: its still form is its own first frame, without a dead form.
  ASSERT_NE(set->Classes[1]->Dead, nullptr);
  EXPECT_EQ(set->Classes[1]->Dead->Dead, nullptr);

  for (int slot : {3, 4, 5, 6}) EXPECT_EQ(set->Classes[slot]->Dead, nullptr) << "slot " << slot;
}

TEST(StaticArt, CatalogueFailures) {
  auto none = LoadStatics(nullptr);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().message(), "graphics/objects/objects.reg: no graphics archive");
  MemSource empty;
  auto missing = LoadObjectCatalog(&empty);
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(errs::is(missing.error(), errs::ErrNotExist));
  MemSource broken;
  testkit::ClassReg reg = testkit::objectsReg();
  reg.sections[0] = {RegNode::i32("ID", 0), RegNode::i32("File", 3)};
  broken.put("graphics/objects/objects.reg", reg.bytes());
  auto bad = LoadStatics(&broken);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message(),
            "graphics/objects/objects.reg: Object0: File: index 3 is outside [0, 0)");
}

}  // namespace
}  // namespace vellmark::terrain
