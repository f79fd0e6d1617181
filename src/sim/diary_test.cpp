#include "sim/diary.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sim/world.h"

namespace vellmark::sim {
namespace {

SavedDiary playerDiaryWith(std::vector<SavedDiaryEntry> entries, std::int64_t length = 200) {
  return SavedDiary{SavedDiaryOwner{true, 0, 0}, length, std::move(entries)};
}

// A world of the given game with a human hero of player 1 (ID 1) and a monster of player 2
// (ID 2, map unit 7) whose kind is row 70.
World diaryWorld(std::uint8_t game) {
  World w;
  w.game = newGameProfile(game);
  Entity hero;
  hero.ID = 1;
  hero.Owner = 1;
  hero.TypeID = 40;
  hero.HP = hero.MaxHP = 10;
  Entity monster;
  monster.ID = 2;
  monster.Owner = 2;
  monster.TypeID = 70;
  monster.MapUnitID = 7;
  monster.HP = monster.MaxHP = 10;
  w.entities = {hero, monster};
  SetDiaryUnits(w, 200, DiaryUnits{{7, DiaryUnit{70, 2, 0, false}}});
  return w;
}

Entity killedBy(const World& w, EntityID killer) {
  Entity victim = w.entities[1];
  victim.HP = -5;
  victim.HasKillCredit = true;
  victim.KillCreditSource = killer;
  return victim;
}

TEST(DiaryTest, KnowledgeLevelFollowsTheKillCount) {
  World w = diaryWorld(0);
  EXPECT_EQ(KnowledgeLevel(w, w.entities[1]), 0) << "no player diary";
  EXPECT_EQ(KnowledgeLevel(w, w.entities[0]), 7) << "player 1's own unit";
  const std::pair<std::uint32_t, int> cases[] = {{0, 0}, {1, 0}, {2, 1},  {3, 1},
                                                  {13, 6}, {14, 7}, {15, 7}, {16, 7}, {99, 7}};
  for (auto [kills, level] : cases) {
    w.savedDiaries = {playerDiaryWith({{70, kills, 1000}})};
    EXPECT_EQ(KnowledgeLevel(w, w.entities[1]), level) << kills;
  }
  // A diary of another owner is not the player's.
  w.savedDiaries = {SavedDiary{SavedDiaryOwner{false, 0, 3}, 200, {{70, 10, 1000}}}};
  EXPECT_EQ(KnowledgeLevel(w, w.entities[1]), 0);
}

TEST(DiaryTest, KnowledgeLevelKindRulesOfEachGame) {
  struct Case {
    const char* name;
    std::uint8_t game;
    std::int32_t type;
    DiaryUnit kind;
    bool bound;  // a game-form binding of token row 0x146 (row 0x46 = 70), face 2
    int level;
  };
  const Case cases[] = {
      {"first game, valid kind", 0, 70, {70, 2, 0, false}, false, 2},
      {"first game, type below 64", 0, 63, {70, 2, 0, false}, false, 0},
      {"first game, type above 80", 0, 81, {70, 2, 0, false}, false, 0},
      {"first game, face 0", 0, 70, {70, 0, 0, false}, false, 0},
      {"first game, face 5", 0, 70, {70, 5, 0, false}, false, 0},
      {"first game, row below 64", 0, 70, {63, 2, 0, false}, false, 0},
      {"first game, folded to its first row", 0, 70, {10, 2, 70, false}, false, 2},
      {"first game, row 256 and up is not found", 0, 70, {256 + 70, 2, 0, false}, false, 0},
      {"first game, binding's low byte", 0, 70, {1, 0, 0, true}, true, 2},
      {"second game, any type", 1, 5, {70, 0, 0, false}, false, 2},
      {"second game, no server key", 1, 5, {70, 0, 0, true}, false, 0},
      {"second game, binding always valid", 1, 5, {1, 0, 0, true}, true, 2},
  };
  for (const Case& c : cases) {
    World w = diaryWorld(c.game);
    w.diary.units = DiaryUnits{{7, c.kind}};
    Entity& m = w.entities[1];
    m.TypeID = c.type;
    if (c.bound) {
      m.SourceBinding.Class = 1;
      m.SourceBinding.TokenRow = 0x146;
      m.SourceBinding.Face = 2;
    }
    w.savedDiaries = {playerDiaryWith({{70, 5, 1000}})};
    EXPECT_EQ(KnowledgeLevel(w, m), c.level) << c.name;
  }
}

TEST(DiaryTest, KillsCountUpToTheCap) {
  for (std::uint8_t game : {0, 1}) {
    World w = diaryWorld(game);
    Entity victim = killedBy(w, 1);
    for (int i = 0; i < 30; ++i) recordDiaryKill(w, victim);
    ASSERT_EQ(w.savedDiaries.size(), 1u);
    const SavedDiary& d = w.savedDiaries[0];
    EXPECT_TRUE(d.Owner.Player);
    EXPECT_EQ(d.Length, 200);
    ASSERT_EQ(d.Entries.size(), 1u);
    EXPECT_EQ(d.Entries[0].Index, 70);
    EXPECT_EQ(d.Entries[0].Count, game == 1 ? 14u : 17u) << int(game);
    EXPECT_EQ(d.Entries[0].Remaining, 994);
  }
  // Remaining stops at 0.
  World w = diaryWorld(1);
  w.savedDiaries = {playerDiaryWith({{70, 14, 1}})};
  addDiaryKill(w, 70);
  addDiaryKill(w, 70);
  EXPECT_EQ(w.savedDiaries[0].Entries[0].Remaining, 0);
  EXPECT_EQ(w.savedDiaries[0].Entries[0].Count, 14u);
}

TEST(DiaryTest, AddDiaryKillKeepsEntriesSortedAndRespectsLength) {
  World w = diaryWorld(0);
  w.savedDiaries = {SavedDiary{SavedDiaryOwner{false, 0, 4}, 200, {}},
                    playerDiaryWith({{10, 1, 1023}, {90, 1, 1023}}, 80)};
  addDiaryKill(w, 50);
  addDiaryKill(w, 5);
  addDiaryKill(w, 80);  // at the diary's length: nothing
  addDiaryKill(w, 90);  // past it: nothing, the entry stays
  EXPECT_TRUE(w.savedDiaries[0].Entries.empty()) << "only the player diary counts";
  const std::vector<SavedDiaryEntry> want = {
      {5, 1, 1023}, {10, 1, 1023}, {50, 1, 1023}, {90, 1, 1023}};
  EXPECT_EQ(w.savedDiaries[1].Entries, want);
}

TEST(DiaryTest, KillsThatRecordNothing) {
  struct Case {
    const char* name;
    std::uint8_t game;
    std::function<void(World&, Entity&)> change;
  };
  const Case cases[] = {
      {"dead killer", 0, [](World& w, Entity&) { w.entities[0].HP = -5; }},
      {"killer not of a human kind", 0, [](World& w, Entity&) { w.entities[0].TypeID = 64; }},
      {"killer type below the humans", 0, [](World& w, Entity&) { w.entities[0].TypeID = 32; }},
      {"killer of player 2", 0, [](World& w, Entity&) { w.entities[0].Owner = 2; }},
      {"no kill credit", 0, [](World&, Entity& v) { v.HasKillCredit = false; }},
      {"credit to an unknown unit", 0, [](World&, Entity& v) { v.KillCreditSource = 9; }},
      {"recording off", 0, [](World& w, Entity&) { w.diary.rows = 0; }},
      {"kind row at the row count", 0, [](World& w, Entity&) { w.diary.rows = 70; }},
      {"unknown map unit", 0, [](World&, Entity& v) { v.MapUnitID = 8; }},
      {"first game, humanoid above row 63", 0, [](World&, Entity& v) { v.Humanoid = true; }},
      {"second game, no server key", 1,
       [](World& w, Entity&) { (*w.diary.units)[7].NoServerKey = true; }},
  };
  for (const Case& c : cases) {
    World w = diaryWorld(c.game);
    Entity victim = killedBy(w, 1);
    c.change(w, victim);
    recordDiaryKill(w, victim);
    EXPECT_TRUE(w.savedDiaries.empty()) << c.name;
  }
  // The same kills that do count, for contrast: a humanoid in the second game, and a first-game
  // humanoid whose row is 63 or below.
  World w = diaryWorld(1);
  Entity victim = killedBy(w, 1);
  victim.Humanoid = true;
  recordDiaryKill(w, victim);
  EXPECT_EQ(w.savedDiaries.size(), 1u);
  World first = diaryWorld(0);
  (*first.diary.units)[7].Row = 63;
  victim = killedBy(first, 1);
  victim.Humanoid = true;
  recordDiaryKill(first, victim);
  ASSERT_EQ(first.savedDiaries.size(), 1u);
  EXPECT_EQ(diaryCount(first.savedDiaries[0], 63), 1u);
}

TEST(DiaryTest, FoldingMergesLookAlikes) {
  World w = diaryWorld(0);
  std::vector<SavedDiaryEntry> entries = {
      {5, 3, 1021}, {7, 2, 1024}, {9, 4, 1020}, {12, 1, 1023}};
  EXPECT_EQ(foldDiaryEntries(w, entries), entries) << "no fold map";
  SetDiaryFold(w, DiaryFold{{5, 5}, {9, 5}, {30, 2}});
  const std::vector<SavedDiaryEntry> want = {{5, 7, 1017}, {7, 2, 1024}, {12, 1, 1023}};
  EXPECT_EQ(foldDiaryEntries(w, entries), want);
  // A mapped entry folds into a target that has no entry of its own; the result is sorted.
  SetDiaryFold(w, DiaryFold{{12, 1}});
  const std::vector<SavedDiaryEntry> moved = {{1, 1, 1023}, {5, 3, 1021}, {7, 2, 1024},
                                              {9, 4, 1020}};
  EXPECT_EQ(foldDiaryEntries(w, entries), moved);
  // Counts fold up to the cap, spent kills past 1024 leave nothing remaining.
  SetDiaryFold(w, DiaryFold{{1, 2}, {3, 2}});
  const std::vector<SavedDiaryEntry> heavy = {{1, 12, 400}, {3, 9, 300}};
  const std::vector<SavedDiaryEntry> capped = {{2, 17, 0}};
  EXPECT_EQ(foldDiaryEntries(w, heavy), capped);
}

TEST(DiaryTest, FoldDiaryLooksFoldsEveryDiary) {
  World w = diaryWorld(1);
  std::vector<SavedDiary> list = {playerDiaryWith({{5, 3, 1021}, {9, 4, 1020}}),
                                  SavedDiary{SavedDiaryOwner{false, 12, 0}, 50, {{9, 1, 1023}}}};
  EXPECT_EQ(FoldDiaryLooks(w, list), list);
  SetDiaryFold(w, DiaryFold{{9, 5}});
  auto folded = FoldDiaryLooks(w, list);
  EXPECT_EQ(folded[0].Entries, (std::vector<SavedDiaryEntry>{{5, 7, 1017}}));
  EXPECT_EQ(folded[1].Entries, (std::vector<SavedDiaryEntry>{{5, 1, 1023}}));
  EXPECT_EQ(folded[1].Owner, list[1].Owner);
}

TEST(DiaryTest, ImportDropsUntouchedPlayerDiariesAndFolds) {
  World w = diaryWorld(1);
  SetDiaryFold(w, DiaryFold{{9, 5}});
  std::vector<SavedDiary> list = {
      SavedDiary{SavedDiaryOwner{false, 0, 3}, 200, {}},   // dropped
      SavedDiary{SavedDiaryOwner{false, 0, 4}, 150, {}},   // other length: kept
      SavedDiary{SavedDiaryOwner{false, 0, 5}, 200, {{9, 1, 1023}}},  // entries: kept, folded
      SavedDiary{SavedDiaryOwner{false, 21, 0}, 200, {}},  // an actor's: kept
      playerDiaryWith({}, 200),                            // the player's: kept
  };
  ASSERT_TRUE(ImportOriginalDiaries(w, list));
  auto got = SavedDiaries(w);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].Owner.PlayerID, 4u);
  EXPECT_EQ(got[1].Entries, (std::vector<SavedDiaryEntry>{{5, 1, 1023}}));
  EXPECT_EQ(got[2].Owner.Actor, 21u);
  EXPECT_TRUE(got[3].Owner.Player);
}

