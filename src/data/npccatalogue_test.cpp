#include "data/npccatalogue.h"

#include <gtest/gtest.h>

#include "data/rowstable_test.h"
#include "testkit/npcreg_builder.h"

namespace vellmark::data {
namespace {

using testkit::NpcReg;

reg::Reg parsedCatalogue(const NpcReg& r) {
  auto g = reg::Parse(r.bytes());
  EXPECT_TRUE(g.has_value()) << g.error().message();
  return g.value_or(reg::Reg{});
}

TEST(NPCFaces, FlagWords) {
  EXPECT_EQ(npcFlags(" Hero , MAGE , !female , bogus ,, "),
            (std::set<std::string>{"hero", "mage", "bogus"}));
  EXPECT_TRUE(npcFlags("").empty());
}

class NPCCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    NpcReg r;
    r.archetype("MaleMage", {.face = 6});
    r.archetype("FemaleFighter", {.face = 8});
    r.npc(3, {.flags = "Hero, MAGE, !female, bogus", .face = 4, .name = "Orin"});
    r.npc(4, {.flags = "human", .face = 2, .picture = 17});
    r.npc(5, {.flags = "human", .picture = 17, .portrait_x = 10});
    r.npc(6, {.flags = "picture", .face = 2, .picture = 9, .portrait_x = 10, .portrait_y = 20});
    r.npc(7, {.flags = "female", .face = 5});
    r.npc(8, {.flags = "start, hero, myclass, mysex", .start = true});
    r.npc(9, {.flags = "Start, mage", .face = 1});
    r.npc(10, {.flags = "start, !myclass, female"});
    r.npc(11, {.name = "Plain"});
    r.section("NPC3", {.flags = "female, mage", .face = 7, .name = "Orin again"});
    r.section("Global", {});
    reg_ = parsedCatalogue(r);
    catalogue = LoadNPCCatalog(&reg_);
  }
  reg::Reg reg_;
  NPCCatalog catalogue;
};

TEST_F(NPCCatalogue, FacesFromTheRegistry) {
  const auto& faces = catalogue.Portraits();
  const NPCFace& orin = faces.at(3);  // the later NPC3 replaces npc3
  EXPECT_EQ(orin.Kind, 1);
  EXPECT_EQ(orin.Dir, "fmage");
  EXPECT_EQ(orin.Face, 7);

  EXPECT_EQ(faces.at(4).Kind, 1);  // a human with a face is drawn as a figure
  EXPECT_EQ(faces.at(4).Dir, "mfighter");
  EXPECT_TRUE(faces.at(4).HasClass);
  EXPECT_EQ(faces.at(5).Kind, 0);       // a human with a picture but no face: nothing
  EXPECT_FALSE(faces.at(5).HasWindow);  // one portrait key is not enough

  const NPCFace& pictured = faces.at(6);
  EXPECT_EQ(pictured.Kind, 2);
  EXPECT_EQ(pictured.Class, 9);
  EXPECT_TRUE(pictured.HasWindow);
  EXPECT_EQ(pictured.WindowX, 10);
  EXPECT_EQ(pictured.WindowY, 20);
  EXPECT_EQ(pictured.Tokens, kTokenPicture);

  EXPECT_EQ(faces.at(7).Dir, "ffighter");
  EXPECT_EQ(faces.at(11).Kind, 0);
  EXPECT_EQ(faces.at(11).Tokens.bits, 0u);

  const NPCFace& archetype = faces.at(8);
  EXPECT_TRUE(archetype.Archetype);
  EXPECT_TRUE(archetype.Start);
  EXPECT_EQ(archetype.ArchetypeFaces, (std::array<int, 4>{1, 6, 8, 1}));
  EXPECT_TRUE(faces.at(9).Archetype);  // "Start" as a flag word, in any case
  EXPECT_FALSE(faces.at(9).Start);     // but no Start key
  EXPECT_FALSE(faces.at(7).Archetype);
}

