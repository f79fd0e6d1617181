#include "base/detect.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "installpath/resolver.h"
#include "testkit/install_builder.h"
#include "testkit/tempdir.h"

namespace vellmark::base {
namespace {

using testkit::InstallBuilder;
using testkit::TempDir;

LanguageReader says(std::string language) {
  return [language](const std::string&) { return language; };
}

// A profile whose one build is the main archive that `b` writes.
Profile exactProfile(std::string id, Game game, const InstallBuilder& b,
                     std::vector<std::string> files = {}) {
  auto main = b.mainArchive();
  Profile p;
  p.ID = std::move(id);
  p.Title = "Test " + p.ID;
  p.Game = std::move(game);
  p.Language = "english";
  p.Files = std::move(files);
  p.Builds = {{static_cast<std::int64_t>(main.size()), testkit::sha256Hex(main)}};
  return p;
}

TEST(Detect, MissingMainArchivesIsNotAnInstall) {
  TempDir dir;
  std::string root = InstallBuilder().without("world.res").without("movies.res").writeTo(dir);
  auto m = Detect(root, says("english"));
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().message(), root + " is not a game base: missing world.res, movies.res");
  const auto* e = m.error().as<NotInstallError>();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Root, root);
  EXPECT_EQ(e->Missing, (std::vector<std::string>{"world.res", "movies.res"}));

  // An empty folder lacks all five, in the order checked; so does a folder that is not there.
  TempDir empty;
  for (const std::string& r : {empty.path(), empty / "nowhere"}) {
    auto none = Detect(r, {});
    ASSERT_FALSE(none) << r;
    ASSERT_NE(none.error().as<NotInstallError>(), nullptr) << r;
    EXPECT_EQ(none.error().as<NotInstallError>()->Missing, InstallBuilder::MainArchives()) << r;
  }
}

TEST(Detect, MainArchiveThatIsAFolderIsMissing) {
  TempDir dir;
  std::string root = InstallBuilder().without("main.res").writeTo(dir);
  dir.mkdir("game/main.res");
  auto m = Detect(root, says("english"));
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().message(), root + " is not a game base: missing main.res");
}

TEST(Detect, CaseTwinsAreRefusedWithTheResolversFailure) {
  TempDir dir;
  std::string root = InstallBuilder().spell("main.res", {"Main.res", "MAIN.RES"}).writeTo(dir);
  auto m = Detect(root, says("english"));
  ASSERT_FALSE(m);
  EXPECT_TRUE(errs::is(m.error(), installpath::ErrAmbiguous));
  EXPECT_EQ(m.error().as<NotInstallError>(), nullptr);
  EXPECT_EQ(
      m.error().message(),
      root + ": \"main.res\" matches \"MAIN.RES\" and \"Main.res\", which differ only by case");

  // A conflict on a marker stops detection too, even with the other marker absent.
  std::string root2 = InstallBuilder()
                          .secondGame()
                          .without("scenario.dll")
                          .spell("vorlen2.exe", {"Vorlen2.exe", "VORLEN2.EXE"})
                          .writeTo(dir, "game2");
  auto m2 = Detect(root2, says("english"));
  ASSERT_FALSE(m2);
  EXPECT_TRUE(errs::is(m2.error(), installpath::ErrAmbiguous));
}

TEST(Detect, GameByMarkersAndEditionByLanguage) {
  struct Case {
    const char* name;
    bool second;
    const char* drop;  // marker left out, or ""
    const char* language;
    const char* want;
  } cases[] = {
      {"first english", false, "", "english", "kes1-en"},
      {"first russian", false, "", "russian", "kes1-ru"},
      {"first unknown language", false, "", "language selector 7", "kes1"},
      {"first no language", false, "", "", "kes1"},
      {"second english", true, "", "english", "kes2-en"},
      {"second russian", true, "", "russian", "kes2-ru"},
      {"second unknown language", true, "", "klingon", "kes2"},
      {"exe without dll", true, "scenario.dll", "russian", "kes1-ru"},
      {"dll without exe", true, "vorlen2.exe", "english", "kes1-en"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    InstallBuilder b;
    b.secondGame(c.second);
    if (*c.drop) b.without(c.drop);
    std::string root = b.writeTo(dir);
    auto m = Detect(root, says(c.language));
    ASSERT_TRUE(m) << c.name << ": " << m.error().message();
    EXPECT_EQ(m->ID(), c.want) << c.name;
    EXPECT_FALSE(m->Exact) << c.name;
    EXPECT_EQ(m->Digest, "") << c.name;  // no build has the size, so nothing was hashed
    EXPECT_EQ(m->Main, root + "/main.res") << c.name;
  }
}

TEST(Detect, MarkerThatIsAFolderDoesNotCount) {
  TempDir dir;
  std::string root = InstallBuilder().secondGame().without("scenario.dll").writeTo(dir);
  dir.mkdir("game/scenario.dll");
  auto m = Detect(root, says("english"));
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->ID(), "kes1-en");
}

TEST(Detect, LanguageReaderGetsTheMainArchiveAsSpelledOnDisk) {
  TempDir dir;
  std::string root = InstallBuilder()
                         .spell("main.res", {"Main.RES"})
                         .spell("graphics.res", {"GRAPHICS.res"})
                         .writeTo(dir);
  std::vector<std::string> asked;
  auto m = Detect(root, [&](const std::string& p) {
    asked.push_back(p);
    return std::string("russian");
  });
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(asked, (std::vector<std::string>{root + "/Main.RES"}));
  EXPECT_EQ(m->Main, root + "/Main.RES");
  EXPECT_EQ(m->String(), "kes1-ru (Thornvale, Russian; unrecognised build, matched by language)");

  // Without a reader the language is empty and only the generic profile fits.
  auto g = Detect(root, {});
  ASSERT_TRUE(g);
  EXPECT_EQ(g->String(), "kes1 (Thornvale, unrecognised build; unrecognised build and language)");
}

