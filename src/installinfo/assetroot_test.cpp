#include "installinfo/assetroot.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testkit/install_builder.h"
#include "testkit/tempdir.h"

namespace vellmark::installinfo {
namespace {

TEST(HoldsMainArchives, AnyCaseButAllFive) {
  testkit::TempDir dir;
  std::string upper = testkit::InstallBuilder().spell("main.res", {"MAIN.RES"}).writeTo(dir, "u");
  EXPECT_TRUE(HoldsMainArchives(upper));
  std::string four = testkit::InstallBuilder().without("movies.res").writeTo(dir, "four");
  EXPECT_FALSE(HoldsMainArchives(four));
  dir.mkdir("folders/main.res");
  EXPECT_FALSE(HoldsMainArchives(dir / "folders"));
}

TEST(FindAssetRoot, KindsInRisingOrder) {
  testkit::TempDir dir;
  std::string install = testkit::InstallBuilder().writeTo(dir, "game");
  dir.write("game/scenario/1.zmp", "x");
  std::string elsewhere = dir.mkdir("elsewhere");
  dir.write("bin/starter.ini",
            "[starter]\nlast-base = b\n[bases]\na = /nowhere\nb = " + install + "\n");
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere);

  // A later kind listed first still loses to an earlier kind.
  FoundRoot env = FindAssetRoot(
      {{SourceFile, install + "/scenario/1.zmp"}, {SourceEnvironment, "  /from/env  "}});
  EXPECT_EQ(env.Root, "/from/env");
  EXPECT_EQ(env.Kind, SourceEnvironment);

  FoundRoot blank =
      FindAssetRoot({{SourceAssetsFlag, " "}, {SourceFile, install + "/scenario/1.zmp"}});
  EXPECT_EQ(blank.Root, install);
  EXPECT_EQ(blank.Kind, SourceFile);

  FoundRoot beside = FindAssetRoot({{SourceExecutable, install + "/vellmark"}});
  EXPECT_EQ(beside.Root, install);
  EXPECT_EQ(beside.Kind, SourceExecutable);

  FoundRoot starter = FindAssetRoot(
      {{SourceExecutable, dir / "bin/vellmark"}, {SourceStarter, dir / "bin/vellmark"}});
  EXPECT_EQ(starter.Root, install);
  EXPECT_EQ(starter.Kind, SourceStarter);

  EXPECT_EQ(FindAssetRoot({{SourceFile, install}}).Root, "");  // a folder is not a file
  // Nothing found: an empty root of the first kind.
  FoundRoot none = FindAssetRoot({{SourceExecutable, ""}, {SourceFile, ""}});
  EXPECT_EQ(none.Root, "");
  EXPECT_EQ(none.Kind, SourceAssetsFlag);
  std::filesystem::current_path(old);
}

// The holding install is looked for above the file's folder made absolute, through links, and
// is named by its physical path.
TEST(FindAssetRoot, HoldingInstallOfRelativeAndLinkedPaths) {
  testkit::TempDir dir;
  const std::string install = testkit::InstallBuilder().writeTo(dir, "game");
  const std::string physical = std::filesystem::canonical(install).string();
  dir.write("game/maps/deep/1.zmp", "x");
  std::filesystem::create_directory_symlink(install, dir / "linked");
  auto old = std::filesystem::current_path();

  std::filesystem::current_path(install + "/maps");
  EXPECT_EQ(FindAssetRoot({{SourceFile, "deep/1.zmp"}}).Root, physical);
  EXPECT_EQ(FindAssetRoot({{SourceFile, "../maps/deep/1.zmp"}}).Root, physical);
  std::filesystem::current_path(old);

  EXPECT_EQ(FindAssetRoot({{SourceFile, dir / "linked/maps/deep/1.zmp"}}).Root, physical);
  EXPECT_EQ(FindAssetRoot({{SourceFile, dir / "linked/maps/deep/2.zmp"}}).Root, "");
}

TEST(CutsceneArchive, EightXOnlyWithoutFourX) {
  EXPECT_EQ(CutsceneArchive(false, false), "video4");
  EXPECT_EQ(CutsceneArchive(false, true), "video8");
  EXPECT_EQ(CutsceneArchive(true, true), "video4");
  EXPECT_EQ(CutsceneArchive(true, false), "video4");
}

}  // namespace
}  // namespace vellmark::installinfo
