#include "video/cutscene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/res_builder.h"
#include "testkit/tempdir.h"

namespace vellmark::video {
namespace {

using testkit::bytesOf;

std::string text(const std::vector<std::uint8_t>& b) {
  return std::string(b.begin(), b.end());
}

// A first-game install with both movie archives, spelled in other cases on disk.
struct FirstGameMovies {
  testkit::TempDir dir;
  std::string root = dir / "game";

  FirstGameMovies() {
    dir.write("game/VORLEN/Video4.RES", testkit::resArchive({
                                            {"logos/studio.smk", bytesOf("logo from video4")},
                                            {"intro/01.smk", bytesOf("intro")},
                                        }));
    dir.write("game/VORLEN/video8.res", testkit::resArchive({
                                            {"logos/studio.smk", bytesOf("logo from video8")},
                                            {"cut/01.smk", bytesOf("one")},
                                            {"cut/01.reg", bytesOf("fades")},
                                            {"cut/02.smk", bytesOf("two")},
                                            {"cut/02.reg", bytesOf("")},
                                            {"cut/05.smk", bytesOf("five")},
                                            {"cut/10.smk", bytesOf("ten")},
                                            {"Big/Name.SMK", bytesOf("upper")},
                                            {"zero.smk", bytesOf("")},
                                        }));
  }
};

TEST(CutsceneBank, FindsFilmsByFoldedName) {
  FirstGameMovies in;
  CutsceneBank bank = OpenCutscenes(in.root, "kes1", "video8");
  ASSERT_NE(bank.logos(), nullptr);

  auto one = bank.Media("CUT\\01.SMK");
  ASSERT_TRUE(one) << one.error().message();
  EXPECT_EQ(text(*one), "one");
  auto big = bank.find("big\\name.smk");
  ASSERT_TRUE(big) << big.error().message();
  EXPECT_EQ(big->address, "video8/big/name.smk");
  EXPECT_TRUE(big->bank.same(bank));

  // Logo films of the video8 bank come from the video4 archive.
  auto logo = bank.find("Logos/Studio.smk");
  ASSERT_TRUE(logo) << logo.error().message();
  EXPECT_EQ(logo->address, "video4/logos/studio.smk");
  EXPECT_TRUE(logo->bank.same(*bank.logos()));
  EXPECT_EQ(text(*bank.Media("logos/studio.smk")), "logo from video4");
  // The video4 bank has no logos bank of its own.
  EXPECT_EQ(OpenCutscenes(in.root, "kes1", "video4").logos(), nullptr);

  EXPECT_EQ(bank.Films("cut"),
            (std::vector<std::string>{"cut/01.smk", "cut/02.smk", "cut/05.smk", "cut/10.smk"}));
  EXPECT_TRUE(bank.Films("nothing").empty());
}

TEST(CutsceneBank, MissingAndOutOfRangeFilms) {
  FirstGameMovies in;
  CutsceneBank bank = OpenCutscenes(in.root, "kes1", "video8");
  auto absent = bank.Media("cut/09.smk");
  ASSERT_FALSE(absent);
  EXPECT_TRUE(errs::is(absent.error(), ErrMediaAbsent));
  EXPECT_EQ(absent.error().message(), "video: media absent: cut/09.smk in video8");
  auto absentLogo = bank.find("logos/none.smk");
  ASSERT_FALSE(absentLogo);
  EXPECT_EQ(absentLogo.error().message(), "video: media absent: logos/none.smk in video4");

  auto zero = bank.Media("zero.smk");
  ASSERT_FALSE(zero);
  EXPECT_FALSE(errs::is(zero.error(), ErrMediaAbsent));
  EXPECT_EQ(zero.error().message(), "video: media size 0 outside permitted range");
}

TEST(CutsceneBank, SideFiles) {
  FirstGameMovies in;
  CutsceneBank bank = OpenCutscenes(in.root, "kes1", "video8");
  auto none = bank.sidecar("cut/05.smk");
  ASSERT_TRUE(none) << none.error().message();
  EXPECT_EQ(*none, nullptr);
  auto empty = bank.sidecar("cut/02.smk");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message(), "video: sidecar size 0 outside permitted range");
  // A side file within range is handed to the movie decoder's reader.
  auto present = bank.sidecar("CUT/01.SMK");
  ASSERT_FALSE(present);
  EXPECT_TRUE(errs::is(present.error(), ErrMoviesNotBuilt));

