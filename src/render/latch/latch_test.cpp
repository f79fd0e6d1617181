#include "render/latch/latch.h"

#include <gtest/gtest.h>

namespace vellmark::latch {
namespace {

TEST(Latch, PressAndRelease) {
  Latch l;
  l.Press(3, false);
  EXPECT_FALSE(l.Holds());
  l.Press(3, true);
  l.Press(5, true);  // the first press stays
  EXPECT_TRUE(l.Pressed(3));
  EXPECT_FALSE(l.Pressed(5));
  EXPECT_EQ(l.Latched(), (std::pair<std::int64_t, bool>{3, true}));
  EXPECT_EQ(l.Release(5, true), (std::pair<std::int64_t, bool>{3, false}));
  EXPECT_FALSE(l.Holds());
  l.Press(3, true);
  EXPECT_EQ(l.Release(3, false), (std::pair<std::int64_t, bool>{3, false}));
  l.Press(3, true);
  EXPECT_EQ(l.Release(3, true), (std::pair<std::int64_t, bool>{3, true}));
  EXPECT_EQ(l.Release(3, true), (std::pair<std::int64_t, bool>{0, false}));
  l.Press(4, true);
  l.Clear();
  EXPECT_EQ(l.Latched(), (std::pair<std::int64_t, bool>{0, false}));
}

}  // namespace
}  // namespace vellmark::latch
