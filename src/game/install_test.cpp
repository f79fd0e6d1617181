#include "game/install.h"

#include <gtest/gtest.h>

#include "testkit/counting_host.h"
#include "testkit/game_install.h"
#include "testkit/install_builder.h"
#include "testkit/tempdir.h"
#include "ui/screens/screens.h"

namespace vellmark::game {
namespace {

TEST(Install, DetectsOnceAndOpensItsArchivesOnceForEveryCopy) {
  for (const std::string game : {"kes1", "kes2"}) {
    testkit::TempDir dir;
    const std::string root = testkit::GameInstall(game).language('1').writeTo(dir);
    const testkit::CountingHost host(root);
    const Install install = OpenInstallWith(host.resolver());
    ASSERT_FALSE(install.DetectErr) << install.DetectErr->message();
    EXPECT_EQ(install.Root, root);
    EXPECT_EQ(install.Base.Profile.GameOf().id, game);
    EXPECT_EQ(install.Language, "russian");
    EXPECT_EQ(install.BaseID(), install.Base.ID());

    const Install copy = install;
    auto a = ArchivesOf(install);
    ASSERT_TRUE(a) << a.error().message();
    auto b = ArchivesOf(copy);
    ASSERT_TRUE(b);
    EXPECT_EQ(*a, *b) << "copies share one opening";
    EXPECT_EQ((*a)->Base, install.Base) << "the archives take the edition detected";
    EXPECT_TRUE((*a)->Containers.ReadFile("main/id"));

    auto art = ArtOf(copy);
    ASSERT_TRUE(art) << art.error().message();
    EXPECT_EQ(*art, *ArtOf(install));
    EXPECT_EQ((*art)->Descriptions, screens::screensNamed(game));
    EXPECT_EQ(host.stats("main.res"), 1) << game;
  }
}

TEST(Install, FailuresAreKeptAndGivenAgain) {
  testkit::TempDir dir;
  // Not an install: detection fails, the first game stands in, and the archives cannot open.
  const Install none = OpenInstall(testkit::InstallBuilder().without("world.res").writeTo(dir));
  ASSERT_TRUE(none.DetectErr);
  EXPECT_EQ(none.BaseID(), "kes1");
  EXPECT_TRUE(none.Language.empty());
  auto a = ArchivesOf(none);
  ASSERT_FALSE(a);
  auto again = ArchivesOf(none);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), a.error().message());
  auto art = ArtOf(none);
  ASSERT_FALSE(art);
  EXPECT_EQ(art.error().message(), a.error().message());
  // A value never made holds nothing.
  EXPECT_EQ(ArchivesOf(Install{}).error().message(), "no install");
}

}  // namespace
}  // namespace vellmark::game
