#include <gtest/gtest.h>

#include "sim/casting.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

TEST(AttackRangeTest, AnAttackSpellItCanCastSetsTheRange) {
  const SpellRule bolt{
      .ID = 1, .ManaCost = 3, .School = 2, .MaxRange = 5, .TargetsUnit = true, .Damaging = true};
  const SpellRule heal{.ID = 6, .ManaCost = 3, .MaxRange = 5, .Restorative = true};
  Entity mage = testkit::simUnit(1, 4, 4);
  mage.Reach = 2;
  mage.AutoSpell = 1;
  mage.KnownSpells = (1U << 1) | (1U << 6);
  mage.Mana = 10;
  mage.MaxMana = 10;
  mage.Skill[2] = 40;
  mage.Mind = 20;  // power 30: range 5 + 1
  struct Case {
    const char* name;
    void (*change)(Entity&, std::vector<SpellRule>&);
    std::int32_t want;
  };
  const Case cases[] = {
      {"attack spell", [](Entity&, std::vector<SpellRule>&) {}, 6},
      {"no automatic spell", [](Entity& e, std::vector<SpellRule>&) { e.AutoSpell = 0; }, 2},
      {"too little mana", [](Entity& e, std::vector<SpellRule>&) { e.Mana = 2; }, 2},
      {"not known", [](Entity& e, std::vector<SpellRule>&) { e.KnownSpells = 0; }, 2},
      {"closed book", [](Entity& e, std::vector<SpellRule>&) { e.Book.State = 1; }, 2},
      {"a heal has its own automatic place",
       [](Entity& e, std::vector<SpellRule>&) { e.AutoSpell = 6; }, 2},
      {"no table row", [](Entity&, std::vector<SpellRule>& s) { s.erase(s.begin()); }, 2},
      {"the book's own range",
       [](Entity& e, std::vector<SpellRule>&) {
         e.Book.State = 2;
         e.Book.Slots[0] = {.Range = 9, .ManaCost = 3};
       },
       9},
  };
  for (const Case& c : cases) {
    Entity unit = mage;
    std::vector<SpellRule> spells = {bolt, heal};
    c.change(unit, spells);
    World w = testkit::simWorld({unit});
    w.spells = spells;
    auto range = attackRange(w, 0);
    ASSERT_TRUE(range) << c.name;
    EXPECT_EQ(*range, c.want) << c.name;
  }
}

}  // namespace
}  // namespace vellmark::sim
