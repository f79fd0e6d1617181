#include "mapload/carry.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "sim/world.h"
#include "testkit/simworld.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

constexpr std::uint8_t kSkillBludgeon = 29, kFighterSkill0 = 26;

sim::ItemInstance item(std::uint16_t code, std::int16_t weight = 0) {
  return {.Code = code, .Weight = weight, .WeightPresent = weight != 0};
}

// Units 10 (alive), 11 (knocked down) and 12 (alive, a game-form human record in its load).
sim::World carryWorld() {
  sim::Entity a = testkit::simUnit(10, 2, 2);
  a.Skill = {3, 0, 0, 1, 0, 0};
  a.SkillXP = {1, 2, 3, 4, 5, 6};
  a.PotionStats = {1, 0, 2, 0};
  a.MainSkill = 4;
  a.KnownSpells = 0x6;
  a.Book.State = 2;
  sim::Entity b = testkit::simUnit(11, 4, 2);
  b.HP = 0;
  sim::Entity c = testkit::simUnit(12, 6, 2);
  c.ActorLoad.Present = true;
  c.ActorLoad.ContainerPresent = true;
  c.ActorLoad.Accumulator = 8;
  c.ActorLoad.Source.Class = 2;
  c.ActorLoad.Source.Stats[sim::kSourceBody] = 0xFFF0;  // read back as -16
  c.ActorLoad.Source.Attack.Skill[2] = 9;
  c.NativeBasis.BodyPresent = true;
  sim::World w = testkit::simWorld({a, b, c});
  sim::ItemInstance club = item(0x0301);
  club.Effects = {{.Kind = kSkillBludgeon, .Operand = 2}, {.Kind = kFighterSkill0, .Operand = 5}};
  w.equipment[0][0] = club;
  w.carried[0] = {{.Item = item(0x0E01, 2), .Count = 3}};
  w.attached.push_back({.Target = 12, .Spell = 4});
  w.attached.push_back({.Target = 10, .Spell = 0, .Magnitude = 7});
  return w;
}

PartyMember fighter(std::string name) {
  PartyMember m;
  m.Name = std::move(name);
  m.Profile.Fighter = true;
  m.Hero.Stats = {10, 10, 10, 10};
  m.Saved = mapload::Saved{};
  m.Kept = KeptActor{};
  m.OriginalHuman = mapload::OriginalHuman{};
  return m;
}

TEST(CarryParty, WithoutAWorldKeptRecordsAreCleared) {
  const Party party = {fighter("Ann"), fighter("Bo")};
  const Party out = CarryParty(party, nullptr, {});
  ASSERT_EQ(out.size(), 2u);
  for (const PartyMember& m : out) {
    EXPECT_FALSE(m.Saved || m.Kept || m.OriginalHuman || m.Carry);
    EXPECT_FALSE(m.ID.empty());  // owned: every member named
  }
}

