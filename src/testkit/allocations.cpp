#include "testkit/allocations.h"

#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator interface (not declared by the compiler's headers).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                              void (*)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void*);
}
#endif

namespace vellmark::testkit {

namespace {
thread_local AllocationWatch* current_watch = nullptr;
}  // namespace

struct AllocationHooks {
  static void onAllocate(const volatile void*, std::size_t size) {
    AllocationWatch* w = current_watch;
    if (w == nullptr) return;
    ++w->count_;
    w->live_ += static_cast<std::int64_t>(size);
    if (w->live_ > w->peak_) w->peak_ = w->live_;
  }
  static void onFree([[maybe_unused]] const volatile void* p) {
#if defined(__SANITIZE_ADDRESS__)
    AllocationWatch* w = current_watch;
    if (w == nullptr || p == nullptr) return;
    w->live_ -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(p));
#endif
  }
};

bool AllocationWatch::Available() {
#if defined(__SANITIZE_ADDRESS__)
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(
                                    AllocationHooks::onAllocate, AllocationHooks::onFree) != 0;
  return installed;
#else
  return false;
#endif
}

AllocationWatch::AllocationWatch() {
  if (!Available()) throw std::logic_error("allocations cannot be watched in this build");
  if (current_watch != nullptr) throw std::logic_error("one allocation watch a thread");
  current_watch = this;
}

AllocationWatch::~AllocationWatch() {
  current_watch = nullptr;
}

}  // namespace vellmark::testkit
