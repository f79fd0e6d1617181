#include "formats/reg/reg.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "testkit/reg_builder.h"

namespace vellmark::reg {
namespace {

using testkit::RegImage;
using testkit::RegNode;
using testkit::RegRecord;
using Bytes = std::vector<std::uint8_t>;

std::uint32_t bytesWord(const Bytes& b, std::size_t off) {
  return static_cast<std::uint32_t>(b.at(off) | b.at(off + 1) << 8 | b.at(off + 2) << 16 |
                                    b.at(off + 3) << 24);
}

std::string errorOf(std::span<const std::uint8_t> stream) {
  auto r = Parse(stream);
  if (r) return "parsed";
  return r.error().message();
}

// A projectile registry in the game's shape: a Global section and one section per entry.
Bytes sampleRegistry() {
  return testkit::buildReg({
      RegNode::section("Global", {RegNode::i32("Count", 2), RegNode::str("Title", "Arrows"),
                                  RegNode::f64("Speed", 1.5)}),
      RegNode::section("Arrow",
                       {RegNode::i32("Damage", -7), RegNode::int_array("Frames", {1, 2, 3}),
                        RegNode::str("Sprite", "arrow.256")}),
  });
}

TEST(RegParse, ReadsTypedValuesBySectionAndKey) {
  const Bytes bytes = sampleRegistry();
  auto reg = Parse(bytes);
  ASSERT_TRUE(reg) << reg.error().message();
  EXPECT_EQ(reg->NodeCount, 8u);
  ASSERT_EQ(reg->Root.Children.size(), 2u);
  EXPECT_EQ(reg->Root.Children[1].Name, "Arrow");
  EXPECT_TRUE(reg->Root.Dir);
  EXPECT_EQ(reg->GetInt("Global", "Count"), 2);
  EXPECT_EQ(reg->GetString("Global", "Title"), "Arrows");
  EXPECT_EQ(reg->GetFloat("Global", "Speed"), 1.5);
  EXPECT_EQ(reg->GetInt("Arrow", "Damage"), -7);
  EXPECT_EQ(reg->GetIntArray("Arrow", "Frames"), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(reg->GetString("Arrow", "Sprite"), "arrow.256");
}

TEST(RegParse, LookupsFoldOnlyAsciiLetters) {
  const Bytes bytes = testkit::buildReg({
      RegNode::section("Global", {RegNode::i32("MaxHP", 1)}),
      RegNode::section("\xC0x", {RegNode::i32("k", 2)}),  // a Cyrillic capital in CP1251
  });
  auto reg = Parse(bytes);
  ASSERT_TRUE(reg) << reg.error().message();
  EXPECT_EQ(reg->GetInt("global", "maxhp"), 1);
  EXPECT_EQ(reg->GetInt("GLOBAL", "MAXHP"), 1);
  EXPECT_EQ(reg->GetInt("\xC0X", "K"), 2);
  EXPECT_FALSE(reg->GetInt("\xE0x", "k"));  // its lower-case byte is another name
  EXPECT_FALSE(reg->GetInt("Globa", "MaxHP"));
  EXPECT_FALSE(reg->GetInt("Global ", "MaxHP"));
}

TEST(RegParse, TypedGettersRefuseOtherKinds) {
  const Bytes bytes = sampleRegistry();
  auto reg = Parse(bytes);
  ASSERT_TRUE(reg);
  EXPECT_FALSE(reg->GetInt("Global", "Title"));
  EXPECT_FALSE(reg->GetString("Global", "Count"));
  EXPECT_FALSE(reg->GetFloat("Global", "Count"));
  EXPECT_FALSE(reg->GetIntArray("Global", "Count"));
  EXPECT_FALSE(reg->GetString("Global", "Missing"));
  EXPECT_FALSE(reg->GetString("Missing", "Count"));
}

TEST(RegParse, FirstMatchingSectionMustBeADirectory) {
  // A value named like the section comes first: the later directory is not tried.
  const Bytes bytes = testkit::buildReg({
      RegNode::i32("Global", 5),
      RegNode::section("GLOBAL", {RegNode::i32("Count", 1)}),
      RegNode::section("Other", {RegNode::section("Sub", {}), RegNode::i32("sub", 9)}),
  });
  auto reg = Parse(bytes);
  ASSERT_TRUE(reg) << reg.error().message();
  EXPECT_FALSE(reg->GetInt("Global", "Count"));
  // The first key match is returned whatever it is; a directory answers nothing.
  EXPECT_FALSE(reg->GetString("Other", "SUB"));
  EXPECT_FALSE(reg->GetInt("Other", "SUB"));
}

TEST(RegParse, NamesAndStringsAreCutAtTheirFirstNul) {
  RegImage img;
  img.count = 1;
  img.records = {
      {.data = 1, .size = 3, .kind = 1, .name = "ABCDEFGHIJKLMNOP"},  // 16 bytes, no NUL
      {.data = 0, .size = 4, .kind = 0, .name = "whole"},
      {.data = 4, .size = 4, .kind = 0, .name = std::string("cut\0tail", 8)},
      {.data = 8, .size = 0, .kind = 0, .name = "empty"},
  };
  img.heap = {'a', 'b', 'c', 'd', 'x', 0, 'y', 'z'};
  const Bytes bytes = img.bytes();
  auto reg = Parse(bytes);
  ASSERT_TRUE(reg) << reg.error().message();
  const Node& sec = reg->Root.Children.at(0);
  EXPECT_EQ(sec.Name, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(sec.Children.at(1).Name, "cut");
  EXPECT_EQ(reg->GetString("abcdefghijklmnop", "whole"), "abcd");
  EXPECT_EQ(reg->GetString("abcdefghijklmnop", "cut"), "x");
  EXPECT_EQ(reg->GetString("abcdefghijklmnop", "empty"), "");
}

TEST(RegParse, KindBitsAreKeptAndReported) {
  const Bytes bytes = testkit::buildReg({
      RegNode::section("S", {RegNode::i32("a", 1).flags(testkit::kRegSorted | 0x100),
                             RegNode::i32("b", 1).flags(testkit::kRegTruncatedName)}),
  });
  auto reg = Parse(bytes);
  ASSERT_TRUE(reg);
  const Node& a = reg->Root.Children[0].Children[0];
  const Node& b = reg->Root.Children[0].Children[1];
  EXPECT_EQ(a.Kind, 0x112u);
  EXPECT_EQ(a.Type, TypeInt);
  EXPECT_TRUE(a.Sorted());
  EXPECT_FALSE(a.NameTruncated());
  EXPECT_FALSE(b.Sorted());
  EXPECT_TRUE(b.NameTruncated());
}

TEST(RegParse, EmptyRegistryNeedsTheHeapLengthWord) {
  RegImage img;
  Bytes bytes = img.bytes();
  ASSERT_EQ(bytes.size(), 28u);
  auto reg = Parse(bytes);
  ASSERT_TRUE(reg) << reg.error().message();
  EXPECT_TRUE(reg->Root.Children.empty());
  bytes.resize(24);
  EXPECT_EQ(errorOf(bytes), "reg: heapSize word at 24 past the end of a 24-byte stream");
}

TEST(RegParse, StructuralFailures) {
  auto with = [](auto edit) {
    RegImage img = testkit::layoutReg({RegNode::section("S", {RegNode::str("k", "abc")})});
    edit(img);
    return img.bytes();
  };
  struct Case {
    const char* what;
    Bytes bytes;
    std::string want;
  };
  const Case cases[] = {
      {"short", Bytes(23, 0), "reg: stream too small: 23 bytes"},
      {"signature", with([](RegImage& i) { i.signature = 0x1234; }),
       "reg: bad signature 0x00001234"},
      {"node table", with([](RegImage& i) { i.node_count = 9; }),
       "reg: node table of 9 nodes needs 312 bytes, stream has 96"},
      {"heap", with([](RegImage& i) { i.heap_length = 5; }),
       "reg: heap [92, 97) past the end of a 96-byte stream"},
      {"root range", with([](RegImage& i) { i.first = 1, i.count = 2; }),
       "reg: root child range [1, 3) exceeds node count 2"},
      {"dir with type", with([](RegImage& i) { i.records[0].kind = 0x5; }),
       "reg: node 0: directory kind 0x5 claims value type 4"},
      {"dir range", with([](RegImage& i) { i.records[0].data = 0xFFFFFFFF; }),
       "reg: node 0 child range [4294967295, 4294967296) exceeds node count 2"},
      {"string heap", with([](RegImage& i) { i.records[1].size = 5; }),
       "reg: node 1 heap reference [0, 5) outside a 4-byte heap"},
      {"array size", with([](RegImage& i) { i.records[1].kind = 6, i.records[1].size = 3; }),
       "reg: node 1: int32 array size 3 is not a multiple of 4"},
      {"array heap", with([](RegImage& i) { i.records[1].kind = 6, i.records[1].data = 4; }),
       "reg: node 1 heap reference [4, 8) outside a 4-byte heap"},
      {"type 10", with([](RegImage& i) { i.records[1].kind = 10; }),
       "reg: node 1: unsupported value type 10"},
      {"type 8", with([](RegImage& i) { i.records[1].kind = 8; }),
       "reg: node 1: unrecognised value type 8"},
      {"type 14", with([](RegImage& i) { i.records[1].kind = 0x8000000E; }),
       "reg: node 1: unrecognised value type 14"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.bytes), c.want) << c.what;
}

TEST(RegParse, RefusesNodesThatAreNotATree) {
  // Two sections share node 2.
  RegImage shared;
  shared.count = 2;
  shared.records = {{.data = 2, .size = 1, .kind = 1, .name = "A"},
                    {.data = 2, .size = 1, .kind = 1, .name = "B"},
                    {.data = 1, .size = 0, .kind = 2, .name = "k"}};
  EXPECT_EQ(errorOf(shared.bytes()), "reg: node 2 referenced more than once (non-tree registry)");
  // A section that contains itself.
  RegImage self;
  self.count = 1;
  self.records = {{.data = 0, .size = 1, .kind = 1, .name = "A"}};
  EXPECT_EQ(errorOf(self.bytes()), "reg: node 0 referenced more than once (non-tree registry)");
}

TEST(RegParse, DepthGuardAllowsThirtyTwoLevels) {
  auto chain = [](std::uint32_t levels) {
    RegImage img;
    img.count = 1;
    for (std::uint32_t i = 0; i < levels; ++i) {
      const bool last = i + 1 == levels;
      img.records.push_back(
          {.data = last ? 0 : i + 1, .size = last ? 0u : 1u, .kind = 1, .name = "d"});
    }
    return img.bytes();
  };
  EXPECT_EQ(errorOf(chain(32)), "parsed");
  EXPECT_EQ(errorOf(chain(33)), "reg: node 32 nests deeper than the depth guard 32");
}

TEST(RegParse, UnreachableNodesAreCheckedButNotLinked) {
  RegImage img = testkit::layoutReg({RegNode::section("S", {RegNode::i32("k", 1)})});
  img.records.push_back({.data = 0, .size = 0, .kind = 2, .name = "orphan"});
  auto reg = Parse(img.bytes());
  ASSERT_TRUE(reg) << reg.error().message();
  EXPECT_EQ(reg->NodeCount, 3u);
  EXPECT_EQ(reg->Root.Children.size(), 1u);
  EXPECT_EQ(reg->Root.Children[0].Children.size(), 1u);
  img.records.back().kind = 12;
  EXPECT_EQ(errorOf(img.bytes()), "reg: node 2: unrecognised value type 12");
}

TEST(RegParse, OverlappingHeapReferencesCannotMultiplyMemory) {
  // Many string nodes naming the same 1 MiB of heap would copy it once per node.
  RegImage img;
  img.heap.assign(1 << 20, 'x');
  const std::uint32_t nodes = 100;
  img.count = nodes;
  for (std::uint32_t i = 0; i < nodes; ++i) {
    img.records.push_back({.data = 0, .size = 1u << 20, .kind = 0, .name = "s"});
  }
  EXPECT_EQ(errorOf(img.bytes()), "reg: node 65: values copied from the heap pass 68157440 bytes");
  // The same values in separate heap bytes are fine.
  img.records.resize(2);
  img.count = 2;
  EXPECT_EQ(errorOf(img.bytes()), "parsed");
}

TEST(RegSize, FramesTheRegistryInsideALongerStream) {
  Bytes bytes = sampleRegistry();
  const std::size_t framed = bytes.size();
  ASSERT_EQ(framed, 313u);  // 24 + 8 * 32 + 4 + 29 heap bytes
  bytes.insert(bytes.end(), {1, 2, 3, 4, 5});
  EXPECT_EQ(Size(bytes), framed);
  auto reg = Parse(bytes);
  ASSERT_TRUE(reg);
  EXPECT_EQ(reg->GetString("Arrow", "Sprite"), "arrow.256");

  EXPECT_EQ(Size(Bytes(3, 0)).error().message(), "reg: stream too small: 3 bytes");
  Bytes bad = bytes;
  bad[0] = 0;
  EXPECT_EQ(Size(bad).error().message(), "reg: bad signature 0x31415900");
  const Bytes cut(bytes.begin(), bytes.begin() + 40);
  EXPECT_EQ(Size(cut).error().message(),
            "reg: node table of 8 nodes plus the heap-length word needs 284 bytes, stream has 40");
  const Bytes short_heap(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(framed - 1));
  EXPECT_EQ(Size(short_heap).error().message(), "reg: framing declares 313 bytes, stream has 312");
}

TEST(RegSetInt, RewritesOnlyTheDataWord) {
  const Bytes bytes = sampleRegistry();
  auto reg = Parse(bytes);
  ASSERT_TRUE(reg);
  auto out = SetInt(bytes, &*reg, "arrow", "DAMAGE", 0x01020304);
  ASSERT_TRUE(out) << out.error().message();
  // Damage is record 5: its data word sits at 24 + 5 * 32 + 4.
  Bytes want = bytes;
  std::memcpy(want.data() + 188, "\x04\x03\x02\x01", 4);
  EXPECT_EQ(*out, want);
  auto again = Parse(*out);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetInt("Arrow", "Damage"), 0x01020304);
}

TEST(RegSetInt, Failures) {
  const Bytes bytes = sampleRegistry();
  auto reg = Parse(bytes);
  ASSERT_TRUE(reg);
  EXPECT_EQ(SetInt(bytes, nullptr, "Global", "Count", 1).error().message(), "reg: nil registry");
  EXPECT_EQ(SetInt(bytes, &*reg, "Global", "Nope", 1).error().message(),
            "reg: no Global/Nope node");
  EXPECT_EQ(SetInt(bytes, &*reg, "Global", "Speed", 1).error().message(),
            "reg: Global/Speed is not type 2");
  EXPECT_EQ(SetInt(bytes, &*reg, "Arrow", "Damage", 1).value().size(), bytes.size());
  const Bytes cut(bytes.begin(), bytes.begin() + 200);
  EXPECT_EQ(SetInt(cut, &*reg, "Arrow", "Damage", 1).error().message(),
            "reg: node 5 record at 184 overruns a 200-byte stream");
  EXPECT_EQ(SetIntArray(bytes, &*reg, "Global", "Count", {}).error().message(),
            "reg: Global/Count is not type 6");
}

// A section whose values sit in the heap in this order: a string before the array, the array,
// a string right after it, and a second array further on.
Bytes heapOrderRegistry() {
  return testkit::buildReg(
      {RegNode::section("S", {RegNode::str("before", "ab"), RegNode::int_array("arr", {10, 20, 30}),
                              RegNode::str("after", "cd"), RegNode::i32("plain", 77),
                              RegNode::int_array("more", {5})})});
}

TEST(RegSetIntArray, SameLengthChangesOnlyTheValues) {
  const Bytes bytes = heapOrderRegistry();
  auto reg = Parse(bytes);
  ASSERT_TRUE(reg);
  const std::int32_t values[] = {-1, 0, 1};
  auto out = SetIntArray(bytes, &*reg, "s", "ARR", values);
  ASSERT_TRUE(out) << out.error().message();
  ASSERT_EQ(out->size(), bytes.size());
  // Only the 12 heap bytes of the array may differ: heap starts at 24 + 6 * 32 + 4 = 220 and
  // the array at heap offset 3.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i < 223 || i >= 235) {
      EXPECT_EQ((*out)[i], bytes[i]) << "byte " << i;
    }
  }
  auto again = Parse(*out);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetIntArray("S", "arr"), (std::vector<std::int32_t>{-1, 0, 1}));
}

