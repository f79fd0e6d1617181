#include "formats/zch/zch.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "testkit/chr_builder.h"

namespace vellmark::zch {
namespace {

using testkit::zchFile;
using testkit::zchSection;
using testkit::zchSectionA;
using testkit::zchSectionE;

const std::array<std::uint32_t, 16> kFields = {
    0x11223344, 0xDEADBEEF, 7,  0xFFFFFFFF, 0x80000000, 14, 200, 3,
    255,        0x10121974, 42, 0xDADEDADE, 1000,       0,  77,  123456};

std::string errorOf(const Result<Hero>& r) {
  return r ? "ok" : r.error().message();
}

Bytes seq(std::size_t n, std::uint8_t mul = 37) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * mul + i / 256);
  return b;
}

TEST(ZchCoding, ChecksumAndScramblerAgainstHandValues) {
  const Bytes abc = {1, 2, 3};
  EXPECT_EQ(Checksum(abc), 11u);  // 1, then 2 + 2, then 3 + 8
  const Bytes ff(40, 0xFF);
  EXPECT_EQ(Checksum(ff), 0xFFFFFFFFu * 0xFFu);  // the sum of 255·2^i wraps in 32 bits
  EXPECT_EQ(sectionKey(Bytes{0xFF, 0xFF}), (0xFFu * 3) & 0x7FFF);

  // Key 1: the mask walks a single bit through the first 8 bytes of every 16.
  Bytes z(40, 0);
  Descramble(z, 1);
  for (std::size_t i = 0; i < z.size(); ++i) {
    std::size_t m = i % 16;
    EXPECT_EQ(z[i], m < 8 ? (1u << m) : 0u) << i;
  }
  Descramble(z, 1);
  EXPECT_EQ(z, Bytes(40, 0));
}

TEST(ZchCoding, RunEncodeExamples) {
  Bytes zeros = runEncode(Bytes(2560, 0));
  Bytes want = {0x00, 0x0A, 0x00, 0x00};
  for (int i = 0; i < 20; ++i) want.insert(want.end(), {0xFF, 0x00});
  want.insert(want.end(), {0x94, 0x00});
  EXPECT_EQ(zeros, want);

  EXPECT_EQ(runEncode(Bytes{1, 2, 2, 3}), (Bytes{4, 0, 0, 0, 0x01, 0x01, 0x82, 0x02, 0x01, 0x03}));
  // A literal stops at 127 bytes.
  Bytes lit = runEncode(seq(130, 1));
  ASSERT_EQ(lit.size(), 4u + 1 + 127 + 1 + 3);
  EXPECT_EQ(lit[4], 127);
  EXPECT_EQ(lit[4 + 128], 3);
  EXPECT_EQ(runEncode(Bytes{}), (Bytes{0, 0, 0, 0}));
}

TEST(ZchCoding, RunDecodeRoundTripsAndRefusesBadCodes) {
  for (const Bytes& block : {Bytes{}, Bytes{9}, Bytes(2560, 0), seq(1000, 1), seq(65536, 3),
                             Bytes{5, 5, 1, 5, 5, 5, 2, 2}}) {
    auto got = runDecode(runEncode(block));
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, block);
  }
  Bytes over = runEncode(Bytes(2560, 0));
  over.insert(over.end(), {0x81, 0x00});  // 2561 bytes for N = 2560
  struct Case {
    const char* name;
    Bytes body;
  };
  const Case cases[] = {
      {"count short", {1, 0, 0}},
      {"count over 65536", {0x01, 0x00, 0x01, 0x00}},
      {"output over N", over},
      {"run without value", {2, 0, 0, 0, 0x82}},
      {"literal past end", {2, 0, 0, 0, 0x03, 1, 2}},
      {"short of N", {3, 0, 0, 0, 0x82, 7}},
      {"literal over N", {1, 0, 0, 0, 0x02, 1, 2}},
  };
  for (const Case& c : cases) {
    auto got = runDecode(c.body);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().message(), "zch: a section is out of bounds or fails its checksum")
        << c.name;
  }
}

