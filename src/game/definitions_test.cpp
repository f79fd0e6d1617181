#include "game/definitions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data/spells.h"
#include "game/install.h"
#include "installinfo/archives.h"
#include "testkit/game_install.h"
#include "testkit/mapreg_builder.h"
#include "testkit/table_builder.h"
#include "testkit/tempdir.h"

namespace vellmark::game {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Loads the definitions of a synthetic install.
struct Loaded {
  testkit::TempDir dir;
  std::shared_ptr<const installinfo::Archives> archives;
  vfs::FS src;

  explicit Loaded(const testkit::GameInstall& install) {
    auto a = installinfo::OpenArchives(install.writeTo(dir));
    EXPECT_TRUE(a) << a.error().message();
    if (a) {
      archives = *a;
      src = vfs::FS(archives->Containers);
    }
  }
  Result<Definitions> load(const base::Game& game) { return loadDefinitionsFor(&src, game); }
};

TEST(Definitions, FirstGameTables) {
  Loaded l(testkit::GameInstall("kes1"));
  base::Profile profile = l.archives->Base.Profile;
  profile.DeathSackCap = 7;
  profile.OutpostSpread = true;
  profile.StraightCone[2] = {1, 2};
  auto d = LoadDefinitionsOf(&l.src, profile);
  ASSERT_TRUE(d) << d.error().message();
  const data::Table& t = *d->Table;

  ASSERT_TRUE(t.Units && t.Humans && t.Spells && t.Shapes);
  EXPECT_EQ(t.Units->Len(), 3);  // one-based: the implied empty row 0 and two units
  EXPECT_EQ(t.Units->EntryName(1), "Bat");
  EXPECT_EQ(t.Humans->EntryParams(2).at(24), 202);
  EXPECT_EQ(t.Shapes->EntryDoubles(0).at(0), 1.0);
  EXPECT_EQ(t.Edition->Game, "kes1");
  EXPECT_EQ(tableFiles(&t).game, "kes1");
  EXPECT_EQ(t.NPCCatalog->Entries.size(), 2u);
  EXPECT_EQ(t.NPC->ServerID(1), 201);

  // The first game takes its terrain costs and projectile records.
  ASSERT_TRUE(t.TerrainCosts);
  EXPECT_EQ((*t.TerrainCosts)[1], 9);
  ASSERT_TRUE(t.Build.Scan);
  EXPECT_EQ(t.Build.Scan->ScanShift, 6);
  ASSERT_TRUE(t.Projectiles);
  EXPECT_EQ(t.Projectiles->Len(), 2u);
  EXPECT_EQ(t.Projectiles->ByID(1)->Homing, 1);

  EXPECT_EQ(t.Names->at(0x0101), "Short Sword");
  EXPECT_FALSE(t.Names->contains(0x0301));
  EXPECT_TRUE(t.ItemRecords->empty());
  EXPECT_EQ(t.HeroNames, (std::array<std::string, 4>{"Borin", "Merrit", "Vera", "Lada"}));
  ASSERT_EQ(t.NPCNames->size(), 30u);
  EXPECT_EQ((*t.NPCNames)[20], "Borin");
  EXPECT_EQ(d->Bodies.Len(), 4);
  EXPECT_EQ(d->Bodies.Entry(1), "swordsman");
  EXPECT_FALSE(t.CarryStockOnly || t.StoredFormMerge || t.ClassStatCaps || t.SpellArms);
  EXPECT_FALSE(t.DeathItems);  // the first game's units leave no items
  auto spells = data::LoadSpells(t.Spells);
  ASSERT_TRUE(spells) << spells.error().message();
  EXPECT_EQ(spells->size(), 1u);
  EXPECT_EQ(t.UnitKeys, 0);
  EXPECT_EQ(t.ItemNamer, 1);
  EXPECT_EQ(t.FreshPlayers, 0);
  EXPECT_FALSE(t.CreatureDifficulty);

  EXPECT_EQ(t.Build.DeathSackCap, 7);
  EXPECT_TRUE(t.OutpostSpread);
  EXPECT_EQ(t.StraightCone[2], (std::vector<std::int32_t>{1, 2}));
  // Built by later subsystems; their absence does not fail the load.
  EXPECT_FALSE(t.FlightInputs);
  // The install's sword row is too short to resolve: the load goes on without a start weapon.
  EXPECT_FALSE(d->StartWeapon);
  ASSERT_TRUE(d->StartWeaponErr);
  EXPECT_THAT(d->StartWeaponErr->message(),
              StartsWith("starting weapon: data: weapon \"Short Iron Sword\": row \"Sword\" "
                         "carries 6 cell(s)"));
}

TEST(Definitions, StartingWeaponResolvesFromTheWeaponTables) {
  testkit::DataBinBuilder bin;
  testkit::ItemRows(bin);
  auto table = testkit::TableOf(bin);
  ASSERT_TRUE(table) << table.error().message();
  auto sword = resolveStartingWeapon(*table, kStartWeaponCode);
  ASSERT_TRUE(sword) << sword.error().message();
  EXPECT_EQ(sword->Name, "Normal Iron Sword");
  EXPECT_EQ(sword->Code, kStartWeaponCode);
  EXPECT_EQ(sword->Row, 1);
  EXPECT_TRUE(sword->Melee());

  // An install whose tables hold the sword hands it out with its definitions.
  if (bin.group(testkit::kSpells).rows.empty()) bin.group(testkit::kSpells).count = 0;
  Loaded l(testkit::GameInstall("kes1").file("world/data/data.bin", bin.bytes()));
  auto d = LoadDefinitionsOf(&l.src, l.archives->Base.Profile);
  ASSERT_TRUE(d) << d.error().message();
  EXPECT_FALSE(d->StartWeaponErr);
  ASSERT_TRUE(d->StartWeapon);
  EXPECT_EQ(*d->StartWeapon, *sword);

  struct Case {
    const char* name;
    std::uint16_t code;
    bool bare;
    const char* want;
  };
  for (const Case& c : {
           Case{"a shield code", 0x0201, false,
                "starting weapon: data: item code 0x0201: field B is 2, not the weapon class 1"},
           Case{"a row past the table", 0x0109, false, "starting weapon: data: weapon "},
           Case{"no weapon tables", 0x0101, true, "starting weapon: data: weapon "},
       }) {
    SCOPED_TRACE(c.name);
    auto r = resolveStartingWeapon(c.bare ? data::Table{} : *table, data::ItemCode{c.code});
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().message(), StartsWith(c.want));
  }
}