TEST_F(NPCCatalogue, SynthesisedFigures) {
  const auto& faces = catalogue.Portraits();
  EXPECT_EQ(faces.at(7).SynthesisedFigure("mmage", true), std::nullopt);  // no archetype

  const NPCFace& mine = faces.at(8);  // my class and my sex
  EXPECT_EQ(mine.SynthesisedFigure("fmage", false), std::nullopt);
  EXPECT_EQ(mine.SynthesisedFigure("fmage", true), (NPCFace::Figure{"fmage", 1, true}));
  EXPECT_EQ(mine.SynthesisedFigure("mmage", true), (NPCFace::Figure{"mmage", 6, true}));
  EXPECT_EQ(mine.SynthesisedFigure("ffighter", true), (NPCFace::Figure{"ffighter", 8, true}));

  const NPCFace& mage = faces.at(9);
  EXPECT_EQ(mage.SynthesisedFigure("ffighter", false), (NPCFace::Figure{"mmage", 6, false}));

  const NPCFace& other = faces.at(10);  // the other class, always female
  EXPECT_EQ(other.SynthesisedFigure("mmage", true), (NPCFace::Figure{"ffighter", 8, false}));
  EXPECT_EQ(other.SynthesisedFigure("mfighter", true), (NPCFace::Figure{"fmage", 1, false}));
}

TEST_F(NPCCatalogue, EntriesAndLayers) {
  ASSERT_EQ(catalogue.Records().size(), 10u);
  EXPECT_EQ(catalogue.Records()[0], (NPCEntry{.ID = 3, .Section = "npc3", .Name = "Orin"}));
  EXPECT_EQ(catalogue.Records()[9].Section, "NPC3");
  EXPECT_EQ(catalogue.Entry(3)->Name, "Orin");
  EXPECT_EQ(catalogue.Entry(11)->Name, "Plain");
  EXPECT_EQ(catalogue.Entry(12), std::nullopt);

  NPCFace mod_face;
  mod_face.Kind = 2;
  mod_face.Class = 77;
  const NPCLayerRecord added{{.ID = 3,
                              .Section = "npc3",
                              .Name = "Modded",
                              .Mod = "m1",
                              .Map = "m1/a.zmp",
                              .Unit = 4,
                              .Bound = true},
                             mod_face};
  const NPCLayerRecord fresh{{.ID = 500, .Name = "New", .Mod = "m1"}, {}};
  const NPCCatalog layered = catalogue.WithLayer({added, fresh});
  EXPECT_EQ(layered.Records().size(), 12u);
  EXPECT_EQ(layered.Entry(3)->Name, "Orin");  // the install's entry comes first
  EXPECT_EQ(layered.Records()[10].Name, "Modded");
  EXPECT_EQ(layered.Portraits().at(3).Class, 77);
  EXPECT_EQ(layered.Portraits().at(500).Kind, 0);
  EXPECT_EQ(&layered.Placement(), &catalogue.Placement());  // definitions are shared
  EXPECT_EQ(catalogue.Portraits().at(3).Class, 0);          // the old catalogue is unchanged

  // Layers do not stack: a new layer starts again from the install's entries and faces.
  const NPCCatalog relayered = layered.WithLayer({fresh});
  EXPECT_EQ(relayered.Records().size(), 11u);
  EXPECT_EQ(relayered.Portraits().at(3).Class, 0);
  EXPECT_EQ(relayered.Portraits().at(3).Face, 7);

  const NPCCatalog none = LoadNPCCatalog(nullptr);
  EXPECT_TRUE(none.Records().empty());
  EXPECT_TRUE(none.Portraits().empty());
  EXPECT_EQ(none.Placement().Len(), 0);
}