TEST(ZchE, AllZeroFieldsStoreTheTableConstants) {
  // An all-zero image sums to 0, so the key is 0 and no field is padded.
  Bytes want = {0x21, 0x25, 0x39, 0x41, 52, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (std::uint32_t v : {0x01529251u, 0xECEBEAEAu, 0xFF543211u, 0x17FF12AAu, 0x21524542u}) {
    for (int i = 0; i < 4; ++i) want.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  want.insert(want.end(), {0, 0, 0, 0});
  for (std::uint32_t v : {0x10121974u, 0u, 0xDADEDADEu, 0u, 0u, 0u, 0u}) {
    for (int i = 0; i < 4; ++i) want.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  EXPECT_EQ(zchSectionE({}), want);

  Hero h;
  auto file = Write(h);
  ASSERT_TRUE(file);
  Bytes tail(file->end() - static_cast<std::ptrdiff_t>(want.size()), file->end());
  EXPECT_EQ(tail, want);
}

TEST(ZchRead, ReadsEveryFieldOfABuiltFile) {
  const std::array<std::uint8_t, 8> tail = {1, 2, 3, 4, 5, 6, 7, 8};
  Bytes packed = seq(3000);
  packed.insert(packed.end(), 500, 0xAB);
  Bytes file =
      zchFile({zchSectionA(10, 20, 30, "Hero", tail), zchSection(TagPacked, runEncode(packed)),
               zchSection(Tag40, seq(17)), zchSection(TagDE, Bytes{}), zchSectionE(kFields),
               zchSection(Tag3A, seq(65536, 5))});
  auto h = Read(file);
  ASSERT_TRUE(h) << h.error().message();
  EXPECT_EQ(h->Word0, 10u);
  EXPECT_EQ(h->Word1, 20u);
  EXPECT_EQ(h->Word2, 30u);
  EXPECT_EQ(h->Name, "Hero");
  EXPECT_EQ(h->Tail, tail);
  EXPECT_EQ(h->Packed, packed);
  EXPECT_EQ(h->Block40, seq(17));
  EXPECT_EQ(h->BlockDE, Bytes{});
  EXPECT_EQ(h->Block3A, seq(65536, 5));
  EXPECT_EQ(h->E.fields(), kFields);
  EXPECT_EQ(h->E.Stats, (std::array<std::uint8_t, 4>{14, 200, 3, 255}));
  EXPECT_EQ(h->E.Skills, (std::array<std::uint32_t, 5>{0xDADEDADE, 1000, 0, 77, 123456}));

  auto id = ReadIdentity(file);
  ASSERT_TRUE(id) << id.error().message();
  EXPECT_EQ(*id, (Identity{10, 20, "Hero"}));
}

TEST(ZchRead, EIsWalkedByTheKeysPadBits) {
  // Bit 13 pads fields 10 and 15; every key bit pads something.
  for (std::uint16_t key : {0x0000, 0x7FFF, 0x2000, 0x4001, 0x0100, 0x1E00}) {
    for (std::uint32_t length : {0u, 52u, 0xFFFFFFFFu}) {
      Bytes file = zchFile({zchSectionA(1, 2, 3, "A"), zchSectionE(kFields, key, length),
                            zchSection(Tag40, Bytes{1, 2, 3})});
      auto h = Read(file);
      ASSERT_TRUE(h) << "key " << key << ": " << h.error().message();
      EXPECT_EQ(h->E.fields(), kFields) << key;
      EXPECT_EQ(h->Block40, (Bytes{1, 2, 3})) << key;
    }
  }
}

TEST(ZchRead, RefusesBadFiles) {
  const Bytes a = zchSectionA(1, 2, 3, "A");
  const Bytes e = zchSectionE(kFields);
  Bytes bad_body = zchFile({a, e});
  bad_body[4 + 16 + 51] ^= 0x04;  // one bit of section A's scrambled body
  Bytes bad_e = zchFile({a, e});
  bad_e[bad_e.size() - 4] ^= 0x01;  // one bit of E's last stored value
  Bytes long_body = zchFile({a, e});
  long_body[4 + 4] = 53;  // A's length word off by one: the body takes a byte of E's header
  Bytes huge = zchFile({zchSection(Tag40, Bytes(10, 0)), a, e});
  huge[4 + 4 + 2] = 0x01;  // length 65546
  Bytes a51 = zchFile({zchSection(TagA, Bytes(51, 1)), e});
  Bytes e_short = zchFile({a, e});
  e_short.pop_back();

  struct Case {
    const char* name;
    Bytes data;
    const char* want;
  };
  const char* kBad = "zch: a section is out of bounds or fails its checksum";
  const Case cases[] = {
      {"3 bytes", {0x89, 0x79, 0x50}, "zch: not a character file"},
      {"other magic", {0x89, 0x79, 0x50, 0x05, 0, 0}, "zch: not a character file"},
      {"magic only", zchFile({}), "zch: section A or E missing"},
      {"A only", zchFile({a}), "zch: section A or E missing"},
      {"E only", zchFile({e}), "zch: section A or E missing"},
      {"trailing partial header",
       [&] {
         Bytes f = zchFile({a, e});
         f.insert(f.end(), 15, 0);
         return f;
       }(),
       kBad},
      {"flipped body bit", bad_body, kBad},
      {"flipped E bit", bad_e, kBad},
      {"A length word off", long_body, kBad},
      {"body over 65536", huge, kBad},
      {"A of 51 bytes", a51, kBad},
      {"E cut short", e_short, kBad},
      {"unknown tag", zchFile({a, zchSection(0x12345678, Bytes{1}), e}),
       "zch: unknown section tag"},
      {"bad packed coding", zchFile({a, zchSection(TagPacked, Bytes{3, 0, 0, 0, 0x82, 7}), e}),
       kBad},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(Read(c.data)), c.want) << c.name;
}

// The sum doubles at every byte, so it keeps only the last 32 bytes of a body: every one-bit
// change there is caught, in scrambled bodies and in E's stored values alike.
TEST(ZchRead, ChecksumCatchesFlipsInTheBytesItCovers) {
  const Bytes a = zchSectionA(1, 2, 3, "A");
  const Bytes block = zchSection(Tag40, seq(100));
  const Bytes good = zchFile({a, block, zchSectionE(kFields, 0)});
  ASSERT_TRUE(Read(good));
  const std::size_t block_end = 4 + a.size() + block.size();
  for (std::size_t back = 1; back <= 32; ++back) {
    Bytes f = good;
    f[block_end - back] ^= 0x01;
    EXPECT_FALSE(Read(f)) << "block byte " << back << " from the end";
  }
  // With key 0 the E body is the stored values back to back; fields 9 to 15 fill its last
  // 28 bytes, and a change to any of them changes the image's last 32 bytes.
  for (std::size_t back = 1; back <= 28; ++back) {
    Bytes f = good;
    f[f.size() - back] ^= 0x01;
    EXPECT_FALSE(Read(f)) << "E byte " << back << " from the end";
  }
}

TEST(ZchRead, LaterSectionReplacesEarlier) {
  Bytes file = zchFile({zchSectionA(1, 1, 1, "First"), zchSection(Tag40, Bytes{1}), zchSectionE({}),
                        zchSectionA(2, 2, 2, "Second"), zchSection(Tag40, Bytes{2, 2}),
                        zchSectionE(kFields)});
  auto h = Read(file);
  ASSERT_TRUE(h) << h.error().message();
  EXPECT_EQ(h->Name, "Second");
  EXPECT_EQ(h->Word0, 2u);
  EXPECT_EQ(h->Block40, (Bytes{2, 2}));
  EXPECT_EQ(h->E.fields(), kFields);
  // The identity reads only the first section.
  EXPECT_EQ(ReadIdentity(file)->Name, "First");
}

TEST(ZchRead, NameFieldWithoutZeroIsAll32Bytes) {
  std::string name(32, 'n');
  auto h = Read(zchFile({zchSectionA(0, 0, 0, name), zchSectionE({})}));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->Name, name);
  EXPECT_EQ(Write(*h).error().message(), "zch: the name does not fit section A");
}

TEST(ZchIdentity, RefusesWhenAIsNotFirstOrBroken) {
  Bytes a = zchSectionA(5, 6, 7, "Id");
  Bytes e = zchSectionE({});
  Bytes broken = zchFile({a, e});
  broken[4 + 16 + 51] ^= 1;
  struct Case {
    const char* name;
    Bytes data;
    const char* want;
  };
  const Case cases[] = {
      {"short", {1, 2}, "zch: not a character file"},
      {"magic only", zchFile({}), "zch: the first section is not section A"},
      {"E first", zchFile({e, a}), "zch: the first section is not section A"},
      {"header cut",
       [&] {
         Bytes f = zchFile({a});
         f.resize(19);
         return f;
       }(),
       "zch: the first section is not section A"},
      {"checksum", broken, "zch: a section is out of bounds or fails its checksum"},
  };
  for (const Case& c : cases) {
    auto got = ReadIdentity(c.data);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().message(), c.want) << c.name;
  }
  // Only section A is read: a file without E still lists.
  EXPECT_TRUE(ReadIdentity(zchFile({a})));
}

Hero fullHero() {
  Hero h;
  h.Word0 = 0xCAFEBABE;
  h.Word1 = 3;
  h.Word2 = 0xFFFFFFFF;
  h.Name = "Seven!!";
  h.Tail = {9, 8, 7, 6, 5, 4, 3, 2};
  h.Packed = seq(4000);
  h.Block40 = seq(33, 11);
  h.BlockDE = Bytes{0xDE};
  h.E = eOf(kFields);
  h.Block3A = seq(100, 3);
  return h;
}

TEST(ZchWrite, WritesTheLayoutAndReadsBack) {
  Hero h = fullHero();
  auto file = Write(h);
  ASSERT_TRUE(file) << file.error().message();
  Bytes want =
      zchFile({zchSectionA(0xCAFEBABE, 3, 0xFFFFFFFF, "Seven!!", h.Tail),
               zchSection(TagPacked, runEncode(*h.Packed)), zchSection(Tag40, *h.Block40),
               zchSection(TagDE, *h.BlockDE), zchSectionE(kFields), zchSection(Tag3A, *h.Block3A)});
  EXPECT_EQ(*file, want);
  // The 7-byte name is followed by 25 zero bytes in A's plain body.
  Bytes plain(file->begin() + 20, file->begin() + 72);
  Descramble(plain, static_cast<std::uint16_t>((*file)[14] | (*file)[15] << 8));
  EXPECT_EQ(std::string(plain.begin() + 12, plain.begin() + 44), "Seven!!" + std::string(25, '\0'));

  auto back = Read(*file);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, h);

  Hero bare;
  bare.Name = std::string(31, 'x');
  auto small = Write(bare);
  ASSERT_TRUE(small);
  auto again = Read(*small);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, bare);
  EXPECT_FALSE(again->Packed);
  EXPECT_FALSE(again->Block3A);
}

