#include "namefold/namefold.h"

#include <gtest/gtest.h>

namespace vellmark::namefold {
namespace {

TEST(Namefold, ArchiveFoldsAsciiCapitalsOnly) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"Data/Maps/A.ZMP", "data/maps/a.zmp"},
      {"\xC3\x84rger", "\xC3\x84rger"},          // Ä keeps its case
      {"\xD0\x90\xD0\x91", "\xD0\x90\xD0\x91"},  // Cyrillic АБ untouched
      {"@[`{Z", "@[`{z"},                        // neighbours of the letter ranges
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Archive(c.in), c.want) << c.in;

  const std::uint8_t cp866[] = {'A', 0x80, 'z', 0xA0};  // А (0x80) is not ASCII
  EXPECT_EQ(ArchiveBytes(cp866), (std::vector<std::uint8_t>{'a', 0x80, 'z', 0xA0}));

  EXPECT_TRUE(ArchiveEqual("Main.RES", "main.res"));
  EXPECT_FALSE(ArchiveEqual("main.res", "main.re"));
  EXPECT_FALSE(ArchiveEqual("\xD0\x90", "\xD0\xB0"));  // А and а differ under the archive fold
}

TEST(Namefold, HostFoldIsUnicodeCase) {
  EXPECT_EQ(Host("Data/\xD0\x90\xC3\x84.RES"), "data/\xD0\xB0\xC3\xA4.res");
  EXPECT_TRUE(HostEqual("\xD0\x81\xD0\xBB\xD0\x9A\xD0\x90", "\xD1\x91\xD0\x9B\xD0\xBA\xD0\xB0"));
  EXPECT_FALSE(HostEqual("a", "b"));
  EXPECT_EQ(HostUpper("con\xC3\xA4"), "CON\xC3\x84");
}

TEST(Namefold, ModTreeFold) {
  // ЁЛКА -> ёлка; Ў -> ў; Є, Ї move up by 0x50; І stays a capital; ASCII folds; bad byte -> U+FFFD.
  EXPECT_EQ(ModTree("\xD0\x81\xD0\x9B\xD0\x9A\xD0\x90"), "\xD1\x91\xD0\xBB\xD0\xBA\xD0\xB0");
  EXPECT_EQ(ModTree("\xD0\x8E"), "\xD1\x9E");
  EXPECT_EQ(ModTree("\xD0\x84\xD0\x87"), "\xD1\x94\xD1\x97");
  EXPECT_EQ(ModTree("\xD0\x86"), "\xD0\x86");
  EXPECT_EQ(ModTree("Mod-\xC3\x84\xFF"), "mod-\xC3\x84\xEF\xBF\xBD");
  EXPECT_EQ(ModTreeRune(U'\u042F'), U'\u044F');
  EXPECT_EQ(ModTreeRune(U'\u0430'), U'\u0430');
}

TEST(Namefold, WindowsReserved) {
  const char* reserved[] = {"con",         "Con.txt",    "NUL ",    "nul .x",
                            "lpt\xC2\xB9", "COM0.dat",   "conout$", "CONIN$",
                            "prn",         "aux.tar.gz", "com9",    "LPT\xC2\xB3"};
  for (const char* n : reserved) EXPECT_TRUE(WindowsReserved(n)) << n;
  const char* fine[] = {"COM10", "CONX", "con_", "", " con", "lpt", "com\xC2\xB4", "comA", "x.con"};
  for (const char* n : fine) EXPECT_FALSE(WindowsReserved(n)) << n;
}

}  // namespace
}  // namespace vellmark::namefold
