#include "installinfo/archives.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "installpath/resolver.h"
#include "testkit/game_install.h"
#include "testkit/install_builder.h"
#include "testkit/res_builder.h"
#include "testkit/tempdir.h"

namespace vellmark::installinfo {
namespace {

using ::testing::HasSubstr;

std::string str(const std::vector<std::uint8_t>& b) {
  return std::string(b.begin(), b.end());
}

TEST(OpenArchives, OpensTheFiveArchivesTheFolderAndTheEdition) {
  for (const std::string game : {"kes1", "kes2"}) {
    testkit::TempDir dir;
    const std::string root =
        testkit::GameInstall(game)
            .loose("Docs/Readme.TXT", testkit::bytesOf("loose"))
            .archive("patch.res", {{"text/extra.txt", testkit::bytesOf("patched")}})
            .writeTo(dir);
    auto a = OpenArchives(root);
    ASSERT_TRUE(a) << a.error().message();
    const Archives& arc = **a;
    EXPECT_EQ(arc.Root, root);
    EXPECT_EQ(arc.Game(), game);
    EXPECT_EQ(arc.Base.Profile.GameOf(), game);
    for (const char* name : {"main/id", "graphics/units/units.reg", "scenario/scenario.reg",
                             "world/data/data.bin", "movies/intro.smk"}) {
      EXPECT_TRUE(arc.Containers.ReadFile(name)) << game << " " << name;
    }
    auto loose = arc.Loose.ReadFile("docs/readme.txt");
    ASSERT_TRUE(loose);
    EXPECT_EQ(str(*loose), "loose");
    EXPECT_FALSE(arc.Containers.ReadFile("docs/readme.txt"));

    // An archive beside the five opens on request.
    auto patch = openInstallContainers(arc, "PATCH.RES");
    ASSERT_TRUE(patch) << patch.error().message();
    EXPECT_EQ(str(*patch->ReadFile("patch/text/extra.txt")), "patched");
  }
}

TEST(ArchiveReading, TheMoviesAndSoundsAreReadOnDemand) {
  const struct {
    const char* name;
    vfs::Reading want;
  } cases[] = {
      {"movies.res", vfs::Reading::OnDemand},
      {"/inst/MOVIES.RES", vfs::Reading::OnDemand},
      {"Vorlen/video8.res", vfs::Reading::OnDemand},
      {"video4.res", vfs::Reading::OnDemand},
      {"video.res", vfs::Reading::OnDemand},
      {"sfx.res", vfs::Reading::OnDemand},
      {"main.res", vfs::Reading::Whole},
      {"graphics.res", vfs::Reading::Whole},
      {"patch.res", vfs::Reading::Whole},
      {"movies.res.bak", vfs::Reading::Whole},
  };
  for (const auto& c : cases) EXPECT_EQ(ArchiveReading(c.name), c.want) << c.name;

  // Opened archives: emptying the host files afterwards leaves what was read whole readable,
  // while a film is read from its file only when asked for.
  testkit::TempDir dir;
  const std::string root = testkit::GameInstall("kes1").writeTo(dir);
  auto a = OpenArchives(root);
  ASSERT_TRUE(a) << a.error().message();
  for (const char* name : {"movies.res", "graphics.res"}) {
    std::filesystem::resize_file(*InstallFile(root, name), 0);
  }
  EXPECT_TRUE((*a)->Containers.ReadFile("graphics/units/units.reg"));
  EXPECT_FALSE((*a)->Containers.ReadFile("movies/intro.smk"));
}

TEST(OpenArchives, FailuresComeFromTheResolverAndTheArchives) {
  testkit::TempDir dir;
  testkit::InstallBuilder().without("world.res").writeTo(dir / "missing");
  auto missing = OpenArchives(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.error().message(), HasSubstr("world.res"));
  EXPECT_TRUE(errs::is(missing.error(), errs::ErrNotExist));

  testkit::InstallBuilder().spell("main.res", {"Main.res", "MAIN.RES"}).writeTo(dir / "twins");
  auto twins = OpenArchives(dir / "twins");
  ASSERT_FALSE(twins);
  EXPECT_TRUE(errs::is(twins.error(), installpath::ErrAmbiguous));
}

TEST(OpenArchives, AFailedDetectionLeavesTheFirstGame) {
  testkit::TempDir dir;
  // The second game's marker spelled twice in other cases makes detection fail; the archives
  // still open.
  const std::string root = dir / "game";
  testkit::InstallBuilder()
      .secondGame()
      .spell("vorlen2.exe", {"Vorlen2.exe", "VORLEN2.EXE"})
      .writeTo(root);
  auto a = OpenArchives(root);
  ASSERT_TRUE(a) << a.error().message();
  EXPECT_EQ((*a)->Base, base::Match{});
  EXPECT_EQ((*a)->Game(), "kes1");
}

TEST(InstallFile, ResolvesWithoutCaseAndJoinsMissingNames) {
  testkit::TempDir dir;
  dir.write("game/Data/Readme.TXT", "x");
  dir.write("game/twin/a.txt", "1");
  dir.write("game/twin/A.TXT", "2");
  const std::string root = dir / "game";
  EXPECT_EQ(*InstallFile(root, "data/README.txt"), root + "/Data/Readme.TXT");
  EXPECT_EQ(*InstallFile(root, "data/none.txt"), root + "/data/none.txt");
  for (const char* bad : {"../x", "data//x", "./data"}) {
    auto r = InstallFile(root, bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_TRUE(errs::is(r.error(), errs::ErrInvalid)) << bad;
  }
  EXPECT_EQ(*InstallFile(root, "twin/a.txt"), root + "/twin/a.txt");
  EXPECT_FALSE(InstallFile(root, "TWIN/a.Txt"));
  EXPECT_EQ(looseHostPath(root, "TWIN/a.Txt"), root + "/TWIN/a.Txt");
  EXPECT_EQ(looseHostPath(root, "data/README.txt"), root + "/Data/Readme.TXT");
}

}  // namespace
}  // namespace vellmark::installinfo
