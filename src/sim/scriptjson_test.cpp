#include "sim/scriptjson.h"

#include <gtest/gtest.h>

namespace vellmark::sim {
namespace {

TEST(ScriptJSON, RecordsRoundTripAndLeaveOutEmptyFields) {
  ScriptTrigger ext = emptyTrigger();
  ext.Conditions = {{0, -1, 3, true, 1}};
  ext.Actions = {0, 0};
  ext.Latch = 1200;
  const ScriptRecordsJSON records{
      .Checks = {{.Op = 5,
                  .Register = 2,
                  .Args = {1, -2},
                  .Unit = 7,
                  .HasUnit = true,
                  .Group = 4,
                  .Late = true},
                 {.Op = 19, .Register = 3}},
      .Instants =
          {{.Op = 6, .Args = {15, 3}, .Group = 2, .HasGroup = true, .Slot = 5, .LateGroup = true},
           {.Op = 4, .Item = 3700, .HasItem = true}},
      .Triggers = {ext, {.Pairs = {{{2, 3, 1, true}}}, .Instants = {0, 1, -1, -1}, .Once = true}},
  };
  const std::string text = ScriptRecordsToJSON(records);
  auto back = ScriptRecordsFromJSON(text);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, records);
  // The plain records carry none of the fields that are empty or zero.
  const std::string plain = ScriptRecordsToJSON({.Checks = {records.Checks[1]},
                                                 .Instants = {records.Instants[1]},
                                                 .Triggers = {records.Triggers[1]}});
  for (const char* key :
       {"\"Late\"", "\"Group\"", "\"Slot\"", "\"LateGroup\"", "\"Conditions\"", "\"Actions\""}) {
    EXPECT_EQ(plain.find(key), std::string::npos) << key;
  }
  EXPECT_NE(text.find("\"Conditions\""), std::string::npos);
}

TEST(ScriptJSON, RecordsAreReadStrictly) {
  for (const char* text :
       {R"({"Checks": [{"Op": 1, "Colour": 2}]})", R"({"Checks": [{"Args": [1, 2]}]})",
        R"({"Checks": [{"Register": "3"}]})", R"({"Triggers": [{"Pairs": [{}, {}]}]})",
        R"({"Instants": [{"Item": 70000}]})", R"({"Steps": []})"}) {
    EXPECT_FALSE(ScriptRecordsFromJSON(text)) << text;
  }
}

TEST(ScriptJSON, ExtendedStateLeavesOutGlobalsAndEmptyLists) {
  const ScriptExtendedState s{.Variables = {4, -5},
                              .Latches = {0, 1},
                              .Cells = {{2, 3, true}, {0, 0, false}},
                              .Globals = {{1, 9}}};
  const std::string text = ScriptExtendedStateToJSON(s);
  EXPECT_EQ(text.find("Globals"), std::string::npos);
  EXPECT_EQ(text.find("Results"), std::string::npos);
  auto back = ScriptExtendedStateFromJSON(text);
  ASSERT_TRUE(back) << back.error().message();
  ScriptExtendedState want = s;
  want.Globals.clear();
  EXPECT_EQ(*back, want);
  EXPECT_EQ(ScriptExtendedStateToJSON({}), "{}");
  EXPECT_FALSE(ScriptExtendedStateFromJSON(R"({"Latches": [256]})"));
  EXPECT_FALSE(ScriptExtendedStateFromJSON(R"({"Globals": []})"));
}

}  // namespace
}  // namespace vellmark::sim
