#include "mapload/sourceactors.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "gameid/gameid.h"
#include "mapload/herobands.h"
#include "testkit/databin_builder.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

std::vector<std::int32_t> personCells(std::int32_t type, std::int32_t dying,
                                      std::size_t length = 26) {
  std::vector<std::int32_t> p(length, -1);
  p[7] = 20;  // turning speed
  p[16] = type;
  if (length > 23) p[23] = dying;
  return p;
}

// Units: 1 "Wolf" (type 40, face 2, turning 12, dying 20, withdraw 3, wimpy 4, see 0x1FF,
// experience 55, gold 6, treasure 1 to 9, always hits), 2 "Broken" (an unsupported damage
// selector), 3 "Cub" (type 40, face 1, dying 11). Humans: 1 "Guard NPC" (type 3, dying 15), 2
// "Short" (type 9, too few slots), 3 and 4 padding, 5 "Made" (type 5, dying 30), 6 "Bare" without
// slots; `humans` cuts the list.
data::Table seedTable(std::size_t humans = 6) {
  testkit::DataBinBuilder bin;
  std::vector<std::int32_t> wolf(45, -1);
  wolf[9] = 12;
  wolf[13] = 3;
  wolf[29] = 40;
  wolf[30] = 2;
  wolf[33] = 20;
  wolf[34] = 3;
  wolf[35] = 4;
  wolf[36] = 0x1FF;
  wolf[37] = 55;
  wolf[38] = 6;
  wolf[39] = 1;
  wolf[40] = 9;
  bin.row(testkit::kUnits, {.name = "Wolf", .params = wolf});
  std::vector<std::int32_t> broken(45, -1);
  broken[13] = 1;
  bin.row(testkit::kUnits, {.name = "Broken", .params = broken});
  std::vector<std::int32_t> cub(45, -1);
  cub[29] = 40;
  cub[30] = 1;
  cub[33] = 11;
  bin.row(testkit::kUnits, {.name = "Cub", .params = cub});
  const std::vector<testkit::DataBinRow> rows = {
      {.name = "Guard NPC", .params = personCells(3, 15)},
      {.name = "Short", .params = personCells(9, 0, 20)},
      {.name = "Pad", .params = personCells(4, 8)},
      {.name = "Pad", .params = personCells(4, 8)},
      {.name = "Made", .params = personCells(5, 30)},
      {.name = "Bare"},
  };
  for (std::size_t i = 0; i < humans; ++i) bin.row(testkit::kHumans, rows[i]);
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  return made ? std::move(*made) : data::Table{};
}

sim::SourceBinding binding(std::uint8_t cls, std::uint16_t row, std::uint16_t type) {
  sim::SourceBinding b;
  b.Class = cls;
  b.TokenRow = row;
  b.TypeID = type;
  return b;
}

TEST(SourceActorSeed, UnitsFromTheirRows) {
  const data::Table t = seedTable();
  for (const std::uint8_t cls : {1, 4}) {
    SCOPED_TRACE(int{cls});
    const SeededActor wolf = SourceActorSeed(&t, binding(cls, 1, 0x0128));
    ASSERT_FALSE(wolf.Fault) << wolf.Fault->message();
    const sim::Entity& e = wolf.Actor;
    EXPECT_EQ(e.Class, 0x28);
    EXPECT_EQ(e.TypeID, 0x0128);
    EXPECT_FALSE(e.Humanoid);
    EXPECT_EQ(e.RotationSpeed, 12);
    EXPECT_EQ(e.DyingTime, 20);
    EXPECT_EQ(e.Withdraw, 3);
    EXPECT_EQ(e.Wimpy, 4);
    EXPECT_EQ(e.SeeInvisible, 0xFF);
    EXPECT_EQ(e.XPValue, 55);
    EXPECT_EQ(e.GoldChance, 6);
    EXPECT_EQ(e.TreasureMin, 1);
    EXPECT_EQ(e.TreasureMax, 9);
    EXPECT_TRUE(e.AlwaysHits);
    EXPECT_FALSE(e.GainsXP);
  }
  // Row 0 is never a definition: the row of the type and face stands in, else the row of an
  // unplaced unit of the type, else the row's own refusal.
  struct Fallback {
    std::uint16_t type;
    std::uint8_t face;
    std::int32_t dying;
  };
  for (const Fallback& f : {Fallback{40, 2, 20}, Fallback{40, 7, 11}}) {
    sim::SourceBinding b = binding(1, 0, f.type);
    b.Face = f.face;
    const SeededActor got = SourceActorSeed(&t, b);
    ASSERT_FALSE(got.Fault) << got.Fault->message();
    EXPECT_EQ(got.Actor.DyingTime, f.dying) << int{f.face};
  }
  const SeededActor none = SourceActorSeed(&t, binding(1, 0, 41));
  ASSERT_TRUE(none.Fault);
  EXPECT_EQ(none.Fault->message(),
            "data: unit definition \"\" carries 0 parameter(s); slots 0 to 37 are required");
}

