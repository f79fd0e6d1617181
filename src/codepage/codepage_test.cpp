#include "codepage/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include "unitext/unitext.h"

namespace vellmark::codepage {
namespace {

// glibc's iconv as an outside reference for every byte it can convert.
std::optional<std::string> iconvByte(const char* from, std::uint8_t b) {
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char in[1] = {static_cast<char>(b)};
  char out[8];
  char* ip = in;
  char* op = out;
  size_t il = 1, ol = sizeof out;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return std::nullopt;
  return std::string(out, static_cast<size_t>(op - out));
}

TEST(Codepage, TablesAgreeWithIconv) {
  struct NamedPage {
    Page page;
    const char* name;
  };
  for (auto [page, name] : {NamedPage{Page::CP866, "CP866"}, NamedPage{Page::CP1251, "CP1251"}}) {
    int checked = 0;
    for (int b = 0; b < 256; ++b) {
      auto ref = iconvByte(name, static_cast<std::uint8_t>(b));
      if (!ref) continue;
      EXPECT_EQ(unitext::encodeRune(toRune(page, static_cast<std::uint8_t>(b))), *ref)
          << name << " byte " << b;
      ++checked;
    }
    EXPECT_GE(checked, 255) << name;
  }
}

TEST(Codepage, UndefinedByteAndRoundTrip) {
  EXPECT_EQ(toRune(Page::CP1251, 0x98), unitext::RuneError);
  EXPECT_EQ(toRune(Page::CP866, 0x80), U'А');
  EXPECT_EQ(toRune(Page::CP1251, 0xC0), U'А');
  EXPECT_EQ(fromRune(Page::CP866, U'ё'), 0xF1);
  EXPECT_EQ(fromRune(Page::CP866, U'€'), std::nullopt);
  EXPECT_EQ(decode(Page::CP866, std::string_view("\x8f\xe0\xa8\xa2\xa5\xe2")), "Привет");
  EXPECT_EQ(encode(Page::CP1251, "Привет"), "\xcf\xf0\xe8\xe2\xe5\xf2");
  EXPECT_EQ(encode(Page::CP866, "\xff"), std::nullopt);
  for (int b = 0; b < 256; ++b) {
    char32_t r = toRune(Page::CP866, static_cast<std::uint8_t>(b));
    EXPECT_EQ(fromRune(Page::CP866, r), b);
  }
}

}  // namespace
}  // namespace vellmark::codepage
