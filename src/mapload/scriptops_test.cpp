#include "mapload/scriptops.h"

#include <gtest/gtest.h>

#include "scriptprofile/vocabulary.h"

namespace vellmark::mapload {
namespace {

TEST(ScriptVocabulary, NamesAndOfferedOperations) {
  EXPECT_EQ(ScriptOperationNameIn(0, true, 20), "Unknown operation");
  EXPECT_EQ(ScriptOperationNameIn(0, true, 16641), "Health below (Vellmark)");
  EXPECT_EQ(ScriptOperationNameIn(1, true, 16641), "Unknown operation");
  std::vector<std::uint32_t> ids;
  for (const ScriptOperation& o : ScriptOperationsIn(0, true)) ids.push_back(o.Opcode);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{1,  2,  3,  4,  5,  6,  7,  8,  9,  10,    11,
                                             12, 13, 14, 15, 16, 17, 18, 19, 21, 65538, 16641}));
  EXPECT_EQ(ScriptOperationsIn(1, false).size(), 31u);
  EXPECT_EQ(ScriptOperationsIn(0, false).front(), (ScriptOperation{2, "Send message"}));
  EXPECT_TRUE(ScriptOperationsIn(2, true).empty());
}

TEST(ScriptVocabulary, SignaturesAndTheProgramsOwnOperations) {
  const auto [slots, ok] = ScriptSignatureIn(0, false, 6, 10);
  EXPECT_TRUE(ok);
  EXPECT_EQ(slots[1], (scriptprofile::Slot{4, "unit"}));
  EXPECT_EQ(slots[9], (scriptprofile::Slot{2, "group"}));
  EXPECT_EQ(ScriptSignatureIn(0, false, 99, 0),
            (std::pair<std::array<scriptprofile::Slot, 10>, bool>{{}, false}));

  zmp::Script s;
  s.Conditions = {{.Opcode = 27}};
  EXPECT_FALSE(ScriptVellmarkOnly(s));
  s.Conditions.push_back({.Opcode = 16645});
  EXPECT_TRUE(ScriptVellmarkOnly(s));
  s.Conditions.clear();
  s.Actions = {{.Opcode = 16646}};
  EXPECT_TRUE(ScriptVellmarkOnly(s));
}

TEST(ScriptVocabulary, WordsAndKeys) {
  using namespace scriptprofile;
  EXPECT_EQ(VocabularyOf(0).Undecoded(true), "editor.check.unnamed");
  EXPECT_EQ(VocabularyOf(1).Undecoded(false), "editor.op.undecoded");
  EXPECT_EQ(VocabularyOf(1).TeleportSpell, 23u);
  EXPECT_EQ(VocabularyOf(0).TeleportSpell, 26u);
  EXPECT_EQ(secondWord(true, 16), "editor.second.check.16");
  EXPECT_EQ(secondWord(false, 16), "editor.second.action.16");
  EXPECT_EQ(OpRow(1, true, 16).first.Word, "editor.second.check.16");
  EXPECT_FALSE(worded(std::nullopt, "x.%d").has_value());
  EXPECT_EQ(worded(std::vector<Variant>{{.Value = 4}}, "x.%d")->front().Word, "x.4");
  EXPECT_EQ(LeftKey(0), "left0");
  EXPECT_EQ(GroupKey(2), "group2");
  EXPECT_EQ(CmpKey(1) + RightKey(1) + ActionKey(3) + TextKey(0), "cmp1right1action3text0");
  for (const auto& [key, text] : {std::pair{"text", false},
                                  {"name", true},
                                  {"text007", true},
                                  {"text-1", true},
                                  {"text1a", false},
                                  {"Name", false},
                                  {"text+", false}}) {
    EXPECT_EQ(NodeTextKey(key), text) << key;
  }
}

}  // namespace
}  // namespace vellmark::mapload
