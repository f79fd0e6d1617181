#include "game/bodylist.h"

#include <gtest/gtest.h>

#include "gofmt/gofmt.h"
#include "testkit/allocations.h"
#include "testkit/mem_source.h"
#include "testkit/res_builder.h"

namespace vellmark::game {
namespace {

using testkit::MemSource;

std::vector<std::uint8_t> bytes(std::string_view s) {
  return testkit::bytesOf(s);
}

TEST(BodyList, ReadsTheInstallListAndTheModsChoices) {
  for (const char* text : {"unarmed\r\nswordsman\r\n\r\nmage\n", "unarmed\nswordsman\n\nmage"}) {
    MemSource src;
    src.put(std::string(kBodyListText), std::string_view(text));
    auto [list, found] = ReadBodyList(&src);
    EXPECT_TRUE(found);
    ASSERT_EQ(list.Len(), 4) << text;
    EXPECT_EQ(list.Entry(1), "swordsman");
    EXPECT_EQ(list.Entry(2), "");
    EXPECT_EQ(list.Entry(3), "mage");
  }

  MemSource src;
  src.put(std::string(kBodyListText), std::string_view("unarmed\nswordsman\n"));
  src.put(std::string(kBodyChoiceFile), std::string_view("row 7 2\nweapon 3 glaive\n"));
  auto [list, found] = ReadBodyList(&src);
  ASSERT_TRUE(found);
  EXPECT_EQ(list.Len(), 2);
  EXPECT_EQ(list.AddedRows(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{7, 2}}));
  EXPECT_EQ(list.WeaponBody(3), "glaive");

  // An empty install list still counts; no list or no source is not found.
  MemSource empty;
  empty.put(std::string(kBodyListText), std::string_view(""));
  EXPECT_TRUE(ReadBodyList(&empty).second);
  EXPECT_EQ(ReadBodyList(&empty).first.Len(), 0);
  MemSource none;
  EXPECT_FALSE(ReadBodyList(&none).second);
  EXPECT_FALSE(ReadBodyList(nullptr).second);
}

TEST(BodyList, ChoiceRecords) {
  const data::BodyList base(std::vector<data::HeroBody>{"unarmed"});
  const data::BodyList out =
      applyBodyChoice(base, bytes("row 9 1\n"
                                  "row x 1\n"    // not a number
                                  "row 4 +\n"    // not a number
                                  "row 5 2 3\n"  // four fields
                                  "weapon 2 glaive\n"
                                  "weapon two glaive\n"  // not a number
                                  "weapon 2 halberd\n"   // a later record replaces an earlier one
                                  "  body   knight \t 1 \r\n"
                                  "body squire 0\n"
                                  "body page 1 extra\n"
                                  "bare knight 0\n"  // the third field is not looked at
                                  "cloak knight 1\n"
                                  "row -3 +4\n"
                                  "\n"));
  EXPECT_EQ(out.AddedRows(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{-3, 4}, {9, 1}}));
  EXPECT_EQ(out.WeaponRows(), (std::vector<std::int32_t>{2}));
  EXPECT_EQ(out.WeaponBody(2), "halberd");
  EXPECT_EQ(out.ModBodies(), (std::vector<data::HeroBody>{"knight", "squire"}));
  EXPECT_TRUE(out.ModBodyOf("knight")->WeaponLast);
  EXPECT_FALSE(out.ModBodyOf("squire")->WeaponLast);
  EXPECT_EQ(out.ShieldlessBodies(), (std::vector<data::HeroBody>{"knight"}));
  // The given list is left as it was.
  EXPECT_TRUE(base.AddedRows().empty());
  EXPECT_TRUE(base.ModBodies().empty());

