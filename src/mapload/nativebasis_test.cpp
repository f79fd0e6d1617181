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

}  // namespace
}  // namespace vellmark::mapload
