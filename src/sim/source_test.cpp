#include "sim/source.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "sim/byteform.h"
#include "sim/effectlist.h"
#include "sim/skills.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"
#include "testkit/sourceworld.h"

#include "sim/helpers_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;
using testkit::humanRecord;
using testkit::plainDerive;
using testkit::refusingDerive;
using testkit::sourceWorld;
using testkit::unitRecord;

// ---- Bindings ----

TEST(SourceBindingTest, ValidateAgainstItsUnit) {
  Entity beast = testkit::simUnit(4, 1, 1);
  beast.ActorLoad = {.Present = true, .Source = unitRecord()};
  Entity human = testkit::simUnit(5, 2, 2);
  human.Humanoid = true;
  human.ActorLoad = {.Present = true, .Source = humanRecord()};
  Entity loadless = human;
  loadless.ActorLoad = {};
  Entity odd = human;
  odd.ActorLoad.Source.Class = 3;
  const SourceBinding human_record{.Class = 2, .ArchiveIndex = 4, .Identity = 40};
  const auto with = [&](std::function<void(SourceBinding&)> f) {
    SourceBinding b = human_record;
    f(b);
    return b;
  };
  const std::string mismatch = "sim: source binding class/index disagrees with entity ";
  const std::string no_basis = "sim: source binding lacks its canonical actor basis for entity ";
  struct Case {
    const char* name;
    SourceBinding b;
    const Entity& unit;
    std::string error;
  } cases[] = {
      {"unbound, keeping a runtime identity", {.RuntimeID = 9}, beast, ""},
      {"unbound with a face", {.Face = 1}, beast, "sim: absent source binding has residue"},
      {"a Human record", human_record, human, ""},
      {"a generated human", {.Class = 5, .Identity = 77}, human, ""},
      {"a generated human without identity", {.Class = 5}, human, mismatch + "5"},
      {"a generated unit with an archive index",
       {.Class = 4, .ArchiveIndex = 3, .Identity = 5},
       beast,
       mismatch + "4"},
      {"an archived unit without index", {.Class = 1, .Identity = 5}, beast, mismatch + "4"},
      {"a Unit record on a humanoid", {.Class = 1, .ArchiveIndex = 2}, human, mismatch + "5"},
      {"a Human record on a beast", human_record, beast, mismatch + "4"},
      {"class 6", {.Class = 6, .ArchiveIndex = 2}, human, mismatch + "5"},
      {"a human-form record on a Human source", with([](auto& b) { b.Class = 3; }), human, ""},
      {"a human-form record on a source of class 3", with([](auto& b) { b.Class = 3; }), odd,
       no_basis + "5"},
      {"no actor load", human_record, loadless, no_basis + "5"},
      {"a group selector without group", with([](auto& b) { b.GroupSelector = 1; }), human,
       "sim: absent source Group has residue"},
      {"a resolved owner without group", with([](auto& b) { b.GroupOwnerResolved = true; }), human,
       "sim: absent source Group has residue"},
      {"an unresolved owner with a slot", with([](auto& b) {
         b.GroupIndex = 1;
         b.GroupOwnerSlot = 2;
       }),
       human, "sim: unresolved source Group owner has a slot"},
      {"a resolved owner with a slot", with([](auto& b) {
         b.GroupIndex = 1;
         b.GroupOwnerSlot = 2;
         b.GroupOwnerResolved = true;
       }),
       human, ""},
  };
  for (const Case& c : cases) {
    const auto err = Validate(c.b, c.unit);
    EXPECT_EQ(err ? err->message() : "", c.error) << c.name;
  }
}

TEST(SourceBindingTest, NoTwoUnitsShareARecord) {
  const auto pair = [](SourceBinding a, SourceBinding b) {
    std::vector<Entity> units;
    for (const SourceBinding& x : {a, b}) {
      Entity e = testkit::simUnit(static_cast<EntityID>(units.size() + 1), 1, 1);
      e.Humanoid = true;
      e.ActorLoad = {.Present = true, .Source = humanRecord()};
      e.SourceBinding = x;
      units.push_back(e);
    }
    const auto err = sourceBindingsFault(units);
    return err ? err->message() : std::string();
  };
  const std::string dup = "sim: duplicate source actor identity";
  EXPECT_EQ(pair({.Class = 5, .Identity = 7}, {.Class = 5, .Identity = 7}), dup);
  EXPECT_EQ(pair({.Class = 2, .ArchiveIndex = 3, .Identity = 1},
                 {.Class = 2, .ArchiveIndex = 3, .Identity = 2}),
            dup);
  EXPECT_EQ(pair({.Class = 2, .ArchiveIndex = 3, .Identity = 1}, {.Class = 5, .Identity = 1}), dup);
  EXPECT_EQ(pair({.Class = 2, .ArchiveIndex = 3}, {.Class = 2, .ArchiveIndex = 4}), "");
  EXPECT_EQ(pair({.RuntimeID = 1}, {.RuntimeID = 1}), "") << "unbound units never collide";
  EXPECT_EQ(pair({.Class = 2, .ArchiveIndex = 3}, {.Class = 5}),
            "sim: source binding class/index disagrees with entity 2")
      << "a failing binding is reported before any duplicate";
}

