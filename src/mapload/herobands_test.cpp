#include "mapload/herobands.h"

#include <gtest/gtest.h>

#include <utility>

#include "data/table.h"
#include "formats/reg/reg.h"
#include "gameid/gameid.h"
#include "testkit/databin_builder.h"
#include "testkit/npcreg_builder.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

std::vector<std::int32_t> humanCells(std::int32_t type, std::int32_t server) {
  std::vector<std::int32_t> p(26, -1);
  p[16] = type;
  p[24] = server;
  return p;
}

data::NPCDefs npcDefs(const testkit::NpcReg& npcs) {
  const auto bytes = npcs.bytes();
  auto reg = reg::Parse(bytes);
  EXPECT_TRUE(reg) << reg.error().message();
  return reg ? data::loadNPCDefs(&*reg) : data::NPCDefs{};
}

// Humans: 1 the male fighter's base row, 2 the female mage's, 3 "Aide" (server 10220),
// 4 "Guard" (type 3), 5 "Merc" (type 4), 6 "Aide" again (server 10220), 7 "Ward" (server 500).
// NPC 30 is played by server 500.
data::Table rowTable(gameid::GameId game) {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kHumans, {.name = "PC_Tovrin", .params = humanCells(1, 0)});
  bin.row(testkit::kHumans, {.name = "PC_Ilvessa", .params = humanCells(2, 0)});
  bin.row(testkit::kHumans, {.name = "Aide", .params = humanCells(5, 10220)});
  bin.row(testkit::kHumans, {.name = "Guard", .params = humanCells(3, 0)});
  bin.row(testkit::kHumans, {.name = "Merc", .params = humanCells(4, 0)});
  bin.row(testkit::kHumans, {.name = "Aide", .params = humanCells(5, 10220)});
  bin.row(testkit::kHumans, {.name = "Ward", .params = humanCells(6, 500)});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  data::Table t = made ? std::move(*made) : data::Table{};
  t.Edition = std::make_shared<const base::Edition>(base::Game(game).Edition());
  testkit::NpcReg npcs;
  npcs.npc(30, {.data_bin_id = 500});
  t.NPC = npcDefs(npcs);
  return t;
}

struct Fields {
  bool starting = false;
  const char* dir = "mfighter";
  bool mage = false;
  std::uint16_t row = 0;
  std::uint8_t hire = 0;
  std::int64_t companion = 0;
  std::uint8_t mercenary = 0;
  const char* name = "";
  std::int32_t cls = 0;
};

PartyMember memberOf(const Fields& f) {
  PartyMember m;
  m.StartingHero = f.starting;
  m.FigureDir = f.dir;
  m.Mage = f.mage;
  m.DefinitionRow = f.row;
  m.CampaignHire = f.hire;
  m.Temporary = f.hire != 0;
  m.CompanionNPC = f.companion;
  m.MercenaryType = f.mercenary;
  m.Name = f.name;
  m.Class = f.cls;
  return m;
}

TEST(PartyHumanRow, FirstRuleThatAnswers) {
  const data::Table first = rowTable(gameid::GameId::kes1);
  const data::Table second = rowTable(gameid::GameId::kes2);
  data::Table no_humans = first;
  no_humans.Humans = nullptr;
  struct Case {
    const char* name;
    const data::Table* table;
    Fields member;
    int want;
  };
  const Case cases[] = {
      {"hero from its kind's base row", &first, {.starting = true, .dir = "fmage", .row = 4}, 2},
      {"hero without a base row, first game",
       &first,
       {.starting = true, .dir = "ffighter", .row = 4},
       0},
      {"hero without a base row, second game",
       &second,
       {.starting = true, .dir = "ffighter", .row = 4},
       4},
      {"hero's row beyond the table", &second, {.starting = true, .dir = "ffighter", .row = 8}, 0},
      {"campaign hire, unchecked", &first, {.row = 200, .hire = 3}, 200},
      {"campaign hire without a row", &first, {.hire = 3, .cls = 3}, 0},
      {"companion by its identity", &second, {.companion = 22, .cls = 3}, 6},
      {"companion by its campaign server", &first, {.companion = 30, .cls = 3}, 7},
      {"companion without a server", &first, {.companion = 31, .cls = 3}, 4},
      {"mercenary by its row", &first, {.row = 5, .mercenary = 3, .cls = 3}, 5},
      {"mercenary by its name", &first, {.mercenary = 3, .name = "Merc", .cls = 3}, 5},
      {"mercenary by its class", &first, {.mercenary = 3, .name = "Nobody", .cls = 3}, 4},
      {"a tavern unit goes by class", &first, {.row = 5, .mercenary = 2, .cls = 3}, 4},
      {"by class", &first, {.cls = 3}, 4},
      {"no row of the class", &first, {.cls = 9}, 0},
      {"no Humans table", &no_humans, {.cls = 3}, 0},
      {"no table", nullptr, {.cls = 3}, 0},
  };
  const PartyMember hero = memberOf({.starting = true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PartyHumanRow(c.table, memberOf(c.member), hero), c.want);
  }
  EXPECT_EQ(identityRow(&second, memberOf({.companion = 22})), (HumanRowOf{6, true}));
  EXPECT_EQ(identityRow(&second, memberOf({.companion = 23})), HumanRowOf{});  // no Humans row
  EXPECT_EQ(identityRow(&second, memberOf({.starting = true})), HumanRowOf{});
  EXPECT_EQ(identityRow(&first, memberOf({.companion = 22})), HumanRowOf{});
}

