#include "mapload/partyactors.h"

#include <gtest/gtest.h>

#include <functional>

#include "data/table.h"
#include "mapload/siege.h"
#include "mapload/spawn.h"
#include "testkit/databin_builder.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

PartyMember heroMember() {
  PartyMember m;
  m.Hero.Stats = {.Body = 40, .Reaction = 30, .Mind = 35, .Spirit = 30};
  m.Hero.Skill = {10, 5, 6, 7, 8, 9};
  m.Profile = {.Fighter = true, .HealthColumn = true};
  m.FigureDir = "mfighter";
  return m;
}

shopitem::ItemInstance withEffect(std::uint16_t code, std::uint8_t kind, std::uint32_t operand) {
  shopitem::ItemInstance item;
  item.Code = code;
  item.Effects = {{kind, 0, operand}};
  return item;
}

// A kind that marks the member's main skill, so that tests see it taken.
ActorKind markedKind(const data::Table*, const PartyMember& member, const SpawnBlock&) {
  return {0x77, member.MainSkill + 100};
}

PartyActor actorOf(const PartyMember& m, const data::Table* table = nullptr) {
  auto got = partyMemberActor(table, m, 9, {4, 5}, PartyMember{}, markedKind);
  EXPECT_TRUE(got) << got.error().message();
  return got ? std::move(*got) : PartyActor{};
}

TEST(PartyActors, PoolsTypesAndPlacement) {
  const PartyMember plain = heroMember();
  const auto spawned = PartySpawnWithTable(nullptr, plain);
  ASSERT_TRUE(spawned);
  const sim::Entity e = actorOf(plain).Unit;
  EXPECT_EQ(e.ID, 9u);
  EXPECT_EQ(e.Owner, 1u);
  EXPECT_EQ(e.HP, spawned->Health);
  EXPECT_EQ(e.MaxHP, spawned->Health);
  EXPECT_EQ(e.HealthRegenPeriod, 100);
  EXPECT_EQ(e.ManaRegenPeriod, 50);
  EXPECT_EQ(e.TypeID, 33);
  EXPECT_TRUE(e.GainsXP);
  EXPECT_TRUE(e.Humanoid);
  EXPECT_FALSE(e.ClientClassFixed);
  EXPECT_EQ(e.MapUnitID, 0);
  EXPECT_EQ(e.X, 4);
  EXPECT_EQ(e.Y, 5);
  EXPECT_FALSE(e.ActionClock.Known);
  EXPECT_EQ(e.KindWord, 0x77);
  EXPECT_EQ(e.MainSkill, 100);
  EXPECT_TRUE(e.NativeBasis.BodyKnown);
  EXPECT_EQ(e.NativeBasis.Body, spawned->Derived.Stats.Body);
  // The school skills stand in the base block as words.
  EXPECT_EQ(e.NativeBasis.Base[4], 5);
  EXPECT_EQ(e.NativeBasis.Base[12], 9);
  EXPECT_EQ(e.NativeBasis.BaseKnown, 0x3FFFFFu);

  PartyMember saved = plain;
  saved.Saved = Saved{.HP = 7,
                      .MaxHP = 70,
                      .Mana = 3,
                      .MaxMana = 30,
                      .HealthRegenPeriod = 90,
                      .ManaRegenPeriod = 40,
                      .MapUnitID = 12};
  saved.Kept = KeptActor{.Deadline = 321};
  const sim::Entity s = actorOf(saved).Unit;
  EXPECT_EQ((std::array{s.HP, s.MaxHP, s.Mana, s.MaxMana, s.HealthRegenPeriod, s.ManaRegenPeriod}),
            (std::array{7, 70, 3, 30, 90, 40}));
  EXPECT_EQ(s.MapUnitID, 12);
  EXPECT_EQ(s.ActionClock, (sim::ActionClock{true, 321}));

  PartyMember hired = plain;
  hired.MercenaryType = 3;
  hired.Class = 17;
  const sim::Entity h = actorOf(hired).Unit;
  EXPECT_EQ(h.TypeID, 17);
  EXPECT_FALSE(h.GainsXP);
  EXPECT_TRUE(h.ClientClassFixed);
}

