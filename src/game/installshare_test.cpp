#include "game/installshare.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "testkit/counting_host.h"
#include "testkit/install_builder.h"
#include "testkit/sound_builder.h"
#include "testkit/tempdir.h"

namespace vellmark::game {
namespace {

using testkit::InstallBuilder;

std::string soundInstall(const testkit::TempDir& dir, std::string_view rel = "game") {
  std::vector<std::int16_t> pcm = {1, 2, 3};
  return InstallBuilder()
      .file("sfx.res", testkit::sfxArchive(testkit::sfxRegistry({{"sfx1", "ui/click"}}),
                                           {{"ui/click.wav", testkit::pcmWAV(22050, 1, pcm)}}))
      .writeTo(dir, rel);
}

// The real loads, counted; the art sets are small fixed sets so that sharing them shows.
struct Counted {
  std::atomic<int> archives{0}, statics{0}, sounds{0};
  ShareLoaders loaders = defaultShareLoaders();

  Counted() {
    const ShareLoaders& real = defaultShareLoaders();
    loaders.openArchives = [this, real](const Install& install) {
      ++archives;
      return real.openArchives(install);
    };
    loaders.statics = [this](const vfs::EntrySource*) -> Result<terrain::StaticSet> {
      ++statics;
      terrain::StaticSet s;
      s.Classes[5] = terrain::StaticClass{};
      s.Classes[5]->Frames.push_back(std::make_shared<terrain::StaticFrame>());
      return s;
    };
    loaders.structures = [](const vfs::EntrySource*) -> Result<terrain::StructureSet> {
      return errs::fail("no structures here");
    };
    loaders.sounds = [this, real](const std::string& root) {
      ++sounds;
      return real.sounds(root);
    };
  }
};

TEST(SharedInstall, TwoFrontEndsShareOneLoad) {
  testkit::TempDir dir;
  std::string root = soundInstall(dir);
  const testkit::CountingHost host(root);
  const Install install = OpenInstallWith(host.resolver());
  Counted c;
  auto first = sharedInstallWith(install, c.loaders);
  ASSERT_TRUE(first) << first.error().message();
  auto second = sharedInstallWith(install, c.loaders);
  ASSERT_TRUE(second) << second.error().message();

  EXPECT_EQ(*first, *second);
  EXPECT_EQ((*first)->archives, (*second)->archives);
  EXPECT_EQ((*first)->statics, (*second)->statics);
  EXPECT_TRUE((*first)->sounds.same((*second)->sounds));
  EXPECT_EQ(c.archives.load(), 1);
  // The share takes the edition the install value detected: main.res is described once.
  EXPECT_EQ(host.stats("main.res"), 1);
  EXPECT_EQ(c.statics.load(), 1);
  EXPECT_EQ(c.sounds.load(), 1);

  const InstallShare& s = **first;
  EXPECT_EQ(s.archives->Base.ID(), "kes1-en");
  ASSERT_TRUE(s.sounds);
  ASSERT_NE(s.sounds.Sample(1), nullptr);
  EXPECT_EQ(s.sounds.Sample(1)->PCM, (std::vector<std::int16_t>{1, 2, 3}));
  // A set's load error stays in the share; it does not fail it.
  EXPECT_EQ(s.structures, nullptr);
  ASSERT_TRUE(s.structuresErr);
  EXPECT_EQ(s.structuresErr->message(), "no structures here");
  // The real unit load has no registry in this install: its error is kept too.
  EXPECT_TRUE(s.unitsErr);
  // Town art is not built yet and says so, the same way each time.
  EXPECT_TRUE(errs::is(*s.townSchool->err(), ErrTownArtNotBuilt));

  // Each front end clones the static set before changing it.
  auto mine = cloneCandidateStatics(s.statics.get());
  ASSERT_NE(mine, nullptr);
  EXPECT_NE(mine.get(), s.statics.get());
  mine->Classes[5]->Frames.clear();
  EXPECT_EQ(s.statics->Classes[5]->Frames.size(), 1u);
}

TEST(SharedInstall, ConcurrentCallersWaitForOneLoad) {
  testkit::TempDir dir;
  std::string root = soundInstall(dir);
  const Install install = OpenInstall(root);
  Counted c;
  std::vector<SharePtr> got(6);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < got.size(); ++i) {
    threads.emplace_back([&, i] {
      auto r = sharedInstallWith(install, c.loaders);
      if (r) got[i] = *r;
    });
  }
  for (auto& t : threads) t.join();
  for (const SharePtr& s : got) EXPECT_EQ(s, got[0]);
  EXPECT_NE(got[0], nullptr);
  EXPECT_EQ(c.archives.load(), 1);
}

TEST(SharedInstall, AFailedLoadIsKeptAndNotRepeated) {
  testkit::TempDir dir;
  std::string root = soundInstall(dir);
  Counted c;
  Install install = OpenInstall(root);
  install.DetectErr = Error("edition not detected");
  for (int i = 0; i < 3; ++i) {
    auto r = sharedInstallWith(install, c.loaders);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "edition not detected");
  }
  EXPECT_EQ(c.archives.load(), 1) << "the archives are not opened again";

