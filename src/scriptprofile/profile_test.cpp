#include "scriptprofile/profile.h"

#include <gtest/gtest.h>

namespace vellmark::scriptprofile {
namespace {

TEST(ScriptProfile, ForChoosesTheDialectAndTheMachine) {
  EXPECT_EQ(For(0, false), FirstGameProfile);
  EXPECT_EQ(For(1, false), SecondGameProfile);
  EXPECT_EQ(For(2, false), FirstGameProfile);
  EXPECT_EQ(For(255, true), ExtendedProfile);
  EXPECT_EQ(ExtendedProfile, For(0, true));

  // The second game's extended form keeps its dialect, counter register and every rule byte.
  const Profile p = For(1, true);
  EXPECT_EQ(p.Ops, 1);
  EXPECT_EQ(p.Pairs, 64);
  EXPECT_EQ(p.Actions, 64);
  EXPECT_EQ(p.Registers, 0);
  EXPECT_EQ(p.TickRegister, 999);
  EXPECT_EQ(p.Latches, 10000);
  EXPECT_EQ(p.Triggers, 10000);
  EXPECT_EQ(p.Variables, 4096);
  EXPECT_TRUE(p.Groups);
  EXPECT_TRUE(p.Extended);
  EXPECT_EQ(p.LateLow, 8000u);
  EXPECT_EQ(p.LateHigh, 9999u);
  Profile rules = p;
  rules.Pairs = 3;
  rules.Actions = 4;
  rules.Registers = 1000;
  rules.Latches = 1000;
  rules.Triggers = 1000;
  rules.Variables = 0;
  rules.Groups = false;
  rules.Extended = false;
  EXPECT_EQ(rules, SecondGameProfile);
}

TEST(ScriptProfile, GameRowsDifferInTheirRuleBytes) {
  const Profile a = FirstGameProfile;
  const Profile b = SecondGameProfile;
  EXPECT_EQ(a.Registers, 100);
  EXPECT_EQ(a.TickRegister, 93);
  EXPECT_EQ(b.Registers, 1000);
  EXPECT_EQ(b.TickRegister, 999);
  EXPECT_EQ(a.Empty, 1);
  EXPECT_EQ(b.Empty, 0);
  for (const auto& [first, second] : {std::pair{a.Drops, b.Drops},
                                      {a.OmittedActions, b.OmittedActions},
                                      {a.Consts, b.Consts},
                                      {a.Omit, b.Omit},
                                      {a.TriggerOmit, b.TriggerOmit},
                                      {a.Units, b.Units},
                                      {a.Late, b.Late}}) {
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
  }
}

TEST(ScriptProfile, ExtendedOpsListTheProgramsOwnOperations) {
  struct Case {
    bool condition;
    std::uint32_t id;
    const char* name;  // null: no capability
    bool original;
  };
  for (const Case& c : {Case{true, 16645, "leftcell", false}, Case{true, 16642, "global", true},
                        Case{false, 16643, "global", true}, Case{false, 16644, "global", true},
                        Case{false, 16646, "teleport", true},
                        // The dialogue row is interactive and passed over.
                        Case{false, 2, nullptr, false}, Case{true, 16643, nullptr, false},
                        Case{true, 16641, nullptr, false}}) {
    SCOPED_TRACE(c.id);
    const ExtendedOp* e = ExtendedOpAt(c.condition, c.id);
    if (c.name == nullptr) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Name, c.name);
    EXPECT_EQ(e->Original, c.original);
  }
}

}  // namespace
}  // namespace vellmark::scriptprofile