TEST(SourceBindingTest, ByteLayoutAndDerivedAnswers) {
  const SourceBinding b{.Class = 2,
                        .ArchiveIndex = 0x0102,
                        .Identity = 0x03040506,
                        .RuntimeID = 0x0708090A,
                        .TokenRow = 300,
                        .TypeID = 0x0B0C,
                        .Face = 0x0D,
                        .ClassFlags = 4,
                        .DisplayBacking = 0x0E0F1011,
                        .GroupIndex = 0x12131415,
                        .GroupSelector = 0x16171819,
                        .GroupOwnerKey = 0x1A1B1C1D,
                        .GroupOwnerSlot = 0x1E1F,
                        .GroupOwnerResolved = true};
  const std::vector<std::uint8_t> want = {2,    0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 0x0A, 0x09,
                                          0x08, 0x07, 44,   0x0C, 0x0B, 0x0D, 4,    0x11, 0x10,
                                          0x0F, 0x0E, 0x15, 0x14, 0x13, 0x12, 0x19, 0x18, 0x17,
                                          0x16, 0x1D, 0x1C, 0x1B, 0x1A, 0x1F, 0x1E, 1};
  std::vector<std::uint8_t> bytes(kSourceBindingBytes, 0xEE);
  putSourceBinding(bytes, b);
  EXPECT_EQ(bytes, want);
  SourceBinding back = getSourceBinding(bytes);
  EXPECT_EQ(back.TokenRow, 44) << "the high byte waits for the token rows section";
  back.TokenRow = 300;
  EXPECT_EQ(back, b);
  bytes[34] = 7;
  EXPECT_TRUE(getSourceBinding(bytes).GroupOwnerResolved);

  struct Case {
    std::uint8_t cls;
    std::uint16_t type;
    bool generated;
    std::uint8_t actor;
    std::uint16_t row;
  } cases[] = {
      {2, 33, false, 2, 5},  {2, 32, false, 2, 300}, {5, 40, true, 2, 5},
      {4, 40, true, 1, 300}, {3, 40, false, 3, 300}, {1, 33, false, 1, 300},
  };
  for (const Case& c : cases) {
    const SourceBinding x{.Class = c.cls, .TokenRow = 300, .TypeID = c.type};
    EXPECT_EQ(x.Generated(), c.generated) << int{c.cls};
    EXPECT_EQ(x.ActorClass(), c.actor) << int{c.cls};
    EXPECT_EQ(x.DefinitionRow(), c.row) << int{c.cls} << " " << c.type;
  }
}

// ---- The record ----

TEST(SourceActorTest, Validate) {
  const auto with = [](std::function<void(SourceActor&)> f) {
    SourceActor r = humanRecord();
    f(r);
    return r;
  };
  struct Case {
    const char* name;
    SourceActor r;
    const char* error;
  } cases[] = {
      {"none", SourceActor{}, ""},
      {"a Human record", humanRecord(), ""},
      {"class 3", with([](auto& r) { r.Class = 3; }), "sim: invalid source actor class/residue"},
      {"class 0 with a sight", SourceActor{.Sight = 1}, "sim: invalid source actor class/residue"},
      {"active skill 6", with([](auto& r) { r.Attack.Active = 6; }),
       "sim: invalid source actor active skill"},
      {"a reach without equipment values", with([](auto& r) { r.Reach = 2; }),
       "sim: source equipment runtime has no presence"},
      {"kept equipment values", with([](auto& r) {
         r.Reach = 2;
         r.EquipmentRuntimePresent = true;
       }),
       ""},
  };
  for (const Case& c : cases) {
    const auto err = sourceActorFault(c.r);
    EXPECT_EQ(err ? err->message() : "", c.error) << c.name;
  }
}

TEST(SourceActorTest, ByteLayout) {
  SourceActor r = humanRecord();
  r.Attack.Active = 3;
  r.Base.ToHit = 0x1234;
  r.Modifier.StatCap = {-2, 0, 0, 7};
  r.Modifier.Attack.Skill[5] = 0xBEEF;
  r.Modifier.Defence.Resistance[5] = 0x77;
  r.SkillXP = {1, 2, 3, 4, 5, 0x01020304};
  r.Experience = 0xA0B0C0D0;
  r.ManaFloor = 0x4321;
  r.Fighter = true;
  r.HasOwner = true;
  r.ManaReservePercent = 25;
  r.Reach = 3;
  r.AttackCharge = 4;
  r.AttackRelax = 5;
  r.EquipmentRuntimePresent = true;
  std::vector<std::uint8_t> b(kSourceActorBytes + 1, 0xEE);
  putSourceActor(b, r);
  struct Byte {
    std::size_t at;
    std::uint8_t v;
  } want[] = {
      {0, 2},      {1, 45},     {2, 0},      {17, 40},    {27, 9},     {29, 20},    {33, 10},
      {45, 3},     {53, 0x34},  {54, 0x12},  {77, 3},     {83, 1},     {93, 9},     {99, 0xFE},
      {102, 7},    {129, 0xEF}, {130, 0xBE}, {162, 0x77}, {183, 0x04}, {186, 0x01}, {187, 0xD0},
      {190, 0xA0}, {191, 0x21}, {192, 0x43}, {193, 0x00}, {194, 0x05}, {195, 33},   {197, 16},
      {198, 1},    {199, 1},    {200, 1},    {201, 25},   {205, 3},    {206, 4},    {207, 5},
      {208, 1},    {209, 0xEE},
  };
  for (const Byte& x : want) EXPECT_EQ(b[x.at], x.v) << "offset " << x.at;
  EXPECT_EQ(getSourceActor(b), r);
}