TEST(SourceActorSeed, HumansAndRefusals) {
  const data::Table t = seedTable();
  const SeededActor guard = SourceActorSeed(&t, binding(2, 1, 3));
  ASSERT_FALSE(guard.Fault);
  EXPECT_TRUE(guard.Actor.Humanoid);
  EXPECT_EQ(guard.Actor.DyingTime, 15);
  EXPECT_EQ(guard.Actor.RotationSpeed, 20);
  EXPECT_TRUE(guard.Actor.SuppressCorpseLoot);
  EXPECT_FALSE(guard.Actor.GainsXP);

  // A generated human above type 32 reads row 5 whatever its token row.
  const SeededActor made = SourceActorSeed(&t, binding(5, 1, 40));
  ASSERT_FALSE(made.Fault);
  EXPECT_EQ(made.Actor.DyingTime, 30);
  EXPECT_TRUE(made.Actor.GainsXP);
  EXPECT_FALSE(made.Actor.SuppressCorpseLoot);
  const SeededActor bare = SourceActorSeed(&t, binding(2, 6, 3));
  ASSERT_FALSE(bare.Fault);
  EXPECT_EQ(bare.Actor.DyingTime, data::HumanDefaults().DyingTime);

  const data::Table short_list = seedTable(4);
  struct Case {
    const data::Table* table;
    sim::SourceBinding binding;
    std::string want;
  };
  const Case cases[] = {
      {&t, binding(1, 4, 40), "source Unit row 4 unavailable"},
      {nullptr, binding(4, 1, 40), "source Unit row 1 unavailable"},
      {&t, binding(1, 2, 40),
       "data: unit definition \"Broken\": damage selector 1 is not supported"},
      {&short_list, binding(5, 1, 40), "source actor class 5 Human row 5 unavailable"},
      {&t, binding(3, 1, 3), "source actor class 3 Human row 1 unavailable"},
      {&t, binding(0, 0, 0), "source actor class 0 Human row 0 unavailable"},
  };
  for (const Case& c : cases) {
    const SeededActor got = SourceActorSeed(c.table, c.binding);
    ASSERT_TRUE(got.Fault) << c.want;
    EXPECT_EQ(got.Fault->message(), c.want);
  }
  // A row too short to read fails with the definition's own words.
  const SeededActor short_row = SourceActorSeed(&t, binding(2, 2, 9));
  ASSERT_TRUE(short_row.Fault);
  EXPECT_NE(short_row.Fault->message().find("Short"), std::string::npos);
}

TEST(SourceActorSeed, SavedDomains) {
  EXPECT_EQ(SourceActorDomain(1).value_or(9), 0);
  EXPECT_EQ(SourceActorDomain(2).value_or(9), 1);
  EXPECT_EQ(SourceActorDomain(3).value_or(9), 2);
  for (const std::uint8_t bad : {0, 4}) {
    const auto got = SourceActorDomain(bad);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(),
              "unsupported saved actor movement domain " + std::to_string(bad));
  }
}

