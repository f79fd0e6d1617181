#include "mapload/carryhistory.h"

#include <gtest/gtest.h>

#include "mapload/partypotions.h"

namespace vellmark::mapload {
namespace {

// An armour piece with a record of its own (nothing to build) whose effect adds to absorption.
ItemInstance absorbing(std::uint64_t object, std::uint16_t code) {
  ItemInstance item;
  item.ObjectID = object;
  item.Code = code;
  item.SourceEquipment.Class = 2;
  item.Effects = {{16, 0, 3}};
  return item;
}

// A fighter whose history has a known modifier block with absorption 0, wearing the piece in
// slot 5: the block is inconsistent on purpose, so that the order of the passes shows.
PartyMember carried() {
  PartyMember m;
  m.Hero.Stats = {.Body = 40, .Reaction = 30, .Mind = 35, .Spirit = 30};
  m.Hero.Skill = {10, 5, 6, 7, 8, 9};
  m.Profile = {.Fighter = true, .HealthColumn = true};
  m.Carry = Carry{};
  m.Carry->EquippedItems[4] = absorbing(1, 0x0701);
  NativeCarryHistory history;
  history.Basis.ModifierPresent = true;
  history.Basis.ModifierKnown = ~std::uint64_t{0};
  history.Basis.BasePresent = true;
  history.Class = {true, true};
  m.Carry->NativeHistory = history;
  return m;
}

std::uint16_t absorption(const PartyMember& m) {
  const auto& b = m.Carry->NativeHistory->Basis.Modifier;
  return static_cast<std::uint16_t>(b[44] | b[45] << 8);
}

TEST(CarryHistory, WornChangesReplayNewItemsFirst) {
  const PartyMember before = carried();
  // The piece moves from slot 5 to slot 2: put on first (0 + 3), then taken off (3 - 3). Taken
  // off first it would stop at the floor of 0 and end at 3.
  PartyMember moved = before;
  moved.Carry->EquippedItems[4] = {};
  moved.Carry->EquippedItems[1] = absorbing(2, 0x0201);
  ASSERT_TRUE(updateNativePartyHistory(&moved, nullptr, false, before));
  EXPECT_EQ(absorption(moved), 0);

  // Taking it off alone hits the floor.
  PartyMember stripped = before;
  stripped.Carry->EquippedItems[4] = {};
  ASSERT_TRUE(updateNativePartyHistory(&stripped, nullptr, false, before));
  EXPECT_EQ(absorption(stripped), 0);
  // Putting another on adds.
  PartyMember added = before;
  added.Carry->EquippedItems[1] = absorbing(2, 0x0201);
  ASSERT_TRUE(updateNativePartyHistory(&added, nullptr, false, before));
  EXPECT_EQ(absorption(added), 3);
  // The member before keeps its history; an unchanged member gets the same one.
  EXPECT_EQ(absorption(before), 0);
  PartyMember same = before;
  ASSERT_TRUE(updateNativePartyHistory(&same, nullptr, false, before));
  EXPECT_EQ(same, before);
}

TEST(CarryHistory, BodySkillsAndRegeneration) {
  PartyMember before = carried();
  sim::NativeActorBasis& old_basis = before.Carry->NativeHistory->Basis;
  old_basis.Modifier[10] = 0x55;
  old_basis.Modifier[14] = 0x66;
  old_basis.ModifierKnown &= ~std::uint64_t{0xcc00};
  PartyMember trained = before;
  trained.Hero.Stats.Body = 45;
  trained.Hero.Skill[2] = 0x0102;
  ASSERT_TRUE(updateNativePartyHistory(&trained, nullptr, false, before));
  EXPECT_EQ(trained.Carry->NativeHistory, before.Carry->NativeHistory);  // not asked to look

  ASSERT_TRUE(updateNativePartyHistory(&trained, nullptr, true, before));
  const auto shown = PartyDisplayWithTable(nullptr, trained);
  ASSERT_TRUE(shown);
  const sim::NativeActorBasis& b = trained.Carry->NativeHistory->Basis;
  EXPECT_TRUE(b.BodyPresent && b.BodyKnown);
  EXPECT_EQ(b.Body, shown->Derived.Stats.Body);
  EXPECT_EQ((std::array{b.Base[6], b.Base[7]}), (std::array<std::uint8_t, 2>{2, 1}));
  EXPECT_EQ(b.Base[4], 5);
  EXPECT_EQ(b.BaseKnown, 0x3FF0u);
  EXPECT_EQ(b.Modifier[10], shown->Derived.HealthRegeneration & 0xFF);
  EXPECT_EQ(b.Modifier[14], shown->Derived.ManaRegeneration & 0xFF);
  EXPECT_EQ(b.ModifierKnown, ~std::uint64_t{0});

  // A body that did not change is not written.
  PartyMember skilled = before;
  skilled.Hero.Skill[1] = 6;
  ASSERT_TRUE(updateNativePartyHistory(&skilled, nullptr, true, before));
  EXPECT_FALSE(skilled.Carry->NativeHistory->Basis.BodyPresent);
}

TEST(CarryHistory, NothingWithoutAHistory) {
  PartyMember before = carried();
  before.Carry->NativeHistory.reset();
  PartyMember after = before;
  after.Carry->EquippedItems[4] = {};
  ASSERT_TRUE(updateNativePartyHistory(&after, nullptr, true, before));
  EXPECT_FALSE(after.Carry->NativeHistory);

  PartyMember uncarried = carried();
  uncarried.Carry.reset();
  ASSERT_TRUE(updateNativePartyHistory(&uncarried, nullptr, true, carried()));
  EXPECT_FALSE(uncarried.Carry);
}

}  // namespace
}  // namespace vellmark::mapload
