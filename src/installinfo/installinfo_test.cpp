#include "installinfo/installinfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "installpath/resolver.h"
#include "testkit/install_builder.h"
#include "testkit/mem_source.h"
#include "testkit/tempdir.h"
#include "vfs/vfs.h"

namespace vellmark::installinfo {
namespace {

using testkit::InstallBuilder;
using testkit::TempDir;

// Serves names from a map; any other name fails as a missing file would.
TEST(LanguageSelector, LastByteOfTheIdEntry) {
  struct Case {
    const char* name;
    std::optional<std::string> id;
    int want;
  } cases[] = {
      {"digit 1", "build-1", 1},
      {"digit 0", "build-0", 0},
      {"digit 7", "7", 7},
      {"digit 9", "9", 9},
      {"empty entry", "", 0},
      {"letter", "build-x", 0},
      {"digit not last", "1build", 0},
      {"missing entry", std::nullopt, 0},
      {"colon after 9", "x:", 0},
      {"slash before 0", "x/", 0},
  };
  for (const Case& c : cases) {
    testkit::MemSource src;
    if (c.id) src.put("main/id", *c.id);
    EXPECT_EQ(LanguageSelector(&src), c.want) << c.name;
  }
  EXPECT_EQ(LanguageSelector(static_cast<const vfs::EntrySource*>(nullptr)), 0);
  EXPECT_EQ(LanguageSelector(static_cast<const vfs::FS*>(nullptr)), 0);
}

TEST(LanguageSelector, ReadsThroughTheGameFileSystem) {
  TempDir dir;
  InstallBuilder b;
  b.idEntry("release 1");
  std::string root = b.writeTo(dir);
  const std::string archives[] = {root + "/main.res"};
  auto fs = vfs::Open(archives, {});
  ASSERT_TRUE(fs) << fs.error().message();
  EXPECT_EQ(LanguageSelector(&*fs), 1);
}

TEST(Detect, EditionByTheArchiveLanguage) {
  struct Case {
    const char* name;
    bool second;
    std::optional<std::string> id;
    const char* want_id;
    const char* want_language;
    const char* want_string;
  } cases[] = {
      {"russian", false, "vellmark-1", "kes1-ru", "russian",
       "kes1-ru (Thornvale, Russian; unrecognised build, matched by language)"},
      {"english", false, "vellmark-0", "kes1-en", "english",
       "kes1-en (Thornvale, English; unrecognised build, matched by language)"},
      {"no id entry", false, std::nullopt, "kes1-en", "english", nullptr},
      {"id ending in a letter", false, "vellmark-q", "kes1-en", "english", nullptr},
      {"unknown digit", false, "vellmark-7", "kes1", "language selector 7",
       "kes1 (Thornvale, unrecognised build; unrecognised build and language)"},
      {"second russian", true, "vellmark-1", "kes2-ru", "russian", nullptr},
      {"second english", true, "vellmark-0", "kes2-en", "english",
       "kes2-en (Thornvale II, English; unrecognised build, matched by language)"},
      {"second unknown digit", true, "vellmark-3", "kes2", "language selector 3",
       "kes2 (Thornvale II, unrecognised build; unrecognised build and language)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string root = InstallBuilder().secondGame(c.second).idEntry(c.id).writeTo(dir);
    auto m = Detect(root);
    ASSERT_TRUE(m) << c.name << ": " << m.error().message();
    EXPECT_EQ(m->ID(), c.want_id) << c.name;
    if (c.want_string) {
      EXPECT_EQ(m->String(), c.want_string) << c.name;
    }

    Info info = Inspect(root);
    EXPECT_TRUE(info.Valid()) << c.name;
    EXPECT_EQ(info.BaseID(), c.want_id) << c.name;
    EXPECT_EQ(info.Language, c.want_language) << c.name;
    EXPECT_EQ(info.Match, *m) << c.name;
  }
}

TEST(Detect, MainArchiveThatIsNoArchiveHasNoLanguage) {
  TempDir dir;
  std::string root =
      InstallBuilder().without("main.res").file("main.res", "not an archive").writeTo(dir);
  Info info = Inspect(root);
  EXPECT_TRUE(info.Valid());
  EXPECT_EQ(info.BaseID(), "kes1");  // the generic profile
  EXPECT_EQ(info.Match.String(),
            "kes1 (Thornvale, unrecognised build; unrecognised build and language)");
  EXPECT_EQ(info.Language, "");
}

TEST(Detect, LanguageReadsOnlyTheRegistryAndTheIdEntry) {
  // A main archive that never ends: reading it whole would never finish.
  TempDir dir;
  std::string root = InstallBuilder().without("main.res").writeTo(dir);
  std::filesystem::create_symlink("/dev/zero", root + "/main.res");
  Info info = Inspect(root);
  EXPECT_TRUE(info.Valid());
  EXPECT_EQ(info.BaseID(), "kes1");
  EXPECT_EQ(info.Language, "");
}

TEST(Inspect, FailuresAreCarriedNotReturned) {
  TempDir dir;
  std::string root = InstallBuilder().without("world.res").without("movies.res").writeTo(dir);
  Info info = Inspect(root);
  EXPECT_FALSE(info.Valid());
  EXPECT_EQ(info.BaseID(), "kes1");
  EXPECT_EQ(info.Missing, (std::vector<std::string>{"world.res", "movies.res"}));
  ASSERT_TRUE(info.Err);
  EXPECT_EQ(info.Err->message(), root + " is not a game base: missing world.res, movies.res");
  EXPECT_EQ(info.Language, "");
  EXPECT_EQ(info.Match, base::Match{});

  // A case conflict is a failure without missing names.
  std::string twins = InstallBuilder()
                          .spell("movies.res", {"Movies.res", "MOVIES.res"})
                          .languageDigit('1')
                          .writeTo(dir, "twins");
  Info t = Inspect(twins);
  EXPECT_FALSE(t.Valid());
  EXPECT_TRUE(t.Missing.empty());
  ASSERT_TRUE(t.Err);
  EXPECT_TRUE(errs::is(*t.Err, installpath::ErrAmbiguous));
  EXPECT_EQ(t.BaseID(), "kes1");
}

}  // namespace
}  // namespace vellmark::installinfo
