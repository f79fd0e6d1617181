// What the calling thread allocates while a watch lives, seen through the hooks of the
// sanitizer's allocator (the checked build, where the tests run). Unlike time, these counts
// do not depend on the machine's load, so a test can judge how a cost grows with its input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellmark::testkit {

class AllocationWatch {
 public:
  // Whether this build can watch allocations; a test skips without it.
  static bool Available();

  AllocationWatch();  // starts watching the calling thread; one watch a thread at a time
  ~AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  std::size_t Count() const { return count_; }  // allocations made
  // The most bytes held at once beyond what was held when the watch started.
  std::int64_t PeakBytes() const { return peak_; }

 private:
  friend struct AllocationHooks;
  std::size_t count_ = 0;
  std::int64_t live_ = 0;
  std::int64_t peak_ = 0;
};

}  // namespace vellmark::testkit
