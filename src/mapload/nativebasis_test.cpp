#include "mapload/nativebasis.h"

#include <gtest/gtest.h>

namespace vellmark::mapload {
namespace {

TEST(NativeBasis, InitialModifier) {
  sim::NativeActorBasis start;
  start.Modifier[3] = 7;
  start.Modifier[58] = 9;
  start.Defence[16] = 5;
  start.Defence[2] = 4;
  for (bool humanoid : {false, true}) {
    SCOPED_TRACE(humanoid);
    WornList worn{};
    const sim::NativeActorBasis b = nativeInitialModifier(&worn, nullptr, 0, humanoid, true, start);
    EXPECT_TRUE(b.ModifierPresent);
    EXPECT_EQ(b.ModifierKnown, ~std::uint64_t{0});
    EXPECT_EQ(b.Modifier, (std::array<std::uint8_t, 64>{}));
    // A humanoid's first resistance follows the (zero) modifier block.
    EXPECT_EQ(b.Defence[16], humanoid ? 0 : 5);
    EXPECT_EQ(b.Defence[2], 4);
  }
}

// Worn items add their blocks: an armour piece's absorption word and first resistance byte.
TEST(NativeBasis, InitialModifierOfWornItems) {
  ItemInstance mail;
  mail.Code = 0x0401;
  mail.Kind = 5;
  mail.SourceEquipment.Class = 2;
  mail.SourceEquipment.Defence[2] = 2;
  mail.SourceEquipment.Defence[16] = 6;
  sim::NativeActorBasis start;
  start.Defence[16] = 5;
  for (bool humanoid : {false, true}) {
    SCOPED_TRACE(humanoid);
    WornList worn{};
    worn[3] = mail;
    const sim::NativeActorBasis b = nativeInitialModifier(&worn, nullptr, 0, humanoid, true, start);
    EXPECT_EQ(b.ModifierKnown, ~std::uint64_t{0});
    EXPECT_EQ(b.Modifier[44], 2);
    EXPECT_EQ(b.Modifier[58], 6);
    EXPECT_EQ(b.Defence[16], humanoid ? 6 : 5);
    EXPECT_EQ(worn[3], mail);  // a recorded item is not built again
  }
}

}  // namespace
}  // namespace vellmark::mapload
