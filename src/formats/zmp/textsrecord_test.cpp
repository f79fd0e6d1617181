#include "formats/zmp/textsrecord.h"

#include <gtest/gtest.h>

#include "formats/zmp/fixture_test.h"
#include "gofmt/gofmt.h"

namespace vellmark::zmp {
namespace {

using namespace testing;

Bytes text(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

TEST(ZmpTexts, EncodesPagesInNameOrder) {
  const Pages pages{{"msg/b", text("second")}, {"intro", text("")}, {"msg/a", text("first")}};
  auto payload = EncodeTextsRecord(pages);
  ASSERT_TRUE(payload) << payload.error().message();
  EXPECT_EQ(*payload, zf::textsRecordPayload(
                          {{"intro", {}}, {"msg/a", text("first")}, {"msg/b", text("second")}}));
  auto back = DecodeTextsRecord(*payload);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, pages);
  ASSERT_TRUE(back->contains("intro"));  // an empty page is present

  auto empty = EncodeTextsRecord({});
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
  auto none = DecodeTextsRecord(*empty);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  auto framed = FrameTextsRecord(pages);
  ASSERT_TRUE(framed);
  EXPECT_EQ(*framed, zf::recordBytes({.type = 101, .payload = *payload}));
}

TEST(ZmpTexts, PageNames) {
  const struct {
    std::string name;
    bool ok;
  } cases[] = {
      {"intro", true},
      {"msg/one", true},
      {std::string(128, 'n'), true},
      {"страница", true},
      {"..x", true},
      {"", false},
      {std::string(129, 'n'), false},
      {"a/b/c", false},
      {"/a", false},
      {"a/", false},
      {"a//b", false},
      {".", false},
      {"a/..", false},
      {"a:b", false},
      {"a\\b", false},
      {"a\tb", false},
      {"a\x7f", false},
      {"a\xff", false},
  };
  for (const auto& c : cases) {
    auto r = EncodeTextsRecord({{c.name, text("x")}});
    EXPECT_EQ(r.has_value(), c.ok) << gofmt::quote(c.name);
    if (!c.ok) {
      EXPECT_EQ(errorOf(r),
                "zmp: the texts record: page name " + gofmt::quote(c.name) + " is not a page path");
    }
  }
}

TEST(ZmpTexts, EncoderLimits) {
  EXPECT_EQ(errorOf(EncodeTextsRecord({{"big", Bytes(1 << 20, 'x')}})), "ok");
  EXPECT_EQ(errorOf(EncodeTextsRecord({{"big", Bytes((1 << 20) + 1, 'x')}})),
            "zmp: the texts record: page \"big\" is 1048577 bytes, at most 1048576");
  Pages many;
  for (int i = 0; i < 1025; ++i) many[gofmt::sprintf("p%04d", i)] = {};
  EXPECT_EQ(errorOf(EncodeTextsRecord(many)), "zmp: the texts record: 1025 pages, at most 1024");
  many.erase(many.begin());
  EXPECT_EQ(errorOf(EncodeTextsRecord(many)), "ok");
}

TEST(ZmpTexts, DecodeRefusals) {
  auto page = [](std::string name, std::string body) {
    return std::pair<std::string, Bytes>{name, text(body)};
  };
  auto patched = [](Bytes b, std::size_t off, std::uint32_t v) {
    zf::set32(b, off, v);
    return b;
  };
  const Bytes two = zf::textsRecordPayload({page("a", "xy"), page("b", "z")});
  const Bytes long_first = zf::textsRecordPayload({page("a", "0123456789"), page("b", "z")});
  const struct {
    Bytes payload;
    std::string want;
  } cases[] = {
      {Bytes{1, 0, 0, 0, 0, 0, 0}, "7 bytes, under its 8-byte head"},
      {zf::textsRecordPayload({}, 2), "version 2, want 1"},
      {patched(zf::textsRecordPayload({}), 4, 1025), "1025 pages, at most 1024"},
      {patched(zf::textsRecordPayload({}), 4, 2), "2 pages need 16 bytes, 0 remain"},
      {zf::textsRecordPayload({page("b", ""), page("a", "")}),
       "page \"a\" is out of name order or named twice"},
      {zf::textsRecordPayload({page("a", ""), page("a", "")}),
       "page \"a\" is out of name order or named twice"},
      {zf::textsRecordPayload({page("a/b/c", "")}), "page name \"a/b/c\" is not a page path"},
      {patched(two, 8, 0), "page 0's name is 0 bytes; 17 remain, at most 128"},
      {patched(zf::textsRecordPayload({page("a", std::string(200, 'x'))}), 8, 129),
       "page 0's name is 129 bytes; 205 remain, at most 128"},
      {patched(two, 8, 20), "page 0's name is 20 bytes; 17 remain, at most 128"},
      // Beyond the payload: reported as the payload size and one.
      {patched(two, 8, 0xFFFFFFFF), "page 0's name is 30 bytes; 17 remain, at most 128"},
      // A page that swallows the next name's length leaves a length read from the bytes after.
      {patched(two, 13, 3), "page 1's name is 30 bytes; 5 remain, at most 128"},
      {patched(two, 13, 0x100001), "page \"a\" is 30 bytes; 12 remain, at most 1048576"},
      {Bytes(long_first.begin(), long_first.begin() + 30),
       "a page name's length needs 4 bytes, 3 remain"},
      {Bytes(long_first.begin(), long_first.begin() + 34),
       "a page's length needs 4 bytes, 2 remain"},
      {Bytes(two.begin(), two.begin() + 26), "a page's length needs 4 bytes, 2 remain"},
      {[&] {
         Bytes b = two;
         b.push_back(0);
         b.push_back(0);
         return b;
       }(),
       "2 byte(s) follow the last page"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf(DecodeTextsRecord(c.payload)), "zmp: the texts record: " + c.want);
  }
}

zf::MapLayout scriptedMap() {
  zf::MapLayout s = zf::basicMap(0);
  s.extra = {{.type = 100, .payload = zf::scriptRecordPayload(0, {})}};
  return s;
}

TEST(ZmpTexts, AppendAndRemoveOnAMapFile) {
  const Pages pages{{"intro", text("hello")}, {"msg/1", text("\xCF\xF0")}};
  const zf::Bytes tail{0xEE, 0xEF};
  const zf::MapLayout s = scriptedMap();
  const zf::Bytes file = zf::assemble(zf::mapHeader(s), zf::mapRecords(s), tail);

  auto added = AppendTextsRecord(file, pages);
  ASSERT_TRUE(added) << added.error().message();
  // The record sits after the last record; the bytes that followed stay at the end.
  auto recs = zf::mapRecords(s);
  recs.push_back(
      {.type = 101,
       .payload = zf::textsRecordPayload({{"intro", text("hello")}, {"msg/1", text("\xCF\xF0")}})});
  EXPECT_EQ(*added, zf::assemble(zf::mapHeader(s), recs, tail));
  EXPECT_EQ(zf::get32(*added, 12), zf::get32(file, 12) + 1);

  auto m = Open(*added);
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_TRUE(m->HasTextsRecord());
  auto texts = TextsOf(*added);
  ASSERT_TRUE(texts) << texts.error().message();
  EXPECT_TRUE(texts->Found);
  EXPECT_EQ(texts->Pages, pages);

  auto removed = WithoutTextsRecord(*added);
  EXPECT_TRUE(removed.Removed);
  EXPECT_EQ(removed.File, file);
  auto again = AppendTextsRecord(removed.File, pages);
  ASSERT_TRUE(again);
  auto again_texts = TextsOf(*again);
  ASSERT_TRUE(again_texts);
  EXPECT_EQ(again_texts->Pages, pages);

  // Nothing to remove, or a file that cannot be walked: unchanged.
  auto kept = WithoutTextsRecord(file);
  EXPECT_FALSE(kept.Removed);
  EXPECT_EQ(kept.File, file);
  const zf::Bytes junk{1, 2, 3};
  EXPECT_EQ(WithoutTextsRecord(junk).File, junk);
  auto no_texts = TextsOf(file);
  ASSERT_TRUE(no_texts);
  EXPECT_FALSE(no_texts->Found);
  EXPECT_TRUE(no_texts->Pages.empty());
  EXPECT_TRUE(TextsOf(junk));
}

TEST(ZmpTexts, RemovesEveryTextsRecord) {
  zf::MapLayout s = scriptedMap();
  const zf::Bytes plain = zf::build(s);
  s.extra.insert(s.extra.begin(), {.type = 101, .payload = {1, 2}});
  s.extra.push_back({.type = 101, .payload = {3}});
  const zf::Bytes doubled = zf::build(s);
  EXPECT_EQ(errorOf(TextsOf(doubled)), "zmp: the texts record: the map carries 2 of them");
  auto removed = WithoutTextsRecord(doubled);
  EXPECT_TRUE(removed.Removed);
  EXPECT_EQ(removed.File, plain);
}

TEST(ZmpTexts, AppendRefusals) {
  const Pages pages{{"p", text("x")}};
  EXPECT_EQ(errorOf(AppendTextsRecord(zf::build(zf::basicMap(0)), pages)),
            "zmp: the texts record: the map carries no script record; texts ride only in an "
            "extended map");
  auto once = AppendTextsRecord(zf::build(scriptedMap()), pages);
  ASSERT_TRUE(once);
  EXPECT_EQ(errorOf(AppendTextsRecord(*once, pages)),
            "zmp: the texts record: the map already carries one");
  EXPECT_EQ(errorOf(AppendTextsRecord(zf::Bytes(19, 0), pages)), "zmp: stream too small: 19 bytes");
  EXPECT_EQ(errorOf(AppendTextsRecord(zf::build(scriptedMap()), {{"a:b", {}}})),
            "zmp: the texts record: page name \"a:b\" is not a page path");
  // A texts record that does not decode is reported with the map.
  zf::MapLayout bad = scriptedMap();
  bad.extra.push_back({.type = 101, .payload = {1, 0, 0}});
  auto texts = TextsOf(zf::build(bad));
  EXPECT_EQ(errorOf(texts), "zmp: the texts record: 3 bytes, under its 8-byte head");
}

}  // namespace
}  // namespace vellmark::zmp
