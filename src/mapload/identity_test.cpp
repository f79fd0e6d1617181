#include "mapload/identity.h"

#include <gtest/gtest.h>

#include "data/npccatalogue.h"
#include "data/table.h"
#include "data/units.h"
#include "formats/reg/reg.h"
#include "testkit/databin_builder.h"
#include "testkit/npcreg_builder.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

std::vector<std::int32_t> unitParams(int cls, int sub, int server) {
  std::vector<std::int32_t> p(56);
  p[29] = cls;
  p[30] = sub;
  p[55] = server;
  return p;
}

std::vector<std::int32_t> humanParams(int type, std::int64_t server) {
  std::vector<std::int32_t> p(25);
  p[16] = type;
  p[24] = static_cast<std::int32_t>(static_cast<std::uint32_t>(server));
  return p;
}

// Units: 1 unnamed (30,2), 2 Wolf (30,2), 3 Bear (31,0) server 700, 4 Imp (20,1) server 701,
// 5 Wolf again (30,2) server 700.
// Humans: 1 Guard type 3 server 201, 2 Archer type 3 server 202, 3 Mage type 4 server 201,
// 4 Unkeyed type 5 with the unset server word.
data::Table keyTable(std::uint8_t keys) {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kUnits, {.name = "", .params = unitParams(30, 2, 0)});
  bin.row(testkit::kUnits, {.name = "Wolf", .params = unitParams(30, 2, 0)});
  bin.row(testkit::kUnits, {.name = "Bear", .params = unitParams(31, 0, 700)});
  bin.row(testkit::kUnits, {.name = "Imp", .params = unitParams(20, 1, 701)});
  bin.row(testkit::kUnits, {.name = "Wolf", .params = unitParams(30, 2, 700)});
  bin.row(testkit::kHumans, {.name = "Guard", .params = humanParams(3, 201)});
  bin.row(testkit::kHumans, {.name = "Archer", .params = humanParams(3, 202)});
  bin.row(testkit::kHumans, {.name = "Mage", .params = humanParams(4, 201)});
  bin.row(testkit::kHumans, {.name = "Unkeyed", .params = humanParams(5, 0xCDCDCDCD)});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  data::Table t = made ? std::move(*made) : data::Table{};
  t.UnitKeys = keys;
  testkit::NpcReg npcs;
  npcs.npc(40, {.data_bin_id = 202, .name = "Ferra"});
  const auto bytes = npcs.bytes();
  auto reg = reg::Parse(bytes);
  EXPECT_TRUE(reg) << reg.error().message();
  if (reg) {
    data::NPCCatalog catalog = data::LoadNPCCatalog(&*reg);
    t.NPC = catalog.Placement();
    t.NPCCatalog = std::move(catalog);
  }
  t.composedNPC = std::map<std::int32_t, int>{{41, 4}};
  return t;
}

zmp::Unit placement(std::int16_t cls, std::uint16_t sub, std::uint32_t flags = 0,
                    std::uint32_t def = 0, std::uint32_t server = 0) {
  zmp::Unit u;
  u.ClassID = cls;
  u.ClassSubID = sub;
  u.Flags = flags;
  u.DefID = def;
  u.ServerID = server;
  return u;
}