TEST(Definitions, SecondGameTables) {
  Loaded l(testkit::GameInstall("kes2").language('1'));
  auto d = LoadDefinitionsOf(&l.src, l.archives->Base.Profile);
  ASSERT_TRUE(d) << d.error().message();
  const data::Table& t = *d->Table;
  EXPECT_EQ(t.Edition->Game, "kes2");
  EXPECT_EQ(t.UnitKeys, 1);
  EXPECT_EQ(t.ItemNamer, 0);
  EXPECT_EQ(t.FreshPlayers, 1);
  ASSERT_TRUE(t.CreatureDifficulty);
  EXPECT_EQ(t.CreatureDifficulty->EasyHealthDen, 2);
  EXPECT_TRUE(t.CreatureDifficulty->MapKeepsRows && t.CreatureDifficulty->ByteDamage);
  EXPECT_TRUE(t.CarryStockOnly && t.StoredFormMerge && t.SchoolPoolExperience && t.ClassStatCaps &&
              t.ActorKindWords && t.CarriedWornSpellBuild && t.SpellArms);
  // Units may leave items: the draw reads the install's item tables.
  ASSERT_TRUE(t.DeathItems);
  int draws = 0;
  EXPECT_TRUE(t.DeathItems(0, 1000, 0, [&] { return ++draws; }).empty());
  EXPECT_EQ(draws, 0);
  // Costs stay the first game's, but the budgets come from the same registry.
  EXPECT_FALSE(t.TerrainCosts);
  EXPECT_TRUE(t.Build.Path && t.Build.Scan);
  EXPECT_FALSE(t.Projectiles);
  EXPECT_FALSE(t.FlightInputs);
  // Windows-1251 names become the font's CP866 bytes.
  EXPECT_EQ(t.Names->at(0x0201), "\x99\xa8\xe2");
  ASSERT_EQ(t.ItemRecords->size(), 3u);
  EXPECT_EQ(t.ItemRecords->at(0x0201).Price, 80u);
  EXPECT_TRUE(t.ItemRecords->at(0x0201).HasPrice);
  EXPECT_EQ(t.HeroNames[0], "\x81\xae\xe0");
}