TEST(PartyActors, WeaponSpellsAndKnownSpells) {
  struct Case {
    const char* name;
    std::function<void(PartyMember&)> change;
    std::uint16_t spell;
    std::int32_t level;
    std::uint8_t source;
    std::uint32_t known;
  };
  const Case cases[] = {
      {"the weapon's own spell",
       [](PartyMember& m) { m.WornItems[0] = withEffect(0x0101, 41, 3u << 16 | 7); }, 7, 3, 1, 0},
      {"a spell on another worn item does not count",
       [](PartyMember& m) { m.WornItems[3] = withEffect(0x0401, 41, 3u << 16 | 7); }, 0, 0, 0, 0},
      {"worn spell bits join the member's",
       [](PartyMember& m) {
         m.WornItems[4] = withEffect(0x0501, 42, 5);
         m.KnownSpells = 1u << 2;
       },
       0, 0, 0, 1u << 5 | 1u << 2},
      {"a book in use keeps only the member's",
       [](PartyMember& m) {
         m.WornItems[4] = withEffect(0x0501, 42, 5);
         m.KnownSpells = 1u << 2;
         m.Book.State = 1;
       },
       0, 0, 0, 1u << 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyMember m = heroMember();
    c.change(m);
    const sim::Entity e = actorOf(m).Unit;
    EXPECT_EQ(e.WeaponSpell, c.spell);
    EXPECT_EQ(e.WeaponSpellLevel, c.level);
    EXPECT_EQ(e.WeaponSpellSource, c.source);
    EXPECT_EQ(e.KnownSpells, c.known);
  }
}

TEST(PartyActors, StocksAndCarriedHistory) {
  PartyMember carried = heroMember();
  carried.Carry = Carry{};
  EXPECT_FALSE(actorOf(carried).Stock);

  carried.Carry->LiveLoad = sim::ActorLoadSnapshot{.Load = 12};
  const PartyActor live = actorOf(carried);
  ASSERT_TRUE(live.Stock);
  EXPECT_EQ(live.Stock->ID, 9u);
  EXPECT_EQ(live.Stock->LoadState, carried.Carry->LiveLoad);
  EXPECT_TRUE(live.Stock->ItemInstances.empty());
  EXPECT_EQ(live.Stock->EquippedItems, sim::WornSlots{});

  PartyMember belongings = heroMember();
  belongings.CarriedItems = {withEffect(0x0301, 6, 1)};
  const PartyActor with = actorOf(belongings);
  ASSERT_TRUE(with.Stock);
  EXPECT_EQ(with.Stock->ItemInstances, belongings.CarriedItems);
  EXPECT_FALSE(with.Stock->LoadState);

  PartyMember history = heroMember();
  history.Carry = Carry{};
  sim::NativeActorBasis basis;
  basis.ScalarsPresent = true;
  basis.Scalars[3] = 44;
  history.Carry->NativeHistory = NativeCarryHistory{basis, {true, false}};
  const sim::Entity h = actorOf(history).Unit;
  EXPECT_EQ(h.NativeBasis, basis);
  EXPECT_EQ(h.NativeClass, (sim::NativeClass{true, false}));
}

TEST(PartyActors, Refusals) {
  PartyMember machine = heroMember();
  machine.Temporary = true;  // a campaign unit without a Units row
  machine.CampaignHire = 2;
  machine.CampaignUnit = true;
  const auto siege = partyMemberActor(nullptr, machine, 9, {}, PartyMember{}, markedKind);
  ASSERT_FALSE(siege);
  const auto definition = siegeDefinition(nullptr, machine);
  ASSERT_FALSE(definition);
  EXPECT_EQ(siege.error().message(), definition.error().message());

  // A hire whose Humans row does not read cannot be given a dying time.
  testkit::DataBinBuilder bin;
  std::vector<std::int32_t> short_row(20, -1);
  short_row[16] = 9;
  bin.row(testkit::kHumans, {.name = "Short", .params = short_row});
  auto table = testkit::TableOf(std::move(bin));
  ASSERT_TRUE(table) << table.error().message();
  PartyMember odd = heroMember();
  odd.MercenaryType = 3;
  odd.Class = 9;
  const auto refused = partyMemberActor(&*table, odd, 9, {}, PartyMember{}, markedKind);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("Short"), std::string::npos);
}

}  // namespace
}  // namespace vellmark::mapload