TEST(DiaryTest, ImportRefusals) {
  const SavedDiaryOwner player{true, 0, 0};
  struct Case {
    std::vector<SavedDiary> list;
    std::string text;
  };
  const Case cases[] = {
      {{{player, 10, {}}, {player, 10, {}}}, "sim: carried diaries have two Player owners"},
      {{{SavedDiaryOwner{true, 4, 0}, 10, {}}},
       "sim: carried Player diary carries a nonzero Actor id"},
      {{{SavedDiaryOwner{true, 0, 4}, 10, {}}},
       "sim: carried Player diary carries a nonzero Actor id"},
      {{{SavedDiaryOwner{false, 8, 3}, 10, {}}},
       "sim: carried diary of Player 3 carries a nonzero Actor id"},
      {{{SavedDiaryOwner{false, 0, 3}, 10, {}}, {SavedDiaryOwner{false, 0, 3}, 11, {}}},
       "sim: carried diaries have duplicate owner Player 3"},
      {{{SavedDiaryOwner{false, 12, 0}, 10, {}}, {SavedDiaryOwner{false, 12, 0}, 10, {}}},
       "sim: carried diaries have duplicate owner entity 12"},
      {{{player, 10, {{4, 1, 1023}, {4, 1, 1023}}}},
       "sim: carried diary entries are not in strictly ascending index order (4 after 4)"},
      {{{player, 10, {{6, 1, 1023}, {2, 1, 1023}}}},
       "sim: carried diary entries are not in strictly ascending index order (2 after 6)"},
  };
  for (const Case& c : cases) {
    World w = diaryWorld(0);
    const std::vector<SavedDiary> before = {playerDiaryWith({{70, 2, 1022}})};
    w.savedDiaries = before;
    auto st = ImportOriginalDiaries(w, c.list);
    ASSERT_FALSE(st) << c.text;
    EXPECT_EQ(st.error().message(), c.text);
    EXPECT_EQ(w.savedDiaries, before) << c.text;
  }
}