TEST(SourceActorTest, SourceNowMergesTheLiveValues) {
  World w = sourceWorld({humanRecord()});
  Entity& e = w.entities[0];
  EXPECT_EQ(SourceNow(e), e.ActorLoad.Source) << "just published, nothing has moved";

  e.HP = 70000;
  e.MaxHP = 90;
  e.Mana = -1;
  e.Defence = 6;
  e.Speed = 14;
  e.HumanMovement.RawSpeed = 15;
  e.AttackCharge = 300;
  e.SkillXP[2] = 77;
  e.ActorLoad.OwnWeight = 21;
  SourceActor now = SourceNow(e);
  EXPECT_EQ(now.Stats[kSourceHealth], 4464);
  EXPECT_EQ(now.Stats[kSourceHealthMax], 90);
  EXPECT_EQ(now.Stats[kSourceMana], 0xFFFF);
  EXPECT_EQ(now.Stats[kSourceSpeed], 15) << "the movement's raw speed while it is present";
  EXPECT_EQ(now.Stats[kSourceWeight], 21);
  EXPECT_EQ(now.Defence.Defence, 6);
  EXPECT_EQ(now.SkillXP[2], 77u);
  EXPECT_EQ(now.AttackCharge, 0) << "equipment values are not kept";
  EXPECT_EQ(now.Stats[kSourceBody], 45) << "the record's own stats stay";

  e.ActorLoad.Source.EquipmentRuntimePresent = true;
  e.HumanMovement.Present = false;
  now = SourceNow(e);
  EXPECT_EQ(now.AttackCharge, 44);
  EXPECT_EQ(now.Stats[kSourceSpeed], 14);

  Entity plain = testkit::simUnit(9, 1, 1);
  plain.HP = 3;
  EXPECT_EQ(SourceNow(plain), SourceActor{});
}

// ---- Deriving and publishing ----

TEST(SourceDeriveTest, UnitRecordsKeepTheirManaFloor) {
  struct Case {
    bool owner;
    std::uint32_t percent;
    std::uint16_t floor;
  } cases[] = {{true, 25, 30}, {false, 25, 120}, {true, 0, 0}, {true, 150, 180}};
  for (const Case& c : cases) {
    SourceActor r = unitRecord();
    r.HasOwner = c.owner;
    r.ManaReservePercent = c.percent;
    World w = sourceWorld({r});
    const Entity before = w.entities[0];
    ASSERT_TRUE(deriveSource(w, 0));
    EXPECT_EQ(w.entities[0].ActorLoad.Source.ManaFloor, c.floor) << c.percent;
    w.entities[0].ActorLoad.Source.ManaFloor = before.ActorLoad.Source.ManaFloor;
    EXPECT_EQ(w.entities[0], before) << "nothing is published for a Unit record";
  }
}

TEST(SourceDeriveTest, HumansDeriveThroughTheWorldsFunction) {
  World w = sourceWorld({humanRecord()});
  w.entities[0].CurrentProfileBasis = 1;
  w.entities[0].HP = 33;
  w.entities[0].ActorLoad.Source.Modifier.HealthMax = 10;
  const World before = w;

  w.sourceDerive = nullptr;
  EXPECT_FALSE(deriveSource(w, 0));
  EXPECT_EQ(w.entities, before.entities);
  BindSourceDerive(w, refusingDerive);
  EXPECT_FALSE(deriveSource(w, 0));
  EXPECT_EQ(w.entities, before.entities);

  BindSourceDerive(w, plainDerive);
  ASSERT_TRUE(deriveSource(w, 0));
  const Entity& e = w.entities[0];
  EXPECT_EQ(e.MaxHP, 60) << "the derived maximum is published";
  EXPECT_EQ(e.HP, 33) << "the live health went into the derivation";
  EXPECT_EQ(e.ActorLoad.Source.ManaFloor, 12) << "the pack accumulator reached the derivation";
  EXPECT_EQ(e.CurrentProfileBasis, 2);

  Entity plain = testkit::simUnit(9, 1, 1);
  World none = testkit::simWorld({plain});
  EXPECT_FALSE(deriveSource(none, 0));
}

