#include "base/edition.h"

#include <gtest/gtest.h>

namespace vellmark::base {
namespace {

TEST(Game, AnythingButKes2IsTheFirstGame) {
  struct Case {
    const char* id;
    const char* record;
    bool known;
    const char* normal;
  } cases[] = {
      {"", "kes1", true, "kes1"},      {"kes1", "kes1", true, "kes1"},
      {"kes2", "kes2", true, "kes2"},  {"kes3", "kes1", false, "kes3"},
      {"KES2", "kes1", false, "KES2"},
  };
  for (const Case& c : cases) {
    Game g(c.id);
    EXPECT_EQ(g.Edition().Game, c.record) << c.id;
    EXPECT_EQ(g.Known(), c.known) << c.id;
    EXPECT_EQ(g.Normal(), c.normal) << c.id;
  }
  EXPECT_TRUE(SameGame("", "kes1"));
  EXPECT_TRUE(SameGame("kes2", "kes2"));
  EXPECT_FALSE(SameGame("kes1", "kes2"));
  EXPECT_FALSE(SameGame("", "kes2"));

  EXPECT_EQ(SlotWords(), (std::array<std::string, 2>{"kes1", "kes2"}));
  EXPECT_EQ(ModFamilyOf(""), "kes1");
  EXPECT_EQ(ModFamilyOf("kes2"), "kes2");
}

TEST(Edition, PartyQueries) {
  const Edition& first = Game("kes1").Edition();
  const Edition& second = Game("kes2").Edition();

  EXPECT_TRUE(first.TavernType(1));
  EXPECT_TRUE(first.TavernType(15));
  EXPECT_FALSE(first.TavernType(16));
  EXPECT_FALSE(first.TavernType(0));
  for (int t = -1; t <= 20; ++t) EXPECT_FALSE(second.TavernType(t)) << t;
  EXPECT_TRUE(first.TavernUnit(2));
  EXPECT_FALSE(first.TavernUnit(3));
  EXPECT_FALSE(second.TavernUnit(1));
  EXPECT_TRUE(second.ComposedCompanion(24));
  EXPECT_FALSE(second.ComposedCompanion(25));

  // The first of several rows of one identity decides.
  EXPECT_EQ(second.JoinFailure(21), 2);
  EXPECT_EQ(second.JoinFailure(22), 3);
  EXPECT_EQ(second.JoinFailure(23), 4);
  EXPECT_EQ(second.JoinFailure(24), 0);
  EXPECT_EQ(first.JoinFailure(22), 0);

  EXPECT_FALSE(second.PartyIdentity(21));  // its only row has no server identity
  auto p22 = second.PartyIdentity(22);
  ASSERT_TRUE(p22);
  EXPECT_EQ(p22->ServerID, 10220);
  EXPECT_EQ(p22->TalkTopic, 30);
  EXPECT_EQ(p22->Trigger, 3);
  auto p23 = second.PartyIdentity(23);
  ASSERT_TRUE(p23);
  EXPECT_EQ(p23->BankSlot, 773);
  EXPECT_FALSE(first.PartyIdentity(22));
  ASSERT_EQ(second.JoinRows().size(), 6u);
  EXPECT_EQ(second.JoinRows()[5].TalkTopic, 49);

  EXPECT_TRUE(first.HasRegistry());
  EXPECT_FALSE(second.HasRegistry());
  EXPECT_TRUE(first.ArmourCastPoints());
  EXPECT_FALSE(second.ArmourCastPoints());
}

TEST(Edition, TextCodePageHooks) {
  EXPECT_EQ(Edition::WindowsText(866, 1251), 1251);
  EXPECT_EQ(Edition::WindowsText(866, 0), 866);
  EXPECT_EQ(Edition::FontText(866, 1251), 866);
  // The records pick the hook: the first game reads its texts in the DOS page.
  ASSERT_NE(Game("kes1").Edition().TextCodePage, nullptr);
  ASSERT_NE(Game("kes2").Edition().TextCodePage, nullptr);
  EXPECT_EQ(Game("kes1").Edition().TextCodePage(866, 1251), 866);
  EXPECT_EQ(Game("kes2").Edition().TextCodePage(866, 1251), 1251);
  EXPECT_EQ(Game("kes2").Edition().TextCodePage(0, 0), 0);
}

TEST(Edition, CutscenesAndStartupMovies) {
  const Edition& first = Game("").Edition();
  const Edition& second = Game("kes2").Edition();

  ASSERT_EQ(first.StartupCutscenes.size(), 102u);
  ASSERT_EQ(second.StartupCutscenes.size(), 101u);
  EXPECT_EQ(first.StartupCutscenes[2], "logos/qy.smk");
  EXPECT_EQ(first.StartupCutscenes[3], "intro/01.smk");
  EXPECT_EQ(second.StartupCutscenes[0], "logos/publisher.smk");
  EXPECT_EQ(second.StartupCutscenes[2], "intro/01.smk");
  EXPECT_EQ(second.StartupCutscenes[11], "intro/10.smk");
  EXPECT_EQ(first.StartupCutscenes.back(), "intro/99.smk");
  EXPECT_EQ(second.StartupCutscenes.back(), "intro/99.smk");

  EXPECT_EQ(first.Cutscenes.at("video8"),
            (CutsceneArchive{"Vorlen/video8.res", "video8", "video4"}));
  EXPECT_EQ(first.DefaultCutscenes, "");
  EXPECT_EQ(second.Cutscenes.at(second.DefaultCutscenes),
            (CutsceneArchive{"video.res", "video", ""}));
  EXPECT_EQ(second.Cutscenes.at("video8").Path, "video.res");
}

}  // namespace
}  // namespace vellmark::base
