#include "mapload/loadout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "data/table.h"
#include "mapload/gear.h"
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

}  // namespace
}  // namespace vellmark::mapload