TEST(SourceDeriveTest, MutationReadiness) {
  struct Case {
    const char* name;
    std::function<void(World&)> setup;
    bool ready;
  } cases[] = {
      {"a human with a derivation", [](World&) {}, true},
      {"no actor load, whatever the record", [](World& w) { w.entities[0].ActorLoad = {}; }, true},
      {"capacity 0", [](World& w) { w.entities[0].Capacity = 0; }, false},
      {"capacity 0 on a Unit record",
       [](World& w) {
         w.entities[0].ActorLoad.Source = unitRecord();
         w.entities[0].Capacity = 0;
       },
       false},
      {"a Unit record without derivation",
       [](World& w) {
         w.entities[0].ActorLoad.Source = unitRecord();
         w.sourceDerive = nullptr;
       },
       true},
      {"a human without derivation", [](World& w) { w.sourceDerive = nullptr; }, false},
      {"a human whose derivation refuses", [](World& w) { BindSourceDerive(w, refusingDerive); },
       false},
  };
  for (const Case& c : cases) {
    World w = sourceWorld({humanRecord()});
    c.setup(w);
    const World before = w;
    EXPECT_EQ(sourceMutationReady(w, 0), c.ready) << c.name;
    EXPECT_EQ(w.entities, before.entities) << c.name;
  }
}

TEST(PublishSourceTest, WritesTheRecordIntoTheUnit) {
  World w = sourceWorld({humanRecord()});
  Entity& e = w.entities[0];
  e.NativeClass = {.Present = true};
  e.SpeedModifier = 3;
  SourceActor r = humanRecord();
  r.Stats[kSourceHealth] = 0xFFF0;
  r.Defence.Absorption = 2;
  r.Attack.Active = 2;
  r.Attack.SecondBase = 6;
  r.Modifier.HealthRegeneration = 0xFFFE;
  r.Sight = 0x0780;
  r.Reach = 4;
  publishSource(w, 0, r);
  EXPECT_EQ(e.ActorLoad.Source, r);
  EXPECT_FALSE(e.NativeClass.Present);
  EXPECT_EQ(e.HP, -16) << "16-bit stats widen with their sign";
  EXPECT_EQ(e.MaxHP, 50);
  EXPECT_EQ(e.Mind, 35);
  EXPECT_EQ(e.ManaRegenPeriod, 9);
  EXPECT_EQ(e.SpeedModifier, 0);
  EXPECT_EQ(e.HumanMovement, (HumanMovement{true, 12, 12, 0, 100}));
  EXPECT_EQ(e.ScanRange, 7);
  EXPECT_EQ(e.HealthRegeneration, -2);
  EXPECT_EQ(e.Absorption, 2);
  EXPECT_EQ(e.XPSlot, 2);
  EXPECT_EQ(e.SecondBase, 6);
  EXPECT_EQ(e.Reach, 1) << "equipment values are published only when kept";
  EXPECT_EQ(e.Protection, (std::array<std::int32_t, 5>{1, 2, 3, 4, 5}));
  EXPECT_EQ(e.Resistance, (std::array<std::uint8_t, 5>{11, 12, 13, 14, 15}));

  r.EquipmentRuntimePresent = true;
  publishSource(w, 0, r);
  EXPECT_EQ(e.Reach, 4);
}

TEST(PublishSourceTest, SecondaryDamageFollowsTheElementalBonus) {
  const SecondaryDamage earlier{.Base = 1, .Spread = 1, .Selector = 4};
  struct Case {
    std::uint8_t base, spread, kind;
    SecondaryDamage want;
  } cases[] = {
      {0, 0, 3, SecondaryDamage{}},
      {5, 2, 3, SecondaryDamage{5, 2, 2}},
      {0, 2, 1, SecondaryDamage{0, 2, 0}},
      {5, 2, 6, earlier},
      {5, 2, 0, earlier},
  };
  for (const Case& c : cases) {
    World w = sourceWorld({humanRecord()});
    w.entities[0].SecondaryDamage = earlier;
    SourceActor r = humanRecord();
    r.Attack.ElementalBase = c.base;
    r.Attack.ElementalSpread = c.spread;
    r.Attack.ElementalKind = c.kind;
    publishSource(w, 0, r);
    EXPECT_EQ(w.entities[0].SecondaryDamage, c.want) << int{c.kind};
  }
}

TEST(PublishSourceTest, AStoppedMoverEndsTheTurn) {
  World w = sourceWorld({humanRecord()});
  Entity& e = w.entities[0];
  e.Facing = 10;
  e.DesiredFacing = 50;
  e.TurnRemaining = 4;
  e.TurnState.Active = true;
  SourceActor r = humanRecord();
  r.MoverSpeed = 5;
  publishSource(w, 0, r);
  EXPECT_EQ(e.Facing, 10) << "a mover that turns keeps turning";
  EXPECT_EQ(e.RotationSpeed, 5);
  r.MoverSpeed = 0;
  publishSource(w, 0, r);
  EXPECT_EQ(e.Facing, 50);
  EXPECT_FALSE(e.TurnState.Active);
  EXPECT_EQ(e.TurnRemaining, 0);
}

