#include "formats/zmp/script.h"

#include <gtest/gtest.h>

#include "formats/zmp/document.h"
#include "formats/zmp/fixture_test.h"

namespace vellmark::zmp {
namespace {

using namespace testing;

Triggers sectionOf(const zf::Bytes& payload) {
  Triggers t;
  t.EntryCount = zf::get32(payload, 0);
  t.Body.assign(payload.begin() + 4, payload.end());
  return t;
}

zf::Bytes sampleSection() {
  zf::Node say{.label = "\xCF\xF0\xE8\xE2\xE5\xF2", .opcode = 2, .id = 11};
  for (int k = 0; k < 10; ++k) {
    say.values[k] = 100 + k;
    say.types[k] = 20 + k;
  }
  zf::Node wait{.label = std::string(64, 'L'), .opcode = 9, .id = 12};  // no zero byte
  zf::Node near{.label = "near", .opcode = 5, .id = 1};
  zf::Trigger7 t{.name = "start",
                 .left = {1, 2, 3},
                 .right = {4, 5, 6},
                 .cmp = {0, 4, 5},
                 .acts = {11, 12, 0, 0},
                 .once = 1};
  return zf::scriptSection({say, wait}, {near}, {t});
}

TEST(ZmpScript, DecodesNodesAndTriggers) {
  zf::MapLayout s = zf::basicMap(0);
  s.script = sampleSection();
  auto m = Open(zf::build(s));
  ASSERT_TRUE(m) << m.error().message();
  auto script = m->Triggers.Decode();
  ASSERT_TRUE(script) << script.error().message();
  ASSERT_EQ(script->Actions.size(), 2u);
  ASSERT_EQ(script->Conditions.size(), 1u);
  ASSERT_EQ(script->Triggers.size(), 1u);
  const ScriptNode& say = script->Actions[0];
  EXPECT_EQ(say.Label, "Привет");
  EXPECT_EQ(say.Opcode, 2u);
  EXPECT_EQ(say.ID, 11u);
  EXPECT_EQ(say.Value[0], 100u);
  EXPECT_EQ(say.Value[9], 109u);
  EXPECT_EQ(say.Type[0], 20u);
  EXPECT_EQ(say.Type[9], 29u);
  EXPECT_EQ(script->Actions[1].Label, std::string(64, 'L'));
  EXPECT_EQ(script->Conditions[0].Label, "near");
  EXPECT_EQ(script->Conditions[0].Opcode, 5u);
  const ScriptTrigger& t = script->Triggers[0];
  EXPECT_EQ(t.Name, "start");
  EXPECT_EQ(t.Left, (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(t.Right, (std::vector<std::uint32_t>{4, 5, 6}));
  EXPECT_EQ(t.Cmp, (std::vector<std::uint32_t>{0, 4, 5}));
  EXPECT_EQ(t.Acts, (std::vector<std::uint32_t>{11, 12, 0, 0}));
  EXPECT_EQ(t.Once, 1u);
  EXPECT_TRUE(t.Group.empty());
  EXPECT_EQ(t.Pairs(), 3u);
  EXPECT_EQ(t.Pair(1), (ScriptPair{2, 5, 4}));
  EXPECT_EQ(t.Pair(5), (ScriptPair{0, 0, 0}));
  EXPECT_EQ(t.Pair(-1), (ScriptPair{0, 0, 0}));
  EXPECT_EQ(t.Act(1), 12u);
  EXPECT_EQ(t.Act(4), 0u);
  EXPECT_EQ(t.GroupOf(0), 0u);
  EXPECT_FALSE(script->Empty());
  EXPECT_FALSE(script->Extended);
}

TEST(ZmpScript, FramesTheArrays) {
  const zf::Bytes p = sampleSection();
  auto f = FrameScript(p);
  ASSERT_TRUE(f) << f.error().message();
  const auto arrays = f->Arrays();
  ASSERT_EQ(arrays.size(), 3u);
  EXPECT_EQ(arrays[0].CountAt, 0u);
  EXPECT_EQ(arrays[0].Start, 4u);
  EXPECT_EQ(arrays[0].Count, 2u);
  EXPECT_EQ(arrays[0].End(), 4u + 2 * 796);
  EXPECT_EQ(arrays[1].CountAt, 4u + 2 * 796);
  EXPECT_EQ(arrays[1].Size, 796u);
  EXPECT_EQ(arrays[2].CountAt, 8u + 3 * 796);
  EXPECT_EQ(arrays[2].Start, 12u + 3 * 796);
  EXPECT_EQ(arrays[2].Size, 184u);
  EXPECT_EQ(arrays[2].End(), p.size());
  // The frame points at the bytes: the trigger array starts with its name.
  EXPECT_EQ(p[arrays[2].Start], 's');
}

TEST(ZmpScript, EmptySection) {
  const zf::Bytes p = zf::scriptSection({}, {}, {});
  ASSERT_EQ(p.size(), 12u);
  auto s = sectionOf(p).Decode();
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_TRUE(s->Empty());
  // Extended and Variables do not make a script non-empty.
  Script x;
  x.Extended = true;
  x.Variables = 3;
  EXPECT_TRUE(x.Empty());
  // A section value without its count words is refused, not read as empty.
  EXPECT_EQ(errorOf(Triggers{}.Decode()),
            "zmp: type7 body has 0 byte(s) left at the condition count word, want 4");
}

TEST(ZmpScript, FramingFailures) {
  const zf::Bytes good = sampleSection();
  auto grown = [&](std::size_t extra) {
    zf::Bytes b = good;
    b.resize(b.size() + extra, 0);
    return b;
  };
  auto cut = [&](std::size_t size) { return zf::Bytes(good.begin(), good.begin() + size); };
  auto counted = [&](std::size_t at, std::uint32_t count) {
    zf::Bytes b = good;
    zf::set32(b, at, count);
    return b;
  };
  const std::size_t trig_at = 8 + 3 * 796;
  const struct {
    zf::Bytes payload;
    std::string want;
    ScriptFrameError e;
  } cases[] = {
      {cut(2),
       "zmp: type7 body has 2 byte(s) left at the action count word, want 4",
       {.Array = 0, .Short = true, .Remain = 2, .Len = 2}},
      {grown(1),
       "zmp: type7 walk consumed 2580 of 2581 body bytes",
       {.Array = -1, .End = 2584, .Len = 2585}},
      {counted(trig_at, 2),
       "zmp: type7 declares 2 trigger(s), which are 368 byte(s), and 184 remain",
       {.Array = 2, .Count = 2, .Size = 184, .Remain = 184, .Len = 2584}},
      {counted(0, 5),
       "zmp: type7 declares 5 action node(s), which are 3980 byte(s), and 2580 remain",
       {.Array = 0, .Count = 5, .Size = 796, .Remain = 2580, .Len = 2584}},
      {counted(0, 0xFFFFFFFF),
       "zmp: type7 declares 4294967295 action node(s), which are 3418793966820 byte(s), and "
       "2580 remain",
       {.Array = 0, .Count = 0xFFFFFFFF, .Size = 796, .Remain = 2580, .Len = 2584}},
      {counted(4 + 2 * 796, 2),
       "zmp: type7 declares 2 condition node(s), which are 1592 byte(s), and 984 remain",
       {.Array = 1, .Count = 2, .Size = 796, .Remain = 984, .Len = 2584}},
      {cut(4 + 2 * 796 + 3),
       "zmp: type7 body has 3 byte(s) left at the condition count word, want 4",
       {.Array = 1, .Short = true, .Remain = 3, .Len = 1599}},
      {cut(trig_at),
       "zmp: type7 body has 0 byte(s) left at the trigger count word, want 4",
       {.Array = 2, .Short = true, .Remain = 0, .Len = static_cast<std::int64_t>(trig_at)}},
  };
  for (const auto& c : cases) {
    auto f = FrameScript(c.payload);
    ASSERT_FALSE(f) << c.want;
    EXPECT_EQ(f.error().message(), c.want);
    const ScriptFrameError* e = f.error().as<ScriptFrameError>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Array, c.e.Array) << c.want;
    EXPECT_EQ(e->Short, c.e.Short) << c.want;
    EXPECT_EQ(e->Count, c.e.Count) << c.want;
    EXPECT_EQ(e->Remain, c.e.Remain) << c.want;
    EXPECT_EQ(e->End, c.e.End) << c.want;
    EXPECT_EQ(e->Len, c.e.Len) << c.want;
    // Decoding refuses with the same words and returns no script.
    if (c.payload.size() >= 4) {
      EXPECT_EQ(errorOf(sectionOf(c.payload).Decode()), c.want);
    }
  }
}

TEST(ZmpScript, InteractiveMessage) {
  ScriptNode n;
  n.Opcode = 2;
  const std::uint32_t types[10] = {1, 0, 5, 0, 0, 0, 0, 0, 0, 0};
  std::copy(std::begin(types), std::end(types), n.Type);
  n.Value[0] = 40;
  n.Value[1] = 7;
  n.Value[2] = 1;
  // Untyped slots ignored: the second argument is slot 2, which holds 1.
  EXPECT_TRUE(n.InteractiveMessage(false));
  // Untyped slots counted: slot 1 is the second argument.
  EXPECT_FALSE(n.InteractiveMessage(true));
  n.Value[1] = 1;
  EXPECT_TRUE(n.InteractiveMessage(true));

  ScriptNode one_arg = n;
  std::fill(std::begin(one_arg.Type), std::end(one_arg.Type), 9u);
  one_arg.Type[0] = 6;
  one_arg.Value[0] = 1;
  EXPECT_FALSE(one_arg.InteractiveMessage(false));  // fewer than two arguments

  ScriptNode other = n;
  other.Opcode = 3;
  EXPECT_FALSE(other.InteractiveMessage(false));

  ScriptNode seventh = n;
  std::fill(std::begin(seventh.Type), std::end(seventh.Type), 2u);
  seventh.Type[4] = 7;
  seventh.Type[8] = 1;
  seventh.Value[8] = 1;
  EXPECT_TRUE(seventh.InteractiveMessage(false));
}

}  // namespace
}  // namespace vellmark::zmp
