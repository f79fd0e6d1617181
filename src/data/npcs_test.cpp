#include "data/npcs.h"

#include <gtest/gtest.h>

#include "data/rowstable_test.h"
#include "testkit/npcreg_builder.h"

namespace vellmark::data {
namespace {

using testkit::NpcReg;
using testkit::NpcSection;

reg::Reg parsedNpcs(const NpcReg& r) {
  auto g = reg::Parse(r.bytes());
  EXPECT_TRUE(g.has_value()) << g.error().message();
  return g.value_or(reg::Reg{});
}

// A Humans row whose server identity (slot 24) is `server`.
RowsTable::Row human(std::string name, std::int32_t server) {
  std::vector<std::int32_t> p(26, -1);
  p[24] = server;
  return {std::move(name), std::move(p)};
}

TEST(NPCTokensAndNames, SubscriptsTokensAndHeroTokens) {
  const struct {
    const char* name;
    std::optional<std::int32_t> id;
  } names[] = {{"NPC12", 12},
               {"npc012", 12},
               {"Npc7", 7},
               {"npc2147483647", 2147483647},
               {"npc", std::nullopt},
               {"npc1a", std::nullopt},
               {"npc-3", std::nullopt},
               {"npc99999999999", std::nullopt},
               {"npc2147483648", std::nullopt},
               {"xnpc1", std::nullopt}};
  for (const auto& c : names) EXPECT_EQ(npcSubscript(c.name), c.id) << c.name;

  EXPECT_EQ(npcTokens(" Hero , MAGE , !female , bogus ").bits, 8u | 2u | 512u);
  EXPECT_EQ(npcTokens("").bits, 0u);
  EXPECT_EQ(npcTokens("platoon,face,picture,!hero,!human,!me").bits,
            16384u | 32768u | 65536u | 1024u | 2048u | 128u);
  EXPECT_TRUE(npcTokens("hero").Has(kTokenHero | kTokenMe));
  EXPECT_FALSE(npcTokens("hero").Has(kTokenMe));

  EXPECT_TRUE(heroToken("Hero, Mage", "Mage"));
  EXPECT_FALSE(heroToken("Hero, !Mage", "Mage"));  // "!Mage" hides "Mage"
  EXPECT_TRUE(heroToken("Hero, !Mage", "!Mage"));
  EXPECT_FALSE(heroToken("hero, mage", "Mage"));  // case-sensitive
}

class NPCRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    NpcReg r;
    r.archetype("MaleFighter",
                {.face = 4, .body = 30, .reaction = 25, .mind = 15, .spirit = 20, .skill = 5});
    r.archetype("FEMALEMAGE", {.face = 9, .body = 15});  // face only: no base values
    r.npc(1, {.data_bin_id = 100, .flags = "me, hero"});
    r.npc(5, {.data_bin_id = 140, .flags = "Hero", .price_a = 50, .price_b = 7});
    r.npc(6, {.data_bin_id = 26, .flags = "hero, mage"});
    r.npc(7, {.data_bin_id = 26, .flags = "hero,!myclass,!mysex"});
    r.npc(8, {.data_bin_id = 26});  // composed but without flags: in neither map
    r.npc(9, {.data_bin_id = 150, .flags = "", .price_a = 1});
    r.npc(10, {.data_bin_id = 160, .flags = "hero"});
    r.section("NPC10", {.data_bin_id = 161, .flags = "Hero"});  // the same id, later: wins
    r.npc(22, {.flags = "Hero, Female, !Mage", .face = 3});
    r.npc(23, {.flags = "Hero, MySex, !MyClass"});
    r.npc(24, {.flags = "Hero, !Female, MyClass, Face", .face = 7});
    r.root.push_back(testkit::RegNode::i32("npc30", 5));  // a key, not a section
    reg_ = parsedNpcs(r);
    defs = loadNPCDefs(&reg_);
  }
  reg::Reg reg_;
  NPCDefs defs;
};

