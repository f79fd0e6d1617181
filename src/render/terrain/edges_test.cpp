#include "render/terrain/edges.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellmark::terrain {
namespace {

std::vector<int> row(std::int64_t d) {
  std::vector<int> r;
  for (std::int64_t j = 0; j <= d; ++j) r.push_back(detail::stepEntry(d, j));
  return r;
}

TEST(Edges, StepRows) {
  EXPECT_EQ(row(1), (std::vector<int>{16, 32}));
  EXPECT_EQ(row(2), (std::vector<int>{11, 21, 32}));
  EXPECT_EQ(row(3), (std::vector<int>{8, 16, 24, 32}));
  std::vector<int> ones;
  for (int j = 1; j <= 32; ++j) ones.push_back(j);
  EXPECT_EQ(row(31), ones);
}

TEST(Edges, CountsFromBothEnds) {
  for (std::int64_t c = 0; c < 32; ++c) {
    EXPECT_EQ(detail::forwardSteps(1, c), c < 16 ? 0 : 1) << c;
    EXPECT_EQ(detail::mirroredSteps(1, c), c < 16 ? 0 : 1) << c;
    EXPECT_EQ(detail::forwardSteps(0, c), 0);
    EXPECT_EQ(detail::mirroredSteps(256, c), 0);
  }
  EXPECT_EQ(detail::forwardSteps(63, 0), 0);
  EXPECT_EQ(detail::mirroredSteps(63, 0), 1);
  // The two counts differ only for five differences; counted the slow way over the rows.
  std::vector<std::int64_t> differ;
  for (std::int64_t d = 1; d <= 255; ++d) {
    bool same = true;
    for (std::int64_t c = 0; c < 32; ++c) {
      std::int64_t fwd = 0, mir = 0;
      for (std::int64_t j = 0; j < d; ++j) {
        fwd += detail::stepEntry(d, j) <= c;
        mir += detail::stepEntry(d, j) >= 32 - c;
      }
      ASSERT_EQ(detail::forwardSteps(d, c), fwd) << d << " " << c;
      ASSERT_EQ(detail::mirroredSteps(d, c), mir) << d << " " << c;
      same = same && fwd == mir;
    }
    if (!same) differ.push_back(d);
  }
  EXPECT_EQ(differ, (std::vector<std::int64_t>{63, 127, 191, 240, 255}));
}

TEST(Edges, EdgesStepTowardTheirEnd) {
  EXPECT_EQ(EdgeForward(10, 7, 31), 7);
  EXPECT_EQ(EdgeForward(10, 7, 0), 10);
  EXPECT_EQ(EdgeMirrored(7, 10, 31), 10);
  EXPECT_EQ(EdgeForward(5, 5, 20), 5);
  EXPECT_EQ(EdgeForward(0, 300, 31), 0);  // beyond the table: flat
  EXPECT_EQ(EdgeForward(INT64_MIN, INT64_MAX, 31), INT64_MIN);
}

}  // namespace
}  // namespace vellmark::terrain