  // The real loads fail the same way on an install whose archives cannot be opened.
  std::string broken =
      InstallBuilder().without("world.res").file("world.res", "junk").writeTo(dir, "broken");
  auto a = sharedInstall(OpenInstall(broken));
  auto b = sharedInstall(OpenInstall(broken));
  ASSERT_FALSE(a);
  ASSERT_FALSE(b);
  EXPECT_EQ(a.error().message(), b.error().message());
}

TEST(SharedInstall, ChangedArchivesGiveANewShare) {
  testkit::TempDir dir;
  std::string root = soundInstall(dir);
  Counted c;
  auto before = sharedInstallWith(OpenInstall(root), c.loaders);
  ASSERT_TRUE(before);
  // world.res of another size.
  dir.write("game/world.res", testkit::resArchive({{"grown.txt", testkit::bytesOf("more bytes")}}));
  auto after = sharedInstallWith(OpenInstall(root), c.loaders);
  ASSERT_TRUE(after) << after.error().message();
  EXPECT_NE(*before, *after);
  EXPECT_EQ(c.archives.load(), 2);
}

TEST(InstallShareKey, Form) {
  testkit::TempDir dir;
  std::string root = soundInstall(dir);
  auto key = installShareKey(root);
  ASSERT_TRUE(key);
  std::string abs = std::filesystem::absolute(root).string();
  EXPECT_TRUE(key->starts_with(root + "|" + abs + "|main.res ")) << *key;
  auto size = std::filesystem::file_size(root + "/world.res");
  EXPECT_NE(key->find("|world.res " + std::to_string(size) + " "), std::string::npos) << *key;
  EXPECT_NE(key->find("|movies.res "), std::string::npos);

  // A relative spelling of the same root is another key.
  auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  auto rel = installShareKey("game");
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(rel);
  EXPECT_NE(*rel, *key);
  EXPECT_TRUE(rel->starts_with("game|" + abs + "|"));
}

