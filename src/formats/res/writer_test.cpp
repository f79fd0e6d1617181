#include "formats/res/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "formats/res/archive.h"
#include "testkit/res_builder.h"

namespace vellmark::res {
namespace {

using testkit::bytesOf;

WriteEntry file(std::string path, std::string data) {
  return WriteEntry{std::move(path), false, bytesOf(data)};
}
WriteEntry folder(std::string path) {
  return WriteEntry{std::move(path), true, {}};
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(EncodeName, EncodesOrRefuses) {
  EXPECT_EQ(EncodeName("Orc.256").value(), bytesOf("Orc.256"));
  EXPECT_EQ(EncodeName("\xD0\x9A\xD0\xBE\xD1\x82").value(), (Bytes{0x8A, 0xAE, 0xE2}));  // Кот
  const std::string cyr15 = repeat("\xD0\x96", 15);                                      // Ж x 15
  EXPECT_EQ(EncodeName(cyr15).value(), Bytes(15, 0x86));

  struct Case {
    std::string name, want;
  };
  const Case cases[] = {
      {"", "\"\" is not a name a node can carry"},
      {".", "\".\" is not a name a node can carry"},
      {"..", "\"..\" is not a name a node can carry"},
      {"ok\xFF", "the name is not UTF-8 text"},
      {"a/b", "a name holds no path separator"},
      {"a\\b", "a name holds no path separator"},
      {"a\tb", "the name holds the control character U+0009"},
      {"\x7F", "the name holds the control character U+007F"},
      {"a\xE2\x82\xAC",
       "the name holds '\xE2\x82\xAC', which the archive's code page (CP866) has no byte for"},
      // The first offending character decides.
      {"\xE2\x82\xAC\x01",
       "the name holds '\xE2\x82\xAC', which the archive's code page (CP866) has no byte for"},
      {"\x01\xE2\x82\xAC", "the name holds the control character U+0001"},
      {repeat("\xD0\x96", 16),
       "the name \"" + repeat("\xD0\x96", 16) + "\" is 16 bytes; a node name is at most 15"},
      {"0123456789abcdef", "the name \"0123456789abcdef\" is 16 bytes; a node name is at most 15"},
  };
  for (const Case& c : cases) {
    auto r = EncodeName(c.name);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message(), c.want);
  }
}

// The layout checked against bytes written by hand from the format.
TEST(Write, LaysOutTheRegistryBreadthFirstInFoldedOrder) {
  EXPECT_EQ(Write({}).value(), testkit::ResImage{}.bytes());

  // Root children A, a_, b (A folds to a, which sorts before a_); A's child x follows them; the
  // empty folder a_ gets the number of nodes placed before its (empty) block; payloads follow
  // registry order: b, then x.
  const std::vector<WriteEntry> in = {file("b", "B!"), file("A/x", "xx"), folder("a_")};
  testkit::ResImage want;
  want.root_count = 3;
  want.addPayload("B!xx");
  want.nodes = {testkit::resFolder("A", 3, 1), testkit::resFolder("a_", 4, 0),
                testkit::resFile("b", 24, 2), testkit::resFile("x", 26, 2)};
  EXPECT_EQ(Write(in).value(), want.bytes());

  // Cyrillic Б and б are two names, ordered by their code page 866 bytes (0x81 before 0xA1).
  const std::vector<WriteEntry> cyr = {file("\xD0\xB1", "1"), file("\xD0\x91", "2")};
  testkit::ResImage want_cyr;
  want_cyr.root_count = 2;
  want_cyr.addPayload("21");
  want_cyr.nodes = {testkit::resFile("\xD0\x91", 24, 1), testkit::resFile("\xD0\xB1", 25, 1)};
  EXPECT_EQ(Write(cyr).value(), want_cyr.bytes());
}

TEST(Write, ReadsBackTheSamePathsAndBytesInAnyOrder) {
  const std::string deep = repeat("d/", 64) + "leaf.bin";  // 65 segments: the deepest allowed
  std::vector<WriteEntry> in = {
      file("Data/Units/Orc.256", "orc"),
      file("Data/Units/\xD0\x9A\xD0\xBE\xD1\x82.256", "cat"),
      file("Data/\xD0\xBA\xD0\xBE\xD1\x82.256", "small cat"),
      file("Data/empty.bin", ""),
      folder("Data/Units"),
      folder("Data/Nothing"),
      folder("Maps"),
      file("Maps/M1.zmp", std::string("\0\1\2\3", 4)),
      file("readme.txt", "hello"),
      file(deep, "deep"),
      file("exactly15bytes_", "fifteen"),
  };
  const auto first = Write(in);
  ASSERT_TRUE(first) << first.error().message();

  auto a = OpenBytes(*first);
  ASSERT_TRUE(a) << a.error().message();
  std::map<std::string, std::string> want;
  for (const WriteEntry& e : in) {
    if (e.Dir) continue;
    std::string p = e.Path;
    for (char& c : p) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    want[p] = std::string(e.Data.begin(), e.Data.end());
  }
  std::map<std::string, std::string> got;
  for (const Entry& e : a->Entries()) {
    Bytes b = a->ReadFile(e.Path).value();
    EXPECT_EQ(b.size(), static_cast<std::size_t>(e.Size));
    EXPECT_TRUE(got.emplace(e.Path, std::string(b.begin(), b.end())).second) << e.Path;
  }
  EXPECT_EQ(got, want);
  // The empty folder is in the tree.
  const NodeTree t = a->Tree();
  EXPECT_TRUE(std::any_of(t.nodes.begin(), t.nodes.end(), [](const Node& n) {
    return n.Name == "Nothing" && n.Dir && n.Children.empty();
  }));

  std::mt19937 rng(12345);
  for (int round = 0; round < 5; ++round) {
    std::shuffle(in.begin(), in.end(), rng);
    auto again = Write(in);
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_EQ(*again, *first) << "round " << round;
  }
}

TEST(Write, RefusesBadPathsWithTheSegmentAtFault) {
  struct Case {
    std::string name;
    std::vector<WriteEntry> in;
    std::string path, reason;
  };
  const std::string deep66 = repeat("d/", 65) + "f";
  const Case cases[] = {
      {"case twin parent",
       {file("a/b.txt", "1"), file("A/c.txt", "2")},
       "A",
       "names the same node as a: names compare without ASCII case"},
      {"case twin file",
       {file("x/Read.me", "1"), file("x/READ.ME", "2")},
       "x/READ.ME",
       "names the same node as x/Read.me: names compare without ASCII case"},
      {"file then folder below it",
       {file("x", "1"), file("x/y", "2")},
       "x",
       "is given twice, or as a file and a folder"},
      {"folder then same name as file",
       {file("x/y", "1"), file("x", "2")},
       "x",
       "is given twice, or as a file and a folder"},
      {"file then folder entry",
       {file("x", "1"), folder("x")},
       "x",
       "is given twice, or as a file and a folder"},
      {"file twice",
       {file("p/q", "1"), file("p/q", "1")},
       "p/q",
       "is given twice, or as a file and a folder"},
      {"leading slash", {file("/a", "1")}, "", "\"\" is not a name a node can carry"},
      {"trailing slash", {file("a/", "1")}, "a/", "\"\" is not a name a node can carry"},
      {"doubled slash", {file("a//b", "1")}, "a/", "\"\" is not a name a node can carry"},
      {"dot segment", {file("a/./b", "1")}, "a/.", "\".\" is not a name a node can carry"},
      {"backslash", {file("ok/a\\b/c", "1")}, "ok/a\\b", "a name holds no path separator"},
      {"first bad entry wins",
       {file("good", "1"), file("b\tad", "2"), file("/worse", "3")},
       "b\tad",
       "the name holds the control character U+0009"},
      {"66 segments",
       {file(deep66, "x")},
       deep66,
       "lies deeper than the 65 path segments an archive can carry"},
      {"66-segment folder",
       {folder(deep66)},
       deep66,
       "lies deeper than the 65 path segments an archive can carry"},
  };
  for (const Case& c : cases) {
    auto r = Write(c.in);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message(), c.path + ": " + c.reason) << c.name;
    const NameError* ne = r.error().as<NameError>();
    ASSERT_NE(ne, nullptr) << c.name;
    EXPECT_EQ(ne->Path, c.path) << c.name;
    EXPECT_EQ(ne->Reason, c.reason) << c.name;
  }
}

TEST(Write, FolderNamedByEntryAndByPathsInEitherOrder) {
  const std::vector<WriteEntry> one = {folder("x"), file("x/y", "why")};
  const std::vector<WriteEntry> two = {file("x/y", "why"), folder("x")};
  auto a = Write(one);
  auto b = Write(two);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  const NodeTree t = OpenBytes(*a).value().Tree();
  ASSERT_EQ(t.nodes.size(), 2u);
  EXPECT_EQ(t.nodes[0].Name, "x");
  EXPECT_EQ(t.nodes[0].Children, (std::vector<std::int64_t>{1}));
  EXPECT_EQ(t.nodes[1].Name, "y");
}

}  // namespace
}  // namespace vellmark::res
