#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "formats/reg/reg.h"
#include "game/definitions.h"
#include "game/gamefiles.h"
#include "testkit/databin_builder.h"
#include "testkit/npcreg_builder.h"
#include "testkit/table_builder.h"

namespace vellmark::game {
namespace {

using data::NPCFace;

testkit::DataBinRow human(std::string name, int type, int face, int sex, int server) {
  std::vector<std::int32_t> p(26, -1);
  p[16] = type;
  p[17] = face;
  p[18] = sex;
  p[24] = server;
  return {.name = std::move(name), .params = std::move(p)};
}

testkit::DataBinRow unit(std::string name, int type, int face, int speaker,
                         std::size_t cells = 56) {
  std::vector<std::int32_t> p(cells, -1);
  p[29] = type;
  p[30] = face;
  if (cells > 55) p[55] = speaker;
  return {.name = std::move(name), .params = std::move(p)};
}

// A definition table of the game made from a data.bin and an npc.reg; without groups it has
// neither a human nor a unit collection.
std::unique_ptr<data::Table> makeTable(const base::Game& game, testkit::DataBinBuilder bin,
                                       const testkit::NpcReg& npcs, bool groups = true) {
  bin.group(testkit::kSpells).count = 0;
  auto t = std::make_unique<data::Table>();
  auto parsed = parseDefinitionTable(bin.bytes(), game);
  EXPECT_TRUE(parsed) << parsed.error().message();
  if (parsed && groups) t->setData(std::move(*parsed));
  const auto bytes = npcs.bytes();
  auto r = reg::Parse(bytes);
  EXPECT_TRUE(r) << r.error().message();
  if (r) t->NPCCatalog = data::LoadNPCCatalog(&*r);
  readUnder(game, *t);
  return t;
}

// Speaking humans, creatures and catalogue characters whose identities meet in every way the
// face list orders them.
std::unique_ptr<data::Table> speakersTable(const base::Game& game, bool groups = true) {
  testkit::DataBinBuilder bin(filesOf(game).table.ArmorRaw);
  bin.row(testkit::kHumans, human("Guard", 1, 3, 0, 500));
  bin.row(testkit::kHumans, human("Companion", 23, 4, 1, 10220));  // joins as identity 22
  bin.row(testkit::kHumans, human("Hermit", 2, 5, 0, 90));         // in the fallback range
  bin.row(testkit::kHumans, human("Shadowed", 1, 6, 0, 100));      // the catalogue has 100
  bin.row(testkit::kUnits, unit("Wolf", 7, 2, 400));
  bin.row(testkit::kUnits, unit("Troll", 8, 1, 200));  // the catalogue has 200
  bin.row(testkit::kUnits, unit("Bat", 9, 1, 120));    // a fallback face took 120
  bin.row(testkit::kUnits, unit("Ghost", 9, 1, 0));
  bin.row(testkit::kUnits, unit("Shade", 9, 1, -4));
  bin.row(testkit::kUnits, unit("", 9, 1, 401));
  bin.row(testkit::kUnits, unit("Short", 9, 1, 0, 55));
  testkit::NpcReg npcs;
  npcs.npc(100, {.flags = "human", .face = 7});
  npcs.npc(200, {.picture = 5, .portrait_x = 1, .portrait_y = 2});
  return makeTable(game, std::move(bin), npcs, groups);
}

std::set<std::int32_t> keys(const NPCFaces& faces) {
  std::set<std::int32_t> out;
  for (const auto& [id, face] : faces) out.insert(id);
  return out;
}

void expectSameFace(const NPCFace& got, const NPCFace& want, std::int32_t id) {
  SCOPED_TRACE(id);
  EXPECT_EQ(got.Kind, want.Kind);
  EXPECT_EQ(got.Dir, want.Dir);
  EXPECT_EQ(got.Face, want.Face);
  EXPECT_EQ(got.Class, want.Class);
  EXPECT_EQ(got.HasClass, want.HasClass);
  EXPECT_EQ(got.Tokens, want.Tokens);
  EXPECT_EQ(got.WindowX, want.WindowX);
  EXPECT_EQ(got.WindowY, want.WindowY);
  EXPECT_EQ(got.HasWindow, want.HasWindow);
  EXPECT_EQ(got.Worn, want.Worn);
}

data::Equipment outfitOfRow(int row) {
  data::Equipment e;
  e.SetCode(1, data::composeItemCode(0, 1, 0, row));
  e.SetCode(3, data::composeItemCode(2, 3, 1, row + 1));
  return e;
}

Result<data::Equipment> rowOutfit(int row) {
  return outfitOfRow(row);
}

TEST(NPCFaceList, CatalogueFacesUnchangedWithoutSpeakers) {
  struct Case {
    const char* game;
    bool speakers;
    bool groups;
  };
  for (const Case c : {Case{"kes2", false, true}, Case{"kes1", true, true},
                       Case{"kes1", false, true}, Case{"kes2", true, false}}) {
    SCOPED_TRACE(testing::Message()
                 << c.game << " speakers " << c.speakers << " groups " << c.groups);
    const auto table = speakersTable(c.game, c.groups);
    auto faces = tableFiles(table.get()).npcFaceList(table.get(), c.speakers, rowOutfit);
    ASSERT_TRUE(faces) << faces.error().message();
    EXPECT_EQ(keys(*faces), (std::set<std::int32_t>{100, 200}));
    for (const auto& [id, face] : table->NPCCatalog->Faces) expectSameFace(faces->at(id), face, id);
  }

  auto none = filesOf("kes2").npcFaceList(nullptr, true);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(NPCFaceList, SecondGameSpeakers) {
  const auto table = speakersTable("kes2");
  auto got = tableFiles(table.get()).npcFaceList(table.get(), true, rowOutfit);
  ASSERT_TRUE(got) << got.error().message();
  const NPCFaces& faces = *got;

  std::set<std::int32_t> want = {21, 22, 90, 100, 200, 400, 500};
  for (std::int32_t id = 81; id <= 335; ++id) want.insert(id);
  EXPECT_EQ(keys(faces), want);

  NPCFace guard;
  guard.Kind = 1;
  guard.Dir = "mfighter";
  guard.Face = 3;
  guard.Tokens = {33552};
  guard.Worn = outfitOfRow(1);
  expectSameFace(faces.at(500), guard, 500);

  // The companion's row speaks under its party identity, as a hero.
  NPCFace companion;
  companion.Kind = 1;
  companion.Dir = "fmage";
  companion.Face = 4;
  companion.Tokens = {32768 | 4 | 2 | 128 | 8};  // face, female, mage, !me, hero
  companion.Worn = outfitOfRow(2);
  expectSameFace(faces.at(22), companion, 22);

  NPCFace me;
  me.Tokens = data::kTokenMe | data::kTokenHero;
  expectSameFace(faces.at(21), me, 21);

  // A speaking human keeps its identity in the fallback range; the catalogue's faces win
  // over a human's and a creature's.
  EXPECT_EQ(faces.at(90).Dir, "mfighter");
  EXPECT_EQ(faces.at(90).Face, 5);
  for (const std::int32_t id : {100, 200}) {
    expectSameFace(faces.at(id), table->NPCCatalog->Faces.at(id), id);
  }

  NPCFace fallback;
  fallback.Kind = 1;
  fallback.Dir = "fmage";
  fallback.Tokens = {2 | 4 | 16 | 32768};
  for (const std::int32_t id : {81, 120, 335}) {
    fallback.Face = id - 80;
    expectSameFace(faces.at(id), fallback, id);
  }

  NPCFace wolf;
  wolf.Kind = 2;
  wolf.Class = 7;
  wolf.HasClass = true;
  wolf.Face = 2;
  wolf.Tokens = {2048 | 32768 | 65536};
  expectSameFace(faces.at(400), wolf, 400);
}

TEST(NPCFaceList, HumanOutfitsFromTheirGearCells) {
  const base::Game& game = "kes2";
  testkit::DataBinBuilder bin(filesOf(game).table.ArmorRaw);
  testkit::ItemRows(bin);
  testkit::DataBinRow guard = human("Guard", 1, 3, 0, 500);
  guard.strings = {"Sword", "", "Helm"};
  bin.row(testkit::kHumans, std::move(guard));
  bin.row(testkit::kHumans, human("Hermit", 2, 5, 0, 90));
  const auto table = makeTable(game, std::move(bin), testkit::NpcReg{});

  // The guard wears the helm in its slot and holds the sword; the hermit wears nothing.
  const auto outfit = RowOutfit(1, *table);
  ASSERT_TRUE(outfit);
  const std::optional<data::ItemCode> helm = outfit->Code(4);
  ASSERT_TRUE(helm);
  EXPECT_EQ(helm->B(), 4);
  EXPECT_FALSE(helm->Empty());
  ASSERT_TRUE(outfit->Code(1));
  EXPECT_EQ(outfit->Code(1)->B(), 1);
  EXPECT_EQ(*RowOutfit(2, *table), data::Equipment{});
  EXPECT_EQ(*RowOutfit(3, *table), data::Equipment{});  // past the end

  auto faces = filesOf(game).npcFaceList(table.get(), true);
  ASSERT_TRUE(faces) << faces.error().message();
  EXPECT_EQ(faces->at(500).Worn, *outfit);
  EXPECT_EQ(faces->at(90).Worn, data::Equipment{});

  // A reader that fails ends the list with its words.
  const auto speakers = speakersTable("kes2");
  auto refused = tableFiles(speakers.get())
                     .npcFaceList(speakers.get(), true, [](int row) -> Result<data::Equipment> {
                       if (row == 2) return errs::fail("row 2 is torn");
                       return data::Equipment{};
                     });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "row 2 is torn");
}

TEST(NPCFaceList, CreatureFaceWindows) {
  testkit::DataBinBuilder bin(14);
  bin.row(testkit::kUnits, unit("Wolf", 7, 2, 400));
  const auto table = makeTable("kes2", std::move(bin), {});

  const image::Rect fallback = filesOf("kes2").portraitWindows.fallback;
  const image::Rect elsewhere{0, 0, 72, 96};
  struct Case {
    const char* what;
    image::Rect fallback;
    std::map<std::int32_t, FacePoint> byType;
    bool hasWindow;
    int x, y;
  };
  const Case cases[] = {
      {"no entry, fallback as authored", fallback, {}, false, 0, 0},
      {"another type's entry", fallback, {{8, {10, 20}}}, false, 0, 0},
      {"entry", fallback, {{7, {10, 20}}}, true, 10, 20},
      {"entry without a y", fallback, {{7, {10, -1}}}, false, 0, 0},
      {"entry at the authored corner, taller", fallback, {{7, {36, 8}}}, true, 36, 8},
      {"no entry, fallback elsewhere", elsewhere, {}, true, 0, 0},
      {"entry without a y, fallback elsewhere", elsewhere, {{7, {5, -1}}}, true, 0, 0},
      {"entry near the end of the range",
       fallback,
       {{7, {2147483600, 2147483600}}},
       true,
       2147483600,
       2147483600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFiles files = filesOf("kes2");
    files.portraitWindows = {c.fallback, c.byType};
    auto faces = files.npcFaceList(table.get(), true);
    ASSERT_TRUE(faces) << faces.error().message();
    const NPCFace& wolf = faces->at(400);
    EXPECT_EQ(wolf.Kind, 2);
    EXPECT_EQ(wolf.HasWindow, c.hasWindow);
    EXPECT_EQ(wolf.WindowX, c.x);
    EXPECT_EQ(wolf.WindowY, c.y);
  }
}

}  // namespace
}  // namespace vellmark::game