// A Humans row: server identity, type, face and sex; 26 parameters unless cut.
RowsTable::Row human(std::int32_t server, std::int32_t type, std::int32_t face, std::int32_t sex,
                     std::size_t n = 26) {
  std::vector<std::int32_t> p(26, -1);
  p[16] = type;
  p[17] = face;
  p[18] = sex;
  p[24] = server;
  p.resize(n, -1);
  return {"row", std::move(p)};
}

TEST(SpeakerFaces, EveryHumansRowByItsSpeakerKey) {
  const RowsTable humans({
      human(0, 1, 1, 0),       // row 0 is never read
      human(40, 1, 3, 0),      // plain fighter
      human(41, 23, 4, 1),     // plain female mage
      human(42, 1, 5, 0, 25),  // too short for a definition
      human(0, 1, 1, 0),       // key 0
      human(10001, 1, 1, 0),   // key past 10000
      human(500, 24, 6, 0),    // a hero who can join, speaking as 40
      human(501, 1, 7, 1),     // a hero speaking as 60
      human(502, 1, 8, 0),     // another hero speaking as 60, after 501
      human(40, 1, 9, 0),      // a later plain row under 40 replaces the first
  });
  const std::map<std::int32_t, std::int32_t> remap = {{500, 40}, {501, 60}, {502, 60}};
  std::vector<int> worn_rows;
  const auto faces = HumanSpeakerFaces(&humans, 0, remap, [&worn_rows](int row) {
    worn_rows.push_back(row);
    Equipment e;
    e.SetCode(1, composeItemCode(0, 1, 0, static_cast<std::int64_t>(row)));
    return e;
  });

  std::vector<std::int32_t> keys;
  for (const auto& [k, f] : faces) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::int32_t>{40, 41, 60}));

  const NPCFace& plain = faces.at(40);
  EXPECT_EQ(plain.Face, 9);
  EXPECT_EQ(plain.Dir, "mfighter");
  EXPECT_EQ(plain.Kind, 1);
  EXPECT_EQ(plain.Tokens.bits, 33552u);
  EXPECT_EQ(plain.Worn.Code(1), composeItemCode(0, 1, 0, 9));
  ASSERT_NE(plain.Joined, nullptr);  // the hero under the same key joins it
  EXPECT_EQ(plain.Joined->Face, 6);
  EXPECT_EQ(plain.Joined->Dir, "mmage");
  EXPECT_EQ(plain.Joined->Tokens.bits, 33418u);

  EXPECT_EQ(faces.at(41).Dir, "fmage");
  EXPECT_EQ(faces.at(41).Tokens.bits, 33298u - 512u + 4u);

  // Two heroes under one key: the earlier row holds the key, the later joins it.
  const NPCFace& hero = faces.at(60);
  EXPECT_EQ(hero.Face, 7);
  EXPECT_EQ(hero.Tokens.bits, 33672u - 512u + 4u);
  ASSERT_NE(hero.Joined, nullptr);
  EXPECT_EQ(hero.Joined->Face, 8);
  EXPECT_EQ(hero.Joined->Tokens.bits, 33672u);

  EXPECT_EQ(worn_rows, (std::vector<int>{1, 2, 6, 7, 8, 9}));
}

TEST(SpeakerFaces, ThePlayersOwnKey) {
  const RowsTable humans({human(0, 1, 1, 0), human(40, 1, 3, 0)});
  const auto faces = HumanSpeakerFaces(&humans, 40, {}, nullptr);
  const NPCFace& me = faces.at(40);
  EXPECT_EQ(me.Tokens.bits, 9u);
  EXPECT_EQ(me.Kind, 0);
  EXPECT_EQ(me.Face, 0);
  EXPECT_EQ(HumanSpeakerFaces(&humans, 7, {}, nullptr).at(7).Tokens.bits, 9u);
  EXPECT_TRUE(HumanSpeakerFaces(nullptr, 0, {}, nullptr).empty());
}

}  // namespace
}  // namespace vellmark::data
