// Names the install itself supplies (hero bodies from the body list, [Files] entries of the
// class registries) become install paths; the game file system refuses a path with an empty,
// "." or ".." segment, so such a name cannot reach a file outside the place it names, even
// when a file exists where the climb would lead.
#include <gtest/gtest.h>

#include "game/bodylist.h"
#include "game/install.h"
#include "installinfo/archives.h"
#include "render/terrain/heroart.h"
#include "render/terrain/loadunits.h"
#include "testkit/classreg_builder.h"
#include "testkit/game_install.h"
#include "testkit/spr_builder.h"
#include "testkit/tempdir.h"

namespace vellmark::game {
namespace {

testkit::GameInstall::Bytes sheet() {
  return testkit::spriteFile({.table = std::vector<testkit::Rgb>{{0, 0, 0}, {9, 9, 9}},
                              .frames = {{2, 2, testkit::rle256(2, 2, {1, 1, 1, 1}), {}}},
                              .has_table_bit = true});
}

TEST(InstallPaths, NamesFromTheInstallCannotClimbOutOfTheirFolder) {
  testkit::TempDir dir;
  testkit::GameInstall install("kes1");
  install.file("main/text/heropicture.txt", install.text({"unarmed", "../../x"}));
  install.file("graphics/units/heroes/unarmed/sprites.256", sheet());
  install.file("graphics/units/heroes/unarmed.256", sheet());
  // Where "units/heroes/../../x" and "units/../../x" would lead, inside the archive and beside it.
  install.file("graphics/x/sprites.256", sheet());
  install.file("graphics/x.256", sheet());
  install.loose("graphics/x/sprites.256", sheet());
  testkit::ClassReg units = testkit::unitsReg();
  units.files = {"Heroes\\unarmed", "..\\..\\x"};
  units.sections[0] = {testkit::RegNode::i32("ID", 1), testkit::RegNode::i32("File", 0)};
  units.sections[1] = {testkit::RegNode::i32("ID", 2), testkit::RegNode::i32("File", 1)};
  install.file("graphics/units/units.reg", units.bytes());
  const std::string root = install.writeTo(dir);
  auto a = installinfo::OpenArchives(root);
  ASSERT_TRUE(a);

  // Through the archives and through a file system that also answers from the install folder.
  const std::vector<std::string> archives{root + "/graphics.res"};
  const std::vector<std::string> folders{root};
  auto with_folder = vfs::Open(archives, folders);
  ASSERT_TRUE(with_folder);
  for (const vfs::FS* fs :
       std::initializer_list<const vfs::FS*>{&(*a)->Containers, &*with_folder}) {
    ASSERT_TRUE(fs->ReadFile("graphics/x/sprites.256"));
    auto climbed = fs->ReadFile("graphics/units/heroes/../../x/sprites.256");
    ASSERT_FALSE(climbed);
    EXPECT_TRUE(errs::is(climbed.error(), errs::ErrNotExist));
  }

  const vfs::FS& src = (*a)->Containers;
  auto [bodies, found] = ReadBodyList(&src);
  ASSERT_TRUE(found);
  ASSERT_EQ(bodies.Len(), 2);
  EXPECT_EQ(bodies.Entry(1), "../../x");

  auto set = terrain::LoadUnits(&src);
  ASSERT_TRUE(set) << set.error().message();
  EXPECT_FALSE(set->Classes.at(1).Frames.empty());
  EXPECT_TRUE(set->Classes.at(2).Frames.empty());

  for (int i = 0; i < bodies.Len(); ++i)
    terrain::LoadHeroBody(&src, &*set, "heroes", bodies.Entry(i));
  EXPECT_TRUE(set->Bodies.contains("heroes/unarmed"));
  EXPECT_FALSE(set->Bodies.contains("heroes/../../x"));
}

}  // namespace
}  // namespace vellmark::game
