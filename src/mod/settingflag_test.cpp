#include "mod/settingflag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellmark::mod {
namespace {

TEST(ValidID, Pattern) {
  for (const std::string& ok :
       std::vector<std::string>{"a", "0", "core", "my.mod_v2-x", std::string(64, 'a')}) {
    EXPECT_TRUE(ValidID(ok)) << ok;
  }
  for (const std::string& bad :
       std::vector<std::string>{"", ".a", "_a", "-a", "A", "a b", "ä", std::string(65, 'a')}) {
    EXPECT_FALSE(ValidID(bad)) << bad;
  }
}

TEST(ParseSettingFlag, SplitsAtFirstEqualsAndLastDotBeforeIt) {
  struct Case {
    const char* text;
    SettingFlag want;
  } cases[] = {
      {"a.b=c", {"a", "b", "c"}},
      {"my.mod.level=3", {"my.mod", "level", "3"}},
      {"m.k=", {"m", "k", ""}},
      {"m.k=x=y.z", {"m", "k", "x=y.z"}},
  };
  for (const Case& c : cases) {
    auto r = ParseSettingFlag(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error().message();
    EXPECT_EQ(*r, c.want) << c.text;
  }
}

TEST(ParseSettingFlag, Refusals) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"a.b", "-mod-setting \"a.b\": want <mod>.<key>=<value>"},
      {"ab=c", "-mod-setting \"ab=c\": want <mod>.<key>=<value>"},
      {".b=c", "-mod-setting \".b=c\": want <mod>.<key>=<value>"},
      {"a.=c", "-mod-setting \"a.=c\": want <mod>.<key>=<value>"},
      {"Mod.k=1", "-mod-setting \"Mod.k=1\": \"Mod\" is not a valid mod id"},
      {"m.Key=1", "-mod-setting \"m.Key=1\": \"Key\" is not a valid setting key"},
      {"m.1k=1", "-mod-setting \"m.1k=1\": \"1k\" is not a valid setting key"},
      {"m.k-k=1", "-mod-setting \"m.k-k=1\": \"k-k\" is not a valid setting key"},
  };
  for (const Case& c : cases) {
    auto r = ParseSettingFlag(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message(), c.want);
  }
  std::string long_key = "m." + std::string(33, 'k') + "=1";
  EXPECT_FALSE(ParseSettingFlag(long_key));
  EXPECT_TRUE(ParseSettingFlag("m." + std::string(32, 'k') + "=1"));
}

}  // namespace
}  // namespace vellmark::mod