TEST(ZchWrite, LengthWordOfEIsBitsOfKeyPlus52) {
  // Search a record whose key has bit 13 set: its body is one byte longer than the word says.
  for (std::uint32_t v = 0; v < 4096; ++v) {
    std::array<std::uint32_t, 16> f{};
    f[13] = v;
    Hero h;
    h.E = eOf(f);
    Bytes file = *Write(h);
    std::size_t e_at = 4 + 16 + 52;
    std::uint16_t key = static_cast<std::uint16_t>(file[e_at + 10] | file[e_at + 11] << 8);
    std::uint32_t word = file[e_at + 4] | file[e_at + 5] << 8;
    ASSERT_EQ(word, 52u + static_cast<std::uint32_t>(std::popcount(key)));
    std::size_t body = file.size() - e_at - 16;
    if (key & 0x2000) {
      EXPECT_EQ(body, word + 1);
      ASSERT_TRUE(Read(file));
      return;
    }
    EXPECT_EQ(body, word);
  }
  FAIL() << "no key with bit 13 found";
}

TEST(ZchWrite, RefusesWhatCannotBeReadBack) {
  struct Case {
    const char* name;
    Hero hero;
    const char* want;
  };
  auto with = [](auto f) {
    Hero h;
    f(h);
    return h;
  };
  const char* kBad = "zch: a section is out of bounds or fails its checksum";
  const Case cases[] = {
      {"32-byte name", with([](Hero& h) { h.Name = std::string(32, 'a'); }),
       "zch: the name does not fit section A"},
      {"zero in name", with([](Hero& h) { h.Name = std::string("a\0b", 3); }),
       "zch: the name does not fit section A"},
      {"packed over 65536", with([](Hero& h) { h.Packed = Bytes(65537, 0); }), kBad},
      // Incompressible bytes code to more than a section can hold.
      {"packed codes over 65536", with([](Hero& h) { h.Packed = seq(65536, 1); }), kBad},
      {"block 40 over 65536", with([](Hero& h) { h.Block40 = Bytes(65537, 0); }), kBad},
  };
  for (const Case& c : cases) {
    auto got = Write(c.hero);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().message(), c.want) << c.name;
  }
  Hero fits;
  fits.Packed = Bytes(65536, 7);
  fits.Block3A = Bytes(65536, 1);
  auto file = Write(fits);
  ASSERT_TRUE(file) << file.error().message();
  EXPECT_EQ(*Read(*file), fits);
}

}  // namespace
}  // namespace vellmark::zch
