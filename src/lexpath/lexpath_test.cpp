#include "lexpath/lexpath.h"

#include <gtest/gtest.h>

namespace vellmark::lexpath {
namespace {

TEST(Lexpath, Clean) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"", "."},
      {"abc", "abc"},
      {"abc/", "abc"},
      {"a//b", "a/b"},
      {"/", "/"},
      {"//abc", "/abc"},
      {"./a", "a"},
      {"a/./b/.", "a/b"},
      {"a/b/..", "a"},
      {"a/../..", ".."},
      {"../../a", "../../a"},
      {"/../a", "/a"},
      {"a/b/../../c", "c"},
      {"abc/../../././../def", "../../def"},
      {"..", ".."},
  };
  for (const Case& c : cases) EXPECT_EQ(clean(c.in), c.want) << c.in;
}

TEST(Lexpath, JoinBaseDirExt) {
  EXPECT_EQ(join({"/game", "Data/Maps", "x.zmp"}), "/game/Data/Maps/x.zmp");
  EXPECT_EQ(join({"", "a"}), "a");
  EXPECT_EQ(join({"", ""}), "");
  EXPECT_EQ(join({"a", "../b"}), "b");
  EXPECT_EQ(base("/a/b.res/"), "b.res");
  EXPECT_EQ(base("/"), "/");
  EXPECT_EQ(dir("/a/b"), "/a");
  EXPECT_EQ(dir("b"), ".");
  EXPECT_EQ(ext("a/b.tar.gz"), ".gz");
  EXPECT_EQ(ext("a.b/c"), "");
}

TEST(Lexpath, Rel) {
  std::string out;
  ASSERT_TRUE(rel("/a/b", "/a/b/c/d", out));
  EXPECT_EQ(out, "c/d");
  ASSERT_TRUE(rel("/a/b", "/a/x", out));
  EXPECT_EQ(out, "../x");
  ASSERT_TRUE(rel("/a", "/a", out));
  EXPECT_EQ(out, ".");
  EXPECT_FALSE(rel("a", "/b", out));
}

}  // namespace
}  // namespace vellmark::lexpath
