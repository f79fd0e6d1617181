#include "data/classanims.h"

#include <gtest/gtest.h>

#include "data/classes.h"
#include "testkit/classreg_builder.h"

namespace vellmark::data {
namespace {

using testkit::RegNode;

UnitClass loadUnit(std::vector<RegNode> keys, std::vector<std::string> files = {}) {
  auto r = testkit::unitsReg();
  r.files = std::move(files);
  r.sections[0] = std::move(keys);
  auto g = reg::Parse(r.bytes());
  EXPECT_TRUE(g.has_value());
  auto set = LoadUnitClasses(*g);
  EXPECT_TRUE(set.has_value()) << set.error().message();
  return *set->All()[0];
}

TEST(UnitAnims, FrameLayoutOfAMirroredClass) {
  const UnitAnim a = loadUnit({RegNode::i32("Flip", 1), RegNode::i32("MovePhases", 8),
                               RegNode::i32("AttackPhases", 6), RegNode::i32("DyingPhases", 5),
                               RegNode::i32("BonePhases", 3), RegNode::i32("IdlePhases", -1)})
                         .Anim();
  EXPECT_EQ(a.S, 9);
  EXPECT_EQ(a.D, 5);
  EXPECT_EQ(a.MoveWind, 0);
  EXPECT_EQ(a.MoveSlot, 8);
  EXPECT_EQ(a.MoveBase, 9);
  EXPECT_EQ(a.AttackBase, 49);
  EXPECT_EQ(a.DyingBase, 79);
  EXPECT_EQ(a.TailBase, 104);
  EXPECT_EQ(a.IdleSlot, 0);
  EXPECT_EQ(a.BoneSlot, 3);
  EXPECT_EQ(a.Total, 119);
}

TEST(UnitAnims, DefaultsSpanOnlyTheFacings) {
  const UnitAnim a = loadUnit({}).Anim();
  EXPECT_EQ(a.S, 16);
  EXPECT_EQ(a.D, 8);
  for (std::int64_t v : {a.MoveSlot, a.AttackSlot, a.DyingSlot, a.IdleSlot, a.BoneSlot}) {
    EXPECT_EQ(v, 0);
  }
  for (std::int64_t v : {a.MoveBase, a.AttackBase, a.DyingBase, a.TailBase, a.Total}) {
    EXPECT_EQ(v, 16);
  }
  EXPECT_FALSE(a.MoveOK || a.IdleOK || a.AttackOK);
}

TEST(UnitAnims, WindUpAndTheLongerTailCount) {
  const UnitAnim a = loadUnit({RegNode::i32("MoveBeginPhases", 2), RegNode::i32("MovePhases", 4),
                               RegNode::i32("IdlePhases", 5), RegNode::i32("BonePhases", 3)})
                         .Anim();
  EXPECT_EQ(a.MoveWind, 2);
  EXPECT_EQ(a.MoveSlot, 6);
  EXPECT_EQ(a.AttackBase, 16 + 8 * 6);
  EXPECT_EQ(a.Total, 16 + 8 * (6 + 5));
}

TEST(UnitAnims, TracksAndTheirSwitches) {
  const UnitClass u =
      loadUnit({RegNode::i32("MovePhases", 0), RegNode::int_array("MoveAnimTime", {2, 0, 3}),
                RegNode::int_array("MoveAnimFrame", {1, 2, 4}), RegNode::i32("AttackPhases", 2),
                RegNode::int_array("AttackAnimTime", {1, 2}),
                RegNode::int_array("AttackAnimFrame", {0, 1})});
  const UnitAnim a = u.Anim();
  EXPECT_EQ(a.MoveTrack, (std::vector<int>{1, 1, 4, 4, 4}));
  EXPECT_FALSE(a.MoveOK);  // no move phases, however full the lists
  EXPECT_EQ(a.AttackTrack, (std::vector<int>{0, 1, 1}));
  EXPECT_TRUE(a.AttackOK);
  EXPECT_FALSE(a.IdleOK);
}

TEST(Timelines, ShorterListBoundsAndNonPositiveTimesAddNothing) {
  const std::vector<std::int32_t> times = {2, 0, 3};
  const std::vector<std::int32_t> frames = {1, 2};
  EXPECT_EQ(Timeline(times, frames), (std::vector<int>{1, 1}));
  const std::vector<std::int32_t> negative = {-5, 1};
  EXPECT_EQ(Timeline(negative, frames), (std::vector<int>{2}));
  // A registry's huge time cannot make the timeline grow without bound.
  const std::vector<std::int32_t> huge = {2147483647, 5};
  const std::vector<std::int32_t> two = {7, 8};
  const auto cut = Timeline(huge, two);
  EXPECT_EQ(cut.size(), kMaxTimeline);
  EXPECT_EQ(cut.back(), 7);
}

TEST(ArtPaths, SpriteOverlayPaletteAndPortraitPaths) {
  const UnitClass bat =
      loadUnit({RegNode::i32("File", 0), RegNode::i32("Palette", 7)}, {"Monsters\\Bat\\bat"});
  EXPECT_EQ(bat.SpritePath(), "units/Monsters/Bat/bat.256");
  EXPECT_EQ(bat.OverlayPath(), "units/Monsters/Bat/batb.256");
  EXPECT_EQ(bat.PalettePath(1), "units/Monsters/Bat/palette.pal");
  EXPECT_EQ(bat.PalettePath(3), "units/Monsters/Bat/palette3.pal");
  EXPECT_EQ(bat.PalettePath(0), "");
  EXPECT_EQ(bat.TierCount(), 4);
  EXPECT_EQ(loadUnit({RegNode::i32("Palette", -1)}).TierCount(), 0);
  EXPECT_EQ(loadUnit({RegNode::i32("Palette", 2)}).TierCount(), 2);

  const UnitClass none = loadUnit({RegNode::i32("Palette", 2)});
  EXPECT_EQ(none.SpritePath(), "");
  EXPECT_EQ(none.OverlayPath(), "");
  EXPECT_EQ(none.PalettePath(1), "");

  EXPECT_EQ(palettePath("bat", 1), "palette.pal");
  EXPECT_EQ(palettePath("bat", -2), "");
  EXPECT_EQ(PortraitTierPath("knight", 2), "infowindow/knight2.bmp");
  EXPECT_EQ(PortraitTierPath("knight", 1), "infowindow/knight.bmp");
  EXPECT_EQ(PortraitTierPath("knight", 0), "infowindow/knight0.bmp");
  EXPECT_EQ(PortraitTierPath("", 1), "");
}

}  // namespace
}  // namespace vellmark::data