TEST(CarryParty, MembersTakeWhatTheirActorsHad) {
  const sim::World w = carryWorld();
  Party party = {fighter("Ann"), fighter("Bo"), fighter("Cy"), fighter("Di")};
  party[1].Carry = Carry{.SkillXP = {9}};
  const std::vector<sim::EntityID> ids = {10, 11, 12};
  const Party out = CarryParty(party, &w, ids);
  ASSERT_EQ(out.size(), 4u);

  const PartyMember& ann = out[0];
  ASSERT_TRUE(ann.Carry);
  EXPECT_EQ(ann.Carry->SkillXP, (std::array<std::int32_t, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(ann.Carry->Equipped[0], 0x0301);
  EXPECT_EQ(ann.Worn[0], 0x0301);
  EXPECT_EQ(ann.Carried, (std::vector<std::uint16_t>{0x0E01, 0x0E01, 0x0E01}));
  EXPECT_EQ(ann.CarriedItems.size(), 3u);
  // No load record: no live load and no pack order, but the game-form basis is kept.
  EXPECT_FALSE(ann.Carry->LiveLoad);
  EXPECT_FALSE(ann.Carry->OrderedStacks);
  EXPECT_TRUE(ann.Carry->NativeHistory);
  // Worn bonuses come off the skills; skill 0 may fall below 0, the others stop at 0.
  EXPECT_EQ(ann.Hero.Skill, (std::array<std::int32_t, 6>{-2, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ann.Hero.Stats, (data::StatBlock{11, 10, 12, 10}));
  EXPECT_EQ(ann.MainSkill, 4);
  ASSERT_TRUE(ann.PotionEffect);
  EXPECT_EQ(ann.PotionEffect->Magnitude, 7);
  EXPECT_EQ(ann.KnownSpells, 0x6u);
  EXPECT_TRUE(ann.SpellbookRestored && ann.SpellbookPresent);

  // A knocked-down actor's member keeps its earlier carry; one past the identities is not carried.
  ASSERT_TRUE(out[1].Carry);
  EXPECT_EQ(out[1].Carry->SkillXP[0], 9);
  EXPECT_FALSE(out[3].Carry);

  // A game-form human record in the load rebuilds the hero from that record.
  const PartyMember& cy = out[2];
  ASSERT_TRUE(cy.Carry && cy.Carry->LiveLoad);
  EXPECT_TRUE(cy.Carry->OrderedStacks);
  EXPECT_FALSE(cy.Carry->NativeHistory);  // the record holds the values
  EXPECT_EQ(cy.Hero.Stats.Body, -16);
  EXPECT_EQ(cy.Hero.Skill[2], 9);
  EXPECT_FALSE(cy.PotionEffect);  // only an effect of spell 0 is a lingering potion
}

TEST(CarryParty, JoinersAreAppendedInIdentityOrder) {
  sim::World w = carryWorld();
  for (sim::Entity& e : w.entities) e.TypeID = 33;
  w.entities[2].TypeID = 64;  // not a hero type
  RosterMembers roster;
  roster[11] = fighter("Bo");
  roster[12] = fighter("Cy");
  roster[10] = fighter("Ann");
  w.entities[1].HP = 10;
  const std::vector<sim::EntityID> ids = {10};
  EXPECT_EQ(rosterJoiners(&w, ids, roster), (std::vector<sim::EntityID>{11}));
  EXPECT_TRUE(rosterJoiners(&w, ids, {}).empty());
  EXPECT_TRUE(rosterJoiners(nullptr, ids, roster).empty());

  const CarriedRoster out = CarryRosterIDs(Party{fighter("Ann")}, &w, ids, roster);
  EXPECT_EQ(out.IDs, (std::vector<sim::EntityID>{10, 11}));
  ASSERT_EQ(out.Members.size(), 2u);
  EXPECT_EQ(out.Members[1].Name, "Bo");
  EXPECT_TRUE(out.Members[1].Carry);
  EXPECT_NE(out.Members[0].ID, out.Members[1].ID);
}

TEST(CarryParty, TheKeptFormHasAnOrderedPackAndNoRegistryIdentities) {
  sim::World w = carryWorld();
  w.equipment[0][0].ObjectID = 77;
  w.carried[0][0].Item.ObjectID = 78;
  const std::vector<sim::EntityID> ids = {10};
  const Party out = CarryRoster(Party{fighter("Ann")}, &w, ids, {});
  ASSERT_EQ(out.size(), 1u);
  const Carry& c = *out[0].Carry;
  ASSERT_TRUE(c.OrderedStacks);
  ASSERT_EQ(c.OrderedStacks->size(), 1u);
  EXPECT_EQ((*c.OrderedStacks)[0].Count, 3u);
  EXPECT_EQ((*c.OrderedStacks)[0].Item.ObjectID, 0u);
  EXPECT_EQ(c.EquippedItems[0].ObjectID, 0u);
  for (const sim::ItemInstance& i : out[0].CarriedItems) EXPECT_EQ(i.ObjectID, 0u);
  EXPECT_EQ(out[0].WornItems[0].ObjectID, 0u);
}

TEST(MaterializePartyCarry, FoldsTheMembersItems) {
  PartyMember m = fighter("Ann");
  const sim::ItemInstance potion = item(0x0E01, 1);
  const sim::ItemInstance sword = item(0x0101, 5);
  m.CarriedItems = {potion, potion, potion, sword};
  m.Carried = {0x0E01, 0x0E01, 0x0E01, 0x0101};
  m.WornItems[0] = sword;
  m.Worn[0] = 0x0101;
  const PartyMember out = MaterializePartyCarry(nullptr, m);
  ASSERT_TRUE(out.Carry);
  const Carry& c = *out.Carry;
  ASSERT_TRUE(c.OrderedStacks);
  ASSERT_EQ(c.OrderedStacks->size(), 2u);
  EXPECT_EQ((*c.OrderedStacks)[0].Count, 3u);
  EXPECT_EQ((*c.OrderedStacks)[1].Count, 1u);
  EXPECT_EQ(c.ItemInstances.size(), 4u);
  EXPECT_EQ(c.Items, m.Carried);
  EXPECT_EQ(c.Equipped[0], 0x0101);
  EXPECT_FALSE(c.LiveLoad || c.NativeHistory);
  EXPECT_EQ(c.SkillXP, m.Hero.Recompute(data::Profile{}, data::Loadout{}).SkillXP);
  // A member that has a carry comes back as an unchanged copy.
  EXPECT_EQ(MaterializePartyCarry(nullptr, out), out);
}

}  // namespace
}  // namespace vellmark::mapload
