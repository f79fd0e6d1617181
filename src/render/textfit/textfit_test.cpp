#include "render/textfit/textfit.h"

#include <gtest/gtest.h>

#include <string>

namespace vellmark::textfit {
namespace {

// One unit a byte, like a fixed-width font.
std::int64_t bytesWide(std::string_view s) {
  return static_cast<std::int64_t>(s.size());
}

// One unit a UTF-8 character (continuation bytes are free).
std::int64_t charsWide(std::string_view s) {
  std::int64_t n = 0;
  for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

TEST(TextFit, CutsAtTheEndOrTheStart) {
  struct Case {
    std::int64_t side;
    std::string text;
    std::int64_t limit;
    std::string fit, continued;
  };
  const Case cases[] = {
      {0, "abcdef", 6, "abcdef", "abc..."},  // fits exactly; continued still cuts
      {0, "abcdef", 5, "ab...", "ab..."},
      {1, "abcdef", 5, "...ef", "...ef"},
      {0, "abcdef", 9, "abcdef", "abcdef..."},  // the whole text with its ellipsis fits
      {0, "abcdef", 3, "abc", "abc"},           // no candidate with "..." fits: the bare prefix
      {1, "abcdef", 2, "ef", "ef"},
      {0, "abcdef", 0, "", ""},  // not one character fits
      {0, "", 0, "", ""},
  };
  for (const Case& c : cases) {
    const Spec spec{bytesWide, 1, c.side};
    EXPECT_EQ(spec.Fit(c.text, c.limit), c.fit) << c.text << " " << c.limit;
    EXPECT_EQ(spec.Continued(c.text, c.limit), c.continued) << c.text << " " << c.limit;
  }
}

TEST(TextFit, CutsBetweenCharactersOrBytes) {
  const std::string text = "a\xC3\xA9\xC3\xA9zbc";  // a, e-acute twice, z, b, c
  EXPECT_EQ((Spec{charsWide, 0, 0}).Fit(text, 5), "a\xC3\xA9...");
  EXPECT_EQ((Spec{charsWide, 0, 1}).Fit("abcd\xC3\xA9\xC3\xA9", 5), "...\xC3\xA9\xC3\xA9");
  // Measured in bytes: between characters the cut skips back over the whole e-acute; at every
  // byte it splits the pair.
  EXPECT_EQ((Spec{bytesWide, 0, 0}).Fit(text, 7), "a\xC3\xA9...");
  EXPECT_EQ((Spec{bytesWide, 1, 0}).Fit(text, 7), "a\xC3\xA9\xC3...");
  // An invalid byte is one character of its own.
  EXPECT_EQ((Spec{charsWide, 0, 0}).Fit("\xFF\xFFxyz", 4), "\xFF...");
}

}  // namespace
}  // namespace vellmark::textfit