TEST(UnitKeys, PlacementsResolveUnderEachGamesKeys) {
  const data::Table first = keyTable(0);
  const data::Table second = keyTable(1);
  struct Case {
    const data::Table* table;
    zmp::Unit unit;
    Resolution want;
  };
  const Case cases[] = {
      // Class keys: a class above 25 is the first named Units row of that class and sub-class.
      {&first, placement(30, 2), {kUnitsArm, 2, 0}},
      {&first, placement(30 + 256, 2 + 256), {kUnitsArm, 2, 0}},
      {&first, placement(30, 3), {kUnitsArm, 0, 0}},
      // Flag bit 0: an NPC, through the composed rows, else its server number's last row.
      {&first, placement(3, 40, 1), {kNPCArm, 2, 40}},
      {&first, placement(3, 41, 1), {kNPCArm, 4, 41}},
      {&first, placement(3, 42, 1), {kNPCArm, 0, 42}},
      // A definition id is a server number; the unset word falls through to the type.
      {&first, placement(3, 0, 0, 201), {kServerIDArm, 3, 0}},
      {&first, placement(5, 0, 0, 0xCDCDCDCD), {kHumansArm, 4, 0}},
      {&first, placement(3, 0), {kHumansArm, 1, 0}},
      {&first, placement(-253, 0), {kHumansArm, 1, 0}},  // the low byte, 3
      {nullptr, placement(3, 0), {kHumansArm, 0, 0}},
      {nullptr, placement(30, 2), {kUnitsArm, 0, 0}},
      // Server keys: flag 0x10 names a Humans row's server number, else a Units row's.
      {&second, placement(0, 0, 0x10, 0, 201), {kServerIDArm, 3, 0}},
      {&second, placement(30, 2, 1, 0, 700), {kUnitsArm, 3, 0}},
      {&second, placement(0, 0, 0, 0, 999), {kUnitsArm, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Resolve(c.table, c.unit), c.want)
        << c.unit.ClassID << "/" << c.unit.ClassSubID << " keys "
        << (c.table == nullptr ? -1 : int{*c.table->UnitKeys});
  }
  const Identified npc = Identify(&first, placement(3, 40, 1));
  EXPECT_TRUE(npc.Found);
  EXPECT_EQ(npc.ID, (Identity{kNPCKind, 2, 40}));
  EXPECT_EQ(Identify(&second, placement(0, 0, 0x10, 0, 202)).ID, (Identity{kHumansKind, 2, 0}));
  EXPECT_FALSE(Identify(&first, placement(30, 9)).Found);
}

TEST(UnitKeys, PlacingAnIdentityRewritesTheKeyFields) {
  const data::Table first = keyTable(0);
  const data::Table second = keyTable(1);
  const zmp::Unit blank;
  struct Case {
    const data::Table* table;
    zmp::Unit from;
    Identity id;
    zmp::Unit want;
  };
  const Case cases[] = {
      {&first, blank, {kUnitsKind, 3, 0}, placement(31, 0)},
      // A Units row of class 25 or less cannot be keyed by class.
      {&first, placement(7, 7), {kUnitsKind, 4, 0}, placement(7, 7)},
      // A Humans row: its type, its server number when that picks the row out.
      {&first, placement(30, 2, 1, 0), {kHumansKind, 2, 0}, placement(3, 0, 0, 202)},
      {&first, placement(4, 9, 0, 0), {kHumansKind, 1, 0}, placement(3, 9)},
      {&first, placement(30, 2), {kHumansKind, 4, 0}, placement(5, 0)},
      // An NPC takes the flag, its number and its row's type.
      {&first, placement(30, 2), {kNPCKind, 2, 40}, placement(3, 40, 1)},
      {&first, placement(30, 2), {kNPCKind, 0, 77}, placement(30, 2)},
      {&second, placement(0, 0, 0x11), {kUnitsKind, 3, 0}, placement(0, 0, 1, 0, 700)},
      {&second, blank, {kHumansKind, 2, 0}, placement(0, 0, 0x10, 0, 202)},
      {&second, blank, {kUnitsKind, 1, 0}, blank},  // server number 0
      {&second, blank, {kNPCKind, 2, 40}, blank},
  };
  for (const Case& c : cases) {
    const zmp::Unit got = KeysOf(c.table).place(c.from, c.id, c.table);
    EXPECT_EQ(got, c.want) << int{c.id.Kind} << ":" << c.id.Row;
  }
  // Every rewrite that succeeded resolves to the row it was placed for.
  EXPECT_EQ(Identify(&first, cases[0].want).ID, (Identity{kUnitsKind, 3, 0}));
  EXPECT_EQ(Identify(&first, cases[2].want).ID, (Identity{kHumansKind, 2, 0}));
  EXPECT_EQ(Identify(&first, cases[5].want).ID, (Identity{kNPCKind, 2, 40}));
}

TEST(UnitKeys, TheSmallerQuestions) {
  EXPECT_TRUE(classKeys.classPlacementFields());
  EXPECT_FALSE(serverKeys.classPlacementFields());
  EXPECT_EQ(KeysOf(nullptr).creatureFaceField, 0);
  const data::Table none;
  EXPECT_EQ(KeysOf(&none).creatureFaceField, 0);

  zmp::Unit marked = placement(0, 0, 0, 8);
  EXPECT_FALSE(classKeys.placedRewardMark(marked));
  EXPECT_TRUE(serverKeys.placedRewardMark(marked));
  EXPECT_FALSE(serverKeys.placedRewardMark(placement(0, 0, 0, 7)));

  const Resolution hero{kServerIDArm, 5, 0};
  for (const auto& [server, want] : std::vector<std::pair<std::uint32_t, bool>>{
           {21, true}, {23, true}, {24, false}, {10220, true}, {10240, false}, {221, false}}) {
    EXPECT_EQ(serverKeys.clientHero(placement(0, 0, 0x10, 0, server), hero), want) << server;
  }
  EXPECT_FALSE(serverKeys.clientHero(placement(0, 0, 0x10, 0, 21), {kServerIDArm, 0, 0}));
  EXPECT_FALSE(serverKeys.clientHero(placement(0, 0, 0x10, 0, 21), {kUnitsArm, 5, 0}));
  EXPECT_FALSE(classKeys.clientHero(placement(0, 0, 0x10, 0, 21), hero));

  const data::Table first = keyTable(0);
  const data::Table second = keyTable(1);
  EXPECT_EQ(Resolve(&first, classKeys.humanPlacement(202)), (Resolution{kServerIDArm, 2, 0}));
  EXPECT_EQ(Resolve(&second, serverKeys.humanPlacement(202)), (Resolution{kServerIDArm, 2, 0}));

  EXPECT_EQ(String(kNPCArm), "npc");
  EXPECT_EQ(String(kServerIDArm), "server-id");
  EXPECT_EQ(String(kHumansArm), "humans");
  EXPECT_EQ(String(kUnitsArm), "units");
  EXPECT_EQ(String(9), "arm(9)");

  EXPECT_TRUE(ClassPlacementFields(&first));
  EXPECT_FALSE(ClassPlacementFields(&second));
  EXPECT_TRUE(ClassPlacementFields(&none));
  EXPECT_FALSE(ClassPlacementFields(nullptr));

  EXPECT_FALSE(rowParams(first.Units, 0));
  EXPECT_FALSE(rowParams(first.Units, 6));
  EXPECT_FALSE(rowParams(nullptr, 1));
  ASSERT_TRUE(rowParams(first.Units, 5));
  EXPECT_EQ(rowParams(first.Units, 5)->at(55), 700);
  EXPECT_EQ(rowIdentities(kHumansKind, first.Humans),
            (std::vector<Identity>{{1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {1, 4, 0}}));
  EXPECT_TRUE(rowIdentities(kUnitsKind, nullptr).empty());
}

TEST(UnitKeys, PlacedFaces) {
  data::UnitDef def;
  def.Face = 0x1203;
  const zmp::Unit creature = placement(30, 0x0507);
  EXPECT_EQ(classKeys.placedCreatureFace(creature, def), 0x07);
  EXPECT_EQ(serverKeys.placedCreatureFace(creature, def), 0x03);

  struct Case {
    std::uint16_t sub;
    std::uint32_t flags;
    Arm arm;
    FaceByte want;
  };
  const Case cases[] = {
      {5, 0, kHumansArm, {5, true}},
      {5, 4, kHumansArm, {0x85, true}},   // flag bit 2 marks a woman
      {0x185, 0, kHumansArm, {5, true}},  // only the low 7 bits without the flag
      {0x105, 4, kHumansArm, {0x85, true}},
      {0x80, 4, kHumansArm, {0x80, false}},  // a sex without a face
      {0, 0, kHumansArm, {0, false}},
      {5, 0, kServerIDArm, {5, true}},
      {0, 4, kServerIDArm, {0, false}},  // a definition id without a face says nothing
      {5, 0, kNPCArm, {0, false}},
      {5, 0, kUnitsArm, {0, false}},
  };
  for (const Case& c : cases) {
    const zmp::Unit u = placement(3, c.sub, c.flags);
    EXPECT_EQ(classKeys.placedFaceByte(u, c.arm), c.want) << c.sub << " " << c.flags;
    EXPECT_EQ(serverKeys.placedFaceByte(u, c.arm), FaceByte{}) << c.sub << " " << c.flags;
  }
}

}  // namespace
}  // namespace vellmark::mapload

