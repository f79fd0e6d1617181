#include "mapload/loadout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "data/table.h"
#include "mapload/gear.h"
#include "mapload/party.h"
#include "mapload/stock_fixture_test.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

// A sword, a bow and a helm, and a Humans row wearing the sword and the helm.
data::Table loadoutTable() {
  testkit::DataBinBuilder bin;
  testkit::ItemRows(bin);
  std::vector<std::int32_t> person(26, -1);
  person[16] = 3;
  bin.row(testkit::kHumans, {.name = "Guard", .params = person, .strings = {"Sword", "", "Helm"}});
  bin.row(testkit::kHumans, {.name = "Archer", .params = person, .strings = {"Bow"}});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  data::Table t = made ? std::move(*made) : data::Table{};
  t.ClassStatCaps = true;
  return t;
}

data::Equipment outfit(int row, const data::Table& t) {
  data::Equipment e;
  const auto codes = RowOutfit(row, &t);
  for (std::size_t i = 0; i < codes.size(); ++i) e.slots[i] = {codes[i]};
  return e;
}

TEST(Loadout, WeaponAndWear) {
  const data::Table t = loadoutTable();
  const data::Equipment guard = outfit(1, t);
  const data::Equipment archer = outfit(2, t);
  ASSERT_NE(guard.slots[0].value, 0);
  ASSERT_TRUE(std::any_of(guard.slots.begin() + 1, guard.slots.end(),
                          [](data::ItemCode c) { return c.value != 0; }));  // the helm
  auto sword = data::WeaponFromCode(guard.slots[0], t.Shapes, t.Materials, t.Weapons);
  ASSERT_TRUE(sword) << sword.error().message();
  data::Weapon kept = *sword;
  kept.DamageBase = 99;  // marks the given weapon, so a fresh resolve shows

  data::Equipment bare = guard;
  bare.slots[0] = {};
  data::Equipment broken = guard;
  broken.slots[0] = {0x0F01};

  struct Case {
    const char* name;
    std::optional<data::Weapon> weapon;
    bool materialized;
    const data::Table* table;
    data::Equipment equipment;
    bool ok;
    std::string want_weapon;  // empty: none
    std::int32_t want_damage;
  };
  const std::vector<Case> cases = {
      {"the given weapon in its slot", kept, false, &t, guard, true, sword->Name, 99},
      {"a slot of another weapon", kept, false, &t, archer, true, "Normal Bow", 2},
      {"an empty slot keeps the weapon", kept, false, &t, bare, true, sword->Name, 99},
      {"an empty slot drops a materialized one", kept, true, &t, bare, true, "", 0},
      {"a code that resolves to nothing", kept, false, &t, broken, false, "", 0},
      {"a code without a table", std::nullopt, false, nullptr, guard, false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ResolvedLoadout got =
        ResolveEquipmentLoadout(c.weapon, c.materialized, c.table, c.equipment);
    EXPECT_EQ(got.Ok, c.ok);
    EXPECT_EQ(got.Loadout.Weapon.has_value(), !c.want_weapon.empty());
    if (got.Loadout.Weapon) {
      EXPECT_EQ(got.Loadout.Weapon->Name, c.want_weapon);
      EXPECT_EQ(got.Loadout.Weapon->DamageBase, c.want_damage);
    }
    if (!got.Ok) {
      EXPECT_EQ(got.Loadout.Mod, data::EquipMod{});
      EXPECT_FALSE(got.Loadout.Rules.ClassStatCaps());
    }
  }

  // The helm's protection folds in, under the table's rules.
  const ResolvedLoadout worn = ResolveEquipmentLoadout(std::nullopt, false, &t, guard);
  ASSERT_TRUE(worn.Ok);
  EXPECT_NE(worn.Loadout.Mod, data::EquipMod{});
  EXPECT_EQ(worn.Loadout.Mod, data::FoldWear(t.Shapes, t.Materials, t.Shields, t.Armors, guard));
  EXPECT_TRUE(worn.Loadout.Rules.ClassStatCaps());
  EXPECT_FALSE(worn.Loadout.Rules.SchoolPools());
  EXPECT_EQ(worn.Loadout.RotationSpeed, 0);
}

using fixture::itemOf;

// The stock items, and Humans rows of type 40 (turning 24) twice and of type 41 too short to
// build a definition.
data::Table stockTable() {
  return fixture::stockTable([](testkit::DataBinBuilder& bin) {
    std::vector<std::int32_t> rider(26, -1);
    rider[7] = 24;
    rider[16] = 40;
    bin.row(testkit::kHumans, {.name = "Rider", .params = rider});
    rider[7] = 99;
    bin.row(testkit::kHumans, {.name = "Later Rider", .params = rider});
    bin.row(testkit::kHumans, {.name = "Stub", .params = std::vector<std::int32_t>(17, 41)});
  });
}

TEST(Loadout, FromWornItems) {
  const data::Table t = stockTable();
  const ItemInstance sword = itemOf("Sword", t);
  const ItemInstance helm = itemOf("Helm", t);
  auto bow = data::ResolveWeapon("Bow", t.Shapes, t.Materials, t.Weapons);
  ASSERT_TRUE(bow) << bow.error().message();
  ItemInstance broken;  // a weapon-slot item that makes no weapon
  broken.Code = 0x0F01;

  WornList armed{};
  armed[0] = sword;
  armed[3] = helm;
  WornList bare{};
  bare[3] = helm;
  WornList wrong = armed;
  wrong[0] = broken;

  struct Case {
    const char* name;
    std::optional<data::Weapon> weapon;
    bool materialized;
    WornList worn;
    bool ok;
    std::string want_weapon;  // empty: none
  };
  const std::vector<Case> cases = {
      {"the item's weapon over the given one", *bow, false, armed, true, "Normal Sword"},
      {"an empty slot keeps the given weapon", *bow, false, bare, true, "Bow"},
      {"an empty slot drops a materialized weapon", *bow, true, bare, true, ""},
      {"an empty slot and no weapon", std::nullopt, false, bare, true, ""},
      {"an item that makes no weapon", *bow, false, wrong, false, ""},
  };
  const data::EquipMod helm_mod = [&] {
    data::EquipMod m;
    data::foldPiece(t.Shapes, t.Materials, t.Shields, t.Armors, {helm.Code}, m);
    return m;
  }();
  ASSERT_EQ(helm_mod.Combat.Defence, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ResolvedLoadout got = ResolveItemLoadout(c.weapon, c.materialized, &t, c.worn);
    EXPECT_EQ(got.Ok, c.ok);
    EXPECT_EQ(got.Loadout.Weapon ? got.Loadout.Weapon->Name : "", c.want_weapon);
    // Wear and rules are filled whether or not the loadout holds.
    EXPECT_EQ(got.Loadout.Mod, helm_mod);
    EXPECT_EQ(got.Loadout.RotationSpeed, 0);
  }
}

TEST(Loadout, RotationSpeedBase) {
  const data::Table t = stockTable();
  struct Case {
    const char* name;
    bool hired;
    std::int32_t kept;
    std::int32_t type;
    const data::Table* table;
    std::int32_t want;
  };
  const std::vector<Case> cases = {
      {"not hired turns at the default", false, 30, 40, &t, 16},
      {"a hired member keeps its own speed", true, 30, 40, &t, 30},
      {"the first row of its type", true, 0, 40, &t, 24},
      {"a row that builds no definition", true, 0, 41, &t, 16},
      {"no row of its type", true, 0, 7, &t, 16},
      {"no table", true, 0, 40, nullptr, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RotationSpeedBase(c.hired, c.kept, c.type, c.table), c.want);
  }
}

TEST(Loadout, LayersAddProtection) {
  const data::Table t = stockTable();
  const std::uint16_t helm = itemOf("Helm", t).Code;
  const std::uint16_t buckler = itemOf("Buckler", t).Code;
  struct Case {
    const char* name;
    std::vector<std::uint16_t> codes;
    const data::Table* table;
    std::int32_t defence;
    std::int32_t absorption;
  };
  const data::Table no_scales = [&] {
    data::Table c = t;
    c.Materials = nullptr;
    return c;
  }();
  const std::vector<Case> cases = {
      {"each layer as a worn piece", {helm, buckler, helm}, &t, 1 + 3 + 5 + 3, 2 + 1 + 2 + 1},
      {"a code that names nothing", {0x0F01}, &t, 1, 2},
      {"no table", {helm}, nullptr, 1, 2},
      {"no scale tables", {helm}, &no_scales, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data::Loadout l;
    l.Mod.Combat.Defence = 1;
    l.Mod.Combat.Absorption = 2;
    AddLayers(l, c.codes, c.table);
    EXPECT_EQ(l.Mod.Combat.Defence, c.defence);
    EXPECT_EQ(l.Mod.Combat.Absorption, c.absorption);
  }
}

TEST(Loadout, EquipTarget) {
  const data::Table t = stockTable();
  data::Table no_shields = t;
  no_shields.Shields = nullptr;
  data::Table no_armors = t;
  no_armors.Armors = nullptr;
  struct Case {
    const char* item;
    const data::Table* table;
    int want;
  };
  const std::vector<Case> cases = {
      {"Sword", &t, 1},
      {"Bow", &t, 1},
      {"Buckler", &t, 2},
      {"Helm", &t, 4},
      {"Buckler", &no_shields, 0},
      {"Helm", &no_armors, 0},
      {"Sword", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(EquipTarget(itemOf(c.item, t).Code, c.table), c.want);
  }
  EXPECT_EQ(EquipTarget(0x0F01, &t), 0);
}

TEST(Loadout, WornCodesOfAMember) {
  const data::Table t = stockTable();
  const ItemInstance sword = itemOf("Sword", t);
  const ItemInstance buckler = itemOf("Buckler", t);
  const ItemInstance helm = itemOf("Helm", t);
  const auto codes = [](std::initializer_list<std::uint16_t> first) {
    data::Equipment e;
    std::size_t i = 0;
    for (const std::uint16_t c : first) e.slots[i++] = {c};
    return e;
  };

  PartyMember own;
  own.Worn = {sword.Code, buckler.Code, 0, helm.Code};
  PartyMember shield_only = own;
  shield_only.WornItems[1] = buckler;
  PartyMember carry_codes = shield_only;
  carry_codes.Carry.emplace();
  carry_codes.Carry->Equipped = {0, 0, 0, helm.Code};
  PartyMember carry_items = carry_codes;
  carry_items.Carry->EquippedItems[0] = sword;

  struct Case {
    const char* name;
    const PartyMember& member;
    data::Equipment want;
  };
  const std::vector<Case> cases = {
      {"codes when no instance is held", own, codes({sword.Code, buckler.Code, 0, helm.Code})},
      {"one instance held: the others are empty", shield_only, codes({0, buckler.Code})},
      {"a carry without instances: its codes", carry_codes, codes({0, 0, 0, helm.Code})},
      {"a carry's instances", carry_items, codes({sword.Code})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EquipmentFromParty(c.member), c.want);
  }
}

TEST(Loadout, LayersThatCount) {
  PartyMember m;
  m.Layers = {300, 300, 410};
  m.Carried = {410, 300};
  EXPECT_EQ(MemberLayers(nullptr, m), (std::vector<std::uint16_t>{300, 410}));
  m.Carried = {300, 410, 300};
  EXPECT_EQ(MemberLayers(nullptr, m), (std::vector<std::uint16_t>{300, 300, 410}));
  m.Carried.clear();
  EXPECT_TRUE(MemberLayers(nullptr, m).empty());
}

TEST(Loadout, OfAPartyMember) {
  const data::Table t = stockTable();
  const ItemInstance great = itemOf("Greatsword", t);
  const ItemInstance buckler = itemOf("Buckler", t);
  const ItemInstance helm = itemOf("Helm", t);

  // A two-handed weapon with a shield, and a helm carried and worn as a layer twice.
  PartyMember hire;
  hire.MercenaryType = 1;
  hire.Class = 40;
  hire.WornItems[0] = great;
  hire.WornItems[1] = buckler;
  hire.CarriedItems = {helm};
  hire.Layers = {helm.Code, helm.Code};
  const data::Loadout got = PartyLoadout(&t, hire);
  ASSERT_TRUE(got.Weapon);
  EXPECT_EQ(got.Weapon->Code.value, great.Code);
  // The shield is pushed out before its wear counts; one helm counts as a layer.
  EXPECT_EQ(got.Mod.Combat.Defence, 3);
  EXPECT_EQ(got.Mod.Combat.Absorption, 1);
  EXPECT_EQ(got.RotationSpeed, 24);
  EXPECT_EQ(got.Rules.ClassStatCaps(), t.ClassStatCaps);
  // The member itself keeps its shield.
  EXPECT_EQ(hire.WornItems[1], buckler);

  PartyMember own = hire;
  own.MercenaryType = 0;
  own.HiredRotationSpeed = 40;
  EXPECT_EQ(PartyLoadout(&t, own).RotationSpeed, 16);
}

}  // namespace
}  // namespace vellmark::mapload
