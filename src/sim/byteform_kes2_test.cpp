// The second game's script-state section.
#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/tables.h"
#include "testkit/simworld.h"
#include "testkit/world_builder.h"

#include "sim/helpers_test.h"
#include "sim/sections_test.h"

namespace vellmark::sim {
namespace {

using simtest::closeSection;
using simtest::put32;
using simtest::Section;
using simtest::splitSection;

std::string kes2Error(const Status& s) {
  return s ? "no error" : s.error().message();
}

// A second-game world whose only section is the script state: two checks, three groups.
World kes2World() {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 4, 4, 2)},
                              testkit::dialectScript(1));
  w.script = *NewKES2Script({{.Op = 3, .Register = 1}, {.Op = 5, .Register = 2}}, {}, {});
  w.kes2->Scenario[768] = 10;
  w.kes2->Scenario[752] = 3;
  w.kes2->Groups = {{1, 1, false}, {1, 4, true}, {2, 1, false}};
  testkit::buildGroupTable(w);
  return w;
}

Section splitKes2(const Bytes& form) {
  return splitSection(form, 106);
}

Bytes closeKes2(Section b) {
  return closeSection(std::move(b), 106);
}

TEST(Kes2Section, CarriesTheBankGroupsAndLateChecksOfSecondGameWorldsOnly) {
  World first = testkit::simWorld({testkit::simUnit(1, 2, 2)});
  auto core = MarshalBinary(first);
  ASSERT_TRUE(core);
  EXPECT_EQ((*core)[0], 95);

  World w = kes2World();
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  ASSERT_EQ((*form)[0], 106);
  EXPECT_EQ(splitKes2(*form).payload.size(), 4100u + 9 * 3);

  std::vector<ScriptCheck> checks = w.script->Checks();
  checks[1].Late = true;
  w.script = *w.script->Recompile(checks, {}, {});
  form = MarshalBinary(w);
  ASSERT_TRUE(form);
  const Section body = splitKes2(*form);
  ASSERT_EQ(body.payload.size(), 4100u + 9 * 3 + 8);
  EXPECT_EQ(Bytes(body.payload.end() - 8, body.payload.end()), (Bytes{1, 0, 0, 0, 1, 0, 0, 0}));

  // A world that has lost its game reads it back from the section, tick and clock unchanged.
  w.tick = (std::uint64_t{7} << 32) + 5;
  form = MarshalBinary(w);
  ASSERT_TRUE(form);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form)) << kes2Error(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.game.dialect, 1);
  EXPECT_EQ(back.tick, w.tick);
  EXPECT_FALSE(back.hasSessionClock);
  EXPECT_FALSE(back.formGame.has_value());
  EXPECT_EQ(back.kes2, w.kes2);
  ASSERT_NE(back.script, nullptr);
  EXPECT_EQ(back.script->Dialect(), 1);
  EXPECT_EQ(back.script->Checks(), w.script->Checks());
  EXPECT_EQ(*MarshalBinary(back), *form);

  // A second-game program with nothing in it is still a second-game program.
  World empty = testkit::simWorld({}, testkit::dialectScript(1));
  testkit::buildGroupTable(empty);
  form = MarshalBinary(empty);
  ASSERT_TRUE(form);
  World empty_back;
  ASSERT_TRUE(UnmarshalBinary(empty_back, *form));
  ASSERT_NE(empty_back.script, nullptr);
  EXPECT_EQ(empty_back.script->Dialect(), 1);
  EXPECT_EQ(*MarshalBinary(empty_back), *form);
}

TEST(Kes2Section, SpellRowsReadBackTakeTheSecondGamesArms) {
  // Arms are not carried by the form: a second-game world reads them from its own table, spells
  // outside it read as having none, and a first-game world keeps the rows as they were read.
  struct Row {
    std::uint16_t id;
    std::int32_t arm;
  };
  const std::vector<Row> rows = {{4, 5}, {7, 21}, {5, kNoSpellArm}, {25, 65534}, {40, kNoSpellArm}};
  World w = kes2World();
  for (const Row& r : rows) w.spells.push_back(SpellRule{.ID = r.id, .ManaCost = 3});
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form)) << kes2Error(UnmarshalBinary(back, *form));
  ASSERT_EQ(back.spells.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(back.spells[i].Arm, rows[i].arm) << "spell " << rows[i].id;
  }
  EXPECT_FALSE(back.rowArms);
  EXPECT_EQ(*MarshalBinary(back), *form);

  World first = testkit::simWorld({testkit::simUnit(1, 2, 2)});
  first.spells.push_back(SpellRule{.ID = 4, .ManaCost = 3});
  World first_back;
  ASSERT_TRUE(UnmarshalBinary(first_back, *MarshalBinary(first)));
  ASSERT_EQ(first_back.spells.size(), 1u);
  EXPECT_EQ(first_back.spells[0].Arm, 0);
}

