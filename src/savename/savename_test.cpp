#include "savename/savename.h"

#include <gtest/gtest.h>

namespace vellmark::savename {
namespace {

TEST(Savename, KindsAndHiding) {
  struct Case {
    std::string_view name;
    std::string_view kind;  // "" for none
    std::string_view hidden;
  } cases[] = {
      {"SAVE1.SAV", ".sav", "SAVE1"},
      {"Game1.SAV", ".sav", "Game1"},
      {"game.SavX", ".savx", "game.SavX"},
      {"Game1.savx", ".savx", "Game1.savx"},
      {"dir/slot.sav", ".sav", "dir/slot"},
      {"a.sav.bak", "", "a.sav.bak"},
      {"nodot", "", "nodot"},
      {"x.sav/y", "", "x.sav/y"},
      {"x.sav\\y", "", "x.sav\\y"},
      {".sav", ".sav", ""},
      {"a.sa", "", "a.sa"},
      {"a.savxx", "", "a.savxx"},
      {"", "", ""},
      // Unicode folding: U+017F (long s) folds to "s", so this is an original save whose
      // extension is five bytes long.
      {"old.\xC5\xBF"
       "av",
       ".sav", "old"},
  };
  for (const Case& c : cases) {
    auto kind = Of(c.name);
    EXPECT_EQ(kind.value_or(""), c.kind) << c.name;
    EXPECT_EQ(Is(c.name), !c.kind.empty()) << c.name;
    EXPECT_EQ(IsOriginal(c.name), c.kind == ".sav") << c.name;
    EXPECT_EQ(Hide(c.name), c.hidden) << c.name;
  }
  EXPECT_EQ(Extensions()[0], ".sav");
  EXPECT_EQ(Extensions()[1], ".savx");
}

}  // namespace
}  // namespace vellmark::savename