TEST_F(NPCRegistry, PlacementFacts) {
  EXPECT_EQ(defs.Len(), 4);  // 1, 5, 9, 10
  EXPECT_EQ(defs.ServerID(5), 140);
  EXPECT_EQ(defs.ServerID(10), 161);
  EXPECT_EQ(defs.ServerID(6), std::nullopt);
  EXPECT_EQ(defs.ServerID(8), std::nullopt);
  EXPECT_EQ(defs.ServerID(30), std::nullopt);
  EXPECT_EQ(defs.Mercenary(5), (MercenaryTerms{50, 7}));
  EXPECT_EQ(defs.Mercenary(9), std::nullopt);
  EXPECT_TRUE(defs.Hero(5));
  EXPECT_TRUE(defs.Hero(1));
  EXPECT_FALSE(defs.Hero(9));
  EXPECT_FALSE(defs.Hero(8));
  EXPECT_EQ(defs.ComposedArchetype(8, true, true), std::nullopt);

  EXPECT_EQ(defs.HeroFaces(), (std::array<std::int32_t, 4>{4, 1, 1, 9}));
  EXPECT_EQ(defs.HeroArchetype(false, false), (HeroArchetype{{30, 25, 15, 20}, 5, 4}));
  EXPECT_EQ(defs.HeroArchetype(true, true), std::nullopt);
  EXPECT_EQ(defs.HeroArchetype(false, true), std::nullopt);

  const NPCDefs empty = loadNPCDefs(nullptr);
  EXPECT_EQ(empty.Len(), 0);
  EXPECT_EQ(empty.HeroFaces(), (std::array<std::int32_t, 4>{1, 1, 1, 1}));
  EXPECT_FALSE(empty.Hero(1));
}

