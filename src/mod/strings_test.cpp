#include "mod/strings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vellmark::mod {
namespace {

TEST(ParseStrings, ReadsBareAndQuotedKeys) {
  const std::string text =
      "\xEF\xBB\xBF# a book\r\n"
      "\r\n"
      "menu-ok = \"OK\"\r\n"
      "\"speed.label\" = \"Speed: \"\r\n"
      "\"a key = with blanks\" = 'literal \\ text'\r\n"
      "'say' = \"\\\"quoted\\\"\\tand tab\" # comment\r\n";
  auto s = ParseStrings("text/en/strings.toml", text);
  ASSERT_TRUE(s) << s.error().message();
  Strings want = {{"menu-ok", "OK"},
                  {"speed.label", "Speed: "},
                  {"a key = with blanks", "literal \\ text"},
                  {"say", "\"quoted\"\tand tab"}};
  EXPECT_EQ(*s, want);
}

TEST(ParseStrings, RefusalsAreFileErrorsWithTheirLine) {
  struct Case {
    std::string text;
    std::int64_t line;
    std::string msg;
  } cases[] = {
      {"a = \"x\"\nb = 5\n", 2, "\"b\" must be a string"},
      {"\"two words\" = [\"x\"]\n", 1, "\"two words\" must be a string"},
      {"a = \"x\"\n\n[menu]\nb = \"y\"\n", 3,
       "a strings file holds key = \"text\" lines and no table"},
      {"a = \"x\"\n[[menu]]\n", 2, "arrays of tables are not supported"},
      {"a = \"x\"\na = \"y\"\n", 2, "a is given twice"},
      {"\"\" = \"x\"\n", 1, "the key is empty"},
      {"a = \"x\" y\n", 1, "a: unexpected text \"y\" after the value"},
      {std::string(1048577, '#'), 0, "file is larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    auto s = ParseStrings("mods/m/text/ru/strings.toml", c.text);
    ASSERT_FALSE(s) << c.text.substr(0, 40);
    const ItemFileError* e = s.error().as<ItemFileError>();
    ASSERT_NE(e, nullptr) << s.error().message();
    EXPECT_EQ(e->File, "mods/m/text/ru/strings.toml");
    EXPECT_EQ(e->Line, c.line) << c.msg;
    EXPECT_EQ(e->Msg, c.msg);
    std::string where = c.line > 0 ? ":" + std::to_string(c.line) : "";
    EXPECT_EQ(s.error().message(), "mods/m/text/ru/strings.toml" + where + ": " + c.msg);
  }
}

TEST(Lookup, AsksTheLanguageFirstAndEnglishSecond) {
  std::map<std::string, Strings> books = {
      {"en", {{"both", "en both"}, {"only.en", "en only"}}},
      {"ru", {{"both", "ru both"}, {"only.ru", "ru only"}}},
  };
  std::vector<std::string> asked;
  StringsLoader load = [&](const std::string& lang) -> Result<std::optional<Strings>> {
    asked.push_back(lang);
    auto it = books.find(lang);
    if (it == books.end()) return std::nullopt;
    return it->second;
  };

  auto ru = Lookup("ru", load);
  ASSERT_TRUE(ru);
  EXPECT_EQ(asked, (std::vector<std::string>{"ru", "en"}));
  EXPECT_EQ((*ru)("both"), "ru both");
  EXPECT_EQ((*ru)("only.en"), "en only");
  EXPECT_EQ((*ru)("only.ru"), "ru only");
  EXPECT_EQ((*ru)("none"), std::nullopt);
  // Books are read when the lookup is made, not at each lookup.
  books.clear();
  EXPECT_EQ((*ru)("both"), "ru both");
  EXPECT_EQ(asked.size(), 2u);

  for (const char* lang : {"", "en"}) {
    asked.clear();
    auto en = Lookup(lang, load);
    ASSERT_TRUE(en);
    EXPECT_EQ(asked, (std::vector<std::string>{"en"}));
    EXPECT_EQ((*en)("both"), std::nullopt);  // the books were cleared above
  }
}

TEST(Lookup, FirstLoadErrorEndsIt) {
  int calls = 0;
  StringsLoader failing = [&](const std::string& lang) -> Result<std::optional<Strings>> {
    ++calls;
    if (lang == "de") return errs::fail("cannot read de");
    return Strings{{"k", "v"}};
  };
  auto r = Lookup("de", failing);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "cannot read de");
  EXPECT_EQ(calls, 1);

  StringsLoader none = [](const std::string&) -> Result<std::optional<Strings>> {
    return std::nullopt;
  };
  auto empty = Lookup("ru", none);
  ASSERT_TRUE(empty);
  EXPECT_EQ((*empty)("k"), std::nullopt);
}

}  // namespace
}  // namespace vellmark::mod