namespace vellmark::mapload {
namespace {

std::shared_ptr<const data::Table> shared(data::Table t) {
  return std::make_shared<const data::Table>(std::move(t));
}

TEST(UnitIdentities, ListingsOfEachGame) {
  // Second game: every named row of both tables, Units first. A blank placement already
  // stands for Wolf (server number 0); Wolf row 5 and Guard share their numbers with rows that
  // win the search, and Unkeyed has no positive number.
  const auto second = shared(keyTable(1));
  const std::vector<Identity> catalogue = {{0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {0, 5, 0},
                                           {1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {1, 4, 0}};
  EXPECT_EQ(CatalogIdentities(second, 0), catalogue);
  EXPECT_EQ(Identities(second, 0),
            (std::vector<Identity>{{0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {1, 2, 0}, {1, 3, 0}}));

  // First game: the rows keyed by class, type or server number, then the catalogue's NPCs.
  const auto first = shared(keyTable(0));
  const std::vector<Identity> placeable = Identities(first, 0);
  EXPECT_EQ(placeable,
            (std::vector<Identity>{
                {0, 2, 0}, {0, 3, 0}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {1, 4, 0}, {2, 2, 40}}));
  EXPECT_TRUE(Identities(nullptr, 0).empty());
}

TEST(UnitIdentities, PlacingOnAPlacement) {
  const auto first = shared(keyTable(0));
  // A placement that already stands for the identity is left alone.
  const zmp::Unit wolf = placement(30, 2, 0x80);
  const Placed same = PlaceOn({kUnitsKind, 2, 0}, first, 0, wolf);
  EXPECT_TRUE(same.Ok);
  EXPECT_EQ(same.Placement, wolf);
  EXPECT_EQ(same.Table, first);
  // A Units row of class 25 or less cannot be placed.
  const Placed imp = PlaceOn({kUnitsKind, 4, 0}, first, 0, wolf);
  EXPECT_FALSE(imp.Ok);
  EXPECT_EQ(imp.Placement, wolf);
  const Placed npc = PlaceOn({kNPCKind, 2, 40}, first, 0, wolf);
  EXPECT_TRUE(npc.Ok);
  EXPECT_EQ(npc.Placement, placement(3, 40, 0x81));
  const IdentifiedAt at = IdentifyAt(first, 0, npc.Placement);
  EXPECT_TRUE(at.Found);
  EXPECT_TRUE(at.Heroes.empty());
  // An NPC no table places is not identified, and has no hero rows.
  const IdentifiedAt lost = IdentifyAt(first, 0, placement(3, 99, 1));
  EXPECT_FALSE(lost.Found);
  EXPECT_TRUE(lost.Heroes.empty());
}

}  // namespace
}  // namespace vellmark::mapload
