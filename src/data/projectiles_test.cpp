#include "data/projectiles.h"

#include <gtest/gtest.h>

#include "testkit/projectilesreg_builder.h"

namespace vellmark::data {
namespace {

using testkit::ProjectilesReg;
using testkit::RegNode;

Result<Projectiles> load(const ProjectilesReg& r) {
  auto g = reg::Parse(r.bytes());
  EXPECT_TRUE(g.has_value()) << g.error().message();
  return LoadProjectiles(&*g);
}

TEST(ProjectilesTable, MissingSectionsAndIDsAreSkipped) {
  ProjectilesReg r;
  r.count = 4;
  r.sections[0] = testkit::projectileKeys(9, "fx\\fire", {{"Phases", 8}, {"SFX", 3}});
  r.sections[1] = {RegNode::str("File", "no id")};
  r.sections[2] = {RegNode::i32("ID", 2), RegNode::str("Width", "wide")};
  r.sections[3] = {RegNode::i32("ID", 5)};
  r.sections[4] = {RegNode::i32("ID", 77)};  // past Count
  auto t = load(r);
  ASSERT_TRUE(t.has_value()) << t.error().message();
  EXPECT_EQ(t->Len(), 3u);
  EXPECT_EQ(t->IDs(), (std::vector<std::int32_t>{2, 5, 9}));
  EXPECT_EQ(t->ByID(77), nullptr);

  const Projectile& bare = *t->ByID(5);
  EXPECT_EQ(bare, (Projectile{.ID = 5}));
  EXPECT_EQ(bare.File, "");
  EXPECT_EQ(bare.Phases, -1);
  EXPECT_EQ(bare.RotationPhases, 16);
  EXPECT_EQ(bare.Width, 64);
  EXPECT_EQ(bare.Height, 64);
  EXPECT_EQ(bare.SpritePath(), "");
  EXPECT_EQ(bare.OverlayPath(), "");
  EXPECT_EQ(t->ByID(2)->Width, 64);  // a key of another type keeps its default

  const Projectile& fire = *t->ByID(9);
  EXPECT_EQ(fire.Phases, 8);
  EXPECT_EQ(fire.SFX, 3);
  EXPECT_EQ(fire.SpritePath(), "projectiles/fx/fire.256");
  EXPECT_EQ(fire.OverlayPath(), "projectiles/fx/fireb.256");
  Projectile a16 = fire;
  a16.A16 = 1;
  EXPECT_EQ(a16.SpritePath(), "projectiles/fx/fire.16a");
  EXPECT_EQ(a16.OverlayPath(), "");
}

TEST(ProjectilesTable, GapsInTheSectionsAndLaterDuplicates) {
  ProjectilesReg r;
  r.count = 3;
  r.sections[0] = {RegNode::i32("ID", 1), RegNode::i32("Width", 10)};
  r.sections[2] = {RegNode::i32("ID", 1), RegNode::i32("Width", 20)};
  auto t = load(r);
  ASSERT_TRUE(t.has_value()) << t.error().message();
  EXPECT_EQ(t->Len(), 1u);
  EXPECT_EQ(t->ByID(1)->Width, 20);

  // A huge count with few sections reads only what is there.
  ProjectilesReg big;
  big.count = 2147483647;
  big.sections[0] = {RegNode::i32("ID", 1)};
  big.sections[1000] = {RegNode::i32("ID", 2)};
  auto many = load(big);
  ASSERT_TRUE(many.has_value());
  EXPECT_EQ(many->IDs(), (std::vector<std::int32_t>{1, 2}));

  ProjectilesReg negative;
  negative.count = -1;
  negative.sections[0] = {RegNode::i32("ID", 1)};
  auto none = load(negative);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->Len(), 0u);
}

TEST(ProjectilesTable, CountIsRequired) {
  ProjectilesReg r;
  r.write_count = false;
  auto t = load(r);
  ASSERT_FALSE(t.has_value());
  EXPECT_EQ(t.error().message(), "projectiles.reg: [Global] Count is absent");

  auto absent = LoadProjectiles(nullptr);
  ASSERT_TRUE(absent.has_value());
  EXPECT_EQ(absent->Len(), 0u);
  EXPECT_TRUE(absent->IDs().empty());
  EXPECT_EQ(absent->ByID(0), nullptr);
}

TEST(ProjectilesTable, WithMakesANewTable) {
  ProjectilesReg r;
  r.sections[0] = {RegNode::i32("ID", 2), RegNode::str("File", "old")};
  auto t = load(r);
  ASSERT_TRUE(t.has_value());
  const Projectile added[] = {{.ID = 2, .File = "first"}, {.ID = 7}, {.ID = 2, .File = "second"}};
  const Projectiles next = t->With(added);
  EXPECT_EQ(next.IDs(), (std::vector<std::int32_t>{2, 7}));
  EXPECT_EQ(next.ByID(2)->File, "second");
  EXPECT_EQ(t->ByID(2)->File, "old");
  EXPECT_EQ(t->Len(), 1u);
}

}  // namespace
}  // namespace vellmark::data
