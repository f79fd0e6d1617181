#include <gtest/gtest.h>

#include "formats/zmp/document.h"
#include "formats/zmp/script.h"
#include "formats/zmp/fixture_test.h"

namespace vellmark::zmp {
namespace {

using namespace testing;

zf::XTrigger grouped() {
  return {.name = "gate\xE9",
          .once = 1,
          .checks = {{0, 1, 2, 0}, {0, 3, 4, 5}, {1, 5000, 6, 2}, {1, 7, 8, 3}, {2, 9, 10, 4}},
          .acts = {4, 5000}};
}

TEST(ZmpScriptRecord, DecodesTriggersAndVariables) {
  const zf::Bytes p =
      zf::scriptRecordPayload(4096, {grouped(), {.name = "empty"}, {.checks = {{}}, .acts = {1}}});
  auto rec = DecodeScriptRecord(p);
  ASSERT_TRUE(rec) << rec.error().message();
  EXPECT_EQ(rec->Variables, 4096);
  ASSERT_EQ(rec->Triggers.size(), 3u);
  const ScriptTrigger& t = rec->Triggers[0];
  EXPECT_EQ(t.Name, "gateй");
  EXPECT_EQ(t.Once, 1u);
  EXPECT_EQ(t.Group, (std::vector<std::uint32_t>{0, 0, 1, 1, 2}));
  EXPECT_EQ(t.Left, (std::vector<std::uint32_t>{1, 3, 5000, 7, 9}));
  EXPECT_EQ(t.Right, (std::vector<std::uint32_t>{2, 4, 6, 8, 10}));
  EXPECT_EQ(t.Cmp, (std::vector<std::uint32_t>{0, 5, 2, 3, 4}));
  EXPECT_EQ(t.Acts, (std::vector<std::uint32_t>{4, 5000}));
  EXPECT_TRUE(rec->Triggers[1].Left.empty());
  EXPECT_TRUE(rec->Triggers[1].Acts.empty());

  // A trigger without checks or actions takes exactly its head; the rest is not its own.
  zf::Bytes one = zf::xTrigger({.name = "x"});
  ASSERT_EQ(one.size(), 76u);
  one.push_back(0xAB);
  auto single = DecodeScriptRecordTrigger(0, one);
  ASSERT_TRUE(single) << single.error().message();
  EXPECT_EQ(single->Size, 76u);
  EXPECT_EQ(single->Trigger.Name, "x");

  auto empty = DecodeScriptRecord(zf::scriptRecordPayload(0, {}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Variables, 0);
  EXPECT_TRUE(empty->Triggers.empty());
}

TEST(ZmpScriptRecord, DecodeRefusals) {
  auto withTrigger = [](zf::XTrigger t) { return zf::scriptRecordPayload(0, {grouped(), t}); };
  auto patched = [](zf::Bytes b, std::size_t off, std::uint32_t v) {
    zf::set32(b, off, v);
    return b;
  };
  const zf::Bytes base = zf::scriptRecordPayload(0, {});
  const zf::Bytes one = zf::scriptRecordPayload(0, {grouped()});
  zf::Bytes trailing = one;
  trailing.push_back(0);
  const struct {
    zf::Bytes payload;
    std::string want;
    ScriptRecordError e;
  } cases[] = {
      {zf::Bytes(base.begin(), base.begin() + 11),
       "zmp: the script record needs 12 byte(s), 11 remain",
       {-1, -1, "length", 12, 11}},
      {patched(base, 0, 2),
       "zmp: the script record: version is 2, the extended machine holds 1",
       {-1, -1, "version", 1, 2}},
      {patched(base, 4, 4097),
       "zmp: the script record: variables is 4097, the extended machine holds 4096",
       {-1, -1, "variables", 4096, 4097}},
      {patched(base, 8, 10001),
       "zmp: the script record: triggers is 10001, the extended machine holds 10000",
       {-1, -1, "triggers", 10000, 10001}},
      {patched(base, 8, 10000),
       "zmp: the script record needs 760000 byte(s), 0 remain",
       {-1, -1, "length", 760000, 0}},
      {trailing, "zmp: the script record is followed by 1 byte(s)", {-1, -1, "trailing", 0, 1}},
      {patched(one, 12 + 64, 2),
       "zmp: script record trigger 0: fire-once word is 2, the extended machine holds 1",
       {0, -1, "fire-once word", 1, 2}},
      {patched(one, 12 + 68, 65),
       "zmp: script record trigger 0: conditions is 65, the extended machine holds 64",
       {0, -1, "conditions", 64, 65}},
      {patched(one, 12 + 72, 65),
       "zmp: script record trigger 0: actions is 65, the extended machine holds 64",
       {0, -1, "actions", 64, 65}},
      {patched(one, 12 + 72, 3),
       "zmp: script record trigger 0 needs 92 byte(s), 88 remain",
       {0, -1, "length", 92, 88}},
      {withTrigger({.checks = {{0, 1, 1, 0}, {2, 1, 1, 0}}}),
       "zmp: script record trigger 1 entry 1: group is 2, the extended machine holds 1",
       {1, 1, "group", 1, 2}},
      {withTrigger({.checks = {{1, 1, 1, 0}}}),
       "zmp: script record trigger 1 entry 0: group is 1, the extended machine holds 0",
       {1, 0, "group", 0, 1}},
      {withTrigger({.checks = {{0, 1, 1, 0}, {0, 1, 0, 0}}}),
       "zmp: script record trigger 1 entry 1: condition id is 0, the extended machine holds 5000",
       {1, 1, "condition id", 5000, 0}},
      {withTrigger({.checks = {{0, 5001, 1, 0}}}),
       "zmp: script record trigger 1 entry 0: condition id is 5001, the extended machine holds "
       "5000",
       {1, 0, "condition id", 5000, 5001}},
      {withTrigger({.checks = {{0, 1, 1, 6}}}),
       "zmp: script record trigger 1 entry 0: comparison code is 6, the extended machine holds 5",
       {1, 0, "comparison code", 5, 6}},
      {withTrigger({.acts = {3, 0}}),
       "zmp: script record trigger 1 entry 1: action id is 0, the extended machine holds 5000",
       {1, 1, "action id", 5000, 0}},
  };
  for (const auto& c : cases) {
    auto r = DecodeScriptRecord(c.payload);
    ASSERT_FALSE(r) << c.want;
    EXPECT_EQ(r.error().message(), c.want);
    const ScriptRecordError* e = r.error().as<ScriptRecordError>();
    ASSERT_NE(e, nullptr) << c.want;
    EXPECT_EQ(e->Trigger, c.e.Trigger) << c.want;
    EXPECT_EQ(e->Index, c.e.Index) << c.want;
    EXPECT_EQ(e->Field, c.e.Field) << c.want;
    EXPECT_EQ(e->Max, c.e.Max) << c.want;
    EXPECT_EQ(e->Got, c.e.Got) << c.want;
  }
}

TEST(ZmpScriptRecord, EncodeWritesTheRecordLayout) {
  ScriptTrigger t{.Name = "gateй",
                  .Left = {1, 3, 5000, 7, 9},
                  .Right = {2, 4, 6, 8, 10},
                  .Cmp = {0, 5, 2, 3, 4},
                  .Acts = {4, 5000},
                  .Once = 1,
                  .Group = {0, 0, 1, 1, 2}};
  auto payload = EncodeScriptRecord(4096, std::vector<ScriptTrigger>{t, {.Name = "empty"}});
  ASSERT_TRUE(payload) << payload.error().message();
  // Byte for byte what the builder writes from the layout.
  EXPECT_EQ(*payload, zf::scriptRecordPayload(4096, {grouped(), {.name = "empty"}}));

  auto framed = FrameScriptRecord(0, {});
  ASSERT_TRUE(framed);
  EXPECT_EQ(*framed, zf::recordBytes({.type = 100, .payload = zf::scriptRecordPayload(0, {})}));
}

TEST(ZmpScriptRecord, EncodeFillsShortListsWithZero) {
  // A trigger of the game's own form: three pairs, no group list.
  ScriptTrigger own{
      .Name = "own", .Left = {1, 2, 3}, .Right = {4, 5, 6}, .Cmp = {1, 2}, .Acts = {9}};
  auto b = EncodeScriptRecordTrigger(0, own);
  ASSERT_TRUE(b) << b.error().message();
  EXPECT_EQ(
      *b, zf::xTrigger(
              {.name = "own", .checks = {{0, 1, 4, 1}, {0, 2, 5, 2}, {0, 3, 6, 0}}, .acts = {9}}));
}

TEST(ZmpScriptRecord, EncodeRefusals) {
  const ScriptTrigger ok{.Left = {1}, .Right = {1}, .Cmp = {0}};
  ScriptTrigger many_groups = ok;
  many_groups.Group = {0, 0};
  ScriptTrigger many_acts = ok;
  many_acts.Acts.assign(65, 1);
  ScriptTrigger long_name = ok;
  long_name.Name = std::string(65, 'n');
  ScriptTrigger bad_name = ok;
  bad_name.Name = "\u00e9";
  ScriptTrigger right_only = ok;
  right_only.Right = {1, 1};  // the second left id counts as 0
  const struct {
    std::int64_t variables;
    std::vector<ScriptTrigger> triggers;
    std::string want;
  } cases[] = {
      {-1, {}, "zmp: the script record: variables is -1, the extended machine holds 4096"},
      {4097, {}, "zmp: the script record: variables is 4097, the extended machine holds 4096"},
      {0, std::vector<ScriptTrigger>(10001, ok),
       "zmp: the script record: triggers is 10001, the extended machine holds 10000"},
      {0,
       {ok, many_groups},
       "zmp: script record trigger 1: conditions is 2, the extended machine holds 64"},
      {0,
       {many_acts},
       "zmp: script record trigger 0: actions is 65, the extended machine holds 64"},
      {0,
       {right_only},
       "zmp: script record trigger 0 entry 1: condition id is 0, the extended machine holds 5000"},
      {0,
       {long_name},
       "zmp: script record trigger 0: zmp: script label field: 65 encoded bytes, at most 64: "
       "encoded text does not fit the field"},
      {0,
       {ok, bad_name},
       "zmp: script record trigger 1: zmp: script label field: the field's codec cannot represent "
       "the string: U+00E9 'é' has no Windows-1251 byte"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(errorOf(EncodeScriptRecord(c.variables, c.triggers)), c.want);

  auto wrapped = EncodeScriptRecordTrigger(0, long_name);
  ASSERT_FALSE(wrapped);
  EXPECT_TRUE(errs::is(wrapped.error(), ErrFieldTooLong));
  EXPECT_EQ(errorOf(EncodeScriptRecord(4096, std::vector<ScriptTrigger>(10000, ok))), "ok");
}

TEST(ZmpScriptRecord, RoundTrips) {
  std::vector<ScriptTrigger> triggers;
  for (int i = 0; i < 5; ++i) {
    ScriptTrigger t{.Name = "t" + std::to_string(i), .Once = static_cast<std::uint32_t>(i % 2)};
    for (int c = 0; c < i * 3; ++c) {
      t.Group.push_back(static_cast<std::uint32_t>(c / 2));
      t.Left.push_back(static_cast<std::uint32_t>(c + 1));
      t.Right.push_back(static_cast<std::uint32_t>(4999 - c));
      t.Cmp.push_back(static_cast<std::uint32_t>(c % 6));
    }
    t.Acts.assign(static_cast<std::size_t>(i), 42);
    triggers.push_back(t);
  }
  auto payload = EncodeScriptRecord(17, triggers);
  ASSERT_TRUE(payload) << payload.error().message();
  auto back = DecodeScriptRecord(*payload);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->Variables, 17);
  EXPECT_EQ(back->Triggers, triggers);
}

TEST(ZmpMapScript, JoinsTheSectionAndTheRecord) {
  zf::Node act{.label = "act", .opcode = 2, .id = 1};
  zf::Node cond{.label = "cond", .opcode = 5, .id = 1};
  const zf::Bytes record = zf::scriptRecordPayload(3, {grouped()});

  // The section's nodes with the record's triggers.
  zf::MapLayout s = zf::basicMap(0);
  s.script = zf::scriptSection({act}, {cond}, {});
  s.extra = {{.type = 100, .payload = record}};
  auto m = Open(zf::build(s));
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_TRUE(m->HasScriptRecord());
  auto script = m->Script();
  ASSERT_TRUE(script) << script.error().message();
  EXPECT_TRUE(script->Extended);
  EXPECT_EQ(script->Variables, 3);
  ASSERT_EQ(script->Actions.size(), 1u);
  EXPECT_EQ(script->Actions[0].Label, "act");
  ASSERT_EQ(script->Triggers.size(), 1u);
  EXPECT_EQ(script->Triggers[0].Group.size(), 5u);

  // Without a section the record alone: no nodes, still extended.
  zf::MapLayout bare = zf::basicMap(1);
  bare.extra = {{.type = 100, .payload = record}};
  auto bm = OpenKES2(zf::build(bare));
  ASSERT_TRUE(bm) << bm.error().message();
  auto bs = bm->Script();
  ASSERT_TRUE(bs) << bs.error().message();
  EXPECT_TRUE(bs->Actions.empty());
  EXPECT_TRUE(bs->Extended);
  EXPECT_EQ(bs->Triggers.size(), 1u);

  // Without the record the section alone.
  zf::MapLayout own = zf::basicMap(0);
  own.script = zf::scriptSection({act}, {cond}, {{.name = "t"}});
  auto om = Open(zf::build(own));
  ASSERT_TRUE(om);
  EXPECT_FALSE(om->HasScriptRecord());
  auto os = om->Script();
  ASSERT_TRUE(os) << os.error().message();
  EXPECT_FALSE(os->Extended);
  EXPECT_EQ(os->Variables, 0);
  EXPECT_EQ(os->Triggers.size(), 1u);
  EXPECT_EQ(os->Triggers[0].Left.size(), 3u);

  // Neither: an empty script.
  auto none = Open(zf::build(zf::basicMap(0)));
  ASSERT_TRUE(none);
  auto ns = none->Script();
  ASSERT_TRUE(ns) << ns.error().message();
  EXPECT_TRUE(ns->Empty());
}

TEST(ZmpMapScript, Refusals) {
  const zf::Bytes record = zf::scriptRecordPayload(0, {grouped()});
  zf::MapLayout both = zf::basicMap(0);
  both.script = zf::scriptSection({}, {}, {{.name = "a"}, {.name = "b"}});
  both.extra = {{.type = 100, .payload = record}};

  zf::MapLayout twice = zf::basicMap(0);
  twice.extra = {{.type = 100, .payload = record}, {.type = 100, .payload = record}};

  zf::MapLayout bad_record = zf::basicMap(0);
  bad_record.extra = {{.type = 100, .payload = zf::scriptRecordPayload(0, {}, 2)}};

  zf::MapLayout bad_section = zf::basicMap(0);
  bad_section.script = zf::Bytes{0, 0, 0, 0, 1};
  bad_section.extra = {{.type = 100, .payload = record}};

  const struct {
    zf::MapLayout layout;
    std::string want;
  } cases[] = {
      {both, "zmp: the script record: type-7 trigger count is 2, the extended machine holds 0"},
      {twice, "zmp: the script record: records is 2, the extended machine holds 1"},
      {bad_record, "zmp: the script record: version is 2, the extended machine holds 1"},
      {bad_section, "zmp: type7 body has 1 byte(s) left at the condition count word, want 4"},
  };
  for (const auto& c : cases) {
    auto m = Open(zf::build(c.layout));
    ASSERT_TRUE(m) << m.error().message();
    EXPECT_EQ(errorOf(m->Script()), c.want);
  }
}

}  // namespace
}  // namespace vellmark::zmp
