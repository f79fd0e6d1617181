#include "installinfo/lazy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace vellmark::installinfo {
namespace {

TEST(Lazy, DeferredSlotsShareOneLoaderAcrossCopiesAndThreads) {
  std::atomic<int> reads{0};
  auto load = std::make_shared<const LazyLoad<std::string>>([&] {
    ++reads;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return std::pair<std::string, std::optional<Error>>{"art", std::nullopt};
  });
  const Lazy<std::string> slot = Lazy<std::string>::deferred(load);
  EXPECT_TRUE(slot.Tried());
  EXPECT_FALSE(load->done());

  std::vector<std::thread> threads;
  std::vector<std::string> seen(4);
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back(
        [copy = slot, &seen, i] { seen[static_cast<std::size_t>(i)] = copy.Value(); });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(reads.load(), 1);
  for (const std::string& s : seen) EXPECT_EQ(s, "art");
  EXPECT_TRUE(load->done());
}

TEST(Lazy, AFailedLoaderKeepsItsErrorAndIsNotRetried) {
  int reads = 0;
  auto load = std::make_shared<const LazyLoad<int>>([&] {
    ++reads;
    return std::pair<int, std::optional<Error>>{7, Error("no font")};
  });
  Lazy<int> slot = Lazy<int>::deferred(load);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(slot.Err());
    EXPECT_EQ(slot.Err()->message(), "no font");
    EXPECT_EQ(slot.Value(), 7);
  }
  EXPECT_EQ(reads, 1);
}

TEST(Lazy, SettledUntriedAndMemoSlots) {
  auto settled = Lazy<int>::settled(3, Error("partial"));
  EXPECT_EQ(settled.Value(), 3);
  EXPECT_EQ(settled.Err()->message(), "partial");
  EXPECT_TRUE(settled.Tried());

  Lazy<int> untried;
  EXPECT_FALSE(untried.Tried());
  EXPECT_EQ(untried.Value(), 0);
  EXPECT_FALSE(untried.Err());

  int loads = 0;
  Lazy<int> memo;
  auto failing = [&]() -> Result<int> {
    ++loads;
    return errs::fail("missing art");
  };
  EXPECT_EQ(memo.memo(failing), 0);
  EXPECT_EQ(memo.memo(failing), 0);
  EXPECT_EQ(loads, 1);
  EXPECT_FALSE(memo.Err());

  Lazy<int> good;
  EXPECT_EQ(good.memo([]() -> Result<int> { return 9; }), 9);
  EXPECT_EQ(good.memo([]() -> Result<int> { return 10; }), 9);
}

}  // namespace
}  // namespace vellmark::installinfo