TEST_F(NPCRegistry, ComposedCharactersFollowThePlayersKind) {
  EXPECT_EQ(defs.ComposedArchetype(6, false, false), (ComposedKind{true, false}));
  EXPECT_EQ(defs.ComposedArchetype(7, true, false), (ComposedKind{false, true}));
  EXPECT_EQ(defs.ComposedArchetype(7, false, true), (ComposedKind{true, false}));

  const struct {
    std::int32_t id;
    std::int64_t stage;
    bool mage, female;
    std::optional<std::int32_t> want;
  } cases[] = {
      {5, -1, false, false, 140},  // a fixed row whatever the stage
      {6, 85, false, true, 37},    // 26 + 4 x 2 + 2 + 1
      {6, 0, false, false, 28},
      {6, 39, false, false, 28},
      {6, 40, false, false, 32},
      {6, -1, false, false, std::nullopt},
      {7, 120, true, true, 26 + 12 + 0},
      {8, 0, false, false, std::nullopt},
      {99, 0, false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(defs.CampaignServerID(c.id, c.stage, c.mage, c.female), c.want)
        << c.id << " " << c.stage;
  }
}

TEST_F(NPCRegistry, CompanionOfAHumansRow) {
  // Rows: 1 plays character 5, 2 and 3 character 10 (the last one counts), 4 the composed
  // character 6 (always a mage) at stages 40 to 79 for a male player, 5 the player's own hero.
  const RowsTable humans({human("", 0), human("Guard", 140), human("Twin", 161), human("Twin", 161),
                          human("Mage", 32), human("Me", 100), human("", 140)});
  EXPECT_EQ(defs.CampaignCompanionForRow(&humans, 1, false, false), 5);
  EXPECT_EQ(defs.CampaignCompanionForRow(&humans, 2, false, false), std::nullopt);
  EXPECT_EQ(defs.CampaignCompanionForRow(&humans, 3, false, false), 10);
  EXPECT_EQ(defs.CampaignCompanionForRow(&humans, 4, true, false), 6);
  // For a female fighter, character 7 turns into the other class and sex: a male mage.
  EXPECT_EQ(defs.CampaignCompanionForRow(&humans, 4, false, true), 7);
  // For a male fighter character 7 is a female mage, so only 6 stands on that row.
  EXPECT_EQ(defs.CampaignCompanionForRow(&humans, 4, false, false), 6);
  EXPECT_EQ(defs.CampaignCompanionForRow(&humans, 5, false, false), std::nullopt);  // "me"
  EXPECT_EQ(defs.CampaignCompanionForRow(&humans, 0, false, false), std::nullopt);
  EXPECT_EQ(defs.CampaignCompanionForRow(&humans, 7, false, false), std::nullopt);
  EXPECT_EQ(defs.CampaignCompanionForRow(nullptr, 1, false, false), std::nullopt);
  EXPECT_EQ(NPCDefs{}.CampaignCompanionForRow(&humans, 1, false, false), std::nullopt);

  // Two characters played by one row: no single companion.
  NpcReg twins;
  twins.npc(40, {.data_bin_id = 140, .flags = "hero"});
  twins.npc(41, {.data_bin_id = 140, .flags = "hero"});
  const reg::Reg g = parsedNpcs(twins);
  EXPECT_EQ(loadNPCDefs(&g).CampaignCompanionForRow(&humans, 1, false, false), std::nullopt);
}

TEST_F(NPCRegistry, HeroOrdinals) {
  const HeroTraits me{.Female = false, .Mage = true, .Face = 2};
  const HeroTraits femaleFighter3{.Female = true, .Mage = false, .Face = 3};
  const HeroTraits femaleMage3{.Female = true, .Mage = true, .Face = 3};
  const HeroTraits maleFighter4{.Female = false, .Mage = false, .Face = 4};
  const HeroTraits maleFighter7{.Female = false, .Mage = false, .Face = 7};
  const HeroTraits maleMage7{.Female = false, .Mage = true, .Face = 7};

  EXPECT_TRUE(defs.HeroOrdinalMatches(0, me, me));
  EXPECT_FALSE(defs.HeroOrdinalMatches(0, me, maleMage7));
  EXPECT_FALSE(defs.HeroOrdinalMatches(-1, me, me));
  EXPECT_FALSE(defs.HeroOrdinalMatches(235, me, femaleFighter3));
  // Ordinal 1 reads character 22: "Hero, Female, !Mage" with face 3. "!Mage" hides "Mage",
  // and without "Face" the kind's default face (1 for a female fighter) must match.
  EXPECT_FALSE(defs.HeroOrdinalMatches(1, me, femaleFighter3));
  EXPECT_FALSE(defs.HeroOrdinalMatches(1, me, femaleMage3));
  EXPECT_TRUE(defs.HeroOrdinalMatches(1, me, {.Female = true, .Mage = false, .Face = 1}));
  // Ordinal 2 reads 23: same sex as me, the other class; male fighter's face is 4.
  EXPECT_TRUE(defs.HeroOrdinalMatches(2, me, maleFighter4));
  EXPECT_FALSE(defs.HeroOrdinalMatches(2, me, maleFighter7));
  EXPECT_FALSE(defs.HeroOrdinalMatches(2, me, {.Female = true, .Mage = false, .Face = 1}));
  // Ordinal 3 reads 24: not female, my class, and its own face 7.
  EXPECT_TRUE(defs.HeroOrdinalMatches(3, me, maleMage7));
  EXPECT_FALSE(defs.HeroOrdinalMatches(3, me, maleFighter7));
  EXPECT_FALSE(defs.HeroOrdinalMatches(4, me, maleMage7));  // no template
  EXPECT_FALSE(NPCDefs{}.HeroOrdinalMatches(3, me, maleMage7));

  const HeroTraits party[] = {maleFighter7, maleMage7, maleMage7};
  EXPECT_EQ(defs.ResolveHero(3, me, party), 1u);
  EXPECT_EQ(defs.ResolveHero(1, me, party), std::nullopt);
}

TEST(RowSearches, RowZeroAndUnnamedRowsAreNeverFound) {
  const RowsTable humans(
      {human("Knight", 1), human("", 2), human("Knight", 3), human("Page", 3), {"Short", {1, 2}}});
  EXPECT_EQ(FindHumanByName(&humans, "Knight"), 2);
  EXPECT_EQ(FindHumanByName(&humans, "Page"), 3);
  EXPECT_EQ(FindHumanByName(&humans, "knight"), 0);
  EXPECT_EQ(FindHumanByName(&humans, ""), 0);
  EXPECT_EQ(FindHumanByName(nullptr, "Knight"), 0);

  auto server3 = [](std::span<const std::int32_t> p) { return slotEquals(p, 24, 3); };
  auto server2 = [](std::span<const std::int32_t> p) { return slotEquals(p, 24, 2); };
  EXPECT_EQ(ascending(&humans, server3), 2);
  EXPECT_EQ(descending(&humans, server3), 3);
  EXPECT_EQ(ascending(&humans, server2), 0);  // only an unnamed row has it
  EXPECT_FALSE(hit(&humans, 1, server2));
  EXPECT_TRUE(hit(&humans, 2, server3));

  std::vector<std::int32_t> p(56, 0);
  p[24] = 12;
  p[55] = 99;
  EXPECT_EQ(HumanServerID(p), 12);
  EXPECT_EQ(UnitServerID(p), 99);
  EXPECT_EQ(UnitServerID(std::span(p).first(55)), std::nullopt);
  EXPECT_EQ(HumanServerID(std::span(p).first(25)), 12);
  EXPECT_EQ(HumanServerID(std::span(p).first(24)), std::nullopt);
  EXPECT_TRUE(slotEquals(p, 55, 99));
  EXPECT_FALSE(slotEquals(p, 56, 0));
  EXPECT_FALSE(slotEquals(p, -1, 0));
}

}  // namespace
}  // namespace vellmark::data