TEST(Kes2Section, RefusesMalformedBodiesAndLeavesTheWorld) {
  const Bytes good = *MarshalBinary(kes2World());
  const Section base = splitKes2(good);
  constexpr std::size_t kCount = 4096, kEntries = 4100;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> change;
  };
  const Case cases[] = {
      {"short of the count", [](Bytes& b) { b.resize(kCount + 3); }},
      {"entries past the body", [](Bytes& b) { put32(b, kCount, 4); }},
      {"count above 65,535", [](Bytes& b) { put32(b, kCount, 65536); }},
      {"forced byte 2", [](Bytes& b) { b[kEntries + 8] = 2; }},
      {"repeated group", [](Bytes& b) { put32(b, kEntries + 9 + 4, 1); }},
      {"descending groups", [](Bytes& b) { put32(b, kEntries + 18, 0); }},
      {"late list of a count alone",
       [](Bytes& b) {
         b.insert(b.end(), {1, 0, 0, 0});
       }},
      {"late count 0",
       [](Bytes& b) {
         b.insert(b.end(), {0, 0, 0, 0, 0, 0, 0, 0});
       }},
      {"late list longer than its count",
       [](Bytes& b) {
         b.insert(b.end(), {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
       }},
      {"late index at the check count",
       [](Bytes& b) {
         b.insert(b.end(), {1, 0, 0, 0, 2, 0, 0, 0});
       }},
      {"late indexes not ascending",
       [](Bytes& b) {
         b.insert(b.end(), {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
       }},
  };
  for (const Case& c : cases) {
    Section b = base;
    c.change(b.payload);
    World w = testkit::RichWorld(0);
    const Bytes before = *MarshalBinary(w);
    EXPECT_EQ(kes2Error(UnmarshalBinary(w, closeKes2(std::move(b)))),
              "malformed KES2 script state section")
        << c.name;
    EXPECT_EQ(*MarshalBinary(w), before) << c.name;
  }
  // A late mark that the program does hold is read back onto its check.
  Section late = base;
  late.payload.insert(late.payload.end(), {1, 0, 0, 0, 0, 0, 0, 0});
  World w;
  ASSERT_TRUE(UnmarshalBinary(w, closeKes2(std::move(late))));
  EXPECT_TRUE(w.script->Checks()[0].Late);
  EXPECT_FALSE(w.script->Checks()[1].Late);
}

TEST(Kes2Section, WriterChecksTheStateAgainstTheDialect) {
  struct Case {
    std::uint8_t dialect;
    std::function<void(World&)> change;
    std::string want;
  };
  auto dialect = [](ScriptDialect d) {
    return [d](World& w) {
      const Script& s = *w.script;
      w.script = *newScriptOn(d, false, 0, 0, 0, s.Checks(), s.Instants(), s.Triggers());
    };
  };
  const Case cases[] = {
      {0, dialect(2), "sim: invalid script dialect 2"},
      {0, [](World& w) { w.kes2 = Kes2ScriptState{}; },
       "sim: KES2 script dialect and state disagree"},
      {1, [](World& w) { w.kes2.reset(); }, "sim: KES2 script dialect and state disagree"},
      {1, [](World& w) { w.script.reset(); }, "sim: KES2 script dialect and state disagree"},
      {1,
       [](World& w) {
         w.kes2->Groups.push_back({4, 1, true});
       },
       "sim: KES2 group activity is not in unique owner/group order"},
      {1, [](World& w) { w.kes2->Groups.assign(65536, {}); },
       "sim: KES2 group activity count exceeds 65535"},
  };
  for (const Case& c : cases) {
    World w = testkit::RichWorld(c.dialect);
    c.change(w);
    auto form = MarshalBinary(w);
    EXPECT_EQ(form ? "no error" : form.error().message(), c.want);
  }
}

}  // namespace
}  // namespace vellmark::sim