TEST(PublishSourceTest, CappedSkillsRiseByTheirModifiers) {
  struct Case {
    const char* name;
    std::uint16_t stored, base, modifier;
    std::size_t active;
    std::int32_t skill, to_hit, damage;
  } cases[] = {
      {"stored 100 lifts to 120", 100, 100, 20, 2, 120, 20 + 60, 4 + 4},
      {"stored 99 stays", 99, 100, 20, 2, 99, 20, 4},
      {"not the active skill", 100, 100, 20, 1, 120, 20, 4},
      {"a modifier that lowers", 100, 100, 0xFFF6, 2, 100, 20, 4},
      {"a base below the stored level", 100, 90, 5, 2, 100, 20, 4},
  };
  for (const Case& c : cases) {
    World w = sourceWorld({humanRecord()});
    SourceActor r = humanRecord();
    r.Attack.Skill[3] = c.stored;
    r.Base.Skill[3] = c.base;
    r.Modifier.Attack.Skill[3] = c.modifier;
    r.Attack.Active = static_cast<std::uint8_t>(c.active == 2 ? 3 : 1);
    publishSource(w, 0, r);
    const Entity& e = w.entities[0];
    EXPECT_EQ(e.Skill[3], c.skill) << c.name;
    EXPECT_EQ(e.ToHit, c.to_hit) << c.name;
    EXPECT_EQ(e.DamageBase, c.damage) << c.name;
    EXPECT_EQ(e.ActorLoad.Source.Attack.Skill[3], c.stored) << "the record keeps its level";
  }
  // A Unit record is never lifted.
  World w = sourceWorld({unitRecord()});
  SourceActor r = unitRecord();
  r.Attack.Skill[3] = 100;
  r.Base.Skill[3] = 100;
  r.Modifier.Attack.Skill[3] = 20;
  publishSource(w, 0, r);
  EXPECT_EQ(w.entities[0].Skill[3], 100);
}

// ---- Working copies ----

TEST(SourceMutationTest, TheCopyOwnsWhatAChangeTouches) {
  World w = sourceWorld({humanRecord()});
  w.sacks = {Sack{.X = 3, .Y = 3, .Items = {9, 9}, .ItemInstances = {ItemInstance{.Code = 4}}}};
  w.attached = {AttachedEffect{.Target = 1, .Spell = 2, .Kind = 3, .Magnitude = 1}};
  DamageObservation observed;
  observed.events = {{1, 10, 8}};
  w.damageObservation = &observed;
  const World before = w;

  SourceMutation m = sourceMutationCopy(w, 0);
  World& c = m.world();
  EXPECT_EQ(c.sacks[0].Items, std::vector<std::uint16_t>{4}) << "codes follow the instances";
  EXPECT_EQ(w.sacks, before.sacks);
  c.attached.clear();
  c.entities[0].HP = 1;
  ASSERT_NE(c.damageObservation, nullptr);
  c.damageObservation->events.push_back({1, 8, 1});
  EXPECT_EQ(w.attached, before.attached);
  EXPECT_EQ(w.entities, before.entities);
  EXPECT_EQ(observed.events.size(), 1u) << "a dropped copy reports nothing";

  m.commit(w);
  EXPECT_TRUE(w.attached.empty());
  EXPECT_EQ(w.entities[0].HP, 1);
  EXPECT_EQ(w.damageObservation, &observed);
  EXPECT_EQ(observed.events.size(), 2u);
  w.damageObservation = nullptr;
}

// ---- Changes through the record ----

