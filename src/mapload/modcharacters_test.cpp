#include "mapload/modcharacters.h"

#include <gtest/gtest.h>

namespace vellmark::mapload {
namespace {

TEST(ModCharacters, TheLastModThatListsARowNamesIt) {
  const std::vector<ModCharacter> mods = {
      {"first", {"Guard", "Seer"}, "Old Guard"},
      {"second", {"Seer"}, "Oracle"},
      {"third", {}, "Nobody"},
  };
  EXPECT_EQ(CharacterName(mods, "Seer"), "Oracle");
  EXPECT_EQ(CharacterName(mods, "Guard"), "Old Guard");
  EXPECT_FALSE(CharacterName(mods, "Archer"));
  EXPECT_FALSE(CharacterName({}, "Seer"));

  struct Case {
    const char* own;
    const char* row;
    const char* want;
  };
  const Case cases[] = {
      {"Arden", "Seer", "Arden"},  // an own name ignores the mods
      {"", "Seer", "Oracle"},
      {"", "Archer", "fallback"},
      {"", "", "fallback"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownName(mods, c.own, c.row, "fallback"), c.want) << c.own << "/" << c.row;
  }
}

}  // namespace
}  // namespace vellmark::mapload
