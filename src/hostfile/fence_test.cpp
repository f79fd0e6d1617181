#include "hostfile/fence.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "testkit/tempdir.h"

namespace vellmark::hostfile {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kArchives = {"main.res", "graphics.res", "scenario.res", "world.res",
                                            "movies.res"};

// Writes an install's archives into `rel` under the folder, spelled as given.
std::string makeInstall(const testkit::TempDir& dir, const std::string& rel,
                        const std::vector<std::string>& spelled = kArchives) {
  for (const std::string& n : spelled) dir.write(rel + "/" + n, "archive");
  return dir / rel;
}

TEST(Fence, IsInstall) {
  struct Case {
    const char* name;
    std::function<void(const testkit::TempDir&)> build;
    bool want;
  };
  const Case cases[] = {
      {"all archives", [](const testkit::TempDir& d) { makeInstall(d, "game"); }, true},
      {"spelled in other cases",
       [](const testkit::TempDir& d) {
         makeInstall(d, "game",
                     {"MAIN.RES", "Graphics.res", "scenario.res", "World.Res", "movies.RES"});
       },
       true},
      {"every archive in upper case",
       [](const testkit::TempDir& d) {
         makeInstall(d, "game",
                     {"MAIN.RES", "GRAPHICS.RES", "SCENARIO.RES", "WORLD.RES", "MOVIES.RES"});
       },
       true},
      {"two spellings of one archive",
       [](const testkit::TempDir& d) {
         makeInstall(d, "game");
         fs::rename(d / "game/main.res", d / "game/Main.res");
         d.write("game/MAIN.RES", "archive");
       },
       true},
      {"archive reached through a link",
       [](const testkit::TempDir& d) {
         makeInstall(d, "game");
         fs::rename(d / "game/world.res", d / "world.res");
         fs::create_symlink(d / "world.res", d / "game/world.res");
       },
       true},
      {"an archive is a folder",
       [](const testkit::TempDir& d) {
         makeInstall(d, "game");
         fs::remove(d / "game/movies.res");
         d.mkdir("game/movies.res");
       },
       false},
      {"an archive in another case is a folder",
       [](const testkit::TempDir& d) {
         makeInstall(d, "game");
         fs::remove(d / "game/movies.res");
         d.mkdir("game/Movies.res");
       },
       false},
      {"one archive missing",
       [](const testkit::TempDir& d) {
         makeInstall(d, "game");
         fs::remove(d / "game/scenario.res");
       },
       false},
      {"no archive", [](const testkit::TempDir& d) { d.write("game/readme.txt", "x"); }, false},
      {"folder missing", [](const testkit::TempDir&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TempDir dir;
    c.build(dir);
    auto got = installFence().IsInstall(dir / "game");
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, c.want);
  }
}

TEST(Fence, IsInstallPassesOnHostFailures) {
  testkit::TempDir dir;
  std::string file = dir.write("file", "x");
  auto got = installFence().IsInstall(file);
  ASSERT_FALSE(got);
  // The first of the sorted lower-cased names.
  EXPECT_EQ(got.error().message(),
            "stat " + file + "/graphics.res: " + errs::fromErrno(ENOTDIR).message());
}

TEST(Fence, InstallAncestorFindsTheNearestInstallAboveANewPath) {
  testkit::TempDir dir;
  std::string install = makeInstall(dir, "games/kes");
  makeInstall(dir, "games/kes/save/inner");  // nearer than the outer one
  auto inner = installFence().InstallAncestor(dir / "games/kes/save/inner/new/x");
  ASSERT_TRUE(inner);
  EXPECT_EQ(*inner, std::optional<std::string>(dir / "games/kes/save/inner"));
  auto outer = installFence().InstallAncestor(dir / "games/kes/save/./new/../x");
  ASSERT_TRUE(outer);
  EXPECT_EQ(*outer, std::optional<std::string>(install));
  auto none = installFence().InstallAncestor(dir / "games/other");
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, std::nullopt);
}

TEST(Fence, InsideDir) {
  struct Case {
    const char* dir;
    const char* path;
    bool want;
  };
  const Case cases[] = {
      {"C:\\Games\\Game1", "C:\\Games\\Game1", true},
      {"C:\\Games\\Game1", "C:\\Games\\Game1\\save\\a.sav", true},
      {"C:\\Games\\Game1", "C:\\Games\\Game12", false},
      {"C:\\Games\\Game1", "c:\\GAMES\\game1\\Save", true},
      {"C:\\", "C:\\Games\\Game1", true},
      {"/srv/Игры/kes", "/srv/игры/KES/save", true},
      {"/srv/games/kes", "/srv/games/kes2", false},
      {"/srv/games/kes/", "/srv/games/kes", true},
      {"/", "/srv", true},
      {"/srv/games", "/srv", false},
      {"", "anything", false},
      {".", "./x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InsideDir(c.dir, c.path), c.want) << c.dir << " / " << c.path;
  }
}

TEST(Fence, ResolvePathSeesThroughLinksAndKeepsTheMissingTail) {
  testkit::TempDir dir;
  dir.mkdir("real/saves");
  fs::create_directory_symlink(dir / "real", dir / "alias");
  std::string real = fs::canonical(dir / "real").string();

  auto got = ResolvePath(dir / "alias/saves/new/../newer/x.sav");
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, real + "/saves/newer/x.sav");

  std::string cwd = fs::current_path().string();
  fs::current_path(dir.path());
  auto relative = ResolvePath("alias/saves");
  fs::current_path(cwd);
  ASSERT_TRUE(relative);
  EXPECT_EQ(*relative, real + "/saves");

  std::string file = dir.write("file", "x");
  auto bad = ResolvePath(file + "/below");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(),
            "lstat " + file + "/below: " + errs::fromErrno(ENOTDIR).message());
}