TEST(InstallShareKey, NoKeyWithoutFiveRegularArchives) {
  testkit::TempDir dir;
  std::string linked = InstallBuilder().without("movies.res").writeTo(dir, "linked");
  dir.write("elsewhere/movies.res", testkit::resArchive({{"a.smk", testkit::bytesOf("a")}}));
  std::filesystem::create_symlink(dir / "elsewhere/movies.res", linked + "/movies.res");
  std::string folder = InstallBuilder().without("movies.res").writeTo(dir, "folder");
  dir.mkdir("folder/Movies.res");
  std::string missing = InstallBuilder().without("movies.res").writeTo(dir, "missing");
  std::string spelled =
      InstallBuilder().spell("movies.res", {"MOVIES.RES"}).writeTo(dir, "spelled");
  EXPECT_FALSE(installShareKey(linked));
  EXPECT_FALSE(installShareKey(folder));
  EXPECT_FALSE(installShareKey(missing));
  EXPECT_TRUE(installShareKey(spelled)) << "archives are found without regard to case";

  // Without a key every call loads a private share.
  Counted c;
  auto a = sharedInstallWith(OpenInstall(linked), c.loaders);
  auto b = sharedInstallWith(OpenInstall(linked), c.loaders);
  ASSERT_TRUE(a) << a.error().message();
  ASSERT_TRUE(b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(c.archives.load(), 2);
}

TEST(LoadModInstallShare, ModFilesAreNotServedYet) {
  testkit::TempDir dir;
  std::string root = soundInstall(dir);
  std::vector<ModInstallFile> files = {{"m", "files/sfx/x.wav", "", "sfx/x.wav", "sound", {}}};
  auto r = loadModInstallShare(OpenInstall(root), files, nullptr, audio::SoundBank());
  ASSERT_FALSE(r);
  EXPECT_TRUE(errs::is(r.error(), ErrModFilesNotBuilt));
  // Without files a given bank becomes the share's.
  audio::SoundBank own = audio::OpenSounds(root);
  auto p = loadModInstallShare(OpenInstall(root), {}, nullptr, own);
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_TRUE((*p)->sounds.same(own));
}

TEST(CloneCandidates, StaticsKeepSharedDeadFormsShared) {
  terrain::StaticSet set;
  auto frame = std::make_shared<terrain::StaticFrame>();
  auto dead = std::make_shared<terrain::StaticClass>();
  dead->Index = 9;
  dead->Frames = {frame};
  set.Classes[5] = terrain::StaticClass{};
  set.Classes[5]->Dead = dead;
  set.Classes[5]->Frames = {frame};
  set.Classes[5]->Timeline = {0, 1};
  set.Classes[7] = terrain::StaticClass{};
  set.Classes[7]->Dead = dead;

  auto clone = cloneCandidateStatics(&set);
  ASSERT_NE(clone, nullptr);
  const auto& c5 = *clone->Classes[5];
  const auto& c7 = *clone->Classes[7];
  ASSERT_NE(c5.Dead, nullptr);
  EXPECT_NE(c5.Dead, dead) << "the dead form is cloned";
  EXPECT_EQ(c5.Dead, c7.Dead) << "and stays shared between the slots that shared it";
  EXPECT_EQ(c5.Dead->Index, 9);
  EXPECT_EQ(c5.Frames[0], frame) << "frame pictures are shared";
  EXPECT_EQ(c5.Timeline, (std::vector<int>{0, 1}));
  EXPECT_FALSE(clone->Classes[6]);
  EXPECT_EQ(cloneCandidateStatics(nullptr), nullptr);
}

TEST(CloneCandidates, StructuresGetTheirOwnLists) {
  terrain::StructureSet set;
  auto frame = std::make_shared<terrain::StaticFrame>();
  terrain::StructureClass cls;
  cls.Name = "tower";
  cls.Frames = {frame};
  cls.Rank = {0, -1};
  set.Classes[3] = cls;
  set.Classes[4] = cls;
  auto clone = cloneCandidateStructures(&set);
  ASSERT_NE(clone, nullptr);
  clone->Classes[3]->Frames.clear();
  clone->Classes[3]->Rank.push_back(2);
  EXPECT_EQ(clone->Classes[4]->Frames.size(), 1u) << "slots 3 and 4 are separate copies";
  EXPECT_EQ(set.Classes[3]->Frames.size(), 1u);
  EXPECT_EQ(set.Classes[3]->Rank.size(), 2u);
  EXPECT_EQ(clone->Classes[4]->Frames[0], frame);
  EXPECT_EQ(cloneCandidateStructures(nullptr), nullptr);
}

}  // namespace
}  // namespace vellmark::game
