#include "mapload/actorbasis.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "formats/zmp/map.h"
#include "mapload/party.h"
#include "testkit/table_builder.h"
#include "testkit/unit_rows.h"

namespace vellmark::mapload {
namespace {

// Humans: 1 "PC_Tovrin" .. 4 "PC_Ilvessa" (the four hero kinds' base rows, types 1 to 4),
// 5 "Guard" (type 30), 6 "Sentry" (type 31). Units: 1 "Wolf" (type 40, face 1, health 100),
// 2 "Broken" whose damage selector does not read, 3 "Golem" (type 71, face 1).
data::Table basisTable() {
  testkit::DataBinBuilder bin;
  int type = 1;
  for (const char* name : {"PC_Tovrin", "PC_Selka", "PC_Brannoc", "PC_Ilvessa"}) {
    bin.row(testkit::kHumans, {.name = name, .params = testkit::HumanRowCells(type++, 0)});
  }
  bin.row(testkit::kHumans, {.name = "Guard", .params = testkit::HumanRowCells(30, 201)});
  bin.row(testkit::kHumans, {.name = "Sentry", .params = testkit::HumanRowCells(31, 202)});
  std::vector<std::int32_t> wolf = testkit::UnitRowCells(40, 1, 700);
  wolf[0] = 35;  // body
  bin.row(testkit::kUnits, {.name = "Wolf", .params = wolf});
  std::vector<std::int32_t> broken = testkit::UnitRowCells(41, 1, 701);
  broken[13] = 1;
  bin.row(testkit::kUnits, {.name = "Broken", .params = broken});
  bin.row(testkit::kUnits, {.name = "Golem", .params = testkit::UnitRowCells(71, 1, 702)});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  return made ? std::move(*made) : data::Table{};
}

sim::Entity person(std::int32_t type) {
  sim::Entity e;
  e.ID = 7;
  e.Humanoid = true;
  e.TypeID = type;
  e.Speed = 99;
  e.Load = 3;
  e.Capacity = 50;
  e.ActionClock = {.Known = true, .End = 12};
  e.PotionHeadroom = {1, 2, 3, 4};
  e.NativeBasis.BodyPresent = true;
  return e;
}

data::HumanState humanBasis() {
  data::HumanState s;
  s.Stats = {40, 30, 20, 10};
  s.Speed = 0xFFFE;  // read back as -2
  s.Capacity = 120;
  s.Sight = 0x0605;
  s.Fighter = true;
  return s;
}

TEST(ActorBasis, HumanPortraits) {
  const data::Table t = basisTable();
  const data::HumanState basis = humanBasis();
  struct Case {
    std::int32_t type;
    std::int64_t face;
    std::string figure;
    bool ok;
    std::uint8_t face_byte = 0;
  };
  const Case cases[] = {
      {30, 0, "mfighter", false},       {30, 256, "mfighter", false},
      {3, 128, "mfighter", false},      {30, 200, "mfighter", true, 200},
      {3, 127, "ffighter", true, 0xFF},  // a hero figure's sex rides in bit 7
      {30, 5, "fmage", true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.face) + " " + c.figure);
    PartyMember m;
    m.FigureFace = c.face;
    m.FigureDir = c.figure;
    const auto made = ConstructActorBasis(nullptr, &t, 9, 10, &basis, 5, person(c.type), m);
    if (!c.ok) {
      ASSERT_FALSE(made);
      EXPECT_EQ(made.error().message(), "actor 7 lacks valid Human portrait");
      continue;
    }
    ASSERT_TRUE(made) << made.error().message();
    EXPECT_EQ(made->Actor.SourceBinding.Face, c.face_byte);
  }
}

TEST(ActorBasis, AHumanTakesItsMaintainedState) {
  const data::Table t = basisTable();
  const data::HumanState basis = humanBasis();
  PartyMember m;
  m.Name = "Ann";
  m.FigureFace = 4;
  m.MercenaryType = 0x1234 & 0xFF;
  const auto made = ConstructActorBasis(nullptr, &t, 9, 10, &basis, 5, person(30), m);
  ASSERT_TRUE(made) << made.error().message();
  const sim::Entity& e = made->Actor;
  EXPECT_EQ(made->Name, "Ann");
  EXPECT_EQ(e.Speed, -2);
  EXPECT_EQ(e.Capacity, 120);
  EXPECT_EQ(e.ScanRange, 6);
  EXPECT_EQ(e.PotionHeadroom, (std::array<std::int32_t, 4>{}));
  EXPECT_EQ(e.ActionClock, sim::ActionClock{});
  EXPECT_EQ(e.NativeBasis, sim::NativeActorBasis{});
  const sim::SourceBinding& b = e.SourceBinding;
  EXPECT_EQ(b.Class, 5);
  EXPECT_EQ(b.Identity, 9u);
  EXPECT_EQ(b.RuntimeID, 10u);
  EXPECT_EQ(b.TokenRow, 5);
  EXPECT_EQ(b.TypeID, 30);
  EXPECT_EQ(b.DisplayBacking, 0x34u);  // a mercenary person shows its type
  EXPECT_EQ(b.ClassFlags, 0);
  EXPECT_EQ(e.ActorLoad.Source.Class, 2);
  EXPECT_EQ(e.ActorLoad.Source.Stats[sim::kSourceBody], 40);
  EXPECT_TRUE(e.ActorLoad.Source.EquipmentRuntimePresent);
  EXPECT_TRUE(e.ActorLoad.ContainerPresent);
  EXPECT_EQ(e.HumanMovement,
            (sim::HumanMovement{
                .Present = true, .RawSpeed = -2, .NativeSpeed = -2, .Load = 3, .Capacity = 120}));
}

TEST(ActorBasis, PartyHumanRows) {
  const data::Table t = basisTable();
  const data::HumanState basis = humanBasis();
  struct Case {
    bool starting;
    std::string figure;
    std::int32_t cls;
    std::int32_t type;
    int preferred;
    std::uint16_t row;
  };
  const Case cases[] = {
      {true, "fmage", 0, 30, 6, 4},       // the female mage's base row, ahead of the preferred row
      {true, "mfighter", 0, 30, 6, 1},    // the male fighter's
      {false, "fmage", 0, 30, 6, 6},      // not a starting hero: the preferred row
      {false, "mfighter", 31, 30, 0, 6},  // the class's row, ahead of the type's
      {false, "mfighter", 99, 30, 0, 5},  // no row of the class: the type's
      {false, "mfighter", 0, 77, 0, 0},   // neither: row 0, and construction goes on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.figure + " " + std::to_string(c.cls) + " " + std::to_string(c.preferred));
    PartyMember m;
    m.StartingHero = c.starting;
    m.FigureDir = c.figure;
    m.FigureFace = 2;
    m.Class = c.cls;
    const auto made =
        ConstructActorBasis(nullptr, &t, 9, 10, &basis, c.preferred, person(c.type), m);
    ASSERT_TRUE(made) << made.error().message();
    EXPECT_EQ(made->Actor.SourceBinding.TokenRow, c.row);
  }
}

TEST(ActorBasis, CreatureRowsAndComposedState) {
  const data::Table t = basisTable();
  sim::Entity wolf;
  wolf.ID = 3;
  wolf.TypeID = 40;
  wolf.Reaction = 21;
  wolf.HP = 80;
  wolf.MaxHP = 100;
  wolf.ScanRange = 4;
  wolf.Skill = {1, 2, 3, 4, 5, 0x10006};
  wolf.SkillXP = {10, 20, 0, 0, 0, 5};
  wolf.SecondaryDamage = {.Base = 3, .Spread = 0, .Selector = 2};
  wolf.Protection = {1, 2, 3, 4, 5};
  wolf.Resistance = {6, 7, 8, 9, 10};
  wolf.HealthRegeneration = 7;
  wolf.Reach = 2;
  wolf.AttackCharge = 0x108;
  wolf.AlwaysHits = true;

  // Placed on the map: the row the placement resolves to, its name, body and face.
  zmp::Unit unit;
  unit.ClassID = 40;
  unit.ClassSubID = 1;
  PartyMember named;
  named.Name = "Rex";
  auto placed = ConstructActorBasis(&unit, &t, 1, 1, nullptr, 0, wolf, named);
  ASSERT_TRUE(placed) << placed.error().message();
  EXPECT_EQ(placed->Name, "Wolf");
  const sim::Entity& e = placed->Actor;
  EXPECT_EQ(e.SourceBinding.Class, 4);
  EXPECT_EQ(e.SourceBinding.TokenRow, 1);
  EXPECT_EQ(e.SourceBinding.Face, 1);
  EXPECT_EQ(e.SourceBinding.ClassFlags, 0x10);  // always hits
  const sim::SourceActor& r = e.ActorLoad.Source;
  EXPECT_EQ(r.Class, 1);
  EXPECT_EQ(r.Stats[sim::kSourceBody], 35);
  EXPECT_EQ(r.Stats[sim::kSourceReaction], 21);
  EXPECT_EQ(r.Stats[sim::kSourceHealth], 80);
  EXPECT_EQ(r.Sight, 0x400);
  EXPECT_EQ(r.Experience, 35u);
  EXPECT_EQ(r.Attack.Skill[5], 6);  // cut to 16 bits
  EXPECT_EQ(r.Attack.ElementalBase, 3);
  EXPECT_EQ(r.Attack.ElementalKind, 3);
  EXPECT_EQ(r.Defence.Protection, (std::array<std::uint16_t, 6>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(r.Defence.Resistance, (std::array<std::uint8_t, 6>{0, 6, 7, 8, 9, 10}));
  EXPECT_EQ(r.Modifier.HealthRegeneration, 7);
  EXPECT_TRUE(r.Fighter);
  EXPECT_EQ(r.ManaReservePercent, 95u);
  EXPECT_EQ(r.Reach, 2);
  EXPECT_EQ(r.AttackCharge, 8);

  // Off the map, a creature with no identity text takes the row of its type.
  auto unplaced = ConstructActorBasis(nullptr, &t, 1, 1, nullptr, 0, wolf, named);
  ASSERT_TRUE(unplaced) << unplaced.error().message();
  EXPECT_EQ(unplaced->Name, "Wolf");
  EXPECT_EQ(unplaced->Actor.SourceBinding.TokenRow, 1);
  EXPECT_EQ(unplaced->Actor.ActorLoad.Source.Stats[sim::kSourceBody], 35);
  // One with an identity text keeps row 0, its own name and its member's body.
  named.ID = "join:3";
  named.Hero.Stats.Body = 12;
  auto member = ConstructActorBasis(nullptr, &t, 1, 1, nullptr, 0, wolf, named);
  ASSERT_TRUE(member) << member.error().message();
  EXPECT_EQ(member->Name, "Rex");
  EXPECT_EQ(member->Actor.SourceBinding.TokenRow, 0);
  EXPECT_EQ(member->Actor.ActorLoad.Source.Stats[sim::kSourceBody], 12);

  // Types 71 and 72 are marked as non-fighters.
  sim::Entity golem = wolf;
  golem.TypeID = 71;
  golem.AlwaysHits = false;
  unit.ClassID = 71;
  auto g = ConstructActorBasis(&unit, &t, 1, 1, nullptr, 0, golem, {});
  ASSERT_TRUE(g) << g.error().message();
  EXPECT_EQ(g->Actor.SourceBinding.TokenRow, 3);
  EXPECT_EQ(g->Actor.SourceBinding.ClassFlags, 0x06);
}

TEST(ActorBasis, Refusals) {
  const data::Table t = basisTable();
  const data::HumanState basis = humanBasis();
  sim::Entity creature;
  creature.ID = 4;
  creature.TypeID = 41;
  zmp::Unit broken;
  broken.ClassID = 41;
  broken.ClassSubID = 1;
  PartyMember m;
  m.FigureFace = 2;

  const auto no_table = ConstructActorBasis(nullptr, nullptr, 1, 1, &basis, 0, person(30), m);
  ASSERT_FALSE(no_table);
  EXPECT_EQ(no_table.error().message(), "actor constructor lacks definitions");
  const auto no_basis = ConstructActorBasis(nullptr, &t, 1, 1, nullptr, 5, person(30), m);
  ASSERT_FALSE(no_basis);
  EXPECT_EQ(no_basis.error().message(), "actor 7 lacks its maintained Human constructor basis");
  // The unit definition's own refusal comes back unchanged.
  const auto bad_row = ConstructActorBasis(&broken, &t, 1, 1, nullptr, 0, creature, m);
  ASSERT_FALSE(bad_row);
  EXPECT_EQ(bad_row.error().message(),
            data::NewUnitDef(t.Units->EntryName(2), t.Units->EntryParams(2)).error().message());
  // So does the binding's: a made binding needs an identity.
  const auto no_identity = ConstructActorBasis(nullptr, &t, 0, 1, &basis, 5, person(30), m);
  ASSERT_FALSE(no_identity);
  EXPECT_EQ(no_identity.error().message(),
            "sim: source binding class/index disagrees with entity 7");
}

TEST(ActorBasis, LoadFromWornAndCarriedItems) {
  struct Case {
    std::int16_t worn;
    std::uint32_t count;
    std::int16_t weight;
    bool container;
    std::int32_t load;
  };
  const Case cases[] = {
      {10, 2, 32000, true, 32000},       // 64000 carried: the load is full whatever is worn
      {10, 3, 21333, true, 12 + 31999},  // 63999 carried; 12 worn
      {10, 3, 21333, false, 12},         // without a container only the worn weight counts
      {-1, 1, 4, true, 3},  // the own weight wraps in 16 bits to 1; half the 4 carried is 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.load);
    sim::Entity e;
    e.ActorLoad.Present = true;
    e.ActorLoad.ContainerPresent = c.container;
    e.HealthRegeneration = 9;
    sim::WornSlots worn{};
    worn[0] = {.Code = 0x0101, .Weight = c.worn};
    worn[1] = {.Code = 0x0102, .Weight = 2};
    worn[2] = {.Code = 0, .Weight = 500};  // an empty slot weighs nothing
    const sim::ItemStack stack{.Item = {.Code = 0x0E01, .Weight = c.weight}, .Count = c.count};
    const sim::Entity out = ConstructActorLoad(std::span(&stack, 1), e, worn);
    EXPECT_EQ(out.Load, c.load);
    EXPECT_EQ(out.HumanMovement.Load, c.load);
    EXPECT_EQ(out.ActorLoad.Accumulator, std::int64_t{c.count} * c.weight);
    EXPECT_EQ(out.ActorLoad.Source.Stats[sim::kSourceWeight],
              static_cast<std::uint16_t>(c.worn + 2));
    EXPECT_EQ(out.ActorLoad.Source.Stats[sim::kSourceLoad], static_cast<std::uint16_t>(c.load));
    EXPECT_EQ(out.ActorLoad.Source.Modifier.HealthRegeneration, 9);
  }
}

}  // namespace
}  // namespace vellmark::mapload