TEST(RegSetIntArray, ShrinkingMovesLaterHeapValues) {
  Bytes bytes = heapOrderRegistry();
  const std::size_t framed = bytes.size();
  bytes.insert(bytes.end(), {9, 9, 9});  // not part of the registry, not carried over
  auto reg = Parse(bytes);
  ASSERT_TRUE(reg);
  const std::int32_t values[] = {42};
  auto out = SetIntArray(bytes, &*reg, "S", "arr", values);
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(out->size(), framed - 8);
  auto again = Parse(*out);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(again->GetString("S", "before"), "ab");
  EXPECT_EQ(again->GetIntArray("S", "arr"), (std::vector<std::int32_t>{42}));
  EXPECT_EQ(again->GetString("S", "after"), "cd");
  EXPECT_EQ(again->GetInt("S", "plain"), 77);
  EXPECT_EQ(again->GetIntArray("S", "more"), (std::vector<std::int32_t>{5}));
  // Data words: "after" started exactly at the old span's end (15) and moves to 7; "before"
  // (0) stays; the int32 value is not a heap offset and keeps 77.
  auto dataWord = [&](int record) { return bytesWord(*out, 24 + 32 * record + 4); };
  EXPECT_EQ(dataWord(1), 0u);
  EXPECT_EQ(dataWord(2), 3u);
  EXPECT_EQ(dataWord(3), 7u);
  EXPECT_EQ(dataWord(4), 77u);
  EXPECT_EQ(dataWord(5), 10u);
  EXPECT_EQ(bytesWord(*out, 24 + 32 * 2 + 8), 4u);  // the array's new size word
  EXPECT_EQ(bytesWord(*out, 24 + 32 * 6), 14u);     // the new heap length
}

