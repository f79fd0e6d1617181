#include "campaignset/numbers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testkit/reg_builder.h"
#include "testkit/res_builder.h"
#include "testkit/tempdir.h"
#include "vfs/vfs.h"

namespace vellmark::campaignset {
namespace {

using ::testing::ElementsAre;
using testkit::RegNode;

reg::Reg parsed(const std::vector<RegNode>& root) {
  auto r = reg::Parse(testkit::buildReg(root));
  EXPECT_TRUE(r) << r.error().message();
  return *r;
}

TEST(Campaign, FolderAndRegistry) {
  EXPECT_EQ(Folder(), "scenario/");
  EXPECT_EQ(RegistryAddress(), "scenario/scenario.reg");
}

TEST(SectionNumber, OnlyMissionSectionsAboveZero) {
  struct Case {
    std::string name;
    std::optional<std::int32_t> want;
  };
  const std::vector<Case> cases{
      {"Mission7", 7},  {"mission7", 7},   {"MISSION007", 7}, {"Mission+12", 12},
      {"Mission0", {}}, {"Mission-5", {}}, {"MissionX", {}},  {"Mission", {}},
      {"Mission-", {}}, {"Missio7", {}},   {"Mission7a", {}}, {"Mission99999999999", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SectionNumber(c.name), c.want) << c.name;
}

TEST(Read, SortsMainSideAndOffers) {
  const reg::Reg r = parsed({
      RegNode::section("Global", {RegNode::i32("Mission30", 1)}),
      RegNode::section("Mission20", {RegNode::int_array("InnMission", {3, 0, 3})}),
      RegNode::section("Mission1",
                       {RegNode::str("innmission", "5"), RegNode::i32("ShopMission", 41)}),
      RegNode::section("Mission10", {RegNode::i32("TCMission", 3), RegNode::i32("TCMission", 77),
                                     RegNode::section("ShopMission", {})}),
      RegNode::section("Mission2", {}),
      RegNode::section("mission2", {}),
      RegNode::section("MissionX", {RegNode::i32("InnMission", 9)}),
      RegNode::i32("Mission40", 4),
  });
  const Numbers n = Read(&r);
  EXPECT_THAT(n.Main, ElementsAre(10, 20));
  EXPECT_THAT(n.Side, ElementsAre(1, 2, 2));
  EXPECT_THAT(n.Offered, ElementsAre(3, 41));
  EXPECT_TRUE(Read(nullptr).Main.empty());
}

TEST(Check, NumberThenMap) {
  testkit::TempDir dir;
  const std::string path =
      dir.write("scenario.res", testkit::resArchive({{"10.zmp", testkit::bytesOf("map")}}));
  const std::vector<std::string> archives{path};
  auto fs = vfs::Open(archives, {});
  ASSERT_TRUE(fs) << fs.error().message();
  Numbers n;
  n.Main = {10, 20};
  n.Offered = {3};
  EXPECT_TRUE(n.Check(*fs, 10, "scenario/10.zmp"));
  auto none = n.Check(*fs, 7, "scenario/7.zmp");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "number 7 is no mission of this install's campaign");
  auto nomap = n.Check(*fs, 3, "scenario/3.zmp");
  ASSERT_FALSE(nomap);
  EXPECT_EQ(nomap.error().message(), "the install holds no map for mission 3 (scenario/3.zmp)");
}

}  // namespace
}  // namespace vellmark::campaignset
