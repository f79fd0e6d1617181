#include "data/spellcatalogue.h"

#include <gtest/gtest.h>

#include "data/spellpresentation.h"

namespace vellmark::data {
namespace {

TEST(SpellCatalogue, NumbersByNameInBothGames) {
  EXPECT_EQ(SpellNumber(0, "Fire Ball"), 2);
  EXPECT_EQ(SpellNumber(1, "Ice Missile"), 5);
  EXPECT_EQ(SpellNumber(0, "Ice Missile"), std::nullopt);
  EXPECT_EQ(SpellNumber(1, "Slow"), 29);
  EXPECT_EQ(SpellNumber(0, "fire ball"), std::nullopt);  // names match exactly
  EXPECT_EQ(SpellNumber(2, "Fire_Ball"), std::nullopt);
}

TEST(SpellCatalogue, ProfilesAndBookRows) {
  const SpellGameProfile first = GameProfile(0);
  const SpellGameProfile second = GameProfile(1);
  EXPECT_EQ(first.Spells.size(), 28u);
  EXPECT_EQ(second.Spells.size(), 29u);
  EXPECT_EQ(first.Positions, 24);
  EXPECT_EQ(second.Positions, 24);
  EXPECT_EQ(SpellBookPositions(), 24);
  EXPECT_TRUE(GameProfile(7).Spells.empty());
  EXPECT_EQ(GameProfile(7).Positions, 0);

  EXPECT_EQ(second.Spells[4].Arm, kArmNone);     // Ice_Missile
  EXPECT_EQ(second.Spells[24].Arm, kArmSummon);  // Summon
  EXPECT_EQ(first.Spells[27], (GameSpell{"Slow", 0, false, false, 28}));

  const auto rows = SpellBookRows(1);
  ASSERT_EQ(rows.size(), 24u);
  EXPECT_EQ(rows[4], 24);  // position 5 holds Heal
  EXPECT_EQ(rows[0], 1);
  EXPECT_EQ(rows[23], 16);  // Diamond_Dust
  // Every position of both books holds exactly the spell whose slot it is.
  for (SpellGame g : {0, 1}) {
    const auto p = GameProfile(g);
    const auto book = SpellBookRows(g);
    for (std::size_t pos = 0; pos < book.size(); ++pos) {
      ASSERT_NE(book[pos], 0) << int(g) << " " << pos;
      EXPECT_EQ(p.Spells[book[pos] - 1u].Slot, pos + 1);
    }
  }
  EXPECT_TRUE(SpellBookRows(3).empty());
}

std::optional<SpellEditError> editError(const Result<SpellGameProfile>& r) {
  if (r.has_value()) return std::nullopt;
  const auto* e = r.error().as<SpellEditError>();
  EXPECT_NE(e, nullptr);
  if (e == nullptr) return std::nullopt;
  EXPECT_EQ(r.error().message(), e->Msg);
  return *e;
}

TEST(SpellCatalogue, ShrunkBookDropsLateSpells) {
  const SpellGameProfile first = GameProfile(0);
  auto small = first.Edited(20, {});
  ASSERT_TRUE(small.has_value()) << small.error().message();
  EXPECT_EQ(small->Positions, 20);
  for (const char* name : {"Shield", "Wall_of_Earth", "Stone_Curse", "Meteor_Storm"}) {
    const GameSpell& s = small->Spells[static_cast<std::size_t>(*SpellNumber(0, name) - 1)];
    EXPECT_EQ(s.Slot, 0) << name;
    EXPECT_FALSE(s.Book) << name;
    EXPECT_FALSE(s.Scroll) << name;
  }
  const GameSpell& kept = small->Spells[21];  // Protection_from_Earth, slot 20
  EXPECT_EQ(kept.Slot, 20);
  EXPECT_TRUE(kept.Scroll);

  auto size_zero = first.Edited(0, {});
  ASSERT_TRUE(size_zero.has_value());
  EXPECT_EQ(*size_zero, first);
}

TEST(SpellCatalogue, ModBookEdit) {
  // A mod turns Fire_Ball off, puts Drain_Life where Fire_Ball stood and keeps Heal on.
  auto edited = GameProfile(0).Edited(0, {{.Name = "Fire Ball", .Off = true},
                                          {.Name = "Drain Life", .Position = 2},
                                          {.Name = "Heal", .On = true}});
  ASSERT_TRUE(edited.has_value()) << edited.error().message();
  EXPECT_EQ(edited->Positions, 24);
  EXPECT_EQ(edited->Spells[1], (GameSpell{"Fire_Ball", 0, false, false, 2}));
  EXPECT_EQ(edited->Spells[10].Slot, 2);
  EXPECT_EQ(edited->Spells[5].Slot, 13);
}

TEST(SpellCatalogue, RefusedEditsNameTheEditAtFault) {
  struct Case {
    int book_size;
    std::vector<SpellEdit> edits;
    int edit;
    const char* msg;
  };
  const Case cases[] = {
      {25, {}, -1, "book_size is 25, outside 1..24"},
      {-1, {}, -1, "book_size is -1, outside 1..24"},
      {0, {{.Name = "Fire Wall"}}, 0, "Fire Wall is not a spell of this game's catalog"},
      {0,
       {{.Name = "Heal"}, {.Name = "Bless", .Off = true, .Position = 3}},
       1,
       "Bless is off, so book_position does not apply to it"},
      {0,
       {{.Name = "Bless", .Off = true}, {.Name = "Bless", .Position = 3}},
       1,
       "Bless is off, so book_position does not apply to it"},
      {0,
       {{.Name = "Bless", .Position = 3}, {.Name = "Bless", .On = true}},
       1,
       "Bless is off, so book_position does not apply to it"},
      {20, {{.Name = "Haste", .Position = 21}}, 0, "book_position of Haste is 21, outside 1..20"},
      {0, {{.Name = "Haste", .Position = -2}}, 0, "book_position of Haste is -2, outside 1..24"},
      {0,
       {{.Name = "Bless"}, {.Name = "Curse", .On = true}},
       1,
       "Curse has no place in this game's book, so it is on only with a book_position"},
      {20,
       {{.Name = "Shield", .On = true}},
       0,
       "Shield is on, but its book position 24 is past book_size 20"},
      // The walk meets Drain_Life (spell 11) before Bless (spell 23), which keeps slot 6.
      {0,
       {{.Name = "Heal"}, {.Name = "Drain_Life", .Position = 6}},
       1,
       "book_position 6 holds both Drain_Life and Bless"},
      // Here the spell met second was placed by no edit: the earlier one's edit is named.
      {0,
       {{.Name = "Fire Arrow", .Position = 13}},
       0,
       "book_position 13 holds both Fire_Arrow and Heal"},
  };
  for (const Case& c : cases) {
    const auto r = GameProfile(0).Edited(c.book_size, c.edits);
    const auto e = editError(r);
    ASSERT_TRUE(e.has_value()) << c.msg;
    EXPECT_EQ(e->Edit, c.edit) << c.msg;
    EXPECT_EQ(e->Msg, c.msg);
  }
}

TEST(SpellCatalogue, EditsOfTheSecondGame) {
  // Curse has no slot in the second game either; a position gives it one.
  auto r = GameProfile(1).Edited(0, {{.Name = "Curse", .On = true, .Position = 9},
                                     {.Name = "Protection from Air", .Off = true}});
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(r->Spells[27].Slot, 9);
  EXPECT_EQ(r->Spells[12].Slot, 0);
  auto clash = GameProfile(1).Edited(0, {{.Name = "Curse", .Position = 9}});
  const auto e = editError(clash);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->Msg, "book_position 9 holds both Protection_from_Air and Curse");
  EXPECT_EQ(e->Edit, 0);
}

TEST(SpellPresentations, FilledFromTheCatalogues) {
  const SpellPresentation* first = SpellPresentationFor("kes1");
  const SpellPresentation* second = SpellPresentationFor("kes2");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->Game, 0);
  EXPECT_EQ(second->Game, 1);
  EXPECT_EQ(first->LastSoundRow, 28);
  EXPECT_EQ(first->NamedRows, 28);
  EXPECT_EQ(second->LastSoundRow, 29);
  EXPECT_EQ(second->NamedRows, 29);
  for (const SpellPresentation* p : {first, second}) {
    ASSERT_EQ(p->BurstLight.size(), 11u);
    EXPECT_EQ(p->BurstLight.front(), (LightStep{1, 16}));
    EXPECT_EQ(p->BurstLight[9], (LightStep{3, 46}));
    EXPECT_EQ(p->BurstLight[10], (LightStep{3, 46}));
  }
  EXPECT_EQ(first->BookRows, SpellBookRows(0));
  EXPECT_EQ(second->BookRows, SpellBookRows(1));
  EXPECT_EQ(second->BookRows[4], 24);
  EXPECT_EQ(SpellPresentationFor("KES1"), nullptr);
  EXPECT_EQ(SpellPresentationFor("kes3"), nullptr);
  EXPECT_EQ(SpellPresentationFor("kes1"), first);  // the same record every time
}

}  // namespace
}  // namespace vellmark::data
