#include <gtest/gtest.h>

#include "formats/zmp/map.h"
#include "formats/zmp/fixture_test.h"

namespace vellmark::zmp {
namespace {

using namespace testing;

zf::Bytes words(std::initializer_list<std::uint32_t> ws) {
  zf::Bytes b;
  for (auto w : ws) zf::put32(b, w);
  return b;
}

zf::MapLayout extendedMap() {
  zf::MapLayout s = zf::basicMap(1);
  s.meta.count10 = 2;
  s.ext10 = words(
      {1, static_cast<std::uint32_t>(-25), 0x80, 7, 2, 50, 0, static_cast<std::uint32_t>(-1)});
  s.meta.count11 = {1, 1, 2};
  zf::Bytes t11(12 + 84, 0xEE);
  zf::append(t11, words({500, 1, 3, 501, 0, 4}));
  s.ext11 = t11;
  s.meta.count12 = 1;
  s.ext12 = words({0, 0, 0, 1, 2, 3, 4, 0x1000, static_cast<std::uint32_t>(-8), 640, 9, 9, 9, 9});
  return s;
}

TEST(ZmpExtension, DecodesTheSecondGamesTables) {
  auto m = OpenKES2(zf::build(extendedMap()));
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->Extension[0].size(), 32u);
  EXPECT_EQ(m->Extension[1].size(), 120u);
  EXPECT_EQ(m->Extension[2].size(), 56u);

  auto outposts = m->OutpostEntries();
  ASSERT_TRUE(outposts);
  EXPECT_EQ(*outposts, (std::vector<OutpostEntry>{{1, -25, 0x80, 7}, {2, 50, 0, -1}}));

  // The actions sit at 96 and 108, after the two tables kept as bytes.
  auto actions = m->StructureActions();
  ASSERT_TRUE(actions);
  EXPECT_EQ(*actions, (std::vector<StructureAction>{{500, 1, 3}, {501, 0, 4}}));

  auto music = m->MusicAreas();
  ASSERT_TRUE(music);
  EXPECT_EQ(music->Default, (MusicArea{0, 0, 0, {1, 2, 3, 4}}));
  EXPECT_EQ(music->Areas, (std::vector<MusicArea>{{0x1000, -8, 640, {9, 9, 9, 9}}}));
}

TEST(ZmpExtension, SizesMustMatchTheMetaCounts) {
  zf::MapLayout s = extendedMap();
  s.ext10 = zf::Bytes(16, 0);
  EXPECT_EQ(openError(zf::build(s), 1), "zmp: type10 payload is 16 bytes, want 32");
  s = extendedMap();
  s.ext11->pop_back();
  EXPECT_EQ(openError(zf::build(s), 1), "zmp: type11 payload is 119 bytes, want 120");
  s = extendedMap();
  s.ext12 = zf::Bytes(30, 0);
  EXPECT_EQ(openError(zf::build(s), 1), "zmp: type12 payload is 30 bytes, want 56");
  // Counts so large that their sizes cannot be a payload still give a worded refusal.
  s = extendedMap();
  s.meta.count11 = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  EXPECT_EQ(openError(zf::build(s), 1), "zmp: type11 payload is 120 bytes, want 463856467860");
}

TEST(ZmpExtension, MissingRecordsAreAcceptedAndAnswerNothing) {
  zf::MapLayout s = extendedMap();
  s.ext10.reset();
  s.ext11.reset();
  s.ext12 = words({0, 0, 0, 5, 6, 7, 8});
  s.meta.count12 = 0;
  auto m = OpenKES2(zf::build(s));
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_FALSE(m->OutpostEntries());
  EXPECT_FALSE(m->StructureActions());
  auto music = m->MusicAreas();
  ASSERT_TRUE(music);
  EXPECT_EQ(music->Default.Themes[3], 8);
  EXPECT_TRUE(music->Areas.empty());
}

TEST(ZmpExtension, ViewsRefuseMalformedPayloads) {
  // Views read what a decoded map holds; built by hand here, since opening refuses these.
  Map m;
  m.Extension[0] = Bytes(17, 0);
  m.Extension[1] = Bytes(12, 0);
  m.Meta.Count11 = {0, 0, 2};
  EXPECT_FALSE(m.OutpostEntries());
  EXPECT_FALSE(m.StructureActions());
  for (std::size_t size : {0u, 27u, 30u}) {
    m.Extension[2] = Bytes(size, 0);
    EXPECT_FALSE(m.MusicAreas()) << size;
  }
}

}  // namespace
}  // namespace vellmark::zmp