using Bindings = std::vector<std::pair<std::int64_t, std::int64_t>>;

Bindings bound(const data::Table* table, const Party& party,
               const std::vector<data::HeroTraits>& placed) {
  Bindings out;
  BindHeroBand(table, party, placed,
               [&](std::int64_t ordinal, std::int64_t index) { out.emplace_back(ordinal, index); });
  return out;
}

PartyMember figure(const char* dir, bool mage, std::int64_t face, bool starting = false) {
  PartyMember m = memberOf({.starting = starting, .dir = dir, .mage = mage});
  m.FigureFace = face;
  return m;
}

TEST(BindHeroBand, RolesByTraitsInTheFirstGame) {
  data::Table t = rowTable(gameid::GameId::kes1);
  testkit::NpcReg npcs;
  npcs.npc(22, {.flags = "Hero, Mage, Face", .face = 3});
  npcs.npc(23, {.flags = "Hero, Female, Mage, Face", .face = 3});
  t.NPC = npcDefs(npcs);
  const std::vector<data::HeroTraits> placed = {{true, true, 3}};
  const Party party = {figure("mfighter", false, 5), figure("ffighter", false, 2, true),
                       figure("mmage", true, 3)};
  EXPECT_EQ(bound(&t, party, placed), (Bindings{{0, 1}, {1, 2}, {2, 3}}));
  // Without a starting hero the first member is the reference.
  const Party plain = {figure("mfighter", false, 5), figure("mfighter", false, 5)};
  EXPECT_EQ(bound(&t, plain, {}), (Bindings{{0, 0}}));
  EXPECT_TRUE(bound(&t, {}, placed).empty());
  EXPECT_EQ(bound(nullptr, plain, {}), (Bindings{{0, 0}}));
}

TEST(BindHeroBand, IdentitiesInTheSecondGame) {
  const data::Table second = rowTable(gameid::GameId::kes2);
  const Party party = {memberOf({.companion = 23}), memberOf({.starting = true}),
                       memberOf({.hire = 7}), memberOf({.companion = 22})};
  EXPECT_EQ(bound(&second, party, {{false, false, 1}}), (Bindings{{2, 0}, {0, 1}, {1, 3}}));

  // Identities run up to 999 above the hero's.
  data::Table wide = second;
  base::Edition edition = base::Game(gameid::GameId::kes2).Edition();
  edition.PartyProfile.Rows = {{.Identity = 1020, .ServerID = 1},
                               {.Identity = 1021, .ServerID = 2}};
  wide.Edition = std::make_shared<const base::Edition>(edition);
  EXPECT_EQ(bound(&wide, {memberOf({.companion = 1021}), memberOf({.companion = 1020})}, {}),
            (Bindings{{999, 1}}));
}

TEST(BindHeroBand, TraitsAndEditions) {
  PartyMember merc = memberOf({.dir = "ffighter", .mage = true, .mercenary = 3});
  merc.FigureFace = 0x47;
  EXPECT_EQ(heroTraits(merc), (data::HeroTraits{false, true, 7}));
  PartyMember lady = memberOf({.dir = "fmage"});
  EXPECT_EQ(heroTraits(lady), (data::HeroTraits{true, false, 0}));

  base::Edition fresh = TableEdition(nullptr);
  EXPECT_EQ(fresh.HeroBand, 0);
  fresh.HeroIdentity = 99;
  EXPECT_EQ(TableEdition(nullptr).HeroIdentity, 0);
  const data::Table second = rowTable(gameid::GameId::kes2);
  EXPECT_EQ(TableEdition(&second).HeroIdentity, 21);
  EXPECT_TRUE(heroBandOf(TableEdition(&second)).identities());
  EXPECT_FALSE(heroBandOf(fresh).identities());
}

}  // namespace
}  // namespace vellmark::mapload
