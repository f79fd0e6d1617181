#include "data/bodies.h"

#include <gtest/gtest.h>

namespace vellmark::data {
namespace {

// The install's text of bodies by weapon row, with the CR LF line ends of its text files.
constexpr std::string_view kBodyText = "unarmed\r\nswordsman\r\naxeman\r\nbowman\r\n\r\nmage\r\n";

Equipment wielding(int row, bool shield = false) {
  Equipment e;
  e.SetCode(1, composeItemCode(0, 1, 0, row));
  if (shield) e.SetCode(2, composeItemCode(0, 2, 0, 1));
  return e;
}

TEST(Bodies, ParsingTheBodyList) {
  const BodyList crlf = ParseBodyList(kBodyText);
  const std::vector<HeroBody> want = {"unarmed", "swordsman", "axeman", "bowman", "", "mage"};
  ASSERT_EQ(crlf.Len(), 6);
  for (int i = 0; i < crlf.Len(); ++i) EXPECT_EQ(crlf.Entry(i), want[i]) << i;
  EXPECT_EQ(crlf.Entry(6), "");
  EXPECT_EQ(crlf.Entry(-1), "");

  const BodyList lf = ParseBodyList("unarmed\nswordsman\naxeman\nbowman\n\nmage");
  ASSERT_EQ(lf.Len(), 6);
  for (int i = 0; i < lf.Len(); ++i) EXPECT_EQ(lf.Entry(i), want[i]) << i;

  const std::string bytes = "a\r\n\r\n\n";
  EXPECT_EQ(ParseBodyList(std::span<const std::uint8_t>(
                              reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
                .Len(),
            3);
  EXPECT_EQ(ParseBodyList("").Len(), 0);
  EXPECT_EQ(ParseBodyList("x\r\r\n").Entry(0), "x\r");  // one carriage return only
}

TEST(Bodies, RowsAndModChanges) {
  const BodyList base = ParseBodyList(kBodyText);
  EXPECT_EQ(base.RowEntry(0), "");
  EXPECT_EQ(base.RowEntry(2), "swordsman");
  EXPECT_EQ(base.RowEntry(7), "");

  const BodyList modded = base.WithAddedRow(40, 3)
                              .WithAddedRow(33, 2)
                              .WithWeaponBody(9, "halberdier")
                              .WithWeaponBody(2, "duelist")
                              .WithModBody("halberdier", {true})
                              .WithModBody("duelist", {false})
                              .WithoutShieldForm("duelist")
                              .WithoutShieldForm("bowman");
  EXPECT_EQ(modded.RowEntry(40), "axeman");
  EXPECT_EQ(modded.WeaponBody(9), "halberdier");
  EXPECT_EQ(modded.ModBodyOf("halberdier"), ModBody{true});
  EXPECT_TRUE(modded.LacksShieldForm("bowman"));
  EXPECT_EQ(modded.WeaponRows(), (std::vector<std::int32_t>{2, 9}));
  EXPECT_EQ(modded.AddedRows(),
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{33, 2}, {40, 3}}));
  EXPECT_EQ(modded.ModBodies(), (std::vector<HeroBody>{"duelist", "halberdier"}));
  EXPECT_EQ(modded.ShieldlessBodies(), (std::vector<HeroBody>{"bowman", "duelist"}));

  // The list a change came from is left as it was.
  EXPECT_EQ(base.RowEntry(40), "");
  EXPECT_EQ(base.WeaponBody(9), std::nullopt);
  EXPECT_EQ(base.ModBodyOf("halberdier"), std::nullopt);
  EXPECT_FALSE(base.LacksShieldForm("bowman"));
  EXPECT_TRUE(base.WeaponRows().empty());
  const BodyList one = base.WithWeaponBody(4, "x");
  const BodyList two = one.WithWeaponBody(5, "y");
  EXPECT_EQ(one.WeaponRows(), (std::vector<std::int32_t>{4}));
  EXPECT_EQ(two.WeaponRows(), (std::vector<std::int32_t>{4, 5}));
}

TEST(Bodies, BodiesOfAnEquipment) {
  const BodyList list = ParseBodyList(kBodyText).WithWeaponBody(3, "berserker").WithAddedRow(20, 4);
  EXPECT_EQ(shippedBodyFor(list, Equipment{}), "unarmed");  // no weapon: row 1
  EXPECT_EQ(shippedBodyFor(list, wielding(3)), "axeman");
  EXPECT_EQ(HeroBodyFor(list, wielding(3)), "berserker");
  EXPECT_EQ(HeroBodyFor(list, wielding(2)), "swordsman");
  EXPECT_EQ(HeroBodyFor(list, wielding(20)), "bowman");
  EXPECT_EQ(shippedBodyFor(list, wielding(5)), std::nullopt);  // an empty line
  EXPECT_EQ(shippedBodyFor(list, wielding(9)), std::nullopt);
  // A mod's body needs a shipped body for the row too.
  EXPECT_EQ(HeroBodyFor(list.WithWeaponBody(9, "ghost"), wielding(9)), std::nullopt);

  EXPECT_EQ(FigureHeldLast(list, wielding(4)), 1);  // bowman
  EXPECT_EQ(FigureHeldLast(list, wielding(2)), 2);
  EXPECT_EQ(FigureHeldLast(list, wielding(9)), 2);
  EXPECT_EQ(FigureHeldLast(list, wielding(3)), 2);  // berserker: neither shipped nor a mod's
  EXPECT_EQ(FigureHeldLast(list.WithModBody("berserker", {true}), wielding(3)), 1);
  // A mod may redefine a shipped body.
  EXPECT_EQ(FigureHeldLast(list.WithModBody("bowman", {false}), wielding(4)), 2);
}

TEST(Bodies, NumbersAndSavedBodies) {
  EXPECT_EQ(BodyNumber("unarmed"), 1);
  EXPECT_EQ(BodyNumber("archer"), 14);
  EXPECT_EQ(BodyNumber("bowman"), 14);
  EXPECT_EQ(BodyNumber("mage_st"), 24);
  EXPECT_EQ(BodyNumber("dragon"), 1);
  EXPECT_TRUE(WeaponLastBody("xbowman"));
  EXPECT_FALSE(WeaponLastBody("axeman"));

  const BodyList shipped = ParseBodyList(kBodyText);
  const BodyList list =
      shipped.WithWeaponBody(1, "monk").WithWeaponBody(2, "duelist").WithWeaponBody(3, "duelist");
  struct Case {
    const BodyList& list;
    const char* body;
    std::int32_t number;
    const char* want;
  };
  const Case cases[] = {
      {shipped, "duelist", 4, "duelist"},   // no mod bodies: as it is
      {list, "swordsman", 3, "swordsman"},  // a shipped body with its own number
      {list, "monk", 23, "mage"},           // row 1 is unarmed, read as a mage's hand
      {list, "monk", 1, "unarmed"},        {list, "monk_", 2, "unarmed_"},
      {list, "duelist", 4, "swordsman_"},  // rows 2 and 3 in order: row 2 matches first
      {list, "duelist", 8, "axeman_"},     {list, "duelist_", 7, "axeman"},
      {list, "duelist", 15, "duelist"},  // no variant has the number
      {list, "stranger", 3, "stranger"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SavedBody(c.list, c.body, c.number), c.want) << c.body << " " << c.number;
  }
}

TEST(Bodies, Figures) {
  EXPECT_TRUE((FigureDir{"fmage"}).Mage());
  EXPECT_TRUE((FigureDir{"fmage"}).Female());
  EXPECT_TRUE((FigureDir{"ffighter"}).Female());
  EXPECT_FALSE((FigureDir{"mfighter"}).Mage());
  EXPECT_FALSE((FigureDir{"mmage"}).Female());
  EXPECT_EQ(ItemFigureBasePath(FigureDir{"mfighter"}, 12), "equipment/mfighter/12.256");

  const BodyList list = ParseBodyList(kBodyText);
  using K = FigureStepKind;
  const auto mage = FigureDrawSteps(FigureDir{"fmage"}, list, wielding(4));
  ASSERT_EQ(mage.size(), 15u);
  EXPECT_EQ(mage.front(), (FigureStep{8, false, K::Paint}));
  EXPECT_EQ(mage[9], (FigureStep{9, false, K::Mask}));
  EXPECT_EQ(mage.back(), (FigureStep{8, true, K::Paint}));

  const auto archer = FigureDrawSteps(FigureDir{"mfighter"}, list, wielding(4));
  const auto swordsman = FigureDrawSteps(FigureDir{"mfighter"}, list, wielding(2));
  ASSERT_EQ(archer.size(), 16u);
  ASSERT_EQ(swordsman.size(), 15u);
  EXPECT_TRUE(std::equal(swordsman.begin(), swordsman.begin() + 14, archer.begin()));
  EXPECT_EQ(archer[0], (FigureStep{12, false, K::Paint}));
  EXPECT_EQ(archer[13], (FigureStep{3, false, K::Skip}));
  EXPECT_EQ(archer[14], (FigureStep{2, false, K::Skip}));
  EXPECT_EQ(archer[15], (FigureStep{1, false, K::Paint}));
  EXPECT_EQ(swordsman[14], (FigureStep{2, false, K::Paint}));
}

}  // namespace
}  // namespace vellmark::data
