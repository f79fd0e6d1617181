#include "campaignset/address.h"

#include <gtest/gtest.h>

namespace vellmark::campaignset {
namespace {

TEST(MapAddress, NumbersAboveZeroOnly) {
  std::string a = "x";
  EXPECT_TRUE(MapAddress(12, &a));
  EXPECT_EQ(a, "scenario/12.zmp");
  EXPECT_FALSE(MapAddress(0, &a));
  EXPECT_EQ(a, "");
  EXPECT_FALSE(MapAddress(-3, nullptr));
}

}  // namespace
}  // namespace vellmark::campaignset