TEST(Detect, ExactBuildThroughInjectedProfiles) {
  TempDir dir;
  InstallBuilder b;
  b.languageDigit('1');
  std::string root = b.writeTo(dir);
  auto main = b.mainArchive();

  Profile exact = exactProfile("kes1-test", "", b);
  Profile other_size = exactProfile("kes1-big", "", b);
  other_size.Builds[0].Size += 1;
  Profile lang;
  lang.ID = "kes1-lang";
  lang.Language = "russian";
  std::vector<Profile> profiles{other_size, lang, exact};

  // An exact build wins over a language match earlier in the list.
  auto m = DetectIn(root, profiles, says("russian"));
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->ID(), "kes1-test");
  EXPECT_TRUE(m->Exact);
  EXPECT_EQ(m->Digest, testkit::sha256Hex(main));
  EXPECT_EQ(m->Main, root + "/main.res");
  EXPECT_EQ(m->String(), "kes1-test (Test kes1-test; exact build)");

  // A second-game profile with this very build is no candidate for a first-game install.
  std::vector<Profile> wrong_game{exactProfile("kes2-test", "kes2", b)};
  auto w = DetectIn(root, wrong_game, says("russian"));
  ASSERT_TRUE(w);
  EXPECT_EQ(w->ID(), "kes1");
  EXPECT_EQ(w->Digest, "");
}

TEST(Detect, SameSizeOtherDigestFallsBackToLanguageWithTheDigest) {
  TempDir dir;
  InstallBuilder b;
  std::string root = b.writeTo(dir);
  auto main = b.mainArchive();

  Profile near = exactProfile("kes1-near", "", b);
  near.Builds[0].SHA256 = std::string(64, '0');
  near.Language = "russian";
  Profile near2 = near;
  near2.ID = "kes1-near2";
  Profile en;
  en.ID = "kes1-en";
  en.Language = "english";
  std::vector<Profile> profiles{near, near2, en};

  auto m = DetectIn(root, profiles, says("english"));
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->ID(), "kes1-en");
  EXPECT_FALSE(m->Exact);
  EXPECT_EQ(m->Digest, testkit::sha256Hex(main));

  // The digest compares exactly: upper-case hex is another digest.
  Profile upper = exactProfile("kes1-upper", "", b);
  for (char& ch : upper.Builds[0].SHA256) ch = static_cast<char>(std::toupper(ch));
  upper.Language = "russian";
  std::vector<Profile> upper_only{upper};
  auto u = DetectIn(root, upper_only, says("english"));
  ASSERT_TRUE(u);
  EXPECT_EQ(u->ID(), "kes1");
  EXPECT_FALSE(u->Exact);
}

TEST(Detect, RecognisedBuildWithMissingFilesIsPartial) {
  TempDir dir;
  InstallBuilder b;
  std::string root = b.writeTo(dir);

  Profile demo = exactProfile("kes1-demo", "", b, {"video4.res", "extra/notes.txt"});
  Profile plain = exactProfile("kes1-plain", "", b);
  std::vector<Profile> profiles{demo, plain};

  // The first recognised edition decides; later candidates are not tried.
  auto m = DetectIn(root, profiles, says("english"));
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().message(), root +
                                     " holds the main archive of kes1-demo but is missing "
                                     "video4.res, extra/notes.txt");
  const auto* e = m.error().as<PartialError>();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Root, root);
  EXPECT_EQ(e->Profile, "kes1-demo");
  EXPECT_EQ(e->Missing, (std::vector<std::string>{"video4.res", "extra/notes.txt"}));

  // With the files present, in any case, the edition matches exactly.
  std::string full =
      InstallBuilder(b).file("VIDEO4.RES", "v").file("Extra/Notes.TXT", "n").writeTo(dir, "full");
  auto ok = DetectIn(full, profiles, says("english"));
  ASSERT_TRUE(ok) << ok.error().message();
  EXPECT_EQ(ok->ID(), "kes1-demo");
  EXPECT_TRUE(ok->Exact);
}

TEST(Detect, EditionWithFilesIsNeverMatchedByLanguage) {
  TempDir dir;
  // The built-in table lists the demo (english, with files) before kes1-en.
  std::string root = InstallBuilder().file("video4.res", "v").writeTo(dir);
  auto m = Detect(root, says("english"));
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->ID(), "kes1-en");
}

TEST(Detect, MainArchiveThatCannotBeDescribed) {
  TempDir dir;
  std::string root = InstallBuilder().without("main.res").writeTo(dir);
  std::string main = root + "/main.res";
  ASSERT_EQ(::symlink((root + "/gone.res").c_str(), main.c_str()), 0);
  auto m = Detect(root, says("english"));
  ASSERT_FALSE(m);
  EXPECT_TRUE(errs::is(m.error(), errs::ErrNotExist));
  EXPECT_EQ(m.error().message(), main + ": stat " + main + ": no such file or directory");
  EXPECT_EQ(m.error().as<NotInstallError>(), nullptr);
}

}  // namespace
}  // namespace vellmark::base