  // Over a list that has choices already, the file's records join them and win on a clash.
  const data::BodyList chosen = base.WithWeaponBody(2, "spear")
                                    .WithWeaponBody(7, "axe")
                                    .WithAddedRow(9, 3)
                                    .WithoutShieldForm("pike");
  const data::BodyList merged = applyBodyChoice(chosen, bytes("weapon 2 glaive\nrow 4 1\n"));
  EXPECT_EQ(merged.WeaponRows(), (std::vector<std::int32_t>{2, 7}));
  EXPECT_EQ(merged.WeaponBody(2), "glaive");
  EXPECT_EQ(merged.WeaponBody(7), "axe");
  EXPECT_EQ(merged.AddedRows(),
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{4, 1}, {9, 3}}));
  EXPECT_EQ(merged.ShieldlessBodies(), (std::vector<data::HeroBody>{"pike"}));
  EXPECT_EQ(chosen.WeaponBody(2), "spear");
  EXPECT_EQ(chosen.AddedRows(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{9, 3}}));
}

// A choice file of n records of each kind, every key distinct.
std::vector<std::uint8_t> bodyChoiceFileOf(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    text +=
        gofmt::sprintf("row %d %d\nweapon %d w%d\nbody b%d 1\nbare b%d 1\n", i, i % 7, i, i, i, i);
  }
  return bytes(text);
}

// A file eight times as long costs about eight times as much, not sixty-four.
TEST(BodyList, ChoiceFileCostGrowsWithItsLength) {
  if (!testkit::AllocationWatch::Available()) {
    GTEST_SKIP() << "allocations are watched in the sanitizer build";
  }
  const data::BodyList base(std::vector<data::HeroBody>{"unarmed", "swordsman"});
  auto allocationsFor = [&](int n) {
    const std::vector<std::uint8_t> file = bodyChoiceFileOf(n);
    std::size_t count = 0;
    data::BodyList out;
    {
      testkit::AllocationWatch watch;
      out = applyBodyChoice(base, file);
      count = watch.Count();
    }
    EXPECT_EQ(out.WeaponRows().size(), static_cast<std::size_t>(n));
    EXPECT_EQ(out.ShieldlessBodies().size(), static_cast<std::size_t>(n));
    return count;
  };
  const std::size_t small = allocationsFor(300);
  const std::size_t large = allocationsFor(2400);
  EXPECT_LT(large, small * 12) << small << " allocations for 300 records, " << large << " for 2400";
}

TEST(BodyList, EncodedChoicesReadBackTheSame) {
  const data::BodyList list = data::BodyList(std::vector<data::HeroBody>{"unarmed", "mage"})
                                  .WithAddedRow(12, 2)
                                  .WithAddedRow(3, 1)
                                  .WithWeaponBody(5, "zweihander")
                                  .WithWeaponBody(1, "flail")
                                  .WithModBody("zweihander", data::ModBody{.WeaponLast = true})
                                  .WithModBody("flail", data::ModBody{})
                                  .WithoutShieldForm("zweihander")
                                  .WithoutShieldForm("flail");
  const std::vector<std::uint8_t> file = encodeBodyChoice(list);
  EXPECT_EQ(std::string(file.begin(), file.end()),
            "row 3 1\nrow 12 2\n"
            "weapon 1 flail\nweapon 5 zweihander\n"
            "body flail 0\nbody zweihander 1\n"
            "bare flail 1\nbare zweihander 1\n");
  const data::BodyList back = applyBodyChoice(data::BodyList{}, file);
  EXPECT_EQ(back.AddedRows(), list.AddedRows());
  EXPECT_EQ(back.WeaponRows(), list.WeaponRows());
  EXPECT_EQ(back.WeaponBody(5), list.WeaponBody(5));
  EXPECT_EQ(back.ModBodies(), list.ModBodies());
  EXPECT_EQ(back.ModBodyOf("zweihander"), list.ModBodyOf("zweihander"));
  EXPECT_EQ(back.ShieldlessBodies(), list.ShieldlessBodies());
  EXPECT_TRUE(encodeBodyChoice(data::BodyList{}).empty());
}

}  // namespace
}  // namespace vellmark::game
