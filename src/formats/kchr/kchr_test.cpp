#include "formats/kchr/kchr.h"

#include <gtest/gtest.h>

#include "testkit/chr_builder.h"

namespace vellmark::kchr {
namespace {

TEST(Kchr, ReadsEveryFieldAndWritesBackByteForByte) {
  const Bytes rest = {0, 0xFF, 'K', 'C', 'h', 'r', 0};
  for (bool with_rest : {false, true}) {
    Bytes file = testkit::kchrFile("Aldric", 1, 0xABCD0123, {5, 6, 0xFFFFFFFF, 8},
                                   with_rest ? ByteSpan(rest) : ByteSpan(), 0x40);
    auto r = Read(file);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->Name, "Aldric");
    EXPECT_EQ(r->Word4C, 1u);
    EXPECT_EQ(r->Word50, 0xABCD0123u);
    EXPECT_EQ(r->Stats, (std::array<std::uint32_t, 4>{5, 6, 0xFFFFFFFF, 8}));
    EXPECT_EQ(r->Bytes04[0], 4 + 0x40);
    EXPECT_EQ(r->Bytes2C[31], 75 + 0x40);
    EXPECT_EQ(r->Bytes64[0], 100 + 0x40);
    EXPECT_EQ(r->Bytes70[27], (139 + 0x40) & 0xFF);
    if (with_rest) {
      EXPECT_EQ(r->Rest, rest);
    } else {
      EXPECT_FALSE(r->Rest);
    }
    auto back = Write(*r);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, file);

    // The list's read is the same: a record taken from it writes back whole.
    auto header = ReadHeader(file);
    ASSERT_TRUE(header);
    EXPECT_EQ(*header, *r);
    EXPECT_EQ(Write(*header), file);
  }
}

TEST(Kchr, RefusesShortOrForeignFiles) {
  Bytes good = testkit::kchrFile("X", 0, 0, {});
  struct Case {
    const char* name;
    Bytes data;
    const char* want;
  };
  const Case cases[] = {
      {"empty", {}, "kchr: not a character file"},
      {"magic cut", {'K', 'C', 'h'}, "kchr: not a character file"},
      {"other magic",
       [&] {
         Bytes b = good;
         b[3] = 'R';
         return b;
       }(),
       "kchr: not a character file"},
      {"139 bytes", Bytes(good.begin(), good.end() - 1), "kchr: shorter than the character header"},
      {"magic only", {'K', 'C', 'h', 'r'}, "kchr: shorter than the character header"},
  };
  for (const Case& c : cases) {
    for (auto read : {Read, ReadHeader}) {
      auto got = read(c.data);
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(got.error().message(), c.want) << c.name;
    }
  }
}

TEST(Kchr, NameFieldLimits) {
  // A full field of 32 non-zero bytes reads whole but cannot be written back.
  auto full = Read(testkit::kchrFile(std::string(32, 'z'), 0, 0, {}));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->Name, std::string(32, 'z'));
  EXPECT_EQ(Write(*full).error().message(), "kchr: the name does not fit its 32-byte field");

  Record zero;
  zero.Name = std::string("a\0b", 3);
  EXPECT_EQ(Write(zero).error().message(), "kchr: the name does not fit its 32-byte field");

  Record r;
  r.Name = std::string(31, 'y');
  r.Rest = Bytes{};
  auto out = Write(r);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->size(), HeaderSize);
  EXPECT_EQ((*out)[12 + 30], 'y');
  EXPECT_EQ((*out)[12 + 31], 0);
}

}  // namespace
}  // namespace vellmark::kchr
