#include "vfs/vfs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "installpath/resolver.h"
#include "testkit/res_builder.h"
#include "testkit/tempdir.h"

namespace vellmark::vfs {
namespace {

using testkit::bytesOf;

std::string text(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

// An install with two archives and two host folder roots:
//   graphics.res: Units/Orc.256 "orc from archive", Units/Elf.256 "elf"
//   Sound.RES:    Fx/Hit.wav "hit"
//   dirs/one:     Graphics/Units/ORC.256 "orc from dir one", Graphics/New.bmp "new one",
//                 Readme.TXT "readme", x.txt "x", Data/pipe (a named pipe), Data/Sub/ (folder)
//   dirs/two:     graphics/new.bmp "new two", data/pipe "pipe two", data/sub "sub two"
struct Install {
  testkit::TempDir dir;
  std::vector<std::string> archives;
  std::vector<std::string> roots;

  Install() {
    archives.push_back(dir.write(
        "Game/graphics.res", testkit::resArchive({{"Units/Orc.256", bytesOf("orc from archive")},
                                                  {"Units/Elf.256", bytesOf("elf")}})));
    archives.push_back(
        dir.write("Game/Sound.RES", testkit::resArchive({{"Fx/Hit.wav", bytesOf("hit")}})));
    roots.push_back(dir.mkdir("dirs/one"));
    roots.push_back(dir.mkdir("dirs/two"));
    dir.write("dirs/one/Graphics/Units/ORC.256", "orc from dir one");
    dir.write("dirs/one/Graphics/New.bmp", "new one");
    dir.write("dirs/one/Readme.TXT", "readme");
    dir.write("dirs/one/x.txt", "x");
    dir.mkdir("dirs/one/Data/Sub");
    if (::mkfifo((dir / "dirs/one/Data/pipe").c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo";
    dir.write("dirs/two/graphics/new.bmp", "new two");
    dir.write("dirs/two/data/pipe", "pipe two");
    dir.write("dirs/two/data/sub", "sub two");
  }
};

TEST(FS, SearchesOverlayThenArchivesThenFolders) {
  Install in;
  for (bool file_backed : {false, true}) {
    SCOPED_TRACE(file_backed ? "file backed" : "in memory");
    auto opened = file_backed ? OpenFileBacked(in.archives, in.roots) : Open(in.archives, in.roots);
    ASSERT_TRUE(opened) << opened.error().message();
    FS fs = std::move(*opened);
    fs.Overlay("Sound/Fx/HIT.wav", [] { return Result<Bytes>(bytesOf("hit from overlay")); });

    struct Case {
      std::string name, want;
      std::optional<Source> where;
    };
    const Source graphics{Tier::Archive, "graphics", 0};
    const Source one{Tier::Dir, "", 0};
    const Source two{Tier::Dir, "", 1};
    const Case cases[] = {
        // The archive wins over a host folder holding the same name.
        {"Graphics\\Units\\Orc.256", "orc from archive", graphics},
        {"graphics/units/orc.256/", "orc from archive", graphics},
        {"GRAPHICS/units/elf.256", "elf", graphics},
        // The overlay wins over the archive (Locate does not look at it).
        {"sound/fx/hit.wav", "hit from overlay", Source{Tier::Archive, "sound", 1}},
        // Not in the archive: the folders, first root first.
        {"graphics/new.bmp", "new one", one},
        {"graphics/units/orc.256/../../new.bmp", "", std::nullopt},
        // A name without "/" is only for the overlay and the folders.
        {"readme.txt", "readme", one},
        {"graphics", "", std::nullopt},
        // A pipe and a folder in the first root are not regular files: the second root serves.
        {"data/pipe", "pipe two", two},
        {"Data\\Sub", "sub two", two},
        // Never found: empty head, empty segments.
        {"/x.txt", "", std::nullopt},
        {"", "", std::nullopt},
        {"graphics//new.bmp", "", std::nullopt},
        {"./x.txt", "", std::nullopt},
        {"nothing/here", "", std::nullopt},
    };
    for (const Case& c : cases) {
      auto b = fs.ReadFile(c.name);
      if (c.want.empty()) {
        ASSERT_FALSE(b) << c.name;
        EXPECT_EQ(b.error().message(), "readfile " + c.name + ": file does not exist");
        EXPECT_TRUE(errs::is(b.error(), errs::ErrNotExist)) << c.name;
      } else {
        ASSERT_TRUE(b) << c.name << ": " << b.error().message();
        EXPECT_EQ(text(*b), c.want) << c.name;
      }
      EXPECT_EQ(fs.Locate(c.name), c.where) << c.name;
    }
  }
}

TEST(FS, ArchivesSharingAnIdentity) {
  testkit::TempDir dir;
  const std::vector<std::string> archives = {
      dir.write("a/Main.RES", testkit::resArchive(
                                  {{"both.txt", bytesOf("first")}, {"Zeta.txt", bytesOf("zeta")}})),
      dir.write("b/main.res", testkit::resArchive({{"Both.txt", bytesOf("second!")},
                                                   {"only.txt", bytesOf("only second")}})),
      dir.write("c/Art.res", testkit::resArchive({{"x", bytesOf("x")}})),
  };
  auto fs = Open(archives, {});
  ASSERT_TRUE(fs) << fs.error().message();

  EXPECT_EQ(text(fs->ReadFile("main/both.txt").value()), "first");
  EXPECT_EQ(text(fs->ReadFile("MAIN/ONLY.TXT").value()), "only second");
  EXPECT_EQ(fs->Locate("main/only.txt"), (Source{Tier::Archive, "main", 1}));

  const std::vector<Entry> want = {
      {"art/x", Source{Tier::Archive, "art", 2}, 1},
      {"main/both.txt", Source{Tier::Archive, "main", 0}, 5},
      {"main/only.txt", Source{Tier::Archive, "main", 1}, 11},
      {"main/zeta.txt", Source{Tier::Archive, "main", 0}, 4},
  };
  EXPECT_EQ(fs->Entries(), want);
}

TEST(FS, CaseTwinsInAFolderStopTheSearch) {
  testkit::TempDir dir;
  const std::string one = dir.mkdir("one");
  const std::string two = dir.mkdir("two");
  dir.write("one/Data/Foo.txt", "a");
  dir.write("one/Data/FOO.TXT", "b");
  dir.write("two/data/foo.txt", "c");
  auto fs = Open({}, std::vector<std::string>{one, two});
  ASSERT_TRUE(fs);

  auto b = fs->ReadFile("Data\\foo.txt");
  ASSERT_FALSE(b);
  EXPECT_EQ(
      b.error().message(),
      one + "/Data: \"foo.txt\" matches \"FOO.TXT\" and \"Foo.txt\", which differ only by case");
  EXPECT_TRUE(errs::is(b.error(), installpath::ErrAmbiguous));
  EXPECT_EQ(fs->Locate("data/foo.txt"), (Source{Tier::Dir, "", 0}));
}

TEST(FS, ArchiveFailuresAreNotPassedOver) {
  // A name an archive holds is read from it or fails with its failure; folders are not tried.
  testkit::TempDir dir;
  const std::string archive =
      dir.write("big.res", testkit::resArchive({{"a.bin", bytesOf("aaaa")}}));
  const std::string root = dir.mkdir("root");
  dir.write("root/big/a.bin", "from folder");
  auto fs = OpenFileBacked(std::vector<std::string>{archive}, std::vector<std::string>{root});
  ASSERT_TRUE(fs);
  std::filesystem::resize_file(archive, 26);
  auto b = fs->ReadFile("big/a.bin");
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().message(), "readfile a.bin: unexpected EOF");
}

TEST(FS, OverlayFoldsNamesAndForksKeepTheirOwn) {
  FS fs;
  fs.Overlay("Data/Foo.TXT", [] { return Result<Bytes>(bytesOf("foo")); });
  for (std::string name : {"data/foo.txt", "DATA\\FOO.TXT", "Data/foo.Txt"}) {
    auto b = fs.ReadFile(name);
    ASSERT_TRUE(b) << name;
    EXPECT_EQ(text(*b), "foo");
  }

  FS fork = fs.Fork();
  fork.Overlay("data/bar.txt", [] { return Result<Bytes>(bytesOf("bar")); });
  fs.Overlay("data/foo.txt", [] { return Result<Bytes>(bytesOf("replaced")); });
  fs.Overlay("data/fail.txt", [] { return Result<Bytes>(errs::fail("loader failed")); });

  EXPECT_EQ(text(fork.ReadFile("data/bar.txt").value()), "bar");
  EXPECT_EQ(text(fork.ReadFile("data/foo.txt").value()), "foo");
  EXPECT_TRUE(errs::is(fs.ReadFile("data/bar.txt").error(), errs::ErrNotExist));
  EXPECT_EQ(text(fs.ReadFile("data/foo.txt").value()), "replaced");
  EXPECT_EQ(fs.ReadFile("data/fail.txt").error().message(), "loader failed");
  EXPECT_FALSE(fs.Locate("data/foo.txt"));
}

TEST(FS, IdentitiesAndOpenFailures) {
  struct Case {
    std::string path, want;
  };
  const Case cases[] = {
      {"C:\\Game\\Scenario.res", "scenario"},
      {"/game/graphics.res", "graphics"},
      {"verylongarchivename.res", "verylongarchive"},
      {"dir.d/Main.tar.res", "main"},
      {"MOVIES", "movies"},
  };
  for (const Case& c : cases) EXPECT_EQ(Identity(c.path).value(), c.want) << c.path;
  EXPECT_EQ(Identity("/game/.res").error().message(),
            "vfs: /game/.res: the host filename yields an empty archive identity");

  testkit::TempDir dir;
  const std::string bad = dir.write("bad.res", "not an archive at all, truly");
  const std::string good = dir.write("good.res", testkit::resArchive({}));
  auto fs = Open(std::vector<std::string>{good, bad}, {});
  ASSERT_FALSE(fs);
  EXPECT_EQ(fs.error().message(), "open " + bad + ": res: bad signature 0x20746f6e");
  auto missing = OpenFileBacked(std::vector<std::string>{dir / "none.res"}, {});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(errs::is(missing.error(), errs::ErrNotExist));
  EXPECT_EQ(Open(std::vector<std::string>{dir / ".res"}, {}).error().message(),
            "vfs: " + (dir / ".res") + ": the host filename yields an empty archive identity");
}

TEST(FS, TierNames) {
  EXPECT_EQ(String(Tier::None), "none");
  EXPECT_EQ(String(Tier::Archive), "archive");
  EXPECT_EQ(String(Tier::Dir), "dir");
  EXPECT_EQ(String(static_cast<Tier>(7)), "none");
}

}  // namespace
}  // namespace vellmark::vfs