TEST(PartyDyingTime, SeededFromTheMembersRow) {
  const data::Table t = seedTable();
  const data::Table short_list = seedTable(4);
  const PartyMember hero;
  auto member = [](std::int32_t cls) {
    PartyMember m;
    m.Class = cls;
    return m;
  };
  EXPECT_EQ(partyDyingTime(3, &t, member(3), hero).value_or(-1), 15);
  // No row of its class: a generated type reads row 5 when the table reaches past it.
  EXPECT_EQ(partyDyingTime(40, &t, member(7), hero).value_or(-1), 30);
  EXPECT_EQ(partyDyingTime(40, &short_list, member(7), hero).value_or(-1), 0);
  EXPECT_EQ(partyDyingTime(3, &t, member(7), hero).value_or(-1), 0);
  EXPECT_EQ(partyDyingTime(3, nullptr, member(3), hero).value_or(-1), 0);
  const auto refused = partyDyingTime(9, &t, member(9), hero);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("Short"), std::string::npos);
}

}  // namespace
}  // namespace vellmark::mapload

namespace vellmark::mapload {
namespace {

data::HumanState someState() {
  data::HumanState s;
  s.Stats = {41, 32, 23, 14};
  s.Speed = 9;
  s.Weight = 5;
  s.Load = 7;
  s.Capacity = 300;
  s.Health = 0xFFF0;
  s.HealthMax = 90;
  s.HealthPeriod = 100;
  s.Mana = 4;
  s.ManaMax = 20;
  s.ManaPeriod = 50;
  s.Attack.ToHit = 60;
  s.Attack.Skill = {1, 2, 3, 4, 5, 6};
  s.Attack.Tail = {7, 8};
  s.Base.Skill = {6, 5, 4, 3, 2, 1};
  s.Defence.Protection[2] = 11;
  s.Modifier.StatCap = {-1, 2, -3, 4};
  s.SkillXP = {9, 8, 7, 6, 5, 4};
  s.Experience = 77;
  s.TypeID = 35;
  s.MoverSpeed = 3;
  s.Fighter = true;
  s.HasOwner = true;
  s.ManaReservePercent = 40;
  return s;
}

TEST(SourceHumans, RecordAndStateRoundTrip) {
  const data::HumanState s = someState();
  const sim::SourceActor r = HumanSourceActor(2, s);
  EXPECT_EQ(r.Class, 2);
  EXPECT_EQ(r.Stats[sim::kSourceHealth], 0xFFF0);
  data::HumanState back = SourceHumanState(123, r);
  EXPECT_EQ(back.InventoryWeight, 123);
  back.InventoryWeight = s.InventoryWeight;
  EXPECT_EQ(back, s);

  sim::SourceActor previous = r;
  previous.Class = 1;
  previous.Reach = 4;
  previous.AttackCharge = 5;
  previous.AttackRelax = 6;
  previous.EquipmentRuntimePresent = true;
  const sim::SourceActor kept = humanSourceWithRuntime(s, previous);
  EXPECT_EQ(kept.Class, 1);
  EXPECT_EQ((std::array{kept.Reach, kept.AttackCharge, kept.AttackRelax}),
            (std::array<std::uint8_t, 3>{4, 5, 6}));
  EXPECT_TRUE(kept.EquipmentRuntimePresent);
  EXPECT_EQ(HumanSourceActor(2, s).Reach, 0);

  std::array<std::uint8_t, 24> block{};
  block[0] = 0x34;
  block[1] = 0x12;
  block[4] = 9;
  block[14] = 20;
  block[16] = 3;
  block[21] = 5;
  block[23] = 0xEE;
  const data::HumanAttack a = sourceAttack(block);
  EXPECT_EQ(a.ToHit, 0x1234);
  EXPECT_EQ(a.Skill[1], 9);
  EXPECT_EQ(a.DamageBase, 20);
  EXPECT_EQ(a.Active, 3);
  EXPECT_EQ(a.ElementalKind, 5);
  EXPECT_EQ(a.Tail[1], 0xEE);
}

// The mission's derivation follows the plain one and then clips every school skill above the cap;
// only the active school's clip takes back the hit and damage its excess lent.
TEST(SourceHumans, DerivationClipsSkillsAboveTheCap) {
  const rules::Rules rules = rules::Default();
  const std::int32_t cap = rules.SkillCap();
  data::HumanState s;
  s.Stats = {30, 30, 20, 20};
  s.Health = 500;
  s.Fighter = true;
  s.Weight = 10;
  s.InventoryWeight = 100;
  s.Base.Skill = {0, 10, 0, 0, 0, 0};
  s.Base.Skill[2] = static_cast<std::uint16_t>(cap - 10);
  s.Base.Skill[3] = static_cast<std::uint16_t>(cap - 5);
  s.Modifier.Attack.Skill = {0, 0, 30, 15, 0, 0};
  s.Modifier.Attack.ToHit = 200;
  s.Modifier.Attack.DamageBase = 40;
  s.Attack.Active = 2;
  struct Case {
    const char* name;
    std::uint8_t active;
  };
  for (const Case& c :
       {Case{"the active school over the cap", 2}, Case{"an idle school over the cap", 1}}) {
    SCOPED_TRACE(c.name);
    data::HumanState state = s;
    state.Attack.Active = c.active;
    const auto plain = state.WithRules(rules).Derive();
    ASSERT_TRUE(plain) << plain.error().message();
    ASSERT_EQ(plain->Attack.Skill[2], cap + 20);
    ASSERT_EQ(plain->Attack.Skill[3], cap + 10);

    const auto r = deriveSourceActor(HumanSourceActor(1, state), state.InventoryWeight, rules);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->Class, 1);
    data::HumanState got = SourceHumanState(state.InventoryWeight, *r);
    data::HumanAttack want = plain->Attack;
    want.Skill[2] = static_cast<std::uint16_t>(cap);
    want.Skill[3] = static_cast<std::uint16_t>(cap);
    if (c.active == 2) {
      want.ToHit = static_cast<std::uint16_t>(want.ToHit - 3 * 20);
      want.DamageBase = static_cast<std::uint8_t>(want.DamageBase - ((cap + 20) / 5 - cap / 5));
    }
    EXPECT_EQ(got.Attack, want);
    got.Attack = plain->Attack;
    EXPECT_EQ(got, *plain);  // nothing else differs from the plain derivation
  }
}

TEST(SourceHumans, PersonsOfRestoredEntities) {
  const data::Table t = seedTable();
  struct Case {
    std::uint16_t type;
    std::uint8_t face;
    const char* folder;
    std::int64_t want_face;
  };
  const Case cases[] = {
      {35, 4, "mmage", 4},    {36, 4, "fmage", 4},       {33, 4, "mfighter", 4},
      {34, 4, "ffighter", 4}, {20, 0x85, "ffighter", 5}, {23, 0x05, "mmage", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    sim::Entity e;
    e.ID = 7;
    e.TypeID = c.type;
    e.Class = 3;
    e.SourceBinding = binding(2, 1, c.type);
    e.SourceBinding.Face = c.face;
    const auto m = SourceActorPerson("Ana", &t, e);
    ASSERT_TRUE(m) << m.error().message();
    EXPECT_EQ(m->ID, "join:7");
    EXPECT_EQ(m->Name, "Ana");
    EXPECT_EQ(m->FigureDir, c.folder);
    EXPECT_EQ(m->FigureFace, c.want_face);
    EXPECT_EQ(m->PlayerCharacter, c.type >= 33);
  }
  sim::Entity creature;
  creature.SourceBinding = binding(1, 1, 40);
  const auto refused = SourceActorPerson("x", &t, creature);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "source person row 1 unavailable");
}

}  // namespace
}  // namespace vellmark::mapload