TEST(DiaryTest, OwnerOrder) {
  const SavedDiaryOwner player{true, 0, 0};
  const SavedDiaryOwner p2{false, 0, 2}, p9{false, 0, 9};
  const SavedDiaryOwner a1{false, 1, 0}, aBig{false, 0x80000000u, 0};
  const SavedDiaryOwner ordered[] = {player, p2, p9, a1, aBig};
  for (std::size_t i = 0; i < std::size(ordered); ++i) {
    for (std::size_t j = 0; j < std::size(ordered); ++j) {
      int want = i < j ? -1 : (i == j ? 0 : 1);
      EXPECT_EQ(CompareSavedDiaryOwners(ordered[i], ordered[j]), want) << i << " " << j;
    }
  }
}

TEST(DiaryTest, UnitsAndFoldCopyBetweenWorlds) {
  World from = diaryWorld(0);
  SetDiaryFold(from, DiaryFold{{9, 5}});
  World to;
  CopyDiaryUnits(to, nullptr);
  EXPECT_EQ(DiaryRows(to), 0);
  CopyDiaryUnits(to, &from);
  EXPECT_EQ(DiaryRows(to), 200);
  EXPECT_EQ(to.diary, from.diary);
  SetDiaryUnits(to, 5, std::nullopt);
  EXPECT_FALSE(to.diary.units.has_value());
  EXPECT_TRUE(from.diary.units.has_value());
}

}  // namespace
}  // namespace vellmark::sim