TEST(SourceItemEffectTest, KindsChangeTheRecord) {
  struct Case {
    const char* name;
    std::function<void(SourceActor&)> setup;
    std::uint8_t kind, mode;
    std::uint32_t operand;
    std::int32_t multiplier;
    bool ok;
    std::function<void(const SourceActor&)> check;
  };
  const auto nothing = [](SourceActor&) {};
  const auto unit = [](SourceActor& r) { r = unitRecord(); };
  const auto fighter = [](SourceActor& r) { r.Fighter = true; };
  const Case cases[] = {
      {"Body up with its cap", nothing, 2, 0, 5, 1, true,
       [](const SourceActor& r) {
         EXPECT_EQ(r.Stats[kSourceBody], 50);
         EXPECT_EQ(r.Modifier.StatCap[0], 5);
       }},
      {"Body up, mode 8 leaves the cap", nothing, 2, 8, 5, 1, true,
       [](const SourceActor& r) {
         EXPECT_EQ(r.Stats[kSourceBody], 50);
         EXPECT_EQ(r.Modifier.StatCap[0], 0);
       }},
      {"taking the item off", nothing, 2, 0, 5, -1, true,
       [](const SourceActor& r) {
         EXPECT_EQ(r.Stats[kSourceBody], 40);
         EXPECT_EQ(r.Modifier.StatCap[0], -5);
       }},
      {"Body at most 100", nothing, 2, 0, 60, 1, true,
       [](const SourceActor& r) { EXPECT_EQ(r.Stats[kSourceBody], 100); }},
      {"Mind by the operand's low 16 bits", nothing, 3, 1, 262142, 1, true,
       [](const SourceActor& r) {
         EXPECT_EQ(r.Stats[kSourceMind], 33);
         EXPECT_EQ(r.Modifier.StatCap[2], -2);
       }},
      {"health capped at the maximum", nothing, 6, 0, 30, 1, true,
       [](const SourceActor& r) { EXPECT_EQ(r.Stats[kSourceHealth], 50); }},
      {"maximum health through the derivation", nothing, 7, 0, 10, 1, true,
       [](const SourceActor& r) {
         EXPECT_EQ(r.Stats[kSourceHealth], 50);
         EXPECT_EQ(r.Stats[kSourceHealthMax], 60);
       }},
      {"a fighter's mana bonus does nothing", fighter, 10, 0, 10, 1, true,
       [](const SourceActor& r) {
         EXPECT_EQ(r.Stats[kSourceMana], 20);
         EXPECT_EQ(r.Modifier.ManaMax, 0);
       }},
      {"a mage's mana bonus", nothing, 10, 0, 10, 1, true,
       [](const SourceActor& r) {
         EXPECT_EQ(r.Stats[kSourceMana], 30);
         EXPECT_EQ(r.Modifier.ManaMax, 10);
       }},
      {"a Unit record's defence stops at 0", unit, 15, 0, 0xFFFFFFFB, 1, true,
       [](const SourceActor& r) { EXPECT_EQ(r.Defence.Defence, 0); }},
      {"a human's defence modifier goes negative", nothing, 15, 0, 0xFFFFFFFB, 1, true,
       [](const SourceActor& r) {
         EXPECT_EQ(r.Modifier.Defence.Defence, 0xFFFB);
         EXPECT_EQ(r.Defence.Defence, 3);
       }},
      {"a human's absorption modifier stops at 0", nothing, 16, 0, 0xFFFFFFFB, 1, true,
       [](const SourceActor& r) { EXPECT_EQ(r.Modifier.Defence.Absorption, 0); }},
      {"a Unit record's sight in whole cells", unit, 19, 0, 2, 1, true,
       [](const SourceActor& r) { EXPECT_EQ(r.Sight, 0x0200); }},
      {"a runaway speed modifier is dropped first", [](SourceActor& r) { r.Modifier.Speed = 30; },
       17, 0, 2, 1, true, [](const SourceActor& r) { EXPECT_EQ(r.Modifier.Speed, 2); }},
      {"protection stops at 0", nothing, 21, 0, 0xFFFFFFFD, 1, true,
       [](const SourceActor& r) { EXPECT_EQ(r.Modifier.Defence.Protection[1], 0); }},
      {"a fighter's skill bonus on a mage", nothing, 27, 0, 4, 1, true,
       [](const SourceActor& r) { EXPECT_EQ(r.Modifier.Attack.Skill[1], 0); }},
      {"a fighter's skill bonus on a fighter", fighter, 27, 0, 4, 1, true,
       [](const SourceActor& r) { EXPECT_EQ(r.Modifier.Attack.Skill[1], 4); }},
      {"a mage's skill bonus", nothing, 33, 0, 4, 1, true,
       [](const SourceActor& r) { EXPECT_EQ(r.Modifier.Attack.Skill[1], 4); }},
      {"an elemental bonus is never multiplied", nothing, 45, 0, 0x0302, -1, true,
       [](const SourceActor& r) {
         EXPECT_EQ(r.Modifier.Attack.ElementalBase, 2);
         EXPECT_EQ(r.Modifier.Attack.ElementalSpread, 3);
         EXPECT_EQ(r.Modifier.Attack.ElementalKind, 2);
       }},
      {"kind 40 only derives", nothing, 40, 0, 9, 1, true,
       [](const SourceActor& r) { EXPECT_EQ(r.ManaFloor, 12); }},
      {"a spell beyond the book", nothing, 42, 0, 30, 1, false, nullptr},
      {"a spell the table lacks", nothing, 42, 0, 6, 1, false, nullptr},
      {"kind 1", nothing, 1, 0, 1, 1, false, nullptr},
      {"kind 50", nothing, 50, 0, 1, 1, false, nullptr},
  };
  for (const Case& c : cases) {
    SourceActor r = humanRecord();
    c.setup(r);
    World w = sourceWorld({r});
    w.spells = {SpellRule{.ID = 5}};
    const World before = w;
    EXPECT_EQ(sourceItemEffect(w, 0, c.kind, c.mode, c.operand, c.multiplier), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(w.entities, before.entities) << c.name;
      continue;
    }
    SCOPED_TRACE(c.name);
    c.check(w.entities[0].ActorLoad.Source);
  }
}

TEST(SourceItemEffectTest, BooksDerivationsAndLosses) {
  // A book spell is learned only by a record with a book.
  for (bool book : {true, false}) {
    SourceActor r = humanRecord();
    r.HasSpellbook = book;
    World w = sourceWorld({r});
    w.spells = {SpellRule{.ID = 5}};
    ASSERT_TRUE(sourceItemEffect(w, 0, 42, 0, 5, 1));
    EXPECT_EQ((w.entities[0].KnownSpells >> 5 & 1) != 0, book);
    EXPECT_EQ(w.entities[0].ActorLoad.Source.ManaFloor, 12) << "published and derived";
  }
  // A failing derivation answers false; the caller drops its copy.
  World w = sourceWorld({humanRecord()});
  BindSourceDerive(w, refusingDerive);
  EXPECT_FALSE(sourceItemEffect(w, 0, 2, 0, 1, 1));
  // A loss of health is observed; a gain is not.
  World o = sourceWorld({humanRecord()});
  DamageObservation observed;
  o.damageObservation = &observed;
  ASSERT_TRUE(sourceItemEffect(o, 0, 6, 0, 5, 1));
  ASSERT_TRUE(sourceItemEffect(o, 0, 6, 0, 0xFFFFFFF6, 1));
  ASSERT_EQ(observed.events.size(), 1u);
  EXPECT_EQ(observed.events[0].BeforeHP, 45);
  EXPECT_EQ(observed.events[0].AfterHP, 35);
  o.damageObservation = nullptr;
  // Equipment effects stop at the first refusal.
  World e = sourceWorld({humanRecord()});
  const std::vector<ItemEffect> effects = {{.Kind = 2, .Operand = 3}, {.Kind = 1}, {.Kind = 3}};
  EXPECT_FALSE(sourceEquipmentEffects(e, 0, 1, effects));
  EXPECT_EQ(e.entities[0].ActorLoad.Source.Stats[kSourceBody], 48);
  EXPECT_EQ(e.entities[0].ActorLoad.Source.Stats[kSourceMind], 35);
  EXPECT_TRUE(sourceEquipmentEffects(e, 0, -1, std::span(effects).first(1)));
  EXPECT_EQ(e.entities[0].ActorLoad.Source.Stats[kSourceBody], 45);
}