TEST(RegSetIntArray, GrowingAndEmptying) {
  const Bytes bytes = heapOrderRegistry();
  auto reg = Parse(bytes);
  ASSERT_TRUE(reg);
  const std::int32_t grown[] = {1, 2, 3, 4, 5, 6};
  auto out = SetIntArray(bytes, &*reg, "S", "arr", grown);
  ASSERT_TRUE(out);
  auto again = Parse(*out);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetIntArray("S", "arr"), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(again->GetString("S", "after"), "cd");
  EXPECT_EQ(again->GetIntArray("S", "more"), (std::vector<std::int32_t>{5}));

  auto emptied = SetIntArray(bytes, &*reg, "S", "arr", {});
  ASSERT_TRUE(emptied);
  auto parsed = Parse(*emptied);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->GetIntArray("S", "arr"), std::vector<std::int32_t>{});
  EXPECT_EQ(parsed->GetString("S", "after"), "cd");
}

TEST(RegSetIntArray, ChecksTheStreamAgainstTheRegistry) {
  const Bytes bytes = heapOrderRegistry();
  auto reg = Parse(bytes);
  ASSERT_TRUE(reg);
  const std::int32_t v[] = {1};
  EXPECT_EQ(SetIntArray(Bytes(10, 0), &*reg, "S", "arr", v).error().message(),
            "reg: stream too small: 10 bytes");
  EXPECT_EQ(SetIntArray(Bytes(100, 0), &*reg, "S", "arr", v).error().message(),
            "reg: node table of 6 nodes needs 220 bytes, stream has 100");
  const Bytes cut(bytes.begin(), bytes.end() - 1);
  EXPECT_EQ(SetIntArray(cut, &*reg, "S", "arr", v).error().message(),
            "reg: heap [220, 242) past the end of a 241-byte stream");
  // A heap that shrank under the parsed registry.
  Bytes shrunk(bytes.begin(), bytes.begin() + 220);
  shrunk[216] = 5;
  shrunk[217] = shrunk[218] = shrunk[219] = 0;
  shrunk.resize(225, 0);
  EXPECT_EQ(SetIntArray(shrunk, &*reg, "S", "arr", v).error().message(),
            "reg: node 2 heap span [3, 15) outside a 5-byte heap");
}

}  // namespace
}  // namespace vellmark::reg
