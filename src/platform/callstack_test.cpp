#include "platform/callstack.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellmark::platform {
namespace {

std::int64_t inner_line = 0;
std::int64_t outer_line = 0;

[[gnu::noinline]] std::vector<CallFrame> innerCall() {
  std::vector<CallFrame> frames;
  // clang-format off
  inner_line = __LINE__; WalkCallers([&frames](const CallFrame& f) { frames.push_back(f); return frames.size() < 2; });
  // clang-format on
  return frames;
}

[[gnu::noinline]] std::vector<CallFrame> outerCall() {
  // clang-format off
  outer_line = __LINE__; std::vector<CallFrame> frames = innerCall();
  // clang-format on
  return frames;
}

// The test build carries debug information, so the frames must be named there.
TEST(WalkCallers, NamesTheCallingFunctionsAndLinesNearestFirstAndStopsWhenAsked) {
  ASSERT_TRUE(CallFramesNamed());
  const std::vector<CallFrame> frames = outerCall();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].function, "vellmark::platform::(anonymous namespace)::innerCall");
  EXPECT_EQ(frames[0].line, inner_line);
  EXPECT_TRUE(frames[0].file.ends_with("callstack_test.cpp")) << frames[0].file;
  EXPECT_EQ(frames[1].function, "vellmark::platform::(anonymous namespace)::outerCall");
  EXPECT_EQ(frames[1].line, outer_line);
}

struct Functor {
  [[gnu::noinline]] CallFrame operator()() const {
    CallFrame first;
    WalkCallers([&first](const CallFrame& f) {
      first = f;
      return false;
    });
    return first;
  }
};

TEST(WalkCallers, NamesCallOperatorsWithoutTheirParameters) {
  EXPECT_EQ(Functor{}().function, "vellmark::platform::(anonymous namespace)::Functor::operator()");
}

}  // namespace
}  // namespace vellmark::platform
