#include "buildinfo/buildinfo.h"

#include <gtest/gtest.h>

namespace vellmark::buildinfo {
namespace {

TEST(Buildinfo, ParseVersion) {
  struct Case {
    const char* in;
    const char* want;  // the parsed text, or the failure message
    bool ok;
  };
  const Case cases[] = {
      {" 1.2.3 ", "1.2.3", true},
      {"0.163.0\r\n", "0.163.0", true},
      {"65535.0.0", "65535.0.0", true},
      {"1.02.3", "version \"1.02.3\" is not MAJOR.MINOR.PATCH", false},
      {"1.2", "version \"1.2\" is not MAJOR.MINOR.PATCH", false},
      {"1.2.3.4", "version \"1.2.3.4\" is not MAJOR.MINOR.PATCH", false},
      {"123456.0.0", "version \"123456.0.0\" is not MAJOR.MINOR.PATCH", false},
      {"65536.0.0", "version \"65536.0.0\" has a part above 65535", false},
      {"", "version \"\" is not MAJOR.MINOR.PATCH", false},
  };
  for (const Case& c : cases) {
    auto r = ParseVersion(c.in);
    ASSERT_EQ(r.has_value(), c.ok) << c.in;
    EXPECT_EQ(c.ok ? *r : r.error().message(), c.want);
  }
}

TEST(Buildinfo, Revision) {
  const std::string stamp = "0123456789abcdef0123456789abcdef01234567+dirty";
  EXPECT_EQ(RevisionFrom(stamp, nullptr), "0123456789ab+dirty");
  EXPECT_EQ(ShortOf(RevisionFrom(stamp, nullptr), 7), "0123456+dirty");
  EXPECT_EQ(RevisionFrom("", nullptr), "devel");
  VCSSettings vcs{"fedcba9876543210", "true"};
  EXPECT_EQ(RevisionFrom("", &vcs), "fedcba987654+dirty");
  // A stamp wins, dirty mark included.
  EXPECT_EQ(RevisionFrom("abc", &vcs), "abc");
  VCSSettings clean{"", "false"};
  EXPECT_EQ(RevisionFrom("", &clean), "devel");
}

TEST(Buildinfo, VersionLine) {
  Program p{"vellmark", "0.163.0\n"};
  EXPECT_EQ(p.Line(), "vellmark 0.163.0 " + Revision());
  EXPECT_EQ((Program{"vellmark", ""}).Version(), "unknown");
}

}  // namespace
}  // namespace vellmark::buildinfo