  auto opened = bank.Open("cut/05.smk");
  ASSERT_FALSE(opened);
  EXPECT_TRUE(errs::is(opened.error(), ErrMoviesNotBuilt));
  EXPECT_TRUE(errs::is(bank.Open("cut/09.smk").error(), ErrMediaAbsent));
  EXPECT_EQ(bank.Open("cut/02.smk").error().message(),
            "video: sidecar size 0 outside permitted range");
}

TEST(CutsceneMember, RefusedBeforeTheArchiveIsOpened) {
  // No archive exists at all: only the name can fail these.
  CutsceneBank bank("/nonexistent-root", "video.res", "video", true);
  struct Case {
    std::string name, want;
  } cases[] = {
      {"", "video: invalid member name"},
      {"cut/01.avi", "video: invalid member name"},
      {"c:/cut/01.smk", "video: invalid member name"},
      {std::string("cut/0\0.smk", 10), "video: invalid member name"},
      {std::string(237, 'a') + ".smk", "video: invalid member name"},
      {"cut/./01.smk", "video: invalid member path"},
      {"..\\01.smk", "video: invalid member path"},
      {"cut//01.smk", "video: invalid member path"},
      {"/01.smk", "video: invalid member path"},
  };
  for (const Case& c : cases) {
    auto r = bank.find(c.name);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message(), c.want) << c.name;
  }
  auto ok = cutsceneMember(std::string(236, 'A') + ".SMK");
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, std::string(236, 'a') + ".smk");
  EXPECT_EQ(*cutsceneMember("Intro\\01.Smk"), "intro/01.smk");
}

TEST(CutsceneBank, OpeningFailuresAreKept) {
  testkit::TempDir dir;
  dir.mkdir("game");
  CutsceneBank unknown = OpenCutscenes(dir / "game", "kes1", "video9");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(unknown.Media("cut/01.smk").error().message(),
              "video: missing root or unknown archive");
  }
  EXPECT_EQ(unknown.sidecar("cut/01.smk").error().message(),
            "video: missing root or unknown archive");
  EXPECT_TRUE(unknown.Films("cut").empty());
  EXPECT_EQ(OpenCutscenes("", "kes1", "video4").Media("a.smk").error().message(),
            "video: missing root or unknown archive");
  EXPECT_EQ(CutsceneBank().Open("a.smk").error().message(), "video: no asset root");
  EXPECT_EQ(CutsceneBank().Media("a.smk").error().message(), "video: no asset root");

  CutsceneBank first = OpenCutscenes(dir / "game", "kes1", "video4");
  EXPECT_EQ(first.Media("a.smk").error().message(), "video: installed Vorlen missing");
  dir.mkdir("game/vorlen");
  CutsceneBank again = OpenCutscenes(dir / "game", "kes1", "video4");
  EXPECT_EQ(again.Media("a.smk").error().message(), "video: installed video4.res missing");
  // Once failed, a bank never opens again, even when the archive appears.
  dir.write("game/vorlen/video4.res", testkit::resArchive({{"a.smk", bytesOf("a")}}));
  EXPECT_EQ(again.Media("a.smk").error().message(), "video: installed video4.res missing");
  auto fresh = OpenCutscenes(dir / "game", "kes1", "video4").Media("a.smk");
  ASSERT_TRUE(fresh) << fresh.error().message();
  EXPECT_EQ(text(*fresh), "a");
}

TEST(CutsceneBank, SecondGameHasOneArchive) {
  testkit::TempDir dir;
  dir.write("game/Video.res", testkit::resArchive({{"intro/01.smk", bytesOf("x")},
                                                   {"logos/publisher.smk", bytesOf("p")}}));
  for (const char* key : {"video4", "video8"}) {
    CutsceneBank bank = OpenCutscenes(dir / "game", "kes2", key);
    EXPECT_EQ(bank.logos(), nullptr);
    auto f = bank.find("logos/publisher.smk");
    ASSERT_TRUE(f) << f.error().message();
    EXPECT_EQ(f->address, "video/logos/publisher.smk");
  }
}

TEST(CutsceneBank, RegistryNodeCap) {
  auto archive = [](std::uint32_t nodes) {
    testkit::ResImage img;
    std::uint32_t payload = img.addPayload("m");
    img.root_count = nodes;
    for (std::uint32_t i = 0; i < nodes; ++i) {
      img.nodes.push_back(testkit::resFile("f" + std::to_string(i) + ".smk", payload, 1));
    }
    return img.bytes();
  };
  testkit::TempDir dir;
  dir.write("ok/video.res", archive(16384));
  dir.write("big/video.res", archive(16385));
  auto ok = OpenCutscenes(dir / "ok", "kes2", "video4").Media("f16383.smk");
  ASSERT_TRUE(ok) << ok.error().message();
  EXPECT_EQ(text(*ok), "m");
  EXPECT_EQ(OpenCutscenes(dir / "big", "kes2", "video4").Media("f0.smk").error().message(),
            "video: archive registry exceeds 16384 nodes");
}

}  // namespace
}  // namespace vellmark::video
