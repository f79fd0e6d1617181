#include "locale/locale.h"

#include <gtest/gtest.h>

#include <locale>  // the standard header must still be reachable beside this package's folder

namespace vellmark::locale {
namespace {

TEST(Locale, LookupsCompareExactly) {
  ASSERT_TRUE(ByEntry("english"));
  EXPECT_EQ(ByEntry("english")->Code, "en");
  EXPECT_FALSE(ByEntry("English"));
  EXPECT_FALSE(ByEntry(""));

  ASSERT_TRUE(BySelector(1));
  EXPECT_EQ(BySelector(1)->Entry, "russian");
  EXPECT_FALSE(BySelector(2));

  EXPECT_TRUE(Known("ru"));
  EXPECT_FALSE(Known("RU"));
  EXPECT_FALSE(Known("de"));
}

TEST(Locale, ByBaseSuffixNeedsDashAndCode) {
  struct Case {
    std::string_view id;
    std::string_view want;  // Entry found, "" for none
  } cases[] = {
      {"kes2-ru", "russian"}, {"kes1-en", "english"}, {"kes1", ""},
      {"kes1-demo", ""},      {"kes1ru", ""},         {"ru", ""},
      {"kes2-RU", ""},        {"-en", "english"},
  };
  for (const Case& c : cases) {
    auto l = ByBaseSuffix(c.id);
    EXPECT_EQ(l ? l->Entry : "", c.want) << c.id;
  }
  // Every row's own edition leads back to it.
  for (const Locale& l : All()) {
    auto back = ByBaseSuffix(l.BaseID);
    ASSERT_TRUE(back) << l.BaseID;
    EXPECT_EQ(*back, l);
  }
}

TEST(Locale, FallbacksForUnknownValues) {
  EXPECT_EQ(OfEntry("").Entry, "english");
  EXPECT_EQ(OfEntry("klingon").Code, "en");
  EXPECT_EQ(OfEntry("russian").Code, "ru");

  EXPECT_EQ(Other("ru"), "en");
  EXPECT_EQ(Other("en"), "ru");
  EXPECT_EQ(Other("de"), "");

  EXPECT_EQ(CodePageOf(1), 866);
  EXPECT_EQ(CodePageOf(0), 0);
  EXPECT_EQ(CodePageOf(2), 0);
  EXPECT_TRUE(FontRemaps(1));
  EXPECT_FALSE(FontRemaps(0));
  EXPECT_FALSE(FontRemaps(-1));
}

TEST(Locale, TableOrderAndLanguageFacts) {
  auto rows = All();
  EXPECT_EQ(rows[0].Entry, "english");
  EXPECT_EQ(rows[1].Entry, "russian");
  EXPECT_EQ(rows[1].WindowsCodePage, 1251);
  EXPECT_EQ(rows[0].SecondSaveNameLimit, 123);
  EXPECT_EQ(rows[1].SecondSaveNameLimit, 127);
  EXPECT_EQ(rows[0].SecondSpeechHeroFallback, 115);
  EXPECT_EQ(rows[1].SecondSpeechHeroFallback, 0);
}

}  // namespace
}  // namespace vellmark::locale
