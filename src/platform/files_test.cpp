#include "platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "testkit/tempdir.h"

namespace vellmark::platform {
namespace {

namespace fs = std::filesystem;

std::string text(const std::string& path) {
  auto bytes = testkit::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(PublishNoReplace, MovesToAFreeNameAndRefusesATakenOne) {
  testkit::TempDir dir;
  std::string tmp = dir.write(".new1", "new");
  std::string target = dir / "save.dat";

  auto moved = publishNoReplace(tmp, target);
  ASSERT_TRUE(moved.has_value()) << moved.error().message();
  EXPECT_FALSE(moved->flush_error.has_value());
  EXPECT_EQ(text(target), "new");
  EXPECT_FALSE(fs::exists(tmp));

  std::string tmp2 = dir.write(".new2", "other");
  auto again = publishNoReplace(tmp2, target);
  ASSERT_FALSE(again.has_value());
  EXPECT_TRUE(errs::is(again.error(), errs::ErrExist));
  EXPECT_EQ(again.error().message(),
            "publish " + tmp2 + " " + target + ": " + errs::fromErrno(EEXIST).message());
  const LinkError* link = again.error().as<LinkError>();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->op, "publish");
  EXPECT_EQ(link->from, tmp2);
  EXPECT_EQ(link->to, target);
  // Neither side changed.
  EXPECT_EQ(text(target), "new");
  EXPECT_EQ(text(tmp2), "other");
}

TEST(PublishNoReplace, MissingSourceIsNotExist) {
  testkit::TempDir dir;
  auto r = publishNoReplace(dir / "absent", dir / "target");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(errs::is(r.error(), errs::ErrNotExist));
  EXPECT_FALSE(fs::exists(dir / "target"));
}

TEST(FileIdentity, SameThroughLinksAndDifferentForOtherFiles) {
  testkit::TempDir dir;
  std::string a = dir.write("a", "x");
  std::string b = dir.write("b", "x");
  fs::create_symlink(a, dir / "soft");
  fs::create_hard_link(a, dir / "hard");

  auto sa = statPath(a), sb = statPath(b), soft = statPath(dir / "soft"),
       hard = statPath(dir / "hard");
  ASSERT_TRUE(sa && sb && soft && hard);
  EXPECT_TRUE(sameFile(*sa, *soft));
  EXPECT_TRUE(sameFile(*sa, *hard));
  EXPECT_FALSE(sameFile(*sa, *sb));

  auto link = lstatPath(dir / "soft");
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->symlink);
  EXPECT_FALSE(sameFile(*sa, *link));

  auto missing = statPath(dir / "none");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(errs::is(missing.error(), errs::ErrNotExist));
  EXPECT_EQ(missing.error().as<errs::PathError>()->op, "stat");
}

TEST(PhysicalPath, ResolvesLinkedFolders) {
  testkit::TempDir dir;
  dir.mkdir("real/sub");
  fs::create_directory_symlink(dir / "real", dir / "alias");
  auto real = physicalPath(dir / "real/sub");
  auto via = physicalPath(dir / "alias/sub");
  ASSERT_TRUE(real && via);
  EXPECT_EQ(*real, *via);
  EXPECT_EQ(*via, fs::canonical(dir / "real/sub").string());
  EXPECT_FALSE(physicalPath(dir / "alias/none"));
}

}  // namespace
}  // namespace vellmark::platform
