#include "mod/spells.h"

#include <gtest/gtest.h>

namespace vellmark::mod {
namespace {

TEST(ModSpellData, GlobalsNameTheSettingsGiven) {
  SpellGlobal g;
  EXPECT_TRUE(g.Globals().empty());
  g.Heal.Set = true;
  g.DurationFactor.Set = true;
  g.BookSize.Set = true;
  g.BookSizeMod = "a mod";  // names the setter, sets nothing
  EXPECT_EQ(g.Globals(), (std::vector<std::string>{"heal_mul", "duration_factor", "book_size"}));
}

}  // namespace
}  // namespace vellmark::mod