TEST(SourcePotionTest, PermanentEffectsOnAHuman) {
  struct Case {
    const char* name;
    bool class_caps, fighter;
    std::uint16_t kind;
    std::int32_t amount;
    bool ok;
    std::size_t stat;
    std::uint16_t want;
  } cases[] = {
      {"Body to its class cap", true, false, 2, 10, true, kSourceBody, 48},
      {"Body without class caps", false, false, 2, 10, true, kSourceBody, 55},
      {"Body potion above 100 stops there", false, false, 2, 70, true, kSourceBody, 100},
      {"a fighter's Mind cap", true, true, 3, 20, true, kSourceMind, 48},
      {"health to the live maximum", false, false, 6, 30, true, kSourceHealth, 50},
      {"a mage's mana to its maximum", false, false, 9, 50, true, kSourceMana, 30},
      {"a fighter's mana stays", false, true, 9, 5, true, kSourceMana, 20},
      {"kind 7", false, false, 7, 5, false, kSourceHealth, 40},
  };
  for (const Case& c : cases) {
    SourceActor r = humanRecord();
    r.Fighter = c.fighter;
    World w = sourceWorld({r});
    if (c.class_caps) w.rules = w.rules.WithClassStatCaps();
    EXPECT_EQ(sourcePotion(w, 0, c.kind, c.amount), c.ok) << c.name;
    const SourceActor& now = w.entities[0].ActorLoad.Source;
    EXPECT_EQ(now.Stats[c.stat], c.want) << c.name;
    EXPECT_EQ(now.ManaFloor, c.ok ? 12 : 0) << c.name << ": derived only when taken";
  }
  World unit = sourceWorld({unitRecord()});
  EXPECT_FALSE(sourcePotion(unit, 0, 6, 5));
  World underived = sourceWorld({humanRecord()});
  underived.sourceDerive = nullptr;
  EXPECT_FALSE(sourcePotion(underived, 0, 6, 5));
  BindSourceDerive(underived, refusingDerive);
  const World before = underived;
  EXPECT_FALSE(sourcePotion(underived, 0, 6, 5));
  EXPECT_EQ(underived.entities, before.entities);
}

TEST(SourceSkillAwardTest, ExperienceAndRaises) {
  World w = sourceWorld({humanRecord()});
  w.game.skillAward.raise = 0;
  w.entities[0].ActorLoad.Source.Modifier.Attack.Skill[2] = 7;
  const std::int32_t past = w.rules.SkillXP(10) + 1;

  EXPECT_FALSE(sourceSkillAward(w, 0, 2, 1));
  const Entity& e = w.entities[0];
  EXPECT_EQ(e.SkillXP[2], 1);
  EXPECT_EQ(e.ActorLoad.Source.Experience, 1u);
  EXPECT_EQ(e.ActorLoad.Source.Base.Skill[2], 10);
  EXPECT_EQ(e.Skill[2], 17) << "the level is trained level plus modifier";
  EXPECT_EQ(e.ActorLoad.Source.ManaFloor, 0) << "nothing derived";

  BindSourceDerive(w, refusingDerive);
  const World before = w;
  EXPECT_FALSE(sourceSkillAward(w, 0, 2, past));
  EXPECT_EQ(w.entities, before.entities) << "a refused raise keeps no experience";

  BindSourceDerive(w, plainDerive);
  EXPECT_TRUE(sourceSkillAward(w, 0, 2, past));
  EXPECT_EQ(w.entities[0].ActorLoad.Source.Base.Skill[2], 11);
  EXPECT_EQ(w.entities[0].SkillXP[2], past + 1);
  EXPECT_EQ(w.entities[0].ActorLoad.Source.ManaFloor, 12);
}

