#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installinfo/archives.h"
#include "installtext/installtext.h"
#include "testkit/game_install.h"
#include "testkit/tempdir.h"

namespace vellmark::installtext {
namespace {

TEST(TextCodeOf, FollowsTheMatchedGameAndLanguage) {
  struct Case {
    std::string game;
    char digit;
    TextCode want;
  };
  const std::vector<Case> cases{
      {"kes1", '0', {0, 0, 0}}, {"kes1", '1', {866, 866, 0}}, {"kes2", '1', {1251, 866, 0}}};
  for (const Case& c : cases) {
    testkit::TempDir dir;
    auto a = installinfo::OpenArchives(testkit::GameInstall(c.game).language(c.digit).writeTo(dir));
    ASSERT_TRUE(a);
    EXPECT_EQ(textCodeOf(a->get()), c.want) << c.game << c.digit;
  }
  EXPECT_EQ(textCodeOf(nullptr), TextCode{});
}

}  // namespace
}  // namespace vellmark::installtext
