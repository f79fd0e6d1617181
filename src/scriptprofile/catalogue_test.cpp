#include "scriptprofile/catalogue.h"

#include <gtest/gtest.h>

namespace vellmark::scriptprofile {
namespace {

TEST(ScriptCatalogue, ListsBothGamesOperationsInOrder) {
  EXPECT_EQ(OpRows(0, true).size(), 26u);
  EXPECT_EQ(OpRows(0, false).size(), 37u);
  EXPECT_EQ(OpRows(1, true).size(), 23u);
  EXPECT_EQ(OpRows(1, false).size(), 31u);
  EXPECT_TRUE(OpRows(2, true).empty());
  EXPECT_EQ(OpRows(0, true).back().ID, 16642u);
  for (Ops d : {0, 1}) {
    for (bool c : {true, false}) {
      for (const Op& o : OpRows(d, c)) {
        const auto [row, found] = OpRow(d, c, o.ID);
        ASSERT_TRUE(found);
        EXPECT_EQ(row, o);
        EXPECT_EQ(row.Ops, d);
        EXPECT_EQ(row.Condition, c);
      }
    }
  }
}

TEST(ScriptCatalogue, RowsCarryTheirNamesWordsAndShapes) {
  struct Case {
    Ops dialect;
    bool condition;
    std::uint32_t id;
    const char* name;
    const char* word;
    bool decoded;
    bool offered;
    Shape shape;
  };
  for (const Case& c : {
           Case{0, true, 20, "", "", false, false, 0},
           Case{0, false, 1, "", "", false, false, 0},
           Case{0, true, 2, "Unit in box", "editor.check.op2", true, true, 1},
           Case{0, true, 3, "Unit in distance square", "editor.check.op3", true, true, 2},
           Case{0, true, 6, "Distance between units", "editor.check.op6", true, true, 3},
           Case{0, true, 16, "Item to point distance", "editor.check.op16", true, true, 4},
           Case{0, false, 16640, "Set undying (Vellmark)", "editor.action.op16640", true, true, 0},
           Case{0, true, 16641, "Health below (Vellmark)", "editor.check.op16641", true, true, 0},
           Case{1, true, 16645, "Unit changed its cell", "editor.check.op16645", true, false, 0},
           Case{1, false, 36, "Set scenario state 752+n", "editor.second.action.36", true, true, 0},
       }) {
    SCOPED_TRACE(c.id);
    const auto [o, found] = OpRow(c.dialect, c.condition, c.id);
    ASSERT_TRUE(found);
    EXPECT_EQ(o.Name, c.name);
    EXPECT_EQ(o.Word, c.word);
    EXPECT_EQ(o.Decoded, c.decoded);
    EXPECT_EQ(o.Offered, c.offered);
    EXPECT_EQ(o.Shape, c.shape);
  }
  EXPECT_FALSE(OpRow(1, true, 16641).second);
  const Op drop = OpRow(0, false, 65538).first;
  EXPECT_EQ(drop.CopyRefused, "editor.trigger.copydropzone");
  EXPECT_EQ(*drop.Signature, (std::vector<Slot>{{5, "cell"}, {6, ""}}));
  const Op parameter = OpRow(1, false, 65538).first;
  EXPECT_TRUE(parameter.CopyNamed);
  EXPECT_TRUE(parameter.EffectUnread);
  EXPECT_EQ(*OpRow(1, true, 21).first.Signature, (std::vector<Slot>{{9, ""}}));
}

TEST(ScriptCatalogue, SlotsOfGroupedAndPlainOperations) {
  const auto [group, found] = GroupRow(0);
  ASSERT_TRUE(found);
  EXPECT_EQ(group.ID, 6u);
  const auto [hold, hold_ok] = group.Slots(3);
  EXPECT_TRUE(hold_ok);
  std::array<Slot, 10> want{};
  want[0] = {7, "command"};
  want[9] = {2, "group"};
  EXPECT_EQ(hold, want);
  const auto [escort, escort_ok] = group.Slots(15);
  EXPECT_TRUE(escort_ok);
  std::array<Slot, 10> escort_want{};
  escort_want[0] = {7, "command"};
  escort_want[1] = {2, "group"};
  escort_want[2] = {4, "unit"};
  escort_want[3] = {1, "range"};
  EXPECT_EQ(escort, escort_want);
  EXPECT_EQ(group.Slots(99), (std::pair<std::array<Slot, 10>, bool>{{}, false}));
  EXPECT_EQ(group.Values(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 10, 11, 14, 15, 17, 18}));
  EXPECT_EQ(GroupRow(1).first.Variant(18).first.Word, "editor.second.command.18");
  EXPECT_EQ(GroupRow(0).first.Variant(18).first.Word, "");

  EXPECT_EQ(OpRow(0, false, 7).first.Slots(0), (std::pair<std::array<Slot, 10>, bool>{{}, false}));
  EXPECT_EQ(OpRow(0, false, 4).first.Slots(0), (std::pair<std::array<Slot, 10>, bool>{{}, true}));
  // The teleport variant of the second game's cell descriptor replaces its signature.
  const Op trap = OpRow(1, false, 25).first;
  const auto [tele, tele_ok] = trap.Slots(23);
  ASSERT_TRUE(tele_ok);
  EXPECT_EQ(tele[2], (Slot{5, "entry"}));
  EXPECT_EQ(trap.Variant(23).first.Follows, (std::map<int, int>{{4, 2}}));
  EXPECT_EQ(trap.Slots(0).first[2], (Slot{5, "cell"}));
}

TEST(ScriptCatalogue, ExtendedAndAddressingQueries) {
  EXPECT_EQ(ExtendedOpIndex(false, 2), -1);
  EXPECT_EQ(ExtendedOpIndex(true, 16645), 1);
  EXPECT_EQ(ExtendedOpIndex(false, 16646), 3);
  EXPECT_TRUE(ExtendedRuns(true, 16642));
  EXPECT_FALSE(ExtendedRuns(true, 16645));
  EXPECT_TRUE(AddressesRegister(true, 19));
  EXPECT_TRUE(AddressesRegister(false, 3));
  EXPECT_TRUE(AddressesRegister(false, 8));
  EXPECT_FALSE(AddressesRegister(false, 4));
  EXPECT_TRUE(AddressesGlobal(0, false, 16644));
  EXPECT_TRUE(AddressesGlobal(0, true, 16642));
  EXPECT_FALSE(AddressesGlobal(1, false, 16644));
  EXPECT_FALSE(AddressesGlobal(0, false, 3));
}

}  // namespace
}  // namespace vellmark::scriptprofile
