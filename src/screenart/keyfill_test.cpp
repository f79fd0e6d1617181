#include "screenart/keyfill.h"

#include <gtest/gtest.h>

#include <vector>

#include "screenart/screenart.h"

namespace vellmark::screenart {
namespace {

TEST(FillKey, FillsOnlyTheFourForms) {
  struct Case {
    std::string key;
    std::vector<gofmt::Arg> args;
    std::string want;  // empty: refused with `error`
    std::string error;
  };
  const std::string big = "a%d";
  const Case cases[] = {
      {"t1%04d.bmp", {gofmt::Arg(7)}, "t10007.bmp", ""},
      {"%02d_l.bmp", {gofmt::Arg(123)}, "123_l.bmp", ""},
      {"%03d", {gofmt::Arg(-5)}, "-05", ""},
      {"%d", {gofmt::Arg(INT64_MIN)}, "-9223372036854775808", ""},
      {"%s/%d.bmp", {gofmt::Arg("docs"), gofmt::Arg(3)}, "docs/3.bmp", ""},
      {"t/a%d%%04d.bmp", {gofmt::Arg(5)}, "t/a5%04d.bmp", ""},
      {"plain.bmp", {}, "plain.bmp", ""},
      {"a%d-%d", {gofmt::Arg(1)}, "", "art key \"a%d-%d\" wants more than 1 values"},
      {"a%d", {gofmt::Arg(1), gofmt::Arg(2)}, "", "art key \"a%d\" uses 1 of its 2 values"},
      {"a%x", {gofmt::Arg(1)}, "", "art key \"a%x\": unsupported verb at byte 1"},
      {"a%5d", {gofmt::Arg(1)}, "", "art key \"a%5d\": unsupported verb at byte 1"},
      {"a%", {}, "", "art key \"a%\": unsupported verb at byte 1"},
      {"a%0s", {gofmt::Arg("x")}, "", "art key \"a%0s\": unsupported width"},
      {"a%s", {gofmt::Arg(1)}, "", "art key \"a%s\": value 1 is not a text"},
      {"a%d", {gofmt::Arg("x")}, "", "art key \"a%d\": value 1 is not a number"},
  };
  for (const Case& c : cases) {
    const auto r = FillKey(c.key, c.args);
    if (c.error.empty()) {
      ASSERT_TRUE(r.has_value()) << c.key << ": " << r.error().message();
      EXPECT_EQ(*r, c.want);
    } else {
      ASSERT_FALSE(r.has_value()) << c.key;
      EXPECT_EQ(r.error().message(), c.error);
    }
  }
}

TEST(FillKey, CheckRefusesTemplatesThatDoNotFit) {
  Entry picture;
  picture.Name = "p";
  picture.Format = "picture";
  picture.Key = "x%d-%d.bmp";
  picture.Indices = {Index{3, 0, {}, {}}};  // one index for two slots
  const Entry one[] = {picture};
  EXPECT_EQ(Check(one).error().message(), "art key \"x%d-%d.bmp\" wants more than 1 values");
  Entry series = picture;
  series.Indices.clear();
  series.Key = "x%d.bmp";
  series.Format = "series";
  series.Count = 2;
  const Entry two[] = {series};
  EXPECT_TRUE(Check(two).has_value());
  series.Key = "x%d%d.bmp";
  const Entry three[] = {series};
  EXPECT_FALSE(Check(three).has_value());
}

}  // namespace
}  // namespace vellmark::screenart