TEST(Definitions, AnyOtherGameLoadsAsTheFirst) {
  Loaded l(testkit::GameInstall("kes1"));
  for (const char* id : {"", "kes3"}) {
    auto d = l.load(id);
    ASSERT_TRUE(d) << d.error().message();
    EXPECT_EQ(d->Table->Edition->Game, "kes1");
    EXPECT_TRUE(d->Table->TerrainCosts);
  }
}

TEST(Definitions, OptionalFilesDoNotFailTheLoad) {
  testkit::GameInstall install("kes1");
  for (const char* name :
       {"world/data/map.reg", "graphics/projectiles/projectiles.reg", "graphics/units/units.reg",
        "main/text/itemname.bin", "main/text/npcnames.txt", "main/text/heropicture.txt"}) {
    install.without(name);
  }
  Loaded l(install);
  auto d = l.load("kes1");
  ASSERT_TRUE(d) << d.error().message();
  const data::Table& t = *d->Table;
  EXPECT_FALSE(t.TerrainCosts || t.Build.Path || t.Build.Scan);
  EXPECT_FALSE(t.Projectiles);
  EXPECT_TRUE(t.Names->empty());
  EXPECT_TRUE(t.NPCNames->empty());
  EXPECT_EQ(t.HeroNames, (std::array<std::string, 4>{}));
  EXPECT_EQ(d->Bodies.Len(), 0);
}

TEST(Definitions, FailuresNameTheFileAndTheCause) {
  const testkit::GameInstall::Bytes junk{'j', 'u', 'n', 'k'};
  struct Case {
    std::string game;
    std::string file;
    bool remove;  // else replace with junk
    std::string prefix;
    bool not_exist;
  };
  const std::vector<Case> cases{
      {"kes1", "world/data/data.bin", true, "read world/data/data.bin: ", true},
      {"kes1", "world/data/data.bin", false, "world/data/data.bin: ", false},
      {"kes2", "scenario/npc.reg", true, "read scenario/npc.reg: ", true},
      {"kes2", "scenario/npc.reg", false, "scenario/npc.reg: ", false},
      {"kes1", "world/data/map.reg", false, "original terrain parameters: ", false},
      {"kes2", "world/data/itemname.pkt", true, "read world/data/itemname.pkt: ", true},
      {"kes1", "graphics/projectiles/projectiles.reg", false,
       "graphics/projectiles/projectiles.reg: ", false},
      {"kes1", "graphics/units/units.reg", false, "graphics/units/units.reg: ", false},
  };
  for (const Case& c : cases) {
    testkit::GameInstall install(c.game);
    if (c.remove) {
      install.without(c.file);
    } else {
      install.file(c.file, junk);
    }
    Loaded l(install);
    auto d = l.load(c.game);
    ASSERT_FALSE(d) << c.file;
    EXPECT_THAT(d.error().message(), StartsWith(c.prefix)) << c.file;
    EXPECT_EQ(errs::is(d.error(), errs::ErrNotExist), c.not_exist) << d.error().message();
  }
  // A damaged item packet is refused; a damaged name text is only left out.
  testkit::GameInstall packet("kes2");
  packet.file("world/data/itemname.pkt", testkit::GameInstall::Bytes{1, 2, 3});
  Loaded lp(packet);
  EXPECT_FALSE(lp.load("kes2"));
}

TEST(Definitions, TerrainRegistryPaths) {
  Loaded l(testkit::GameInstall("kes1"));
  auto none = mapRegistry(&l.src, "");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->found);
  auto missing = mapRegistry(&l.src, "world/data/none.reg");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->found);
  auto found = mapRegistry(&l.src, "world/data/map.reg");
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->found);
  EXPECT_EQ(found->Registry.Costs[1], 9);
  EXPECT_EQ(found->Registry.Costs[2], data::MapRegistry{}.Costs[2]);
  EXPECT_EQ(tableFiles(nullptr).game, "kes1");
}

}  // namespace
}  // namespace vellmark::game
