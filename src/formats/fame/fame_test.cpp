#include "formats/fame/fame.h"

#include <gtest/gtest.h>

#include "testkit/fame_builder.h"

namespace vellmark::fame {
namespace {

using testkit::FameEntry;
using testkit::fameFile;
using testkit::fameSpan;

Record rec(std::string name, std::int32_t score, std::array<std::uint32_t, 2> tail = {}) {
  Record r;
  r.NameSpan = fameSpan(name);
  r.Name = std::move(name);
  r.Score = score;
  r.Tail = tail;
  return r;
}

TEST(Fame, ParsesRecordsInFileOrder) {
  Bytes odd_span = {'A', 'n', 'n', 0, 'x'};
  Bytes file = fameFile(
      {{odd_span, -5, {1, 2}}, {fameSpan("Borin"), 1000, {0xFFFFFFFF, 0}}, {fameSpan(""), 0, {}}});
  file.insert(file.end(), {9, 9, 9});  // trailing bytes are not read
  auto got = Parse(file);
  ASSERT_TRUE(got) << got.error().message();
  ASSERT_EQ(got->size(), 3u);
  EXPECT_EQ((*got)[0].Name, "Ann");
  EXPECT_EQ((*got)[0].NameSpan, odd_span);
  EXPECT_EQ((*got)[0].Score, -5);
  EXPECT_EQ((*got)[0].Tail, (std::array<std::uint32_t, 2>{1, 2}));
  EXPECT_EQ((*got)[1], rec("Borin", 1000, {0xFFFFFFFF, 0}));
  EXPECT_EQ((*got)[2].Name, "");

  // Marshalling writes the name and one zero byte, whatever the span held.
  auto out = Marshal(*got);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, fameFile({{fameSpan("Ann"), -5, {1, 2}},
                            {fameSpan("Borin"), 1000, {0xFFFFFFFF, 0}},
                            {fameSpan(""), 0, {}}}));
}

TEST(Fame, EmptyTable) {
  const Bytes zero = {0, 0, 0, 0};
  auto got = Parse(zero);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->empty());
  EXPECT_EQ(*Marshal({}), zero);
  // The smallest record: length 1, a zero byte and three words.
  Bytes one = fameFile({{fameSpan(""), 0, {}}});
  ASSERT_EQ(one.size(), 4u + 17);
  EXPECT_EQ(Parse(one)->size(), 1u);
}

TEST(Fame, ParseRefusesBadFiles) {
  Bytes one = fameFile({{fameSpan(""), 0, {}}});
  struct Case {
    const char* name;
    Bytes data;
    const char* want;
  };
  const Case cases[] = {
      {"3 bytes", {0, 0, 0}, "FAME: truncated count"},
      {"count 1, 16 bytes", Bytes(one.begin(), one.end() - 1), "FAME: invalid record count 1"},
      {"count 4097", fameFile(std::vector<FameEntry>(4097, {fameSpan(""), 0, {}})),
       "FAME: invalid record count 4097"},
      {"huge count", fameFile({}, 0xFFFFFFFF), "FAME: invalid record count 4294967295"},
      {"second record short",
       [] {
         // Two records' worth of bytes for the count, but the first one's span eats them.
         Bytes b = fameFile({{Bytes(22, 0), 0, {}}}, 2);
         return b;
       }(),
       "FAME: truncated record 1"},
      {"zero span", fameFile({{Bytes{}, 0, {}}, {fameSpan("x"), 0, {}}}),
       "FAME: invalid name span at record 0"},
      {"span over 1024", fameFile({{Bytes(1025, 0), 0, {}}}),
       "FAME: invalid name span at record 0"},
      {"span past end",
       [] {
         Bytes b = fameFile({{fameSpan("ok"), 1, {}}, {fameSpan("abcdef"), 2, {}}});
         b.pop_back();
         return b;
       }(),
       "FAME: invalid name span at record 1"},
      {"unterminated", fameFile({{fameSpan("a"), 0, {}}, {Bytes{'a', 'b'}, 0, {}}}),
       "FAME: unterminated name at record 1"},
  };
  for (const Case& c : cases) {
    auto got = Parse(c.data);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().message(), c.want) << c.name;
  }
  // A full 1024-byte span is allowed.
  Bytes span(1024, 'n');
  span[1023] = 0;
  EXPECT_TRUE(Parse(fameFile({{span, 0, {}}})));
}

TEST(Fame, MarshalRefusesBadNamesAndTables) {
  EXPECT_EQ(Marshal({rec("ok", 1), rec(std::string("a\0b", 3), 2)}).error().message(),
            "FAME: invalid name at record 1");
  EXPECT_EQ(Marshal({rec(std::string(1024, 'x'), 1)}).error().message(),
            "FAME: invalid name at record 0");
  EXPECT_TRUE(Marshal({rec(std::string(1023, 'x'), 1)}));
  EXPECT_EQ(Marshal(std::vector<Record>(4097)).error().message(), "FAME: too many records");
  auto full = Marshal(std::vector<Record>(4096));
  ASSERT_TRUE(full);
  EXPECT_EQ(Bytes(full->begin(), full->begin() + 4), (Bytes{0x00, 0x10, 0, 0}));
  EXPECT_EQ(Parse(*full)->size(), 4096u);
}

std::vector<std::string> names(const std::vector<Record>& rs) {
  std::vector<std::string> out;
  for (const Record& r : rs) out.push_back(r.Name);
  return out;
}

TEST(Fame, InsertKeepsScoreOrderNewestFirst) {
  const std::vector<Record> table = {rec("a", 50), rec("b", 30), rec("c", 30), rec("d", -10)};
  struct Case {
    std::int32_t score;
    int limit;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {100, 10, {"new", "a", "b", "c", "d"}},
      {30, 10, {"a", "new", "b", "c", "d"}},
      {-10, 10, {"a", "b", "c", "new", "d"}},
      {-11, 10, {"a", "b", "c", "d", "new"}},
      {-11, 4, {"a", "b", "c", "d"}},
      {40, 2, {"a", "new"}},
      {100, 0, {}},
  };
  for (const Case& c : cases) {
    auto got = Insert(table, c.limit, rec("new", c.score));
    ASSERT_TRUE(got);
    EXPECT_EQ(names(*got), c.want) << c.score << " limit " << c.limit;
  }
  auto kept = Insert(table, 10, rec("new", 0));
  EXPECT_EQ((*kept)[3].NameSpan, fameSpan("new"));

  std::vector<Record> ten;
  for (int i = 0; i < 10; ++i)
    ten.push_back(rec(std::string(1, static_cast<char>('a' + i)), 100 - i));
  EXPECT_EQ(*Insert(ten, 10, rec("low", 0)), ten);

  for (int bad : {-1, 4097}) {
    EXPECT_EQ(Insert(table, bad, rec("x", 1)).error().message(), "FAME: invalid table limit");
  }
  EXPECT_EQ(Insert(std::vector<Record>(4097), 10, rec("x", 1)).error().message(),
            "FAME: invalid table limit");
  EXPECT_EQ(Insert(std::vector<Record>(4096), 4096, rec("x", 1))->size(), 4096u);
}

}  // namespace
}  // namespace vellmark::fame