TEST(Fence, SameOrDescendantPhysical) {
  testkit::TempDir dir;
  std::string install = dir.mkdir("install/save");
  fs::create_directory_symlink(dir / "install", dir / "link");
  dir.mkdir("install2");
  struct Case {
    std::string a, b;
    bool want;
  };
  const Case cases[] = {
      {dir / "install", dir / "install", true},
      {dir / "install", dir / "link/save/not/yet/there", true},
      {dir / "link", dir / "install/save", true},
      {dir / "install", dir / "install2/save", false},
      {dir / "install/save", dir / "install", false},
      {dir / "missing", dir / "install", false},
  };
  for (const Case& c : cases) {
    auto got = SameOrDescendantPhysical(c.a, c.b);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, c.want) << c.a << " / " << c.b;
  }
}

TEST(Fence, RefusesTargetsInsideAnInstall) {
  testkit::TempDir dir;
  std::string install = makeInstall(dir, "games/kes");
  dir.mkdir("games/kes/save");
  std::string upper = makeInstall(
      dir, "games/KES2", {"MAIN.RES", "GRAPHICS.RES", "SCENARIO.RES", "WORLD.RES", "MOVIES.RES"});
  dir.mkdir("profile");
  fs::create_directory_symlink(dir / "games/kes", dir / "profile/linked");
  std::string empty_listed = dir.mkdir("listed");  // not an install by its files
  std::string file = dir.write("file", "x");
  const std::string refused = "refusing to write original-format save under ";
  // The ancestor check names the install as resolved.
  const std::string real = fs::canonical(install).string();

  struct Case {
    const char* name;
    std::string target;
    std::vector<std::string> installs;
    std::string want;  // empty: allowed
  };
  const Case cases[] = {
      {"outside", dir / "profile/saves", {}, ""},
      {"outside, listed install elsewhere", dir / "profile/saves", {"", install}, ""},
      {"existing folder of an install",
       dir / "games/kes/save",
       {},
       refused + "game install " + real},
      {"install spelled in upper case",
       upper + "/SAVE",
       {},
       refused + "game install " + fs::canonical(upper).string()},
      {"new subfolder of an install",
       dir / "games/kes/save/new/deeper",
       {},
       refused + "game install " + real},
      {"through a link", dir / "profile/linked/save", {}, refused + "game install " + real},
      {"through a link into a listed install",
       dir / "profile/linked/save",
       {dir / "games/kes"},
       refused + "read-only game install " + dir / "games/kes"},
      {"inside a listed folder",
       empty_listed + "/save",
       {empty_listed},
       refused + "read-only game install " + empty_listed},
      // Neither exists: only the text, without case, says it is inside.
      {"listed install by text only",
       dir / "gone/KES/save",
       {dir / "gone/kes"},
       refused + "read-only game install " + dir / "gone/kes"},
      // The ancestor check runs after the first listed install, before the second.
      {"ancestor before the second install",
       dir / "games/kes/save/new",
       {empty_listed, dir / "games/kes"},
       refused + "game install " + real},
      {"empty target", "", {file + "/bad"}, "no save directory configured"},
      {"unresolvable target",
       file + "/save",
       {},
       "resolve original-save target " + file + "/save: lstat " + file +
           "/save: " + errs::fromErrno(ENOTDIR).message()},
      {"unresolvable install",
       dir / "profile",
       {file + "/bad"},
       "resolve read-only game install " + file + "/bad: lstat " + file +
           "/bad: " + errs::fromErrno(ENOTDIR).message()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Status st = installFence().RefuseOriginalWriteTargets(c.target, c.installs);
    if (c.want.empty()) {
      EXPECT_TRUE(st) << st.error().message();
      continue;
    }
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message(), c.want);
    EXPECT_EQ(errs::is(st.error(), ErrFencedWrite), c.want.starts_with(refused));
  }
}

TEST(Fence, AncestorInspectionFailureIsWorded) {
  testkit::TempDir dir;
  std::string target = dir.mkdir("profile");
  Fence fence{{"main.res", std::string(300, 'x')}};  // a name the host refuses to look up
  Status st = fence.RefuseOriginalWriteTargets(target, {});
  ASSERT_FALSE(st);
  std::string resolved = fs::canonical(target).string();
  EXPECT_EQ(st.error().message(), "inspect original-save target ancestors for " + target +
                                      ": stat " + resolved + "/" + std::string(300, 'x') + ": " +
                                      errs::fromErrno(ENAMETOOLONG).message());
}

}  // namespace
}  // namespace vellmark::hostfile