// A fight's skill award to a human goes through its record: the level is the base block's, the
// experience the record's, and a raise is derived or not kept at all.
TEST(SourceSkillAwardTest, FightAwardsGoThroughTheRecord) {
  const auto mage = [](std::uint16_t level, std::uint32_t xp) {
    SourceActor r = humanRecord();
    r.Base.Skill[2] = level;
    r.SkillXP[2] = xp;
    World w = sourceWorld({r});
    w.game.skillAward.raise = 0;
    w.game.skillAward.offMainDivisor = 0;
    w.entities[0].GainsXP = true;
    w.entities[0].TypeID = 33;
    return w;
  };
  World w = mage(10, 0);
  const std::int64_t gain = mindGain(w.game.skillAward.mind, 4, w.entities[0].Mind);
  ASSERT_GT(gain, 0);
  ASSERT_LT(gain, w.rules.SkillXP(10));
  EXPECT_EQ(*trainedSkill(w, 0, 2), 10);
  auto r = awardSkill(w, 0, 2, 4, std::nullopt);
  ASSERT_TRUE(r) << messageOf(r);
  EXPECT_FALSE(*r);
  EXPECT_EQ(w.entities[0].ActorLoad.Source.SkillXP[2], gain);
  EXPECT_EQ(w.entities[0].ActorLoad.Source.Experience, gain);
  EXPECT_EQ(w.entities[0].SkillXP[2], gain);
  EXPECT_EQ(w.entities[0].ActorLoad.Source.ManaFloor, 0) << "no raise, nothing derived";

  // Experience at the threshold: the award raises the base block's level and derives.
  const auto at = static_cast<std::uint32_t>(w.rules.SkillXP(10));
  World up = mage(10, at);
  r = awardSkill(up, 0, 2, 4, std::nullopt);
  ASSERT_TRUE(r) << messageOf(r);
  EXPECT_TRUE(*r);
  EXPECT_EQ(up.entities[0].ActorLoad.Source.Base.Skill[2], 11);
  EXPECT_EQ(*trainedSkill(up, 0, 2), 11);
  EXPECT_EQ(up.entities[0].ActorLoad.Source.ManaFloor, 12);

  // Refusals leave the unit as it was: no derivation bound, a refusing one, the level at the cap.
  World unbound = mage(10, at);
  unbound.sourceDerive = nullptr;
  World refusing = mage(10, at);
  BindSourceDerive(refusing, refusingDerive);
  const std::int32_t cap = w.rules.SkillCap() == 0 ? 100 : w.rules.SkillCap();
  World capped = mage(static_cast<std::uint16_t>(cap), at);
  for (World* c : {&unbound, &refusing, &capped}) {
    const std::vector<Entity> before = c->entities;
    r = awardSkill(*c, 0, 2, 4, std::nullopt);
    ASSERT_TRUE(r) << messageOf(r);
    EXPECT_FALSE(*r);
    EXPECT_EQ(c->entities, before);
  }
}

TEST(SourceEffectInTest, SpellEffectsLandAsItemEffects) {
  World w = sourceWorld({humanRecord()});
  auto c = sourceEffectIn(w, 0, 2, 3, true);
  ASSERT_TRUE(c);
  EXPECT_EQ(*c, (EffectChange{3, true}));
  EXPECT_EQ(w.entities[0].ActorLoad.Source.Modifier.Speed, 3);
  c = sourceEffectIn(w, 0, 12, 2, false);
  EXPECT_EQ(*c, (EffectChange{2, true}));
  EXPECT_EQ(w.entities[0].HealthRegeneration, 2);
  EXPECT_EQ(*sourceEffectIn(w, 0, 14, 2, true), (EffectChange{0, false}));
  EXPECT_EQ(*sourceEffectIn(w, 0, 0, 2, true), (EffectChange{0, true}));

  // A heal does not reach the dead; a harm does.
  World dead = sourceWorld({humanRecord()});
  dead.entities[0].HP = -20;
  const World before = dead;
  EXPECT_EQ(*sourceEffectIn(dead, 0, 1, 5, true), (EffectChange{0, true}));
  EXPECT_EQ(dead.entities, before.entities);
  EXPECT_EQ(*sourceEffectIn(dead, 0, 1, -5, true), (EffectChange{-5, true}));
  EXPECT_EQ(dead.entities[0].HP, -25);

  // A change that fails on the copy leaves the world's byte form as it was.
  World refused = sourceWorld({humanRecord()});
  BindSourceDerive(refused, refusingDerive);
  const auto form = MarshalBinary(refused);
  ASSERT_TRUE(form) << messageOf(form);
  EXPECT_EQ(*sourceEffectIn(refused, 0, 1, -5, true), (EffectChange{0, false}));
  EXPECT_EQ(*MarshalBinary(refused), *form);
}

// ---- The byte form ----

TEST(SourceActorFormTest, RecordsTravelInTheActorLoads) {
  SourceActor r = humanRecord();
  r.Experience = 1234;
  r.HasOwner = true;
  World w = sourceWorld({r, unitRecord()});
  w.entities[0].SourceBinding = {.Class = 2, .ArchiveIndex = 3, .Identity = 30};
  w.entities[1].SourceBinding = {.Class = 4, .Identity = 31};
  const auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << messageOf(form);
  World back;
  ASSERT_EQ(messageOf(UnmarshalBinary(back, *form)), "");
  EXPECT_EQ(back.entities[0].ActorLoad, w.entities[0].ActorLoad);
  EXPECT_EQ(back.entities[1].ActorLoad, w.entities[1].ActorLoad);
  EXPECT_EQ(back.entities[0].SourceBinding, w.entities[0].SourceBinding);
  EXPECT_EQ(*MarshalBinary(back), *form);
}

}  // namespace
}  // namespace vellmark::sim
